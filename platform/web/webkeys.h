// What a key pressed in the page means to the program, from the browser's
// key name (KeyboardEvent.key). Kept apart from the page so it needs no
// browser.
#pragma once

#include <string_view>

namespace quorl {

struct WebKey {
    enum Kind : unsigned char {
        Browser,     // not the program's: the browser keeps it (Tab, Ctrl+W, F5, ...)
        Code,        // an ordinary key code 1..255
        Extended,    // 0 then this scan code
        Fullscreen,  // the page's own key: toggle full screen
    };
    Kind kind = Browser;
    int value = 0;
};

struct WebKeyPress {
    std::string_view key;  // the event's key name
    bool ctrl = false, alt = false, meta = false;
};

// anykey: the screen shown takes any key (a text screen, or keys not yet read
// that may open one); otherwise only the running program's command keys are
// the program's. Every other key, Tab (which moves the focus) and every
// combination with Ctrl, Alt or Meta stay the browser's; but Ctrl+Alt with a
// printable character is that character, as AltGr arrives on some systems.
WebKey translatewebkey(const WebKeyPress& press, bool anykey);

// Whether code (256 + scan code for extended keys) has a command.
bool iscommandkey(int code);

}  // namespace quorl
