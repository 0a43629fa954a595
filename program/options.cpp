/*
 * Keeps the command-line options in one constant table and serves it as rows to walk, as a lookup
 * by name and as Markdown for the manual pages. A name can stand in several rows with different
 * texts for different commands, so a lookup takes the command's bits as well as the name.
 * sweepoptionsmanual builds its sections by calling optionsmanual for each command and then for
 * quorl-sweep itself, and the entries follow the order of the table. The two wholenumber functions
 * stand apart and turn the text of a value into a number.
 */
#include "program/options.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace quorl {

namespace {

// One row an option. An output of a run also names its file in a sweep
// run's folder and its [outputs] key; runs name their outputs on their
// command lines in the order of these rows.
const OptionRow rows[] = {
    {"FILE", "", "a parameter or world file to load at start", "the file name is empty", PROGRAMS,
     "A parameter file or world file, loaded once the colonies exist exactly as\n"
     "**r** or **R** at the title page would load it. Its kind is told by its\n"
     "content: a world file has colony lines. A file that cannot be loaded is\n"
     "reported on standard error, with exit status 1, before anything runs."},
    {"--adapter", "vga|ega|cga|none", "the adapter detected (none: no graphics)", "--adapter needs a value", HEADLESS,
     "The adapter that detection reports (default vga); with *none* the program\n"
     "finds no graphics hardware and ends with its own message and status 1."},
    {"--clock", "SECONDS", "the time of day at start (seeds the colonies)", "--clock needs whole seconds", HEADLESS,
     "The time of day the program sees at start, which seeds the colonies\n"
     "(default: the real clock).",
     Kind::Integer},
    {"--keys", "SCRIPT|@FILE", "the input script, or @FILE to read it from one", "--keys needs a script", HEADLESS,
     "The script of input (below), or \\@*FILE* to read it from a file."},
    {"--cycles", "N", "quit as if ESC was pressed after N cycles", "--cycles needs a whole number of at least 1",
     HEADLESS, "After N cycles the program is made to quit as if ESC was pressed.", Kind::Count, 1},
    {"--at", "CYCLE:KEYS|CYCLE:set:NAME=VALUE,...", "type KEYS or read settings at CYCLE (repeatable)",
     "--at needs CYCLE:KEYS or CYCLE:set:NAME=VALUE,...", HEADLESS,
     "At the key phase of cycle CYCLE (after its breeding, if any) type these\n"
     "keys, items of the script below without mouse items, as the script\n"
     "`ENTER wait:CYCLE KEYS` would type them (repeatable, one event each). The\n"
     "script's own waits count from its own keys, so events do not move it; an\n"
     "event's key due with a script key comes first. A CYCLE from 1 to\n"
     "1000000000 and below **\\--cycles**, one event a cycle; they are sorted by\n"
     "cycle. With set: the settings are read at that cycle, the current ones\n"
     "with these changed, as **r** reads a parameter file holding them: the\n"
     "generator starts again from the seed field and every ant is created anew."},
    {"--no-mouse", "", "no mouse driver", "", HEADLESS, "No mouse driver; otherwise the scripted mouse is there.",
     Kind::Flag},
    {"--scores", "FILE.csv", "log the colonies' scores at every breeding", "--scores needs a file name", HEADLESS,
     "Log the colonies' scores at every breeding, as CSV with the header\n"
     "breeding,cycle,colony,score,zaprate,breedmethods,rank; beside it,\n"
     "*FILE.csv*.json says how the run was made.",
     Kind::Text, 0, 0, "scores.csv", "scores", true},
    {"--world", "FILE.wld", "write the final world as a world file", "--world needs a file name", HEADLESS,
     "At exit, write the final world as a world file (as **W** would, without\n"
     "the text screen).",
     Kind::Text, 0, 0, "final.wld", "world", true},
    {"--screen", "FILE.png", "write the graphics screen as a PNG at exit", "--screen needs a file name", HEADLESS,
     "At exit, write the graphics screen as an 8-bit indexed PNG whose palette\n"
     "is the colours then shown.",
     Kind::Text, 0, 0, "final.png", "screen", true},
    {"--text", "FILE", "write the text screen at every wait for a key", "--text needs a file name", HEADLESS,
     "Write the text screen each time the program waits for a key in text\n"
     "mode: 25 rows without trailing blanks, then a line with a form feed."},
    {"--colony-stats", "FILE.csv", "log each colony's statistics at every breeding", "--colony-stats needs a file name",
     HEADLESS,
     "Log each active colony at every breeding, one CSV row each: its score,\n"
     "rank, zaprate and breeding methods, the energies (min, mean, max) its ants\n"
     "earned before the breeding, the states their genomes reach from state 0,\n"
     "how alike its genomes are, how many differ, and which methods replaced an\n"
     "ant. The columns are in *docs/RECORDS.md*.",
     Kind::Text, 0, 0, "colonystats.csv", "colonystats", true, "--colony-stats-every"},
    {"--colony-stats-every", "K", "log them every K breedings only",
     "--colony-stats-every needs a whole number of breedings, at least 1", HEADLESS,
     "Log them at every K-th breeding only; goes with **\\--colony-stats**.", Kind::Count, 1},
    {"--ant-stats", "FILE.csv", "log every active ant at every breeding", "--ant-stats needs a file name", HEADLESS,
     "Log every active ant at every breeding, before the ranking: its id,\n"
     "colony, slot, energy, state, position, heading, genome hash, the breeding\n"
     "it was born at and its parents.",
     Kind::Text, 0, 0, "antstats.csv", "antstats", false, "--ant-stats-every", "breedings between records"},
    {"--ant-stats-every", "K", "log them every K breedings only",
     "--ant-stats-every needs a whole number of breedings, at least 1", HEADLESS,
     "Log them at every K-th breeding only; goes with **\\--ant-stats**.", Kind::Count, 1},
    {"--lineage", "FILE.csv", "log every ant's birth: its id, method and parents", "--lineage needs a file name",
     HEADLESS,
     "Log every birth: each ant gets a unique id when it is made (the first\n"
     "generation, each ant a breeding makes, and each one found made anew\n"
     "outside a breeding), with the method (founder, sex, clone, zap, created),\n"
     "its parents' ids, its genome hash and the genome entries in which it\n"
     "differs from its main parent.",
     Kind::Text, 0, 0, "lineage.csv", "lineage", true},
    {"--genomes", "FILE.csv", "with --lineage, log each parentless ant's genome", "--genomes needs a file name",
     HEADLESS,
     "With **\\--lineage**: log the whole genome of each ant born without\n"
     "parents (founder, zap, created), so that every genome of the run can be\n"
     "rebuilt from it and the lineage's changes. A sweep run writes it only\n"
     "beside lineage.csv.",
     Kind::Text, 0, 0, "genomes.csv", "genomes", true},
    {"--snapshot-every", "K DIR", "write the world into DIR every K breedings",
     "--snapshot-every needs K (breedings, at least 1) and a directory", HEADLESS,
     "Write the world into DIR every K breedings, as DIR/breeding-000123.wld,\n"
     "with the text that **W** saves; **quorl**(6) opens any of them. DIR is\n"
     "created if missing; a DIR that holds snapshots already is refused.",
     Kind::CountText, 1, std::numeric_limits<uint64_t>::max(), "snapshots", "snapshots", false, nullptr,
     "breedings between snapshots"},
    {"--frames", "DIR", "write the screen into DIR every N cycles", "--frames needs a directory", HEADLESS,
     "Write the graphics screen every **\\--every** cycles as DIR/frame00001.png,\n"
     "frame00002.png, and so on; DIR is created if missing.",
     Kind::Text, 0, 0, "frames", "frames", false, "--every", "cycles between frames"},
    {"--every", "N", "how many cycles apart the frames are", "--every needs a whole number of cycles, at least 1",
     HEADLESS, "How many cycles apart the frames are; goes with **\\--frames**.", Kind::Count, 1},
    {"--replace-frames", "", "remove the frames an earlier run left in DIR", "", HEADLESS,
     "With **\\--frames**: remove the frames an earlier run left in DIR (only\n"
     "those files) instead of refusing the folder.",
     Kind::Flag},
    {"--quiet", "", "no progress line on a terminal", "", HEADLESS, "No progress line.", Kind::Flag},
    {"--params", "FILE.prm", "start from this parameter file's settings", "--params needs a file name", PROGRAMS,
     "Start from this parameter file's settings, as if **r** at the title page\n"
     "had read it: the same fields, the same seed, the same ants."},
    {"--set", "NAME=VALUE", "start with this setting changed (repeatable)", "--set needs NAME=VALUE", PROGRAMS,
     "Change one named setting (repeatable) on top of the defaults or\n"
     "**\\--params**, again as if a parameter file with those values had been\n"
     "read at the title page. An unknown name or a value out of its range is\n"
     "refused with exit status 2, naming the setting and its range."},
    {"--show-params", "", "print the starting settings and exit", "", PROGRAMS,
     "Print the settings the program would start from, one *name* = *value*\n"
     "line each with a short comment, in the parameter file's order, and exit.",
     Kind::Flag},
    {"--checkpoint", "FILE", "write a checkpoint to go on from (see --resume)", "--checkpoint needs a file name",
     HEADLESS,
     "Write a checkpoint: everything the run needs to go on (the world and\n"
     "screen, the console, the virtual clock, the place in the script, the\n"
     "run's options and how far each output file has got), every\n"
     "**\\--checkpoint-every** cycles and at the end of a run that its\n"
     "**\\--cycles** limit or a signal ends. A run that quits by itself (a quit\n"
     "key in its script, or the script running out) keeps its last checkpoint\n"
     "from before. Each checkpoint replaces the last only once written whole.\n"
     "See CHECKPOINTS."},
    {"--checkpoint-every", "N", "how many cycles apart the checkpoints are",
     "--checkpoint-every needs a whole number of cycles, at least 1", HEADLESS,
     "How many cycles apart the checkpoints are; without it there is only the\n"
     "one at the end.",
     Kind::Count, 1},
    {"--resume", "FILE", "go on from a checkpoint as its run would", "--resume needs a file name", HEADLESS,
     "Go on from a checkpoint, as the run it was taken in would have gone on.\n"
     "With **\\--cycles** *N* the run ends after N cycles counted from its\n"
     "start (at least the checkpoint's cycle; a larger N extends a finished\n"
     "run); without it, at the limit it had. See CHECKPOINTS."},

    {"--jobs", "N", "run N at a time (default: one a core)", "--jobs needs a number of threads from 1 to 4096",
     SWEEPRUN, "Run N runs at a time, each on a thread of its own (default: one a core).", Kind::Count, 1, 4096},
    {"--only", "RUNID", "only this run (repeatable)", "--only needs a run id", SWEEPRUN,
     "Only this run of the experiment (repeatable; quorl-sweep list shows the ids).", Kind::Text},
    {"--task", "T", "only task T's share of the runs", "--task needs a task number, counting from 0", SWEEPRUN,
     "Only the runs with index T\\*K to T\\*K+K-1 in the fixed order, K given by\n"
     "**\\--runs-per-task** (1 without it); T counts from 0.",
     Kind::Count},
    {"--runs-per-task", "K", "the runs of each task", "--runs-per-task needs a number of at least 1",
     SWEEPRUN | SWEEPSLURM, "How many runs each task takes.", Kind::Count, 1},
    {"--no-summary", "", "write no summary at the end", "", SWEEPRUN,
     "Leave the summary out, even when every run of the experiment is complete.", Kind::Flag},
    {"--quiet", "", "no progress line and no report", "", SWEEPRUN | SWEEPSUMMARIZE,
     "No progress line and no report on standard error, only failures.", Kind::Flag},
    {"--submit", "", "hand both scripts to sbatch", "", SWEEPSLURM,
     "Call sbatch: the array, then the summary with a dependency on it, and\n"
     "print both job ids.",
     Kind::Flag},
    {"--colony", "N", "that colony alone (counting from 0)", "--colony needs a number, counting from 0", SWEEPINSPECT,
     "That colony alone, with the similarity of each pair of its ants.", Kind::Count, 0, 9999},
    {"--ant", "K", "that ant's state machine (counting from 0)", "--ant needs a number, counting from 0", SWEEPINSPECT,
     "Draw the state machine of ant K of colony N (or of colony 0) as a\n"
     "Graphviz diagram: DOT on standard output, or into the file of **\\--out**.",
     Kind::Count, 0, 9999},
    {"--out", "FILE.dot|.svg|.png", "write the diagram into FILE",
     "--out needs a file name ending in .dot, .svg or .png", SWEEPINSPECT,
     "Write the diagram into FILE: DOT, or drawn by Graphviz dot as SVG or PNG."},
    {"--colony", "N", "the first ant of colony N (counting from 0)", "--colony needs a number, counting from 0",
     SWEEPLINEAGE,
     "Trace the first ant of colony N in final.wld; with **\\--out** *FILE*.nwk,\n"
     "only that colony's ants in the tree.",
     Kind::Count, 0, 9999},
    {"--ant", "K", "with --colony: the ant that last took slot K", "--ant needs a number, counting from 0",
     SWEEPLINEAGE, "With **\\--colony**: trace the ant that last took slot K of colony N.", Kind::Count, 0, 9999},
    {"--id", "ID", "the ant of this id", "--id needs an ant's id, a whole number from 1", SWEEPLINEAGE,
     "Trace the ant of this id (as lineage.csv numbers them).", Kind::Count, 1},
    {"--out", "FILE.csv|.nwk|.dot|.svg|.png", "write the rows, the tree or the line into FILE",
     "--out needs a file name ending in .csv, .nwk, .dot, .svg or .png", SWEEPLINEAGE,
     "Write the rows into a CSV file; or a Newick tree of every ant of the\n"
     "run under its main parent, the breedings between them as branch\n"
     "lengths; or the line as a Graphviz path (.svg and .png drawn by\n"
     "**dot**, for lines of up to 2000 steps)."},

    {"--start", "", "skip the title page: straight to the colonies", "", PROGRAMS,
     "Go straight to the colonies, without the title page.", Kind::Flag},
    {"--help", "", "print this help and exit", "", PROGRAMS, "Print the usage and every option, then exit.",
     Kind::Flag},
    {"--help", "", "print this help and exit", "", SWEEP,
     "Print the commands and exit; after a command, its usage and options.", Kind::Flag},
    {"--version", "", "print the version and licence and exit", "", PROGRAMS,
     "Print the name and the version, the commit it was built from and the\n"
     "build type, and the licence, then exit.",
     Kind::Flag},
    {"--version", "", "print the version, commit and build type and exit", "", SWEEPMAIN,
     "Print the version, the commit it was built from and the build type, and\n"
     "exit (also **quorl-sweep version**).",
     Kind::Flag},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run. A caller has to filter by
// takers, because names repeat: --out stands in it once for SWEEPINSPECT and once for
// SWEEPLINEAGE, with different file types.
std::span<const OptionRow> optionrows() { return rows; }

// Walks the table from the top and returns the first row whose name is equal and whose takers
// share a bit with taker. One shared bit is enough, so a mask of several commands finds the
// earliest row that one of them takes. Asked for --quiet with SWEEPRUN, it passes over the
// HEADLESS row and returns the later one.
const OptionRow& optionrow(std::string_view name, unsigned taker) {
    for (const OptionRow& r : rows)
        if (name == r.name && (r.takers & taker)) return r;
    std::fprintf(stderr, "no option %.*s in the table\n", static_cast<int>(name.size()), name.data());
    // There is no row to return and a reference cannot be null, so the process stops here. A name
    // typed by a user must therefore be checked before it is looked up.
    std::abort();
}

// Accepts the text only if the whole of it is a decimal number that fits in 64 unsigned bits.
// Leading zeros pass, so 007 gives 7, while blanks, signs and an empty text are refused. The least
// and most of an option's row are not looked at here; that is left to the caller.
bool wholenumber(std::string_view text, uint64_t& out) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // Both tests are needed. For 12x from_chars succeeds and stops at the x, so only the end
    // pointer shows the rest. For 18446744073709551616, one above the largest value, it reads to
    // the end and only the error code tells. In the first case out already holds 12, in the second
    // it is untouched, so out counts only when the result is true.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// The first character is not tested for a digit as in the unsigned version, since from_chars takes
// a minus for a signed type but no plus: -5 passes, while +5 and a lone minus are refused. Here
// too out may have been written when the result is false.
bool wholenumber(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Passes SWEEP as the exception for each command, which drops the rows that carry every SWEEP bit;
// in this table that is the --help row. An option that only some commands share is repeated under
// each of them, as --runs-per-task is under run and slurm.
std::string sweepoptionsmanual() {
    // This order is the order of the sections. A new command needs an entry here too, or its own
    // options get no section.
    const std::pair<const char*, unsigned> commands[] = {{"run", SWEEPRUN},         {"summarize", SWEEPSUMMARIZE},
                                                         {"list", SWEEPLIST},       {"slurm", SWEEPSLURM},
                                                         {"inspect", SWEEPINSPECT}, {"lineage", SWEEPLINEAGE}};
    std::string out;
    // A command with nothing of its own gets no heading. That is so for list: the only row with
    // the SWEEPLIST bit is --help, which the exception drops, so its entries come back empty.
    for (auto [name, taker] : commands)
        if (std::string entries = optionsmanual(taker, SWEEP); !entries.empty())
            out += std::string("## ") + name + "\n\n" + entries;
    // With no exception given, --help is listed here once, followed by --version, the other row
    // with the SWEEPMAIN bit.
    return out + "## Any command\n\n" + optionsmanual(SWEEPMAIN);
}

// Writes a Markdown definition-list entry for each matching row: the option and its value as the
// term, the row's manual text as the definition. Each entry ends in a blank line, so results can
// be joined as they are. The result is empty when no row matches, which sweepoptionsmanual relies
// on.
std::string optionsmanual(unsigned taker, unsigned except) {
    std::string out;
    for (const OptionRow& r : rows) {
        // One bit of taker is enough to be listed, but all bits of except are needed to be left
        // out. The check that except is not 0 must stay: with 0 both sides of the comparison are
        // 0, and every row would be skipped.
        if (!(r.takers & taker) || (except && (r.takers & except) == except)) continue;
        // The string_view makes this a comparison of characters; two char pointers would be
        // compared by address. The backslash escapes the first hyphen, so that a Markdown reader
        // with smart punctuation does not make a dash of the two.
        std::string term = r.name == std::string_view("FILE") ? "*FILE*" : std::string("**\\") + r.name + "**";
        std::string value = r.value;
        // The value's parts in italics, the | and @ between them as they are.
        if (!value.empty()) {
            // For SCRIPT|@FILE the loop sets SCRIPT in italics when it meets the |, adds the |,
            // finds part empty at the @, adds the @ with a backslash, and leaves FILE to the flush
            // after the loop.
            std::string v;
            std::string part;
            auto flush = [&] {
                // Two separators in a row, as in |@, leave part empty. Without this test a bare
                // pair of asterisks would go into the text.
                if (!part.empty()) v += "*" + part + "*";
                part.clear();
            };
            for (char c : value) {
                // Only these four characters end a part. Colons, dots and commas stay inside it,
                // so CYCLE:KEYS in the value of --at remains one italic piece.
                if (c == '|' || c == '=' || c == '@' || c == ' ') {
                    flush();
                    v += c == '@' ? "\\@" : std::string(1, c);
                } else {
                    part += c;
                }
            }
            // The last part has no separator after it. A value such as N has none at all and would
            // be lost without this call.
            flush();
            term += " " + v;
        }
        std::string manual = r.manual;
        std::string body;
        // Takes the text line by line. For ab, a newline and cd, the first pass takes 0 to 2 and
        // goes on at 3; the second takes 3 to 5 and sets at to 6, past the size of 5, which ends
        // the loop.
        for (size_t at = 0; at < manual.size();) {
            size_t end = manual.find('\n', at);
            // The last line has no newline after it. Left at npos, end + 1 would wrap round to 0
            // and the loop would start over without end.
            if (end == std::string::npos) end = manual.size();
            // The colon opens the definition, and the four blanks before later lines keep them
            // inside it, in the same column as the first. Only the first line starts at 0, so at
            // tells which prefix is due.
            body += (at == 0 ? ":   " : "\n    ") + manual.substr(at, end - at);
            at = end + 1;
        }
        out += term + "\n" + body + "\n\n";
    }
    return out;
}

}  // namespace quorl
