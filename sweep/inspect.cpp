// quorl-sweep inspect: reads a world file as a load would, and tells what
// its genomes do without running them.
#include "sweep/inspect.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "persist/fileio.h"
#include "persist/worldfile.h"
#include "platform/files.h"
#include "sweep/genomes.h"

extern char** environ;

namespace quorl::sweep {

namespace {

const char* const usage = "usage: quorl-sweep inspect FILE.wld [--colony N] [--ant K [--out FILE.dot|.svg|.png]]\n";

const char* const help =
    "Prints, for each colony of a world file, its ants (in the file's order, best\n"
    "first at the last ranking) with their energies (gained since that ranking)\n"
    "and the states their genomes reach from state 0, and how alike the colony's\n"
    "genomes are. Colonies and ants count from 0, as in the file.\n"
    "\n"
    "Only footprints that the world's game can give are followed: no predator in\n"
    "FREE FOR ALL or with two colonies, neither prey nor predator with one.\n"
    "Similarity of two ants: the share of genome entries (state, footprint), over\n"
    "the states that either ant reaches, in which both go to the same state with a\n"
    "turn of the same effect and, on their own colour, keep or erase alike. A\n"
    "colony's similarity is the mean over all pairs of its ants: 1 means all its\n"
    "genomes behave alike. With --colony N: that colony alone, and the similarity\n"
    "of each pair of its ants.\n"
    "\n"
    "With --ant: that ant's state machine as a Graphviz diagram, DOT on standard\n"
    "output or into --out FILE (.dot, or .svg and .png drawn with Graphviz dot).\n"
    "Each edge has one line per footprint that takes it: the footprint, the turn\n"
    "in headings and what the step paints where the ant was.";

bool smallnumber(const std::string& s, int& out) {
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(s);
    return true;
}

bool endswith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The dot program on the search path, or empty.
std::string finddot() {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/dot";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A name beside target for a file that is renamed over it once complete.
std::string besidename(const std::string& target) {
    return target + ".tmp" + std::to_string(static_cast<long>(getpid()));
}

bool writewhole(const std::string& name, const std::string& text, std::string& error) {
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) {
        error = "cannot write " + name + " (" + std::strerror(errno) + ")";
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        error = "cannot write " + name;
        std::remove(name.c_str());
    }
    return ok;
}

// Runs dot on a DOT file; the argument vector goes to the program as it is.
bool rundot(const std::string& dot, const std::string& format, const std::string& input, const std::string& output,
            std::string& error) {
    std::string t = "-T" + format, o = "-o" + output;
    char* args[] = {const_cast<char*>(dot.c_str()), t.data(), o.data(), const_cast<char*>(input.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, dot.c_str(), nullptr, nullptr, args, environ);
    if (rc != 0) {
        error = "cannot run " + dot + " (" + std::strerror(rc) + ")";
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = dot + " could not draw the diagram";
        return false;
    }
    return true;
}

// Writes the diagram under out as DOT, or drawn as SVG or PNG.
bool writediagram(const std::string& dottext, const std::string& out, std::string& error) {
    std::string format = endswith(out, ".png") ? "png" : endswith(out, ".svg") ? "svg" : "dot";
    std::string temp = besidename(out);
    if (format == "dot") {
        if (!writewhole(temp, dottext, error)) return false;
    } else {
        std::string dot = finddot();
        if (dot.empty()) {
            error = "cannot draw " + out + ": Graphviz dot is not installed (give a .dot name to get the diagram)";
            return false;
        }
        std::string input = temp + ".dot";
        if (!writewhole(input, dottext, error)) return false;
        bool ok = rundot(dot, format, input, temp, error);
        std::remove(input.c_str());
        if (!ok) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        error = "cannot write " + out + " (" + std::strerror(errno) + ")";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string statelist(const std::vector<int>& states) {
    std::string s;
    for (int v : states) {
        if (!s.empty()) s += ' ';
        s += std::to_string(v);
    }
    return s;
}

void report(std::FILE* out, const std::string& name, const WorldRecord& world, int only) {
    int colonies = world.params[FIELDCOLONIES], ants = world.params[FIELDANTS];
    int gametype = world.params[FIELDGAMETYPE];
    int states = world.params[FIELDSTATES];
    std::fprintf(out, "%s: cycle %d, %d %s of %d ants, %d %s per ant, %s\n", name.c_str(), world.cyclecount, colonies,
                 colonies == 1 ? "colony" : "colonies", ants, states, states == 1 ? "state" : "states",
                 gametype == 0   ? "FREE FOR ALL"
                 : gametype == 1 ? "EAT CYCLE"
                                 : "unknown game type");
    unsigned fp = possiblefootprints(gametype, colonies);
    std::string names;
    for (int f = 0; f < FOOTPRINTS; ++f)
        if (fp & (1u << f)) names += std::string(" ") + footprintnames[f];
    std::fprintf(out, "footprints followed:%s\n", names.c_str());
    for (int i = 0; i < colonies; ++i) {
        if (only >= 0 && i != only) continue;
        GenomeView view = genomeview(world, i);
        std::vector<const AntRecord*> members;
        for (int j = 0; j < ants; ++j) members.push_back(&world.ants[static_cast<size_t>(i * ants + j)]);
        std::fprintf(out, "\ncolony %d: %d headings, similarity %.3f\n", i, view.headings,
                     colonysimilarity(members, view));
        std::fprintf(out, "  ant  energy  reachable  states\n");
        for (int j = 0; j < ants; ++j) {
            std::vector<int> r = reachablestates(*members[static_cast<size_t>(j)], view);
            std::fprintf(out, "  %3d  %6d  %9zu  %s\n", j, members[static_cast<size_t>(j)]->energy, r.size(),
                         statelist(r).c_str());
        }
        if (only < 0) continue;
        // One colony asked for: which of its ants are alike.
        std::fprintf(out, "\n  similarity of each pair\n  ant");
        for (int j = 0; j < ants; ++j) std::fprintf(out, "  %5d", j);
        for (int j = 0; j < ants; ++j) {
            std::fprintf(out, "\n  %3d", j);
            for (int k = 0; k < ants; ++k)
                std::fprintf(
                    out, "  %5.3f",
                    genomesimilarity(*members[static_cast<size_t>(j)], *members[static_cast<size_t>(k)], view));
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace

int inspectcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    auto bad = [err](const std::string& message) {
        std::fprintf(err, "quorl-sweep: %s\n%s", message.c_str(), usage);
        return 2;
    };
    std::string file, outfile;
    int colonyarg = -1, antarg = -1;
    bool hascolony = false, hasant = false, hasout = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool more = i + 1 < args.size();
        if (a == "-h" || a == "--help") {
            std::fprintf(out, "%s\n%s\n", usage, help);
            return 0;
        } else if (a == "--colony" || a == "--ant") {
            int& v = a == "--colony" ? colonyarg : antarg;
            if (!more || !smallnumber(args[i + 1], v)) return bad(a + " needs a number, counting from 0");
            (a == "--colony" ? hascolony : hasant) = true;
            ++i;
        } else if (a == "--out") {
            if (!more || args[i + 1].empty()) return bad("--out needs a file name ending in .dot, .svg or .png");
            outfile = args[++i];
            hasout = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return bad("unknown option " + a);
        } else if (file.empty()) {
            file = a;
        } else {
            return bad("inspect takes one world file");
        }
    }
    if (file.empty()) return bad("inspect needs a world file");
    if (hasout && !hasant) return bad("--out goes with --ant K");
    if (hasout && !endswith(outfile, ".dot") && !endswith(outfile, ".svg") && !endswith(outfile, ".png"))
        return bad("--out " + outfile + ": the name must end in .dot, .svg or .png");
    const std::string name = "quorl-sweep";

    OpenProblem problem;
    std::FILE* f = openinput(file, problem);
    if (!f) {
        std::fprintf(err, "%s: cannot open %s (%s)\n", name.c_str(), file.c_str(),
                     problem == OpenProblem::NotAFile ? "not a plain file" : std::strerror(errno));
        return 1;
    }
    auto world = std::make_unique<WorldRecord>();
    std::string error;
    bool ok = readworld(f, file, *world, error);
    std::fclose(f);
    if (!ok) {
        std::fprintf(err, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }

    int colonies = world->params[FIELDCOLONIES], ants = world->params[FIELDANTS];
    if (hascolony && colonyarg >= colonies) {
        std::fprintf(err, "%s: --colony %d: %s has colonies 0 to %d\n", name.c_str(), colonyarg, file.c_str(),
                     colonies - 1);
        return 2;
    }
    if (hasant && antarg >= ants) {
        std::fprintf(err, "%s: --ant %d: %s has ants 0 to %d in each colony\n", name.c_str(), antarg, file.c_str(),
                     ants - 1);
        return 2;
    }
    if (!hasant) {
        report(out, file, *world, colonyarg);
        return 0;
    }

    int i = colonyarg < 0 ? 0 : colonyarg;
    const AntRecord& ant = world->ants[static_cast<size_t>(i * ants + antarg)];
    GenomeView view = genomeview(*world, i);
    std::string title;
    appendf(title, "%s: colony %d, ant %d, energy %d, %zu of %d states reached", file.c_str(), i, antarg, ant.energy,
            reachablestates(ant, view).size(), view.states);
    std::string dot = statemachinedot(ant, view, title);
    if (outfile.empty()) {
        std::fputs(dot.c_str(), out);
        return 0;
    }
    if (!writediagram(dot, outfile, error)) {
        std::fprintf(err, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace quorl::sweep

namespace quorl::sweep {

int inspectcommand(const std::vector<std::string>& args) { return inspectcommand(args, stdout, stderr); }

}  // namespace quorl::sweep
