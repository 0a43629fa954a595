// Fonts compiled into the program.
#pragma once

#include <cstdint>

namespace quorl {

// 8 rows of 8 pixels for the graphics screen's bitmap text style; bit 7 is
// the leftmost pixel.
const uint8_t* bitmapglyph8x8(unsigned char c);
// 16 rows of 8 pixels for the text console; bit 7 is the leftmost pixel.
const uint8_t* consoleglyph8x16(unsigned char c);

// A glyph of the stroked style, in font units with y downwards: the pen
// starts at left and advances to right; points are count (x, y) pairs drawn
// as a polyline, where a pair with x == -128 lifts the pen.
struct StrokeGlyph {
    int left, right;
    int count;
    const int8_t* points;
};
// Characters outside 32..126 give the blank.
StrokeGlyph triplexglyph(unsigned char c);
// The highest and lowest y any glyph reaches.
int triplextop();
int triplexbottom();

}  // namespace quorl
