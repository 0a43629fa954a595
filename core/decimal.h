// Numbers appended to text as printf's %d, %.Nf and %016x would write them,
// without its format parsing: the records write rows at every breeding.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quorl {

template <typename Int>
inline void putint(std::string& out, Int v) {
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

// places digits after the point, rounded as printf rounds the exact value.
inline void putfixed(std::string& out, double v, int places) {
    char digits[352];
#if defined(__cpp_lib_to_chars)
    auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, places);
    out.append(digits, r.ptr);
#else
    // A standard library without floating-point to_chars (the browser build's).
    const int n = std::snprintf(digits, sizeof digits, "%.*f", places, v);
    if (n > 0) out.append(digits, static_cast<size_t>(std::min<int>(n, sizeof digits - 1)));
#endif
}

// A number below 1000 at p, as %u writes it; returns the end.
inline char* putsmall(char* p, unsigned v) {
    if (v >= 100) *p++ = static_cast<char>('0' + v / 100);
    if (v >= 10) *p++ = static_cast<char>('0' + v / 10 % 10);
    *p++ = static_cast<char>('0' + v % 10);
    return p;
}

// Sixteen lower-case hexadecimal digits.
inline void puthex16(std::string& out, uint64_t v) {
    static const char hex[] = "0123456789abcdef";
    char digits[16];
    for (int i = 15; i >= 0; --i, v >>= 4) digits[i] = hex[v & 15];
    out.append(digits, sizeof digits);
}

}  // namespace quorl
