// The browser's keys: what the program gets, what the page keeps for itself
// and what stays the browser's.
#include "platform/web/webkeys.h"

#include <gtest/gtest.h>

namespace quorl::test {
namespace {

struct Case {
    const char* key;
    bool command;  // Ctrl, Alt or Meta held
    WebKey::Kind kind;
    int value;
};

constexpr Case cases[] = {
    {"Enter", false, WebKey::Code, 13},
    {"Escape", false, WebKey::Code, 27},
    {"Backspace", false, WebKey::Code, 8},
    {"Tab", false, WebKey::Code, 9},  // the program's, not a focus move
    {" ", false, WebKey::Code, 32},
    {"q", false, WebKey::Code, 'q'},
    {"H", false, WebKey::Code, 'H'},
    {"!", false, WebKey::Code, '!'},
    {"~", false, WebKey::Code, '~'},
    {"ArrowUp", false, WebKey::Extended, 72},
    {"ArrowLeft", false, WebKey::Extended, 75},
    {"PageDown", false, WebKey::Extended, 81},
    {"Delete", false, WebKey::Extended, 83},
    {"F1", false, WebKey::Extended, 59},  // not the browser's help
    {"F5", false, WebKey::Extended, 63},  // not a reload
    {"F10", false, WebKey::Extended, 68},
    {"F12", false, WebKey::Extended, 134},
    {"F11", false, WebKey::Fullscreen, 0},
    // Never trapped: every combination with Ctrl, Alt or Meta.
    {"w", true, WebKey::Browser, 0},
    {"l", true, WebKey::Browser, 0},
    {"t", true, WebKey::Browser, 0},
    {"Enter", true, WebKey::Browser, 0},
    {"F11", true, WebKey::Browser, 0},
    // Keys with no code: modifiers and the like stay the browser's; a
    // character outside printable ASCII is nobody's.
    {"Shift", false, WebKey::Browser, 0},
    {"CapsLock", false, WebKey::Browser, 0},
    {"Unidentified", false, WebKey::Browser, 0},
    {"\x7f", false, WebKey::Ignored, 0},
    {"\t", false, WebKey::Ignored, 0},
};

TEST(WebKeys, EachKeyMeansWhatTheWindowGives) {
    for (const Case& c : cases) {
        const WebKey k = translatewebkey(c.key, c.command);
        EXPECT_EQ(k.kind, c.kind) << '"' << c.key << "\" command " << c.command;
        EXPECT_EQ(k.value, c.value) << '"' << c.key << "\" command " << c.command;
    }
}

}  // namespace
}  // namespace quorl::test
