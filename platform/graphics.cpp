// Placeholder until this module is built.
#include "platform/graphics.h"

namespace quorl {

void setcolor(Surface& s, int color) { s.color = static_cast<uint8_t>(color); }
void setlinestyle(Surface& s, int thickness) { s.linewidth = thickness; }
void line(Surface&, int, int, int, int) {}
void circle(Surface&, int, int, int) {}
void setfillstyle(Surface& s, int color) { s.fillcolor = static_cast<uint8_t>(color); }
void floodfill(Surface&, int, int, int) {}
void fillellipse(Surface&, int, int, int, int) {}
void settextstyle(Surface& s, TextFont font, int size) {
    s.font = font;
    s.textsize = size;
}
void outtextxy(Surface&, int, int, std::string_view) {}
int textwidth(const Surface&, std::string_view) { return 0; }
int textheight(const Surface&, std::string_view) { return 0; }
void setpalette(Surface& s, int entry, int egacolor) { s.palette[entry & 15] = static_cast<uint8_t>(egacolor & 63); }
void setrgbpalette(Surface& s, int reg, int r, int g, int b) {
    s.registers[reg & 255] = Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}
void getpalette(const Surface& s, uint8_t entries[16]) {
    for (int i = 0; i < 16; ++i) entries[i] = s.palette[i];
}

}  // namespace quorl
