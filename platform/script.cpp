/*
 * Splits the script text at white space and appends one or more items for each token, in order. A
 * token is tried as a single character, then as a named key, then by its prefix. Keys from all
 * three routes pass through addkey, so extended keys get their two-item form in one place. The
 * first bad token ends the parse, and the items of the tokens before it stay in the vector.
 */
#include "platform/script.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/files.h"

namespace quorl {

namespace {

struct Named {
    const char* name;
    int code;  // below 256: ordinary; 256 + scan code: extended
};

constexpr Named namedkeys[] = {
    {"ENTER", 13},      {"ESC", 27},        {"SPACE", 32},      {"TAB", 9},          {"BACKSPACE", 8},
    {"UP", 256 + 72},   {"DOWN", 256 + 80}, {"LEFT", 256 + 75}, {"RIGHT", 256 + 77}, {"HOME", 256 + 71},
    {"END", 256 + 79},  {"PGUP", 256 + 73}, {"PGDN", 256 + 81}, {"INS", 256 + 82},   {"DEL", 256 + 83},
    {"F1", 256 + 59},   {"F2", 256 + 60},   {"F3", 256 + 61},   {"F4", 256 + 62},    {"F5", 256 + 63},
    {"F6", 256 + 64},   {"F7", 256 + 65},   {"F8", 256 + 66},   {"F9", 256 + 67},    {"F10", 256 + 68},
    {"F11", 256 + 133}, {"F12", 256 + 134},
};

// The whole of s must be a decimal number within lo..hi: "12x" fails because parsing stops before
// the end, and a number too long for long long fails by its error code. A leading minus is
// accepted, a plus is not. On failure out is left untouched.
bool number(std::string_view s, int& out, int lo, int hi) {
    if (s.empty()) return false;
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// An extended key becomes two Key items, as getch delivers it: UP, 256 + 72, gives 0 and then 72.
void addkey(std::vector<ScriptItem>& items, int code) {
    if (code >= 256) {
        items.push_back({ScriptItem::Key, 0, 0});
        items.push_back({ScriptItem::Key, code - 256, 0});
    } else {
        items.push_back({ScriptItem::Key, code, 0});
    }
}

bool startswith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

bool parsescript(std::string_view text, std::vector<ScriptItem>& items, std::string& error) {
    size_t i = 0;
    int index = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        std::string_view tok = text.substr(i, j - i);
        i = j;
        ++index;
        // The message gives the token's position counted from 1 and at most its first 40
        // characters, so a huge token cannot flood it.
        auto bad = [&](const char* why) {
            error = "script item " + std::to_string(index) + " \"" + std::string(tok.substr(0, 40)) + "\": " + why;
            return false;
        };
        // Single characters go first, so "5" or "a" is simply that key. White space separates
        // tokens, which is why space has to be written SPACE.
        if (tok.size() == 1) {
            unsigned char c = static_cast<unsigned char>(tok[0]);
            if (c < 33 || c > 126) return bad("not a printable character");
            addkey(items, c);
            continue;
        }
        bool found = false;
        for (const Named& n : namedkeys) {
            // The match is exact, case included: "Enter" is not found here and ends as an unknown
            // item.
            if (tok == n.name) {
                addkey(items, n.code);
                found = true;
                break;
            }
        }
        if (found) continue;
        if (startswith(tok, "type:")) {
            std::string_view word = tok.substr(5);
            if (word.empty()) return bad("type: needs a word");
            // Going through unsigned char keeps bytes above 127 positive and below 256, so none is
            // taken for an extended key. "type:ab" gives 97, 98 and then 13 for ENTER.
            for (char c : word) addkey(items, static_cast<unsigned char>(c));
            addkey(items, 13);
        } else if (startswith(tok, "wait:")) {
            int n;
            if (!number(tok.substr(5), n, 1, 1000000000))
                return bad("wait: needs a whole number from 1 to 1000000000 (waits in a row add up)");
            items.push_back({ScriptItem::Wait, n, 0});
        } else if (startswith(tok, "sleep:")) {
            int n;
            if (!number(tok.substr(6), n, 0, 1000000000)) return bad("sleep: needs milliseconds from 0 to 1000000000");
            items.push_back({ScriptItem::Sleep, n, 0});
        } else if (startswith(tok, "move:")) {
            std::string_view rest = tok.substr(5);
            size_t comma = rest.find(',');
            int dx, dy;
            // The split is at the first comma, so "1,2,3" fails: "2,3" is not a whole number.
            if (comma == std::string_view::npos || !number(rest.substr(0, comma), dx, -32768, 32767) ||
                !number(rest.substr(comma + 1), dy, -32768, 32767))
                return bad("move: needs DX,DY within -32768..32767");
            items.push_back({ScriptItem::Move, dx, dy});
        } else if (startswith(tok, "click:")) {
            std::string_view which = tok.substr(6);
            // One bit for each button, so both is 1 + 2; 0 marks an unknown word.
            int buttons = which == "left" ? 1 : which == "right" ? 2 : which == "both" ? 3 : 0;
            if (!buttons) return bad("click: needs left, right or both");
            items.push_back({ScriptItem::Click, buttons, 0});
        } else {
            return bad("unknown item");
        }
    }
    return true;
}

bool readscriptfile(const std::string& path, std::string& text, std::string& error) {
    std::string why;
    if (readbounded(path, MAXSCRIPTFILE, text, why)) return true;
    error = "cannot read the script file " + path + " (" + why + ")";
    return false;
}

}  // namespace quorl
