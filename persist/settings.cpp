/*
 * A compile-time table describes each parameter field, and the functions search it, print from it
 * and check values against it. A row's place is the field's index, which is also its place in the
 * file and in ParamValues. A NAME=VALUE text passes through findsetting and checksetting and comes
 * out as an index and a 16-bit value, and resolvesettings lays such changes over a full set of
 * values. A world is reached only through the accessor that each Setting carries.
 */
#include "persist/settings.h"

#include <charconv>

namespace quorl {

namespace {

// Where a field lives, and its value at start.
struct Field {
    // A function rather than a member pointer, because the fields live in different places: the
    // parameters, a colony, the simulation itself or a slot of an array. It returns a reference,
    // so one accessor serves both reading and writing.
    int16_t& (*at)(World&);
    int16_t initial;
};

// The member is a template argument so that each field gets a function of its own, whose address
// can stand in a constexpr table.
template <int16_t Params::*M>
int16_t& inparams(World& w) {
    return w.sim.params.*M;
}
// The value at start is taken from a default Params, so changing the initializer there changes it
// here as well.
template <int16_t Params::*M>
constexpr Field param{&inparams<M>, Params{}.*M};

template <int I>
int16_t& breedmethodsof(World& w) {
    return w.sim.colonies[I]->breedmethods;
}
template <int I>
constexpr Field breedmethods{&breedmethodsof<I>, Colony{}.breedmethods};

// The seed and the scenery: no scenery at start, and the seed the clock's.
template <int16_t Simulation::*M>
int16_t& inworld(World& w) {
    return w.sim.*M;
}
template <int16_t Simulation::*M>
constexpr Field world{&inworld<M>, 0};

template <int16_t (Simulation::*A)[3], int K>
int16_t& inslot(World& w) {
    return (w.sim.*A)[K];
}
template <int16_t (Simulation::*A)[3], int K>
constexpr Field slot{&inslot<A, K>, 0};

constexpr Range ANY16{-32768, 32767}, ONOFF{0, 1};
// The methods are bits to be summed, so the top of the range is all of them together, 1 + 2 + 4 =
// 7, and 5 means cloning and sex.
constexpr Range BREEDMETHODS{0, CLONING | ZAPPING | SEX};

struct Row {
    const char* name;
    Range range;
    const char* meaning;
    Field field;
    const char* what = nullptr;  // the name unless told

