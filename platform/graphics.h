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
// How a line is walked: along its major axis from its lower end, which
// lies a1 along and b1 across, to the other end b2 across; da and db the
// distances along and across, along and across one step of each in bytes.
struct LineWalk {
    bool xmajor;
    int a1, b1, b2, da, db, along, across;
};
inline LineWalk linewalk(int width, int x1, int y1, int x2, int y2) {
    const int adx = x2 > x1 ? x2 - x1 : x1 - x2, ady = y2 > y1 ? y2 - y1 : y1 - y2;
    LineWalk l;
    l.xmajor = adx >= ady;
    l.a1 = l.xmajor ? x1 : y1;
    l.b1 = l.xmajor ? y1 : x1;
    l.b2 = l.xmajor ? y2 : x2;
    if ((l.xmajor ? x2 : y2) < l.a1) {
        l.a1 = l.xmajor ? x2 : y2;
        const int b = l.b1;
        l.b1 = l.b2;
        l.b2 = b;
    }
    l.da = l.xmajor ? adx : ady;
    l.db = l.xmajor ? ady : adx;
    l.along = l.xmajor ? 1 : width;
    l.across = l.xmajor ? width : 1;
    return l;
}
// The byte of the walk's first pixel.
inline uint8_t* walkstart(uint8_t* pixels, int width, const LineWalk& l) {
    return l.xmajor ? pixels + l.b1 * width + l.a1 : pixels + l.a1 * width + l.b1;
}
// The pixels of line() for a line that lies on the screen with its width (a
// margin of one pixel for thick lines), in colour c, with no test per pixel:
// the minor offset rounded half up from the lower end, kept as a running
// remainder. Trail segments are drawn with it.
template <bool Thick>
inline void insideline(uint8_t* pixels, int width, int x1, int y1, int x2, int y2, uint8_t c) {
    const LineWalk l = linewalk(width, x1, y1, x2, y2);
    const int minor = l.b2 < l.b1 ? -l.across : l.across;
    uint8_t* p = walkstart(pixels, width, l);
    for (int i = 0, r = l.da; i <= l.da; ++i, p += l.along) {
        if (Thick) p[-l.across] = c;
        p[0] = c;
        if (Thick) p[l.across] = c;
        r += 2 * l.db;
        if (r >= 2 * l.da) {
            p += minor;
            r -= 2 * l.da;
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
