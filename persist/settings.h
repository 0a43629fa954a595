// The named settings: the 38 fields of the parameter file, which also follow
// the cycle count in the world file. One table holds, for each field, the
// name a command line or an experiment uses, its range, its value at start,
// what it means and where it lives in the world; the files, --set,
// --show-params, the experiments and the manual pages all read that table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/world.h"

namespace quorl {

constexpr int PARAMFIELDS = 38;
using ParamValues = std::array<int16_t, PARAMFIELDS>;

// The fields code reads by their place in the file.
enum : int {
    FIELDGAMETYPE = 5,
    FIELDANTS = 7,
    FIELDCOLONIES = 8,
    FIELDSTATES = 9,
    FIELDBREEDCYCLES = 10,
    FIELDDIRSET = 12,
    FIELDSEED = 19,
};

// What a value must be besides lying within the range.
enum class Rule : uint8_t {
    none,
    // 1, 2, 4, ...: the genome's state count. Files are held to it too.
    powerof2,
    // 2^k-1 from 255 on, 65535 held as -1: breeding comes when the cycle
    // count has none of its bits set, so another value breeds at the wrong
    // times (1000 breeds every cycle). Files are not held to it: the records
    // carry any value and a stored file reads as it stands.
    mask,
};

struct Range {
    int32_t lo, hi;
    Rule rule = Rule::none;
};

struct Setting {
    const char* name;        // as typed: preyvalue, breedmethods3, foodxradius1
    Range range;             // what a file or a setting may hold
    const char* meaning;     // one short line
    int16_t initial;         // at start; the seed's comes from the clock instead
    int16_t& (*at)(World&);  // the field in the world
    const char* what;        // as a load diagnosis names it
};

const Setting& setting(int index);
// The index of a setting by its name, or -1.
int findsetting(std::string_view name);
// Every name in file order, comma separated, for messages.
std::string settingnames();
// "2 to 800", "a power of two from 1 to 128" and the like.
std::string rangetext(int index);
// "traillength is 2 to 800" and the like.
std::string settingrange(int index);
// The value at start as the documentation gives it.
std::string initialtext(int index);
// Why a file's value within the range breaks the rule a stored file is
// held to ("not a power of two"), or nullptr.
const char* filefault(const Setting& s, int64_t value);
// Checks a given value against the setting's range and rule; false with a
// message naming the setting and its range.
bool checksetting(int index, int64_t value, std::string& error);
// Reads "NAME=VALUE"; false with a message.
bool parsesetting(std::string_view text, int& index, int16_t& value, std::string& error);

// The fields just after the program has started (before the title key), for
// this seed: the built-in parameters, no scenery.
ParamValues defaultfields(int16_t seed);

// How a run starts: from the defaults or a parameter file's fields, with
// some fields changed, as if that file had been read at the title page.
struct StartSettings {
    bool given = false;  // false: the program starts as it always does
    bool hasbase = false;
    ParamValues base{};
    std::vector<std::pair<int, int16_t>> changes;  // index, value; later ones win
};
ParamValues resolvesettings(const StartSettings& s, const ParamValues& current);

// The settings as "name = value  # meaning" lines in file order, a form
// that reads as TOML too.
std::string describesettings(const ParamValues& values);

}  // namespace quorl
