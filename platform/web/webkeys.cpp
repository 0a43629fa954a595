#include "platform/web/webkeys.h"

namespace quorl {

namespace {

struct Named {
    std::string_view key;
    WebKey::Kind kind;
    int value;
};

// PC scan codes of the keys that arrive as 0 then a scan code; the keypad
// with Num Lock off gives the same names.
constexpr Named namedkeys[] = {
    {"Enter", WebKey::Code, 13},         {"Escape", WebKey::Code, 27},
    {"Backspace", WebKey::Code, 8},      {"Tab", WebKey::Code, 9},
    {"ArrowUp", WebKey::Extended, 72},   {"ArrowDown", WebKey::Extended, 80},
    {"ArrowLeft", WebKey::Extended, 75}, {"ArrowRight", WebKey::Extended, 77},
    {"Home", WebKey::Extended, 71},      {"End", WebKey::Extended, 79},
    {"PageUp", WebKey::Extended, 73},    {"PageDown", WebKey::Extended, 81},
    {"Insert", WebKey::Extended, 82},    {"Delete", WebKey::Extended, 83},
    {"F1", WebKey::Extended, 59},        {"F2", WebKey::Extended, 60},
    {"F3", WebKey::Extended, 61},        {"F4", WebKey::Extended, 62},
    {"F5", WebKey::Extended, 63},        {"F6", WebKey::Extended, 64},
    {"F7", WebKey::Extended, 65},        {"F8", WebKey::Extended, 66},
    {"F9", WebKey::Extended, 67},        {"F10", WebKey::Extended, 68},
    {"F12", WebKey::Extended, 134},      {"F11", WebKey::Fullscreen, 0},
};

}  // namespace

WebKey translatewebkey(std::string_view key, bool command) {
    if (command) return {};
    for (const Named& n : namedkeys)
        if (n.key == key) return {n.kind, n.value};
    // A typed character: printable ASCII only; any other character has no
    // code, and keys with longer names (Shift, CapsLock, ...) do nothing.
    if (key.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(key[0]);
        if (c >= 32 && c < 127) return {WebKey::Code, c};
        return {WebKey::Ignored, 0};
    }
    return {WebKey::Browser, 0};
}

}  // namespace quorl
