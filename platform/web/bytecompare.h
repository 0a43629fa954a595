// Byte comparison as memcmp answers it, eight bytes at a time: the browser
// build's C library compares one byte at a time, and the score line's check
// compares its whole rows at every breeding. Kept apart from the page so it
// needs no browser.
#pragma once

#include <cstddef>

namespace quorl {

// <0, 0 or >0 as the first byte that differs (as unsigned char) is lower or
// higher in a than in b; 0 when the n bytes are the same.
int comparebytes(const void* a, const void* b, size_t n);

}  // namespace quorl
