// What a key pressed in the page means to the program, from the browser's
// key name (KeyboardEvent.key). Kept apart from the page so it needs no
// browser.
#pragma once

#include <string_view>

namespace quorl {

struct WebKey {
    enum Kind : unsigned char {
        Browser,     // not the program's: the browser keeps it (Ctrl+W, Ctrl+L, ...)
        Ignored,     // nothing for the program, but nothing for the browser either
        Code,        // an ordinary key code 1..255
        Extended,    // 0 then this scan code
        Fullscreen,  // the page's own key: toggle full screen
    };
    Kind kind = Browser;
    int value = 0;
};

// key is the event's key name; command is true while Ctrl, Alt or Meta is
// held, which leaves every such combination to the browser.
WebKey translatewebkey(std::string_view key, bool command);

}  // namespace quorl
