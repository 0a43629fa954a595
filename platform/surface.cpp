#include "platform/surface.h"

#include <cstring>

#include "core/world.h"

namespace quorl {

namespace {

// EGA colour value: bits 0..2 primary blue, green, red (two thirds), bits
// 3..5 secondary blue, green, red (one third).
constexpr uint8_t egadefault[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// CGA palettes C0..C3: colours 1..3 as EGA colour values (colour 0 is the
// black background). C0 and C1 are the bright sets, C2 and C3 the dim ones.
constexpr uint8_t cgapalettes[4][3] = {
    {egadefault[10], egadefault[12], egadefault[14]},  // light green, light red, yellow
    {egadefault[11], egadefault[13], egadefault[15]},  // light cyan, light magenta, white
    {egadefault[2], egadefault[4], egadefault[6]},     // green, red, brown
    {egadefault[3], egadefault[5], egadefault[7]},     // cyan, magenta, light grey
};

}  // namespace

Rgb egargb(int v) {
    auto comp = [v](int primary, int secondary) {
        return static_cast<uint8_t>(((v >> primary) & 1) * 0xAA + ((v >> secondary) & 1) * 0x55);
    };
    return Rgb{comp(2, 5), comp(1, 4), comp(0, 3)};
}

ModeInfo modeinfo(int driver, int mode) {
    switch (driver) {
        case CGA:
            if (mode == CGAHI) return {640, 200, 1};
            return {320, 200, 3};
        case EGA:
            return {640, 350, 15};
        default:
            return {640, 480, 15};
    }
}

void cleardevice(Surface& s) { std::memset(s.pixels, 0, sizeof s.pixels); }

void defaultsettings(Surface& s) {
    std::memcpy(s.palette, egadefault, sizeof s.palette);
    for (int i = 0; i < 64; ++i) s.registers[i] = egargb(i);
    for (int i = 64; i < 256; ++i) s.registers[i] = Rgb{};
    s.color = s.colormask;
    s.fillcolor = s.colormask;
    s.linewidth = 1;
    s.font = TextFont::Bitmap8x8;
    s.textsize = 1;
    ++s.palettechanges;
}

void setmode(Surface& s, int driver, int mode) {
    ModeInfo m = modeinfo(driver, mode);
    s.driver = static_cast<int16_t>(driver);
    s.mode = static_cast<int16_t>(mode);
    s.width = m.width;
    s.height = m.height;
    s.colormask = m.maxcolor;
    cleardevice(s);
    defaultsettings(s);
}

int shownindex(const Surface& s, int index) {
    const int m = s.colormask;
    if (m >= Surface::INDEXMASK) return index & Surface::INDEXMASK;
    return (index & m) ^ ((index & 12) == 8 ? m : 0);
}

Rgb shownrgb(const Surface& s, int index) {
    index = shownindex(s, index);
    if (s.driver == CGA) {
        if (index == 0) return Rgb{};
        if (s.mode == CGAHI) return egargb(63);
        return egargb(cgapalettes[s.mode & 3][index - 1]);
    }
    if (s.driver == EGA) return egargb(s.palette[index] & 63);
    return s.registers[s.palette[index]];
}

}  // namespace quorl
