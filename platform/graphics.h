// The graphics kit: lines, circles, fills, ellipses, text and palettes,
// drawn straight into the indexed frame buffer of a Surface.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/surface.h"

namespace quorl {

void setcolor(Surface& s, int color);
// Solid lines, 1 or 3 pixels wide.
void setlinestyle(Surface& s, int thickness);
// Covers both end pixels, in the drawing colour and line width.
void line(Surface& s, int x1, int y1, int x2, int y2);
// The pixels of line() for a line that lies on the screen with its width (a
// margin of one pixel for thick lines), in colour c, with no test per pixel:
// the minor offset rounded half up from the lower end, kept as a running
// remainder. Trail segments are drawn with it.
template <bool Thick>
inline void insideline(uint8_t* pixels, int width, int x1, int y1, int x2, int y2, uint8_t c) {
    const int adx = x2 > x1 ? x2 - x1 : x1 - x2, ady = y2 > y1 ? y2 - y1 : y1 - y2;
    const bool xmajor = adx >= ady;
    int a1 = xmajor ? x1 : y1, b1 = xmajor ? y1 : x1, b2 = xmajor ? y2 : x2;
    if ((xmajor ? x2 : y2) < a1) {
        a1 = xmajor ? x2 : y2;
        const int b = b1;
        b1 = b2;
        b2 = b;
    }
    const int da = xmajor ? adx : ady, db = xmajor ? ady : adx;
    // One step along each axis, in bytes.
    const int along = xmajor ? 1 : width, across = xmajor ? width : 1;
    const int minor = b2 < b1 ? -across : across;
    uint8_t* p = xmajor ? pixels + b1 * width + a1 : pixels + a1 * width + b1;
    for (int i = 0, r = da; i <= da; ++i, p += along) {
        if (Thick) p[-across] = c;
        p[0] = c;
        if (Thick) p[across] = c;
        r += 2 * db;
        if (r >= 2 * da) {
            p += minor;
            r -= 2 * da;
        }
    }
}

// Outline only, in the drawing colour and line width.
void circle(Surface& s, int x, int y, int radius);
void setfillstyle(Surface& s, int color);
// Fills the region around (x, y) bounded by the border colour.
void floodfill(Surface& s, int x, int y, int border);
// Outline in the drawing colour, inside in the fill colour.
void fillellipse(Surface& s, int x, int y, int xradius, int yradius);
void settextstyle(Surface& s, TextFont font, int size);
// Text placed by its top-left corner; drawing it again in colour 0 removes
// exactly its own pixels.
void outtextxy(Surface& s, int x, int y, std::string_view text);
int textwidth(const Surface& s, std::string_view text);
int textheight(const Surface& s, std::string_view text);

// Palette: entry 1..14 shows EGA colour value 0..63.
void setpalette(Surface& s, int entry, int egacolor);
// Colour register (0..255) shows the RGB colour.
void setrgbpalette(Surface& s, int reg, int r, int g, int b);
void getpalette(const Surface& s, uint8_t entries[16]);

}  // namespace quorl
