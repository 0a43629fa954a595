// The events of a run (--at): keys typed at a cycle, or settings read at a
// cycle as a parameter file holding them would be read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/script.h"

namespace quorl {

struct RunEvent {
    uint64_t cycle = 0;
    std::string keys;                          // a script of keys, waits and sleeps; or empty and
    std::vector<std::pair<int, int16_t>> set;  // these settings, later ones winning
};

// The latest cycle an event may stand at, as the longest wait of a script.
constexpr uint64_t MAXEVENTCYCLE = 1000000000;

// Reads "CYCLE:KEYS" or "CYCLE:set:NAME=VALUE,..." (what follows --at);
// false with a message.
bool parseevent(const std::string& text, RunEvent& event, std::string& error);
// The same text again, as --at takes it.
std::string eventtext(const RunEvent& event);
// An event's keys as script items; false with a message when they do not
// parse or hold a mouse item, which an event cannot type.
bool eventscript(const RunEvent& event, std::vector<ScriptItem>& items, std::string& error);
// Puts the events in order of their cycles and checks them: each at 1 or
// later, before cyclelimit when there is one (0: none), no two at one cycle,
// each with keys that parse or settings. False with a message.
bool checkevents(std::vector<RunEvent>& events, uint64_t cyclelimit, std::string& error);

}  // namespace quorl
