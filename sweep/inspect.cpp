// quorl-sweep inspect: reads a world file as a load would, and tells what
// its genomes do without running them.
#include "sweep/inspect.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "core/alloc.h"
#include "persist/fileio.h"
#include "persist/worldfile.h"
#include "platform/files.h"
#include "program/commandline.h"
#include "sweep/genomes.h"

// Handed to posix_spawn in rundot, so that dot runs with this process's environment.
extern char** environ;

namespace quorl::sweep {

namespace {

const char* const usage = "usage: quorl-sweep inspect FILE.wld [--colony N [--ant K [--out FILE.dot|.svg|.png]]]\n";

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
    "The first line gives the cycles since the world's last breeding: a world\n"
    "file does not hold how old the world is.\n"
    "\n"
    "With --colony N --ant K: that ant's state machine as a Graphviz diagram, DOT\n"
    "on standard output or into --out FILE (.dot, or .svg and .png drawn with\n"
    "Graphviz dot). Each edge has one line per footprint that takes it: the\n"
    "footprint, the turn in headings and what the step paints where the ant was.\n"
    "Only states reachable from state 0 are drawn. dot is given diagrams of at\n"
    "most 256 edges and 30 seconds to draw one; the file is replaced only by a\n"
    "complete picture.";

bool endswith(const std::string& s, const std::string& end) {
    // The size is compared first, since the subtraction would wrap for a string shorter than the
    // ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The dot program on the search path, or empty.
std::string finddot() {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The bound includes p.size() so that an empty last entry is still tried: "/usr/bin:" has 9
    // characters, the second round starts at 9, and its empty entry stands for the current
    // directory.
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/dot";
        struct stat st {};
        // The test for a regular file is needed because a directory named dot can pass the execute
        // check too.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// A picture dot wrote in full: a PNG's chunks from IHDR through IEND and
// nothing after, an SVG through its closing tag.
bool completepicture(const std::string& p, const std::string& format) {
    if (format == "svg") {
        // Blank space after the closing tag is allowed. The length test before the comparison
        // keeps end + 1 - 6 from wrapping on very short output.
        size_t end = p.find_last_not_of(" \t\r\n");
        return p.find("<svg") != std::string::npos && end != std::string::npos && end + 1 >= 6 &&
               p.compare(end + 1 - 6, 6, "</svg>") == 0;
    }
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (p.size() < 8 || p.compare(0, 8, signature, 8) != 0) return false;
    size_t at = 8;
    // A chunk is 12 bytes plus its data: 4 of length, 4 of type and 4 of checksum, which is not
    // verified here. When fewer than 12 bytes are left and IEND has not come, the loop ends and
    // the picture counts as cut off.
    for (bool first = true; p.size() - at >= 12; first = false) {
        auto byte = [&p](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(p[i])); };
        // The length is stored with its highest byte first. byte goes through unsigned char so
        // that values from 128 up don't become negative before the shifts.
        uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        std::string type = p.substr(at + 4, 4);
        if (first && type != "IHDR") return false;
        // Compared with what is left rather than added first, so at never passes the end and
        // p.size() - at cannot wrap.
        if (length > p.size() - at - 12) return false;
        at += 12 + length;
        if (type == "IEND") return at == p.size();
    }
    return false;
}

// The largest picture taken from dot: far beyond any diagram within the
// edge limit, it only keeps a runaway dot from filling the memory.
constexpr size_t MAXPICTURE = 64u << 20;
// What is kept of dot's messages.
constexpr size_t MAXMESSAGES = 4096;

// A signal that came while dot was drawing; its handler also writes to a
// pipe so that the wait for dot wakes at once.
volatile std::sig_atomic_t drawsignal = 0;
// The write end of the wake pipe of the living CaughtSignals, or -1 when there is none.
int drawwake = -1;

// Does only what a signal handler may: it sets a sig_atomic_t and calls write. A failed write can
// be ignored, because the flag is already set and a full pipe wakes the wait anyway.
void ondrawsignal(int sig) {
    drawsignal = sig;
    if (drawwake >= 0 && ::write(drawwake, "", 1) < 0) {
    }
}

const int stopsignals[] = {SIGINT, SIGTERM, SIGHUP};

// While it lives, the signals that stop a command are caught (the drawing
// is stopped and nothing written) and a dot that stops reading costs no
// SIGPIPE.
class CaughtSignals {
  public:
    CaughtSignals() {
        // Non-blocking, so that the handler can't hang on a full pipe. Without a pipe both ends
        // are -1, which poll skips, and a signal that doesn't itself interrupt poll is noticed
        // when the wait runs out, within a second.
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        // The flag and the wake descriptor are set before any handler is installed, so a signal
        // arriving during the set-up is not lost and one from an earlier drawing doesn't count.
        drawsignal = 0;
        drawwake = wake_[1];
        struct sigaction a {};
        a.sa_handler = ondrawsignal;
        sigemptyset(&a.sa_mask);
        // A signal the caller ignores stays ignored.
        for (size_t i = 0; i < std::size(stopsignals); ++i)
            if (sigaction(stopsignals[i], nullptr, &old_[i]) == 0 && old_[i].sa_handler != SIG_IGN)
                sigaction(stopsignals[i], &a, nullptr);
        struct sigaction ignore {};
        // With SIGPIPE ignored, writing to a dot that has closed its input fails with an error
        // that rundot handles, instead of ending this process.
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &oldpipe_);
    }
    // The old actions come back before the pipe is closed, so the handler can't write to a
    // descriptor that is closed or already reused. drawsignal is left as it was.
    ~CaughtSignals() {
        sigaction(SIGPIPE, &oldpipe_, nullptr);
        for (size_t i = 0; i < std::size(stopsignals); ++i) sigaction(stopsignals[i], &old_[i], nullptr);
        drawwake = -1;
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }
    // A copy would close the same pipe and restore the same actions a second time.
    CaughtSignals(const CaughtSignals&) = delete;
    CaughtSignals& operator=(const CaughtSignals&) = delete;
    int wakefd() const { return wake_[0]; }

  private:
    int wake_[2];
    struct sigaction old_[std::size(stopsignals)]{};
    struct sigaction oldpipe_ {};
};

// How a run of dot ended: Done with a complete picture, Failed with the reason in why, or
// Interrupted by one of stopsignals, which leaves why empty.
enum class Drawing { Done, Failed, Interrupted };

void closefd(int& fd) {
    if (fd >= 0) ::close(fd);
    // The -1 makes a second call harmless, and tells the loop in rundot that this pipe is
    // finished.
    fd = -1;
}

void reap(pid_t pid, int& status) {
    // Tried again when a signal cuts the wait short, so that dot isn't left behind as a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The first line of dot's messages, for ours.
std::string firstline(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    // Without a line break find gives npos, and the count is then still large enough to take the
    // rest of the text.
    std::string line = text.substr(start, text.find('\n', start) - start);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < ' ') c = ' ';
    return line;
}

// Runs dot with the diagram on its standard input and takes the picture
// from its standard output, within the time allowed. Ctrl+C is kept from
// dot, which would answer it with a blank picture as if it had finished;
// this process catches it instead.
Drawing rundot(const std::string& dot, const std::string& format, const std::string& diagram, int seconds,
               const CaughtSignals& caught, std::string& picture, std::string& why) {
    // All start at -1, so that when one pipe can't be made the clean-up closes just those that
    // were.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, messages[2] = {-1, -1};
    // Close-on-exec keeps this process's ends out of dot, while the copies made by dup2 below stay
    // open in it. If dot inherited the write end of its own input, it would never see that input
    // end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(messages, O_CLOEXEC) != 0) {
        // Put into words before the closing below, which may change errno.
        why = std::string("cannot run Graphviz dot (") + std::strerror(errno) + ")";
        for (int* p : {in, out, messages}) closefd(p[0]), closefd(p[1]);
        return Drawing::Failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, messages[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t mask, defaults;
    sigemptyset(&mask);
    // A blocked signal stays blocked across exec, which is how Ctrl+C in the terminal is kept from
    // dot.
    sigaddset(&mask, SIGINT);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE, ignored here by CaughtSignals, is
    // put back to its default for dot. The stop signals are reset too, whatever the caller had
    // set, so SIGTERM and SIGHUP sent to dot still end it.
    sigaddset(&defaults, SIGPIPE);
    for (int sig : stopsignals) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string t = "-T" + format;
    char* args[] = {const_cast<char*>(dot.c_str()), t.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number, so the message below is made from rc and not from
    // errno.
    int rc = posix_spawn(&pid, dot.c_str(), &actions, &attr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // dot's ends are closed here whether or not it started. While this process held out[1] or
    // messages[1], reading the other end would never reach the end of the data.
    closefd(in[0]);
    closefd(out[1]);
    closefd(messages[1]);
    if (rc != 0) {
        why = "cannot run " + dot + " (" + std::strerror(rc) + ")";
        closefd(in[1]), closefd(out[0]), closefd(messages[0]);
        return Drawing::Failed;
    }
    // With blocking pipes the two processes could wait on each other for good: this one writing a
    // long diagram, dot writing a picture nobody reads. The flag belongs to each end of a pipe, so
    // dot's own ends still block as usual.
    for (int fd : {in[1], out[0], messages[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    // The steady clock isn't moved when the system time is set, so the allowance stays true.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    size_t sent = 0;
    std::string said;
    int status = 0;
    // Gives up on a dot that has not been waited for yet: until reap collects it the pid can't
    // pass to another process, so the kill reaches dot alone. Any part of a picture is dropped.
    auto stop = [&](Drawing how, const std::string& reason) {
        ::kill(pid, SIGKILL);
        reap(pid, status);
        closefd(in[1]), closefd(out[0]), closefd(messages[0]);
        why = reason;
        picture.clear();
        return how;
    };
    if (diagram.empty()) closefd(in[1]);
    for (;;) {
        if (drawsignal) return stop(Drawing::Interrupted, "");
        // Both outputs closed: dot is ending; its status is waited for, still in time.
        if (out[0] < 0 && messages[0] < 0) {
            // Doesn't block, because dot may close its outputs and still go on running. Once it
            // returns pid, dot has been collected and stop must not be called any more.
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left is cut to whole milliseconds, so less than one counts as none.
        if (left.count() <= 0)
            return stop(Drawing::Failed, "Graphviz dot did not finish within " + std::to_string(seconds) +
                                             (seconds == 1 ? " second" : " seconds") + " and was stopped");
        pollfd fds[4];
        nfds_t n = 0;
        // Always the first entry, so a signal wakes the wait even if it arrives just before poll
        // starts. The pipes still open follow, which makes four entries at most.
        fds[n++] = {caught.wakefd(), POLLIN, 0};
        if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
        if (out[0] >= 0) fds[n++] = {out[0], POLLIN, 0};
        if (messages[0] >= 0) fds[n++] = {messages[0], POLLIN, 0};
        // With both outputs closed no descriptor reports that dot has exited, so waitpid is tried
        // again every 10 ms or so. Otherwise the wait is the time left, at most a second: 250 ms
        // left waits 250 ms.
        int wait = out[0] < 0 && messages[0] < 0 ? 10 : static_cast<int>(std::min<long long>(left.count(), 1000));
        // An interrupted poll is no failure: the reads and writes below don't block, and the next
        // round starts by looking at drawsignal.
        if (::poll(fds, n, wait) < 0 && errno != EINTR) return stop(Drawing::Failed, std::strerror(errno));
        // The results of poll are not consulted. Each open pipe is simply tried, and one that
        // isn't ready answers EAGAIN and is left for the next round.
        if (in[1] >= 0) {
            ssize_t put = ::write(in[1], diagram.data() + sent, diagram.size() - sent);
            // The pipe may take only part of the diagram; the next round goes on from sent.
            // Closing the pipe after the last byte is what tells dot that its input is complete.
            if (put > 0) sent += static_cast<size_t>(put);
            // A dot that stops reading has said why on its standard error.
            if (sent == diagram.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) closefd(in[1]);
        }
        char buf[65536];
        if (out[0] >= 0) {
            ssize_t got = ::read(out[0], buf, sizeof buf);
            if (got > 0) picture.append(buf, static_cast<size_t>(got));
            // A read of 0 bytes means that dot closed its output. An error other than not being
            // ready or being interrupted is taken as the end too, and completepicture then judges
            // what arrived.
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) closefd(out[0]);
            // Checked after each read, so the picture passes the limit by at most one buffer
            // before dot is stopped.
            if (picture.size() > MAXPICTURE)
                return stop(Drawing::Failed, "Graphviz dot gave a picture larger than " + sizetext(MAXPICTURE));
        }
        if (messages[0] >= 0) {
            ssize_t got = ::read(messages[0], buf, sizeof buf);
            // Messages past the limit are still read but dropped, since dot would block on a full
            // pipe. With 4000 bytes kept and 500 read, 96 are added.
            if (got > 0)
                said.append(buf, std::min(static_cast<size_t>(got), MAXMESSAGES - std::min(MAXMESSAGES, said.size())));
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) closefd(messages[0]);
        }
    }
    // dot may have ended without reading the whole diagram, which leaves this pipe open.
    closefd(in[1]);
    // dot is gone (and must not be signalled again), but the command was stopped.
    if (drawsignal) {
        picture.clear();
        return Drawing::Interrupted;
    }
    std::string told = firstline(said);
    // Asked first, because an exit status exists only for a process that ended by itself. An exit
    // status of 0 is still not enough: the picture must also pass completepicture.
    if (WIFSIGNALED(status)) {
        why = "Graphviz dot was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
              strsignal(WTERMSIG(status)) + ")";
    } else if (WEXITSTATUS(status) != 0) {
        why = "Graphviz dot failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")" +
              (told.empty() ? "" : ": " + told);
    } else if (!completepicture(picture, format)) {
        why = std::string("Graphviz dot gave an incomplete ") + (format == "png" ? "PNG" : "SVG") + " picture" +
              (told.empty() ? "" : " (" + told + ")");
    } else {
        return Drawing::Done;
    }
    picture.clear();
    return Drawing::Failed;
}

}  // namespace

// The signal that interrupted a drawing, or 0 once the diagram is written
// under out as DOT, or drawn as SVG or PNG; 0 and false with error set on
// failure. The file is replaced only by a complete picture.
bool writediagram(const std::string& dottext, int edges, int states, const std::string& out, const DrawLimits& limits,
                  int& interrupted, std::string& error) {
    interrupted = 0;
    std::string format = endswith(out, ".png") ? "png" : endswith(out, ".svg") ? "svg" : "dot";
    std::string why;
    // Asked before dot is looked for or run, so that a name that can't be written doesn't cost the
    // time of a drawing.
    if (!canwritewhole(out, why)) {
        error = "cannot write " + out + " (" + why + ")";
        return false;
    }
    std::string picture;
    if (format == "dot") {
        picture = dottext;
    } else {
        std::string dot = finddot();
        if (dot.empty()) {
            error = "cannot draw " + out + ": Graphviz dot is not installed (give a .dot name to get the diagram)";
            return false;
        }
        // The limit itself is allowed: with 256, a diagram of 256 edges is drawn and one of 257 is
        // refused.
        if (edges > limits.edges) {
            error = "cannot draw " + out + ": the diagram has " + std::to_string(edges) + " edges between " +
                    std::to_string(states) + " states, more than the " + std::to_string(limits.edges) +
                    " that Graphviz dot draws in reasonable time (give a .dot name to get the diagram)";
            return false;
        }
        // Lives to the end of this branch, so drawsignal is read below while the handlers are
        // still in place, and the caller's own signal actions are back before the file is written.
        CaughtSignals caught;
        Drawing d = rundot(dot, format, dottext, limits.seconds, caught, picture, why);
        if (d == Drawing::Interrupted) {
            // Never 0 here, because the caller tells a stopped drawing from a failed one by this
            // value and raises it as a signal.
            interrupted = drawsignal ? static_cast<int>(drawsignal) : SIGINT;
            error = "interrupted while drawing " + out + "; nothing was written";
            return false;
        }
        if (d == Drawing::Failed) {
            error = "cannot draw " + out + ": " + why + "; nothing was written";
            return false;
        }
    }
    if (!writewhole(out, picture, why)) {
        error = "cannot write " + out + " (" + why + ")";
        return false;
    }
    return true;
}

namespace {

std::string statelist(const std::vector<int>& states) {
    std::string s;
    for (int v : states) {
        if (!s.empty()) s += ' ';
        s += std::to_string(v);
    }
    return s;
}

// With only below 0 every colony is reported. Otherwise that colony alone is, followed by the
// similarity of each pair of its ants.
void report(std::FILE* out, const std::string& name, const WorldRecord& world, int only) {
    int colonies = world.params[FIELDCOLONIES], ants = world.params[FIELDANTS];
    int gametype = world.params[FIELDGAMETYPE];
    int states = world.params[FIELDSTATES];
    std::fprintf(out, "%s: %d %s since the last breeding, %d %s of %d ants, %d %s per ant, %s\n", name.c_str(),
                 world.cyclecount, world.cyclecount == 1 ? "cycle" : "cycles", colonies,
                 colonies == 1 ? "colony" : "colonies", ants, states, states == 1 ? "state" : "states",
                 gametype == FREEFORALL ? "FREE FOR ALL"
                 : gametype == EATCYCLE ? "EAT CYCLE"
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
        // Ants lie colony after colony: with 4 ants in each, ant 1 of colony 2 is at 2 * 4 + 1 =
        // 9. The pointers lead into world and hold only as long as it does.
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
            // The full square is printed, each pair in both orders and each ant against itself, so
            // a row can be read without looking up a column.
            for (int k = 0; k < ants; ++k)
                std::fprintf(
                    out, "  %5.3f",
                    genomesimilarity(*members[static_cast<size_t>(j)], *members[static_cast<size_t>(k)], view));
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace

// Checks the options against each other, then loads the world, then checks the colony and ant
// numbers against it. Returns 0 when the output was made, 1 when the file can't be read or the
// diagram can't be written, and 2 when the world has no such colony or ant.
int inspectcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const DrawLimits& limits) {
    CommandLine cl("quorl-sweep", SWEEPINSPECT, usage,
                   "The colonies of a world file, their genomes and one ant's state machine.", help);
    // Set before parse, so that what it prints goes to the caller's streams.
    cl.out = out, cl.err = err;
    uint64_t colonyn = 0, antn = 0;
    std::string outfile;
    cl.add("--colony", colonyn);
    cl.add("--ant", antn);
    cl.add("--out", outfile);
    // A status of 0 or more ends the command here; a negative one means go on.
    if (int status = cl.parse(args); status >= 0) return status;
    auto bad = [&cl](const std::string& message) { return cl.fail(message); };
    const bool hascolony = cl.given("--colony"), hasant = cl.given("--ant"), hasout = cl.given("--out");
    // Both at most 9999, as their rows say.
    const int colonyarg = hascolony ? static_cast<int>(colonyn) : -1, antarg = static_cast<int>(antn);
    if (cl.operands.size() > 1) return bad("inspect takes one world file");
    const std::string file = cl.operands.empty() ? "" : cl.operands[0];
    // An operand that is an empty string is treated like a missing one.
    if (file.empty()) return bad("inspect needs a world file");
    if (hasout && !hasant) return bad("--out goes with --ant K");
    if (hasant && !hascolony) return bad("--ant goes with --colony N: give the colony of the ant");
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
    std::unique_ptr<WorldRecord> world(allocate<WorldRecord>(AllocKind::WorldRecord, 0));
    std::string error;
    // When the allocation gave nothing readworld isn't called, so the line below supplies the
    // error text.
    bool ok = world && readworld(f, file, *world, error);
    if (!world) error = file + ": " + LayoutReader::NOMEMORY;
    // Closed before ok is looked at, so that both outcomes release the file.
    std::fclose(f);
    if (!ok) {
        std::fprintf(err, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }

    int colonies = world->params[FIELDCOLONIES], ants = world->params[FIELDANTS];
    // Possible only now, since the number of colonies comes from the file. Numbers count from 0: a
    // world with 3 colonies takes 0 to 2.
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
    // Without --colony, colonyarg is -1, which report takes as all colonies.
    if (!hasant) {
        report(out, file, *world, colonyarg);
        return 0;
    }

    int i = colonyarg;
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
    int interrupted = 0;
    // The edge and state counts serve the edge limit and its message; the drawing itself needs
    // only the text. On return the caller's signal actions are in force again, so raise below
    // meets those and not ondrawsignal.
    if (!writediagram(dot, statemachineedges(ant, view), static_cast<int>(reachablestates(ant, view).size()), outfile,
                      limits, interrupted, error)) {
        std::fprintf(err, "%s: %s\n", name.c_str(), error.c_str());
        // A signal's default action ends the process without flushing its streams, so the message
        // has to be out before the raise.
        std::fflush(err);
        // The signal's own action, now that the drawing is given up: the
        // caller sees the command stopped, not failed.
        if (interrupted) std::raise(interrupted);
        // Reached after a plain failure, and also when the raised signal doesn't end the process.
        return 1;
    }
    return 0;
}

}  // namespace quorl::sweep

namespace quorl::sweep {

// Uses the process's own output streams and leaves the drawing limits at their defaults.
int inspectcommand(const std::vector<std::string>& args) { return inspectcommand(args, stdout, stderr); }

}  // namespace quorl::sweep
