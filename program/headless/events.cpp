/*
 * Turns the text of an --at option into a RunEvent and back, and checks a run's events as a set.
 * An event carries either keys or settings, and an empty set is what marks the keys form. Parsing
 * and the final check pass keys through the same script test, so both accept the same keys. The
 * final check also leaves the list in cycle order.
 */
#include "program/headless/events.h"

#include <algorithm>
#include <charconv>

#include "persist/settings.h"

namespace quorl {

namespace {

const char* const eventform = "--at needs CYCLE:KEYS or CYCLE:set:NAME=VALUE,..., CYCLE a whole number from 1 to ";

std::string quoted(const std::string& text) {
    // Text of exactly 60 bytes stays whole; only longer text is cut and gets the dots.
    constexpr size_t MOST = 60;
    return text.substr(0, MOST) + (text.size() > MOST ? "..." : "");
}

}  // namespace

bool parseevent(const std::string& text, RunEvent& event, std::string& error) {
    event = RunEvent{};
    const size_t colon = text.find(':');
    const char* begin = text.data();
    const char* end = begin + (colon == std::string::npos ? text.size() : colon);
    // from_chars skips no blanks and takes no plus sign. It stops at the first non-digit, so
    // "12x:a" leaves r.ptr short of end and is refused; a number too large for the field shows in
    // r.ec.
    auto r = std::from_chars(begin, end, event.cycle);
    if (colon == std::string::npos || begin == end || r.ec != std::errc() || r.ptr != end || event.cycle == 0 ||
        event.cycle > MAXEVENTCYCLE) {
        error = eventform + std::to_string(MAXEVENTCYCLE) + ", not " + quoted(text);
        return false;
    }
    std::string rest = text.substr(colon + 1);
    if (rest.rfind("set:", 0) != 0) {
        event.keys = rest;
        std::vector<ScriptItem> items;
        // The items are dropped here: the script is parsed only to refuse bad keys early.
        return eventscript(event, items, error);
    }
    std::string list = rest.substr(4);
    // The loop ends after an item with no comma behind it, not at the end of the text. So "A=1,"
    // goes round again at 4, finds an empty item and is refused, as is an empty list.
    for (size_t at = 0;;) {
        size_t comma = list.find(',', at);
        std::string one = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        int index = 0;
        int16_t value = 0;
        if (one.empty()) {
            error = "--at " + quoted(text) + ": set: needs NAME=VALUE, several separated by commas";
            return false;
        }
        if (!parsesetting(one, index, value, error)) {
            error = "--at " + quoted(text) + ": " + error;
            return false;
        }
        event.set.emplace_back(index, value);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return true;
}

std::string eventtext(const RunEvent& event) {
    std::string text = std::to_string(event.cycle) + ":";
    if (event.set.empty()) return text + event.keys;
    text += "set:";
    for (size_t i = 0; i < event.set.size(); ++i)
        text +=
            (i ? "," : "") + std::string(setting(event.set[i].first).name) + "=" + std::to_string(event.set[i].second);
    return text;
}

bool eventscript(const RunEvent& event, std::vector<ScriptItem>& items, std::string& error) {
    items.clear();
    const std::string where = "--at " + std::to_string(event.cycle) + ":";
    std::string why;
    if (!parsescript(event.keys, items, why)) {
        error = where + " " + why;
        return false;
    }
    // Comes before the mouse test, so a script of mouse items alone gets this message.
    if (std::none_of(items.begin(), items.end(), [](const ScriptItem& i) { return i.kind == ScriptItem::Key; })) {
        error = where + " needs keys to type (or set:NAME=VALUE,...)";
        return false;
    }
    for (const ScriptItem& i : items)
        if (i.kind == ScriptItem::Move || i.kind == ScriptItem::Click) {
            error = where + " an event types keys; mouse items (move:, click:) stand in --keys only";
            return false;
        }
    return true;
}

bool checkevents(std::vector<RunEvent>& events, uint64_t cyclelimit, std::string& error) {
    // Sorting puts equal cycles side by side, so comparing neighbours below finds every duplicate.
    std::stable_sort(events.begin(), events.end(),
                     [](const RunEvent& a, const RunEvent& b) { return a.cycle < b.cycle; });
    for (size_t i = 0; i < events.size(); ++i) {
        const RunEvent& e = events[i];
        const std::string at = "--at " + quoted(eventtext(e));
        if (e.cycle == 0 || e.cycle > MAXEVENTCYCLE) {
            error = at + ": the cycle must be from 1 to " + std::to_string(MAXEVENTCYCLE);
            return false;
        }
        // A limit of 0 means none. With a limit of 100, cycle 99 passes and 100 is refused.
        if (cyclelimit && e.cycle >= cyclelimit) {
            error = at + ": the run ends at cycle " + std::to_string(cyclelimit) +
                    " (--cycles); an event must come before it";
            return false;
        }
        if (i > 0 && events[i - 1].cycle == e.cycle) {
            error = at + ": two events at cycle " + std::to_string(e.cycle) + "; give their keys in one";
            return false;
        }
        std::vector<ScriptItem> items;
        if (e.set.empty() && !eventscript(e, items, error)) return false;
    }
    return true;
}

}  // namespace quorl
