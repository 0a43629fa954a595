// Bitmap fonts compiled into the program.
#pragma once

#include <cstdint>

namespace quorl {

// 8 rows of 8 pixels for the graphics screen's bitmap text style; bit 7 is
// the leftmost pixel.
const uint8_t* bitmapglyph8x8(unsigned char c);
// 16 rows of 8 pixels for the text console; bit 7 is the leftmost pixel.
const uint8_t* consoleglyph8x16(unsigned char c);

}  // namespace quorl
