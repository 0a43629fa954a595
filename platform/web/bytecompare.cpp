#include "platform/web/bytecompare.h"

#include <cstdint>
#include <cstring>

namespace quorl {

int comparebytes(const void* a, const void* b, size_t n) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    size_t i = 0;
    // Whole words while they agree; the word that differs is left to the
    // bytes, which find where.
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, p + i, sizeof x);
        std::memcpy(&y, q + i, sizeof y);
        if (x != y) break;
    }
    for (; i < n; ++i)
        if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    return 0;
}

}  // namespace quorl

#ifdef __EMSCRIPTEN__
// In place of the C library's: every memcmp of the program (the score line's
// rows, strings) comes here. Built outside link-time optimisation, as a
// function the code generator may call must be.
extern "C" int memcmp(const void* a, const void* b, size_t n) { return quorl::comparebytes(a, b, n); }
#endif
