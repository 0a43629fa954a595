/*
 * Picks the subcommand named by the first argument and hands it the arguments after that name; its
 * return value becomes the exit status. One table drives both the dispatch and the usage text, so
 * a subcommand added there appears in both. The name the program was started by is stored before
 * anything else, since selfpath falls back on it.
 */
#include "sweep/main.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/version.h"
#include "sweep/commands.h"
#include "sweep/inspect.h"
#include "sweep/lineage.h"
#include "sweep/slurm.h"

namespace quorl::sweep {

namespace {

struct Command {
    const char* name;
    // This signature picks the one-argument overload of lineagecommand, which is also declared
    // with streams and limits.
    int (*run)(const Args&);
    const char* summary;
};

// One line per subcommand.
constexpr Command commands[] = {
    {"run", runcommand, "run EXPERIMENT.toml OUTDIR [OPTION]...   runs every run not yet complete, N at a time"},
    {"summarize", summarizecommand, "summarize OUTDIR   writes the tables, tests and plots of the runs in OUTDIR"},
    {"list", listcommand, "list EXPERIMENT.toml OUTDIR   prints one shell command per run"},
    {"slurm", slurmcommand,
     "slurm EXPERIMENT.toml OUTDIR [OPTION]... [SBATCH-OPTION]...\n"
     "      writes OUTDIR/sweep.sbatch, a job array, and summarize.sbatch to run after it"},
    {"inspect", inspectcommand,
     "inspect FILE.wld [OPTION]...\n"
     "      the colonies' energies, reachable states and similarity; one ant's state machine"},
    {"lineage", lineagecommand,
     "lineage RUN|FILE... [--colony N [--ant K] | --id ID] [--out FILE.csv|.nwk|.dot|.svg|.png]\n"
     "      traces the final best ant, or one chosen, back to its first ancestor"},
};

std::string program = "quorl-sweep";

void usage(std::FILE* out) {
    std::fprintf(out, "usage: quorl-sweep COMMAND ...\n");
    for (const Command& c : commands) std::fprintf(out, "  quorl-sweep %s\n", c.summary);
    std::fprintf(out, "  quorl-sweep --help | --version   this, or the version, commit and build type\n");
    std::fprintf(out, "quorl-sweep COMMAND --help lists the command's options.\n");
}

}  // namespace

void tell(const std::string& message) { std::fprintf(stderr, "quorl-sweep: %s\n", message.c_str()); }

std::string selfpath() {
    char path[PATH_MAX];
    // readlink puts no null at the end, so the string below is built from the length it returns.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return program;
    return std::string(path, static_cast<size_t>(n));
}

int sweepmain(int argc, char** argv) {
    if (argc > 0 && argv[0]) program = argv[0];
    if (argc < 2) {
        // A missing command is an error: usage on stderr and status 2, where --help gives stdout
        // and 0.
        usage(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") {
        usage(stdout);
        return 0;
    }
    if (name == "--version" || name == "version") {
        std::fputs(versiontext("quorl-sweep").c_str(), stdout);
        return 0;
    }
    // argc is at least 2 here, so with no further arguments this is an empty list.
    Args args(argv + 2, argv + argc);
    for (const Command& c : commands)
        if (name == c.name) return c.run(args);
    tell("unknown command " + name);
    usage(stderr);
    return 2;
}

}  // namespace quorl::sweep
