#include "platform/web/webkeys.h"

#include <cstring>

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
    {"Enter", WebKey::Code, 13},          {"Escape", WebKey::Code, 27},        {"Backspace", WebKey::Code, 8},
    {"ArrowUp", WebKey::Extended, 72},    {"ArrowDown", WebKey::Extended, 80}, {"ArrowLeft", WebKey::Extended, 75},
    {"ArrowRight", WebKey::Extended, 77}, {"Home", WebKey::Extended, 71},      {"End", WebKey::Extended, 79},
    {"PageUp", WebKey::Extended, 73},     {"PageDown", WebKey::Extended, 81},  {"Insert", WebKey::Extended, 82},
    {"Delete", WebKey::Extended, 83},     {"F1", WebKey::Extended, 59},        {"F2", WebKey::Extended, 60},
    {"F3", WebKey::Extended, 61},         {"F4", WebKey::Extended, 62},        {"F5", WebKey::Extended, 63},
    {"F6", WebKey::Extended, 64},         {"F7", WebKey::Extended, 65},        {"F8", WebKey::Extended, 66},
    {"F9", WebKey::Extended, 67},         {"F10", WebKey::Extended, 68},       {"F12", WebKey::Extended, 134},
};

// The characters of the command keys besides ENTER and ESC.
constexpr const char* COMMANDCHARS = " !@#$%^,.0123456789AaBbCcDdEefghHiIjJkKlLmMnNpPQqrwRWstTuUvVxXyz";

}  // namespace

bool iscommandkey(int code) {
    if (code == 13 || code == 27) return true;
    return code > 0 && code < 127 && std::strchr(COMMANDCHARS, code) != nullptr;
}

WebKey translatewebkey(const WebKeyPress& press, bool anykey) {
    const std::string_view key = press.key;
    // One printable ASCII character, as typed.
    const bool printable = key.size() == 1 && key[0] >= 32 && key[0] < 127;
    const bool altgr = press.ctrl && press.alt && !press.meta && printable;
    if ((press.ctrl || press.alt || press.meta) && !altgr) return {};
    if (key == "F11") return {WebKey::Fullscreen, 0};
    WebKey k;
    if (printable) {
        k = {WebKey::Code, static_cast<unsigned char>(key[0])};
    } else {
        for (const Named& n : namedkeys)
            if (n.key == key) k = {n.kind, n.value};
    }
    // Only characters come with AltGr; Tab always moves the focus.
    if (k.kind == WebKey::Browser || (altgr && k.kind != WebKey::Code)) return {};
    if (anykey) return k;
    return k.kind == WebKey::Code && iscommandkey(k.value) ? k : WebKey{};
}

}  // namespace quorl
