// The settings options every program takes: --params FILE, --set
// NAME=VALUE and --show-params, and starting a world from them as if a
// parameter file had been read on the title page.
#pragma once

#include <cstdint>
#include <string>

#include "core/world.h"
#include "persist/settings.h"

namespace quorl {

// Takes "--set NAME=VALUE" or "--params FILE" into start; false with a
// message naming the setting and its range, or the file's fault.
bool addstartsetting(StartSettings& start, const std::string& option, const std::string& value, std::string& error);

// What --show-params prints: the settings a start at this time of day
// begins from, with start applied.
std::string showsettings(const StartSettings& start, int64_t timeofday);

// Applies start as a parameter file read on the title page would be.
void applystartsettings(World& w, const StartSettings& start);
// The same as a World's onstart hook, its context the StartSettings.
inline void startsettingshook(World& w, void* start) {
    applystartsettings(w, *static_cast<const StartSettings*>(start));
}

}  // namespace quorl
