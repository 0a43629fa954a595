// The browser build's memcmp: the sign and place of the first difference,
// wherever it falls against the eight-byte words, from any alignment.
#include "platform/web/bytecompare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quorl::test {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(ByteCompare, AgreesWithTheLibraryAtEveryPlaceLengthAndAlignment) {
    // Every length up to three words and a bit, a at 0..7 bytes off a word's
    // start and b one further, the first difference at every place (or none)
    // either way, and the bytes after it unlike each other.
    struct Pair {
        unsigned char x, y;
    };
    constexpr Pair differences[] = {{0x10, 0x20}, {0x20, 0x10}, {0x01, 0x80}};
    std::vector<unsigned char> buffera(64), bufferb(64);
    for (size_t n = 0; n <= 27; ++n) {
        for (size_t off = 0; off < 8; ++off) {
            unsigned char* const a = &buffera[off];
            unsigned char* const b = &bufferb[off + 1];
            for (size_t at = 0; at <= n; ++at) {
                for (const Pair& d : differences) {
                    for (size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<unsigned char>(i * 7 + 3);
                    if (at < n) {
                        a[at] = d.x;
                        b[at] = d.y;
                        for (size_t j = at + 1; j < n; ++j) a[j] = static_cast<unsigned char>(~b[j]);
                    }
                    const int want = sign(std::memcmp(a, b, n));
                    ASSERT_EQ(want == 0, at == n);
                    ASSERT_EQ(sign(comparebytes(a, b, n)), want)
                        << "n " << n << ", offset " << off << ", difference at " << at;
                }
            }
        }
    }
}

TEST(ByteCompare, ReadsBytesAsUnsigned) {
    // A high bit is larger, also within a word that differs in several bytes.
    const unsigned char hi[] = {1, 2, 3, 4, 5, 6, 7, 8, 0x80, 0, 0, 0, 0, 0, 0, 0};
    const unsigned char lo[] = {1, 2, 3, 4, 5, 6, 7, 8, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_GT(comparebytes(hi, lo, sizeof hi), 0);
    EXPECT_LT(comparebytes(lo, hi, sizeof hi), 0);
    EXPECT_EQ(comparebytes(hi, hi, sizeof hi), 0);
    EXPECT_EQ(comparebytes(hi, lo, 8), 0);
}

}  // namespace
}  // namespace quorl::test
