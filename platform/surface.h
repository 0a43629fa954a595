// The graphics surface: an indexed frame buffer of the current mode, its
// palette and the drawing settings. Pixel access is inline so the simulation
// reads and writes the screen without a call through the backend.
#pragma once

#include <cstdint>

namespace quorl {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

enum class TextFont : uint8_t { Bitmap8x8, Triplex };

struct Surface {
    static constexpr int MAXWIDTH = 640;
    static constexpr int MAXHEIGHT = 480;
    static constexpr uint8_t INDEXMASK = 15;  // the frame buffer holds 16 indices

    // Current mode.
    int16_t driver = 0;
    int16_t mode = 0;
    int width = MAXWIDTH;
    int height = MAXHEIGHT;
    uint8_t colormask = 15;  // maxcolor; every mode's is 2^k-1
    // Colour indices 0..15 exactly as written, in every mode; only what is
    // shown depends on how many colours the mode can display. After them a
    // guard byte (at GUARD in every mode): the cycle sends there what it
    // writes for places off the screen, and holds it at 0 between its passes.
    static constexpr int GUARD = MAXWIDTH * MAXHEIGHT;
    uint8_t pixels[MAXWIDTH * MAXHEIGHT + 1] = {};

    // Drawing settings.
    uint8_t color = 15;
    uint8_t fillcolor = 15;
    int linewidth = 1;
    TextFont font = TextFont::Bitmap8x8;
    int textsize = 1;

    // Palette: 16 entries; on VGA each names one of 256 colour registers,
    // on EGA each holds an EGA colour value 0..63.
    uint8_t palette[16] = {};
    Rgb registers[256] = {};

    // Counts every palette or mode change, so a display knows to refresh.
    uint32_t palettechanges = 0;

    bool onscreen(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(height);
    }
    uint8_t getpixel(int x, int y) const { return onscreen(x, y) ? pixels[y * width + x] : 0; }
    void putpixel(int x, int y, uint8_t c) {
        if (onscreen(x, y)) pixels[y * width + x] = c & INDEXMASK;
    }
};

// Geometry of a mode: width, height and largest colour index.
struct ModeInfo {
    int width, height;
    uint8_t maxcolor;
};
ModeInfo modeinfo(int driver, int mode);

// Enters a mode: geometry, cleared screen, default palette and drawing
// settings.
void setmode(Surface& s, int driver, int mode);
// The default palette and drawing settings of the current mode.
void defaultsettings(Surface& s);
void cleardevice(Surface& s);

// The colour the mode displays for index i: i itself on 16 colours; on
// fewer, i AND maxcolor, inverted for 8..11 so walls do not vanish into the
// ground. XOR by any mask up to maxcolor commutes with it.
int shownindex(const Surface& s, int index);
// What colour index i shows now, as 8-bit RGB.
Rgb shownrgb(const Surface& s, int index);
// The 16 colours an EGA colour value 0..63 and a CGA palette give.
Rgb egargb(int egavalue);

}  // namespace quorl
