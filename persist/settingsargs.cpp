/*
 * Gathers start options one by one and prints the settings they lead to. A parameter file becomes
 * the base and --set changes are kept apart, so a change wins over the file whichever came first.
 */
#include "persist/settingsargs.h"

#include "core/random.h"
#include "persist/paramfile.h"
#include "platform/platform.h"
#include "platform/seed.h"

namespace quorl {

bool addstartsetting(StartSettings& start, const std::string& option, const std::string& value, std::string& error) {
    if (option == "--params") {
        if (start.hasbase) {
            error = "--params is given twice";
            return false;
        }
        // A failed read may leave base partly filled, but hasbase stays false, so resolvesettings
        // ignores it.
        if (!readparamfile(value, start.base, error)) return false;
        start.hasbase = true;
    } else {
        int index = 0;
        int16_t v = 0;
        if (!parsesetting(value, index, v, error)) {
            error = "--set " + value.substr(0, 60) + ": " + error;
            return false;
        }
        start.changes.emplace_back(index, v);
    }
    start.given = true;
    return true;
}

std::string showsettings(const StartSettings& start, int64_t timeofday) {
    StdRand generator;
    ParamValues values = resolvesettings(start, defaultfields(clockseed(generator, timeofday)));
    return "# QUORL settings in parameter file order; change one with --set NAME=VALUE\n" + describesettings(values);
}

}  // namespace quorl
