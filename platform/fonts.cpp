// Placeholder until the converted fonts are built in.
#include "platform/fonts.h"

namespace quorl {

namespace {
constexpr uint8_t blank[16] = {};
}

const uint8_t* bitmapglyph8x8(unsigned char) { return blank; }
const uint8_t* consoleglyph8x16(unsigned char) { return blank; }

}  // namespace quorl
