/*
 * Looks glyphs up in the fontdata tables and returns pointers into them, which callers must not
 * free.
 */
#include "platform/fonts.h"

#include "fontdata.h"

namespace quorl {

const uint8_t* bitmapglyph8x8(unsigned char c) { return fontdata::bitmap8x8[c]; }
const uint8_t* consoleglyph8x16(unsigned char c) { return fontdata::console8x16[c]; }

StrokeGlyph triplexglyph(unsigned char c) {
    const fontdata::StrokeEntry& e = fontdata::triplexglyphs[c >= 32 && c <= 126 ? c - 32 : 0];
    // first counts points, each two values long, so a first of 10 starts at offset 20.
    return StrokeGlyph{e.left, e.right, e.count, fontdata::triplexpoints + 2 * e.first};
}
int triplextop() { return fontdata::triplextop; }
int triplexbottom() { return fontdata::triplexbottom; }

}  // namespace quorl
