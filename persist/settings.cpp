#include "persist/settings.h"

#include <charconv>

#include "core/world.h"

namespace quorl {

namespace {

constexpr int32_t ANY16LO = -32768, ANY16HI = 32767;

constexpr Setting settings[PARAMFIELDS] = {
    {"preyvalue", "preyvalue", ANY16LO, ANY16HI, "energy for stepping on prey"},
    {"predatorvalue", "predatorvalue", ANY16LO, ANY16HI, "energy for stepping on a predator"},
    {"foodvalue", "foodvalue", ANY16LO, ANY16HI, "energy for stepping on food"},
    {"crapvalue", "crapvalue", ANY16LO, ANY16HI, "energy for stepping on crap"},
    {"wallvalue", "wallvalue", ANY16LO, ANY16HI, "energy for stepping on a wall"},
    {"gametype", "gametype", 0, 1, "1 eat cycle, 0 free for all"},
    {"traillength", "traillength", 2, 800, "trail points per ant"},
    {"antspercolony", "antspercolony", 2, 7, "ants in each colony"},
    {"colonycount", "colonycount", 1, 6, "colonies taking part"},
    {"statesperant", "statesperant", 1, MAXSTATES, "states of each genome, a power of two"},
    {"breedcycles", "breedcycles", ANY16LO, ANY16HI, "breeding every breedcycles+1 cycles, a mask 2^k-1 (-1 is 65535)"},
    {"screenwrap", "screenwrap", 0, 1, "1: ants leaving one edge come in at the other"},
    {"dirset", "dirset", 0, 9, "the direction set"},
    {"breedmethods1", "breedmethods of colony 1", 0, 7, "colony 1 breeds by: 1 cloning, 2 zapping, 4 sex (a sum)"},
    {"breedmethods2", "breedmethods of colony 2", 0, 7, "colony 2 breeds by: 1 cloning, 2 zapping, 4 sex"},
    {"breedmethods3", "breedmethods of colony 3", 0, 7, "colony 3 breeds by: 1 cloning, 2 zapping, 4 sex"},
    {"breedmethods4", "breedmethods of colony 4", 0, 7, "colony 4 breeds by: 1 cloning, 2 zapping, 4 sex"},
    {"breedmethods5", "breedmethods of colony 5", 0, 7, "colony 5 breeds by: 1 cloning, 2 zapping, 4 sex"},
    {"breedmethods6", "breedmethods of colony 6", 0, 7, "colony 6 breeds by: 1 cloning, 2 zapping, 4 sex"},
    {"seed", "seed", ANY16LO, ANY16HI, "the generator's seed for the first generation (0 draws instead)"},
    {"mazeon", "mazeon", 0, 1, "1: the maze is drawn"},
    {"mazex", "mazex", ANY16LO, ANY16HI, "x of the maze centre"},
    {"mazey", "mazey", ANY16LO, ANY16HI, "y of the maze centre"},
    {"foodon", "foodon", 0, 1, "1: the food patches are drawn"},
    {"foodcount", "foodcount", 0, 2, "the food patch slot counter"},
    {"foodx0", "foodx of slot 0", ANY16LO, ANY16HI, "x of food patch 0"},
    {"foody0", "foody of slot 0", ANY16LO, ANY16HI, "y of food patch 0"},
    {"foodxradius0", "foodxradius of slot 0", ANY16LO, ANY16HI, "x radius of food patch 0"},
    {"foodyradius0", "foodyradius of slot 0", ANY16LO, ANY16HI, "y radius of food patch 0"},
    {"foodx1", "foodx of slot 1", ANY16LO, ANY16HI, "x of food patch 1"},
    {"foody1", "foody of slot 1", ANY16LO, ANY16HI, "y of food patch 1"},
    {"foodxradius1", "foodxradius of slot 1", ANY16LO, ANY16HI, "x radius of food patch 1"},
    {"foodyradius1", "foodyradius of slot 1", ANY16LO, ANY16HI, "y radius of food patch 1"},
    {"foodx2", "foodx of slot 2", ANY16LO, ANY16HI, "x of food patch 2"},
    {"foody2", "foody of slot 2", ANY16LO, ANY16HI, "y of food patch 2"},
    {"foodxradius2", "foodxradius of slot 2", ANY16LO, ANY16HI, "x radius of food patch 2"},
    {"foodyradius2", "foodyradius of slot 2", ANY16LO, ANY16HI, "y radius of food patch 2"},
    {"linetrails", "linetrails", 0, 1, "1: trails drawn as lines"},
};

constexpr int STATESFIELD = 9;

}  // namespace

const Setting& setting(int index) { return settings[index]; }

int findsetting(std::string_view name) {
    for (int i = 0; i < PARAMFIELDS; ++i)
        if (name == settings[i].name) return i;
    return -1;
}

std::string settingnames() {
    std::string s;
    for (int i = 0; i < PARAMFIELDS; ++i) {
        if (i) s += ", ";
        s += settings[i].name;
    }
    return s;
}

std::string settingrange(int index) {
    const Setting& s = settings[index];
    if (index == STATESFIELD) return std::string(s.name) + " is a power of two from 1 to 128";
    return std::string(s.name) + " is " + std::to_string(s.lo) + " to " + std::to_string(s.hi);
}

bool checksetting(int index, int64_t value, std::string& error) {
    const Setting& s = settings[index];
    bool ok = value >= s.lo && value <= s.hi;
    if (index == STATESFIELD && (value & (value - 1)) != 0) ok = false;
    if (!ok) error = std::string(s.name) + " cannot be " + std::to_string(value) + ": " + settingrange(index);
    return ok;
}

bool parsesetting(std::string_view text, int& index, int16_t& value, std::string& error) {
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        error = "a setting is NAME=VALUE, not \"" + std::string(text.substr(0, 60)) + "\"";
        return false;
    }
    std::string_view name = text.substr(0, eq), number = text.substr(eq + 1);
    index = findsetting(name);
    if (index < 0) {
        error = "unknown setting \"" + std::string(name.substr(0, 60)) + "\"; the settings are " + settingnames();
        return false;
    }
    int64_t v = 0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), v);
    if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size()) {
        error = std::string(name) + " must be a whole number (" + settingrange(index) + "), not \"" +
                std::string(number.substr(0, 60)) + "\"";
        return false;
    }
    if (!checksetting(index, v, error)) return false;
    value = static_cast<int16_t>(v);
    return true;
}

ParamValues defaultfields(int16_t seed) {
    const Params p;
    const Colony c;
    ParamValues v{};
    const int16_t head[13] = {p.preyvalue,   p.predatorvalue, p.foodvalue,     p.crapvalue,   p.wallvalue,
                              p.gametype,    p.traillength,   p.antspercolony, p.colonycount, p.statesperant,
                              p.breedcycles, p.screenwrap,    p.dirset};
    for (int i = 0; i < 13; ++i) v[i] = head[i];
    for (int i = 13; i < 19; ++i) v[i] = c.breedmethods;
    v[19] = seed;
    v[37] = p.linetrails;
    return v;
}

ParamValues resolvesettings(const StartSettings& s, const ParamValues& current) {
    ParamValues v = s.hasbase ? s.base : current;
    for (auto [index, value] : s.changes) v[index] = value;
    return v;
}

std::string describesettings(const ParamValues& values) {
    std::string out;
    for (int i = 0; i < PARAMFIELDS; ++i) {
        std::string line = std::string(settings[i].name) + " = " + std::to_string(values[i]);
        if (line.size() < 24) line.append(24 - line.size(), ' ');
        out += line + "  # " + settings[i].comment + "\n";
    }
    return out;
}

}  // namespace quorl
