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
    PROGRAMS = WINDOW | HEADLESS,
};

// What the value is: none, a text that must not be empty, a whole number
// from least to most, or any whole number (negative too).
enum class Kind { Flag, Text, Count, Integer };

struct OptionRow {
    const char* name;   // "--scores", or "FILE" for the file to open
    const char* value;  // "FILE.csv"; empty for a flag
    const char* help;   // its line in --help
    const char* needs;  // told when its value is missing, empty or wrong
    unsigned takers;
    const char* manual;  // its entry in the manual pages (Markdown)
    Kind kind = Kind::Text;
    uint64_t least = 0, most = std::numeric_limits<uint64_t>::max();
    // An output of a run: the name it has in a sweep run's folder and its
    // key in an experiment's [outputs] (true or false), or null. With count,
    // the key is a number instead, given to that option (0: no output).
    const char* runfile = nullptr;
    const char* outputkey = nullptr;
    bool outputdefault = false;
    const char* count = nullptr;
};

// The rows in the order --help and the manual pages list them.
std::span<const OptionRow> optionrows();
// The row of that name that taker takes; one not in the table is a
// programming error (it aborts).
const OptionRow& optionrow(std::string_view name, unsigned taker);

// Whole numbers as the command lines take them: digits only, no sign.
bool wholenumber(std::string_view text, uint64_t& out);
bool wholenumber(std::string_view text, int64_t& out);  // a leading '-' allowed

// The manual's OPTIONS entries of the options taker takes, in Markdown.
std::string optionsmanual(unsigned taker);

}  // namespace quorl
