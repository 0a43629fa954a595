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
