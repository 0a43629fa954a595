// The named settings: the 38 fields of the parameter file, each with the
// name a command line or an experiment uses, its range and what it means.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl {

// The fields of the parameter file, which also follow the cycle count in
// the world file.
constexpr int PARAMFIELDS = 38;
using ParamValues = std::array<int16_t, PARAMFIELDS>;

struct Setting {
    const char* name;     // as typed: preyvalue, breedmethods3, foodxradius1
    const char* what;     // as a load diagnosis names it
    int32_t lo, hi;       // the range a file or a setting may hold
    const char* comment;  // one short line
};

const Setting& setting(int index);
// The index of a setting by its name, or -1.
int findsetting(std::string_view name);
// Every name in file order, comma separated, for messages.
std::string settingnames();
// "traillength is 2 to 800" and the like; with powers of two for statesperant.
std::string settingrange(int index);
// Checks a value against the setting's range; false with a message naming
// the setting and its range.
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

// The settings as "name = value  # comment" lines in file order, a form
// that reads as TOML too.
std::string describesettings(const ParamValues& values);

}  // namespace quorl
