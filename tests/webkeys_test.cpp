// The browser's keys: what the program gets, what the page keeps for itself
// and what stays the browser's, on a text screen and while the colonies run.
#include "platform/web/webkeys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/soak.h"

namespace quorl::test {
namespace {

enum Mods : unsigned { NONE = 0, CTRL = 1, ALT = 2, META = 4 };

struct Case {
    const char* key;
    unsigned mods;
    WebKey::Kind running, text;  // what it is while the colonies run, and on a text screen
    int value;                   // the program's code, where it gets one
};

constexpr WebKey::Kind B = WebKey::Browser, C = WebKey::Code, E = WebKey::Extended, F = WebKey::Fullscreen;

constexpr Case cases[] = {
    // Command keys are the program's everywhere.
    {"Enter", NONE, C, C, 13},
    {"Escape", NONE, C, C, 27},
    {" ", NONE, C, C, 32},
    {"q", NONE, C, C, 'q'},
    {"H", NONE, C, C, 'H'},
    {"!", NONE, C, C, '!'},
    {"0", NONE, C, C, '0'},
    // Other characters and keys only on a text screen (a prompt, the viewer).
    {"o", NONE, B, C, 'o'},
    {"~", NONE, B, C, '~'},
    {"/", NONE, B, C, '/'},  // some browsers' quick find
    {"Backspace", NONE, B, C, 8},
    {"ArrowUp", NONE, B, E, 72},
    {"ArrowLeft", NONE, B, E, 75},
    {"Home", NONE, B, E, 71},
    {"End", NONE, B, E, 79},
    {"PageUp", NONE, B, E, 73},
    {"PageDown", NONE, B, E, 81},
    {"Delete", NONE, B, E, 83},
    {"F1", NONE, B, E, 59},
    {"F3", NONE, B, E, 61},
    {"F5", NONE, B, E, 63},
    {"F6", NONE, B, E, 64},
    {"F7", NONE, B, E, 65},
    {"F12", NONE, B, E, 134},
    {"F11", NONE, F, F, 0},
    // Tab moves the focus off the picture.
    {"Tab", NONE, B, B, 0},
    // AltGr characters that arrive as Ctrl+Alt.
    {"@", CTRL | ALT, C, C, '@'},
    {"#", CTRL | ALT, C, C, '#'},
    {"{", CTRL | ALT, B, C, '{'},
    // Every other combination with Ctrl, Alt or Meta stays the browser's.
    {"w", CTRL, B, B, 0},
    {"l", CTRL, B, B, 0},
    {"f", ALT, B, B, 0},
    {"@", CTRL | ALT | META, B, B, 0},
    {"Delete", CTRL | ALT, B, B, 0},
    {"Enter", CTRL, B, B, 0},
    {"F11", CTRL, B, B, 0},
    {"q", META, B, B, 0},
    // Keys with no code: modifiers and characters outside printable ASCII.
    {"Shift", NONE, B, B, 0},
    {"CapsLock", NONE, B, B, 0},
    {"Unidentified", NONE, B, B, 0},
    {"\xc3\xa9", NONE, B, B, 0},
    {"\x7f", NONE, B, B, 0},
    {"\t", NONE, B, B, 0},
};

TEST(WebKeys, EachKeyIsTheProgramsOnlyWhereTheScreenTakesIt) {
    for (const Case& c : cases) {
        const WebKeyPress press{c.key, (c.mods & CTRL) != 0, (c.mods & ALT) != 0, (c.mods & META) != 0};
        for (const bool text : {false, true}) {
            const WebKey k = translatewebkey(press, text);
            const WebKey::Kind want = text ? c.text : c.running;
            const std::string what = std::string("\"") + c.key + "\" mods " + std::to_string(c.mods) +
                                     (text ? " on a text screen" : " while running");
            EXPECT_EQ(k.kind, want) << what;
            EXPECT_EQ(k.value, want == C || want == E ? c.value : 0) << what;
        }
    }
}

TEST(WebKeys, TheCommandKeysAreTheCommandTablesKeys) {
    std::set<int> table;
    for (const char* key : commandkeys) {
        const std::string k = key;
        table.insert(k == "ENTER" ? 13 : k == "ESC" ? 27 : k == "SPACE" ? 32 : static_cast<unsigned char>(k[0]));
    }
    for (int code = 0; code < 512; ++code) EXPECT_EQ(iscommandkey(code), table.count(code) == 1) << code;
}

}  // namespace
}  // namespace quorl::test
