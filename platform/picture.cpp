/*
 * Turns the 16-colour surface and the text console into 32-bit pixels and works out which rows a
 * new frame must redraw. ShownPicture holds one memory for both kinds of screen, so the first
 * frame after a switch between them counts as wholly changed. Graphics frames are compared by
 * content and colours, console frames only by the console's change counter.
 */
#include "platform/picture.h"

#include <cstring>

#include "platform/fonts.h"

namespace quorl {

namespace {
// The default EGA palette: the 16 text colours.
constexpr uint8_t textega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
}  // namespace

// Alpha is full in both orders: the colour 1, 2, 3 gives 0xFF010203 as Argb and 0xFF030201 as
// Rgba.
uint32_t pixelword(Rgb c, PixelOrder order) {
    const uint32_t r = c.r, g = c.g, b = c.b;
    return order == PixelOrder::Argb ? 0xFF000000u | r << 16 | g << 8 | b : 0xFF000000u | b << 16 | g << 8 | r;
}

Rgb textrgb(int index) { return egargb(textega[index & 15]); }

void surfacelut(const Surface& s, PixelOrder order, uint32_t lut[16]) {
    for (int i = 0; i < 16; ++i) lut[i] = pixelword(shownrgb(s, i), order);
}

void rasterconsole(const Console& c, PixelOrder order, uint32_t* out) {
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = pixelword(textrgb(i), order);
    for (int row = 0; row < Console::ROWS; ++row) {
        for (int col = 0; col < Console::COLS; ++col) {
            const Console::Cell& cell = c.cells[row][col];
            const uint32_t fg = colours[cell.color & 15];
            // The background has only three bits, so bit 7 of the colour is ignored: 0x1E draws
            // colour 14 on colour 1.
            const uint32_t bg = colours[(cell.color >> 4) & 7];
            const uint8_t* glyph = consoleglyph8x16(static_cast<unsigned char>(cell.ch));
            for (int y = 0; y < 16; ++y) {
                const uint8_t bits = glyph[y];
                uint32_t* p = out + (row * 16 + y) * TEXTW + col * 8;
                for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
}

RowSpan changedrows(const uint8_t* was, const uint8_t* now, int w, int h) {
    const size_t rowbytes = static_cast<size_t>(w);
    auto same = [&](int y) {
        const size_t at = static_cast<size_t>(y) * rowbytes;
        return std::memcmp(was + at, now + at, rowbytes) == 0;
    };
    // Trims equal rows from both ends only; equal rows between two changed ones stay in the span.
    // Equal pictures end with first == last == h.
    RowSpan r{0, h};
    while (r.first < r.last && same(r.first)) ++r.first;
    while (r.last > r.first && same(r.last - 1)) --r.last;
    return r;
}

RowSpan ShownPicture::graphics(const Surface& s, const uint32_t lut[16]) {
    const int w = s.width, h = s.height;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    RowSpan rows{0, h};
    // The size test must come before changedrows, which reads w * h bytes from the stored copy.
    if (known_ && !text_ && w_ == w && h_ == h && std::memcmp(lut, lut_, sizeof lut_) == 0)
        rows = changedrows(pixels_.data(), s.pixels, w, h);
    if (rows.empty()) return rows;
    pixels_.assign(s.pixels, s.pixels + n);
    std::memcpy(lut_, lut, sizeof lut_);
    w_ = w;
    h_ = h;
    text_ = false;
    known_ = true;
    return rows;
}

bool ShownPicture::text(const Console& c) {
    const bool changed = !known_ || !text_ || changes_ != c.changes;
    known_ = text_ = true;
    changes_ = c.changes;
    return changed;
}

}  // namespace quorl
