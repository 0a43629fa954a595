// The settings options every program takes: --params FILE, --set
// NAME=VALUE and --show-params.
#pragma once

#include <cstdint>
#include <string>

#include "persist/settings.h"

namespace quorl {

// Takes "--set NAME=VALUE" or "--params FILE" into start; false with a
// message naming the setting and its range, or the file's fault.
bool addstartsetting(StartSettings& start, const std::string& option, const std::string& value, std::string& error);

// What --show-params prints: the settings a start at this time of day
// begins from, with start applied.
std::string showsettings(const StartSettings& start, int64_t timeofday);

}  // namespace quorl
