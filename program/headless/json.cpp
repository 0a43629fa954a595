#include "program/headless/json.h"

#include <cmath>
#include <cstdio>

namespace quorl {

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when it is not one.
size_t utf8length(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
    return n;
}

}  // namespace

std::string jsonstring(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20 || u == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else if (u >= 0x80) {
            size_t n = utf8length(text, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        } else {
            out += c;
        }
        ++i;
    }
    out += '"';
    return out;
}

JsonObject& JsonObject::raw(std::string_view key, std::string_view json) {
    members_.emplace_back(std::string(key), std::string(json));
    return *this;
}

JsonObject& JsonObject::number(std::string_view key, double value) {
    if (!std::isfinite(value)) return raw(key, "null");
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", value);
    return raw(key, text);
}

JsonObject& JsonObject::strings(std::string_view key, const std::vector<std::string>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) list += ", ";
        list += jsonstring(values[i]);
    }
    list += "]";
    return raw(key, list);
}

std::string JsonObject::str(int indent) const {
    if (members_.empty()) return "{}";
    std::string pad(static_cast<size_t>(indent + 1) * 2, ' ');
    std::string out = "{\n";
    for (size_t i = 0; i < members_.size(); ++i) {
        out += pad + jsonstring(members_[i].first) + ": " + members_[i].second;
        out += i + 1 < members_.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<size_t>(indent) * 2, ' ') + "}";
    return out;
}

}  // namespace quorl