    constexpr Setting entry() const { return {name, range, meaning, field.initial, field.at, what ? what : name}; }
};

// The order of the rows is the layout of the file: moving one changes how files already stored are
// read. A range given without a rule gets Rule::none.
constexpr Row rows[] = {
    {"preyvalue", ANY16, "energy for stepping on prey", param<&Params::preyvalue>},
    {"predatorvalue", ANY16, "energy for stepping on a predator", param<&Params::predatorvalue>},
    {"foodvalue", ANY16, "energy for stepping on food", param<&Params::foodvalue>},
    {"crapvalue", ANY16, "energy for stepping on crap", param<&Params::crapvalue>},
    {"wallvalue", ANY16, "energy for stepping on a wall", param<&Params::wallvalue>},
    {"gametype", ONOFF, "1 eat cycle, 0 free for all", param<&Params::gametype>},
    {"traillength", {2, TRAILSLOTS}, "trail points per ant", param<&Params::traillength>},
    {"antspercolony", {2, MAXANTS}, "ants in each colony", param<&Params::antspercolony>},
    {"colonycount", {1, MAXCOLONIES}, "colonies taking part", param<&Params::colonycount>},
    {"statesperant",
     {1, MAXSTATES, Rule::powerof2},
     "states of each genome, a power of two",
     param<&Params::statesperant>},
    {"breedcycles",
     {-32768, 32767, Rule::mask},
     "breeding every breedcycles+1 cycles, a mask 2^k-1 (-1 is 65535)",
     param<&Params::breedcycles>},
    {"screenwrap", ONOFF, "1: ants leaving one edge come in at the other", param<&Params::screenwrap>},
    {"dirset", {0, 9}, "the direction set", param<&Params::dirset>},
    {"breedmethods1", BREEDMETHODS, "colony 1 breeds by: 1 cloning, 2 zapping, 4 sex (a sum)", breedmethods<0>,
     "breedmethods of colony 1"},
    {"breedmethods2", BREEDMETHODS, "colony 2 breeds by: 1 cloning, 2 zapping, 4 sex", breedmethods<1>,
     "breedmethods of colony 2"},
    {"breedmethods3", BREEDMETHODS, "colony 3 breeds by: 1 cloning, 2 zapping, 4 sex", breedmethods<2>,
     "breedmethods of colony 3"},
    {"breedmethods4", BREEDMETHODS, "colony 4 breeds by: 1 cloning, 2 zapping, 4 sex", breedmethods<3>,
     "breedmethods of colony 4"},
    {"breedmethods5", BREEDMETHODS, "colony 5 breeds by: 1 cloning, 2 zapping, 4 sex", breedmethods<4>,
     "breedmethods of colony 5"},
    {"breedmethods6", BREEDMETHODS, "colony 6 breeds by: 1 cloning, 2 zapping, 4 sex", breedmethods<5>,
     "breedmethods of colony 6"},
    {"seed", ANY16, "the generator's seed for the first generation (0 draws instead)", world<&Simulation::seed>},
    {"mazeon", ONOFF, "1: the maze is drawn", world<&Simulation::mazeon>},
    {"mazex", ANY16, "x of the maze centre", world<&Simulation::mazex>},
    {"mazey", ANY16, "y of the maze centre", world<&Simulation::mazey>},
    {"foodon", ONOFF, "1: the food patches are drawn", world<&Simulation::foodon>},
    {"foodcount", {0, 2}, "the food patch slot counter", world<&Simulation::foodcount>},
    {"foodx0", ANY16, "x of food patch 0", slot<&Simulation::foodx, 0>, "foodx of slot 0"},
    {"foody0", ANY16, "y of food patch 0", slot<&Simulation::foody, 0>, "foody of slot 0"},
    {"foodxradius0", ANY16, "x radius of food patch 0", slot<&Simulation::foodxradius, 0>, "foodxradius of slot 0"},
    {"foodyradius0", ANY16, "y radius of food patch 0", slot<&Simulation::foodyradius, 0>, "foodyradius of slot 0"},
    {"foodx1", ANY16, "x of food patch 1", slot<&Simulation::foodx, 1>, "foodx of slot 1"},
    {"foody1", ANY16, "y of food patch 1", slot<&Simulation::foody, 1>, "foody of slot 1"},
    {"foodxradius1", ANY16, "x radius of food patch 1", slot<&Simulation::foodxradius, 1>, "foodxradius of slot 1"},
    {"foodyradius1", ANY16, "y radius of food patch 1", slot<&Simulation::foodyradius, 1>, "foodyradius of slot 1"},
    {"foodx2", ANY16, "x of food patch 2", slot<&Simulation::foodx, 2>, "foodx of slot 2"},
    {"foody2", ANY16, "y of food patch 2", slot<&Simulation::foody, 2>, "foody of slot 2"},
    {"foodxradius2", ANY16, "x radius of food patch 2", slot<&Simulation::foodxradius, 2>, "foodxradius of slot 2"},
    {"foodyradius2", ANY16, "y radius of food patch 2", slot<&Simulation::foodyradius, 2>, "foodyradius of slot 2"},
    {"linetrails", ONOFF, "1: trails drawn as lines", param<&Params::linetrails>},
};
static_assert(std::size(rows) == PARAMFIELDS);

constexpr bool named(int index, std::string_view name) { return rows[index].name == name; }
// The FIELD constants are plain numbers, so moving one of these rows would make them point at
// another setting. The build stops here instead. Rows without a constant are not compared.
static_assert(named(FIELDGAMETYPE, "gametype") && named(FIELDANTS, "antspercolony") &&
              named(FIELDCOLONIES, "colonycount") && named(FIELDSTATES, "statesperant") &&
              named(FIELDBREEDCYCLES, "breedcycles") && named(FIELDDIRSET, "dirset") && named(FIELDSEED, "seed"));

// Built at compile time, so the table is ready before any static object's constructor could ask
// for a setting.
constexpr std::array<Setting, PARAMFIELDS> settings = [] {
    std::array<Setting, PARAMFIELDS> s{};
    for (int i = 0; i < PARAMFIELDS; ++i) s[i] = rows[i].entry();
    return s;
}();

// The smallest breeding mask the keys give, 2^8-1.
constexpr uint32_t SHORTESTMASK = 255;

// Tests the rule alone. The range has to be tested as well, since 0 passes the power of two test
// and is kept out only by the range's lower end of 1.
bool keepsrule(Rule rule, int64_t value) {
    switch (rule) {
        case Rule::none:
            return true;
        case Rule::powerof2:
            // A power of two has a single bit set, and subtracting 1 clears it: 8 & 7 is 0, while
            // 6 & 5 is 4.
            return (value & (value - 1)) == 0;
        case Rule::mask: {
            // As the 16-bit word the cycle count is ANDed with.
            const uint32_t word = static_cast<uint16_t>(value);
            // Adding 1 to a mask carries past all its bits: 1023 & 1024 is 0, while 1000 & 1001 is
            // 1000. -1 arrives as 65535 and passes, -2 as 65534 and fails. 127 has the right form
            // but is too short.
            return (word & (word + 1)) == 0 && word >= SHORTESTMASK;
        }
    }
    return false;
}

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

std::string rangetext(int index) {
    const Range& r = settings[index].range;
    const std::string lo = std::to_string(r.lo), hi = std::to_string(r.hi);
    switch (r.rule) {
        case Rule::none:
            break;
        case Rule::powerof2:
            return "a power of two from " + lo + " to " + hi;
        case Rule::mask:
            // The table's lower end is not shown, because the rule refuses everything below 255
            // except -1.
            return "a mask 2^k-1 from " + std::to_string(SHORTESTMASK) + " to " + hi + ", or -1 for 65535";
    }
    return lo + " to " + hi;
}

std::string settingrange(int index) { return std::string(settings[index].name) + " is " + rangetext(index); }

std::string initialtext(int index) {
    // The table holds 0 for the seed, which is only a placeholder until defaultfields puts the
    // given seed in.
    return index == FIELDSEED ? "from the clock" : std::to_string(settings[index].initial);
}

const char* filefault(const Setting& s, int64_t value) {
    if (s.range.rule == Rule::powerof2 && !keepsrule(s.range.rule, value)) return "not a power of two";
    return nullptr;
}

// The value comes in as 64 bits so that 70000 is refused as it stands. Narrowed first, it would
// turn into 4464 and pass a 16-bit range.
bool checksetting(int index, int64_t value, std::string& error) {
    const Setting& s = settings[index];
    bool ok = value >= s.range.lo && value <= s.range.hi && keepsrule(s.range.rule, value);
    if (!ok) error = std::string(s.name) + " cannot be " + std::to_string(value) + ": " + settingrange(index);
    return ok;
}

// index is written as soon as the name has been looked up and is -1 for an unknown one. value is
// written only on success.
bool parsesetting(std::string_view text, int& index, int16_t& value, std::string& error) {
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        // Quoted input is cut to 60 characters to keep the message short.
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
    // from_chars stops at the first character that doesn't fit and still reports success, so 12abc
    // would pass as 12 without the test of the end pointer. A leading space or plus sign is
    // refused, as is a number too large for 64 bits.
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
    ParamValues v{};
    for (int i = 0; i < PARAMFIELDS; ++i) v[i] = settings[i].initial;
    v[FIELDSEED] = seed;
    return v;
}

// A base replaces current as a whole; the two are not merged. The indexes in changes are used
// unchecked, so they must be ones that parsesetting accepted.
ParamValues resolvesettings(const StartSettings& s, const ParamValues& current) {
    ParamValues v = s.hasbase ? s.base : current;
    for (auto [index, value] : s.changes) v[index] = value;
    return v;
}

std::string describesettings(const ParamValues& values) {
    std::string out;
    for (int i = 0; i < PARAMFIELDS; ++i) {
        std::string line = std::string(settings[i].name) + " = " + std::to_string(values[i]);
        // Pads to 24 columns to line up the meanings: "colonycount = 4" has 15 characters and gets
        // 9 spaces. A longer line is left as it is.
        if (line.size() < 24) line.append(24 - line.size(), ' ');
        out += line + "  # " + settings[i].meaning + "\n";
    }
    return out;
}

}  // namespace quorl
