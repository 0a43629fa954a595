// Every option of quorl, quorl-headless and the quorl-sweep commands, once:
// the command lines register them from here, --help lists them from here
// and the manual pages' OPTIONS sections are written from here.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace quorl {

// Which command lines take an option.
enum Taker : unsigned {
    WINDOW = 1u << 0,
    HEADLESS = 1u << 1,
    SWEEPRUN = 1u << 2,
    SWEEPSUMMARIZE = 1u << 3,
    SWEEPLIST = 1u << 4,
    SWEEPSLURM = 1u << 5,
    SWEEPINSPECT = 1u << 6,
    SWEEPMAIN = 1u << 7,  // quorl-sweep itself, before a command
    SWEEPLINEAGE = 1u << 8,
    PROGRAMS = WINDOW | HEADLESS,
    SWEEP = SWEEPRUN | SWEEPSUMMARIZE | SWEEPLIST | SWEEPSLURM | SWEEPINSPECT | SWEEPLINEAGE | SWEEPMAIN,
};

// What the value is: none, a text that must not be empty, a whole number
// from least to most, any whole number (negative too), or two values: a
// whole number from least to most, then a text (--snapshot-every K DIR).
enum class Kind { Flag, Text, Count, Integer, CountText };

struct OptionRow {
    const char* name;   // "--scores", or "FILE" for the file to open
    const char* value;  // "FILE.csv", "K DIR"; empty for a flag
    const char* help;   // its line in --help
    const char* needs;  // told when its value is missing, empty or wrong
    unsigned takers;
    const char* manual;  // its entry in the manual pages (Markdown)
    Kind kind = Kind::Text;
    uint64_t least = 0, most = std::numeric_limits<uint64_t>::max();
    // An output of a run: the name it has in a sweep run's folder and its
    // key in an experiment's [outputs], or null. The key is true or false
    // (its default outputdefault) unless keycount says what number it is
    // instead ("cycles between frames"; 0: no output, the default).
    const char* runfile = nullptr;
    const char* outputkey = nullptr;
    bool outputdefault = false;
    // The option that says how often the output is written (--every), or
    // null; a CountText output holds its count itself. A keycount key is
    // that count.
    const char* count = nullptr;
    const char* keycount = nullptr;
};

// The rows in the order --help and the manual pages list them.
std::span<const OptionRow> optionrows();
// The row of that name that taker takes; one not in the table is a
// programming error (it aborts).
const OptionRow& optionrow(std::string_view name, unsigned taker);

// Whole numbers as the command lines take them: digits only, no sign.
bool wholenumber(std::string_view text, uint64_t& out);
bool wholenumber(std::string_view text, int64_t& out);  // a leading '-' allowed

// The manual's OPTIONS entries of the options taker takes, in Markdown;
// but for those that every command of except takes.
std::string optionsmanual(unsigned taker, unsigned except = 0);
// quorl-sweep's: a subsection for each command with the options it takes
// of its own, then those every command takes.
std::string sweepoptionsmanual();

}  // namespace quorl
