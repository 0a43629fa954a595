/*
 * Turns a run's configuration and result into a JSON report that also holds a command for
 * repeating the run. sidecartext pins the clock and the starting settings to what the run had,
 * commandline turns that configuration into arguments, and shellline quotes them for pasting into
 * a shell. Settings are written as differences from the defaults, so the command needs no
 * parameter file.
 */
#include "program/headless/sidecar.h"

#include <ctime>

#include "core/version.h"
#include "persist/settingsargs.h"
#include "platform/headless/headless.h"
#include "program/headless/json.h"

namespace quorl {

namespace {

// The same start as changes to the defaults alone: every field that differs
// from its default, and the seed always, so that the settings are applied.
std::vector<std::pair<int, int16_t>> asdefaultchanges(const ParamValues& values) {
    const ParamValues defaults = defaultfields(0);
    std::vector<std::pair<int, int16_t>> changes;
    for (int i = 0; i < PARAMFIELDS; ++i)
        if (i == findsetting("seed") || values[i] != defaults[i]) changes.emplace_back(i, values[i]);
    return changes;
}

}  // namespace

const Adapter* findadapter(std::string_view name) {
    for (const Adapter& a : ADAPTERS)
        if (name == a.name) return &a;
    return nullptr;
}

// The mode is not compared. A negative driver gives "none", the one negative row of the table, and
// a driver that is not in the table gives "vga".
const char* adaptername(const HeadlessOptions& o) {
    for (const Adapter& a : ADAPTERS)
        if (o.driver == a.driver || (o.driver < 0 && a.driver < 0)) return a.name;
    return "vga";
}

std::string showsettings(const RunConfig& config) {
    int64_t now = config.options.clockgiven ? config.options.clock : static_cast<int64_t>(std::time(nullptr));
    return showsettings(config.settings, now);
}

std::string shellquote(const std::string& arg) {
    // An empty argument needs quotes as well: a bare one would vanish from the line and shift the
    // arguments after it.
    bool plain = !arg.empty();
    for (char c : arg) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("_./:=@%+,-").find(c) != std::string_view::npos;
        if (!safe) plain = false;
    }
    if (plain) return arg;
    std::string out = "'";
    for (char c : arg) {
        // Nothing can be escaped inside single quotes, so the quoted part is closed, an escaped
        // quote added and a new part begun: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string shellline(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        // The test finds the first argument reliably, as even an empty one is quoted to two
        // characters.
        if (!line.empty()) line += ' ';
        line += shellquote(a);
    }
    return line;
}

// With outputs false the list holds only what shapes the run; with true the output options follow.
// Adapter vga, a mouse that is on and a cycle limit of 0 are expressed by leaving their options
// out.
std::vector<std::string> commandline(const RunConfig& config, bool outputs) {
    const HeadlessOptions& o = config.options;
    std::vector<std::string> args;
    if (std::string a = adaptername(o); a != "vga") args.insert(args.end(), {"--adapter", a});
    if (o.clockgiven) args.insert(args.end(), {"--clock", std::to_string(o.clock)});
    if (!o.mouse) args.emplace_back("--no-mouse");
    if (!config.keys.empty()) args.insert(args.end(), {"--keys", config.keys});
    if (o.cycles) args.insert(args.end(), {"--cycles", std::to_string(o.cycles)});
    for (const RunEvent& e : config.events) args.insert(args.end(), {"--at", eventtext(e)});
    if (config.settings.given) {
        std::vector<std::pair<int, int16_t>> changes = config.settings.changes;
        // The base comes first and the single changes after it. A field that is 7 in the base and
        // then changed to 9 is listed twice, with 9 last.
        if (config.settings.hasbase) {
            changes = asdefaultchanges(config.settings.base);
            changes.insert(changes.end(), config.settings.changes.begin(), config.settings.changes.end());
        }
        // Settings can be given and still change nothing. An empty list would then lose the fact
        // that any were given; this one holds at least the seed.
        if (changes.empty()) changes = asdefaultchanges(resolvesettings(config.settings, defaultfields(0)));
        for (auto [index, value] : changes)
            args.insert(args.end(), {"--set", std::string(setting(index).name) + "=" + std::to_string(value)});
    }
    if (outputs) {
        // A count is left out where the option's absence gives the same.
        RunConfig named = config, plain;
        // Both lists are built from the same tables in the same order, so index i means the same
        // option in each. Their pointers lead into named and plain, which must live as long as the
        // lists are used.
        const std::vector<OutputField> fields = outputfields(named), defaults = outputfields(plain);
        for (size_t i = 0; i < fields.size(); ++i) {
            const OutputField& f = fields[i];
            if (f.file->empty()) continue;
            // Here one option takes both values, the count before the file, as parseargs registers
            // it.
            if (f.row->kind == Kind::CountText) {
                args.insert(args.end(), {f.row->name, std::to_string(*f.count), *f.file});
                continue;
            }
            args.insert(args.end(), {f.row->name, *f.file});
            if (f.count && *f.count != *defaults[i].count)
                args.insert(args.end(), {f.row->count, std::to_string(*f.count)});
        }
    }
    return args;
}

std::string sidecartext(const RunConfig& config, const RunResult& result) {
    JsonObject settings;
    if (result.started)
        for (int i = 0; i < PARAMFIELDS; ++i) settings.number(setting(i).name, int64_t{result.settings[i]});

    // The same run again: the clock it saw, and the settings it started
    // from as changes to the defaults.
    RunConfig again = config;
    // Pinned even when the run took its time from the system, so that a seed drawn from the clock
    // comes out the same again.
    again.options.clockgiven = true;
    again.options.clock = result.clock;
    // The fresh StartSettings drops the old base, so commandline takes these changes as they are.
    // A run without given settings gets none here either and relies on the clock.
    if (config.settings.given && result.started) {
        again.settings = StartSettings{};
        again.settings.given = true;
        again.settings.changes = asdefaultchanges(result.settings);
    }
    // Output options stay out, so the repeated command does not name this run's files.
    std::vector<std::string> rerun = commandline(again, false);
    rerun.insert(rerun.begin(), "quorl-headless");

    // A run that ended before its start was noted has a null seed and an empty settings object,
    // and a cycle limit of 0 is written as null.
    JsonObject o;
    o.text("program", "quorl-headless")
        .text("version", version())
        .text("commit", sourcecommit())
        .text("buildtype", buildtype())
        .number("clock", int64_t{result.clock})
        .raw("seed", result.started ? std::to_string(result.settings[findsetting("seed")]) : "null")
        .boolean("settingsgiven", config.settings.given)
        .raw("settings", settings.str(1))
        .text("adapter", adaptername(config.options))
        .boolean("mouse", config.options.mouse)
        .text("script", config.keys)
        .raw("cyclelimit", config.options.cycles ? std::to_string(config.options.cycles) : "null")
        .number("cyclesrun", static_cast<int64_t>(result.cycles))
        .strings("rerun", rerun)
        .text("rerunline", shellline(rerun));
    return o.str() + "\n";
}

}  // namespace quorl
