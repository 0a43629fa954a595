// The screen as the window and the browser page show it: its 16 colours as
// 32-bit pixels, the console drawn in them, and what changed since the last
// frame shown.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/console.h"
#include "platform/surface.h"

namespace quorl {

// How a colour lies in a 32-bit pixel: Argb as SDL's ARGB8888, Rgba as a
// canvas's bytes R, G, B, A read as a little-endian word.
enum class PixelOrder : uint8_t { Argb, Rgba };
uint32_t pixelword(Rgb c, PixelOrder order);

// The 16 text-mode colours (the default EGA palette).
Rgb textrgb(int index);
// The pixels of the 16 colour indices as the surface shows them now.
void surfacelut(const Surface& s, PixelOrder order, uint32_t lut[16]);
// The console as TEXTW x TEXTH pixels.
constexpr int TEXTW = Console::COLS * 8;
constexpr int TEXTH = Console::ROWS * 16;
void rasterconsole(const Console& c, PixelOrder order, uint32_t* out);

// Rows first..last-1 of a picture; empty when first == last.
struct RowSpan {
    int first = 0, last = 0;
    bool empty() const { return first >= last; }
};
// The rows in which two w x h pictures of colour indices differ.
RowSpan changedrows(const uint8_t* was, const uint8_t* now, int w, int h);

// The last frame shown, to tell what the next one must draw.
class ShownPicture {
  public:
    // The rows of the graphics screen s, shown in the colours lut, that
    // differ from the last frame: all of them after a text screen, a change
    // of size or colours, or forget(). Takes them as shown.
    RowSpan graphics(const Surface& s, const uint32_t lut[16]);
    // The console differs from the last frame (or that was graphics, or
    // forgotten). Takes it as shown.
    bool text(const Console& c);
    // The picture on show was lost: the next frame draws all of it.
    void forget() { known_ = false; }
    bool showingtext() const { return known_ && text_; }

  private:
    bool known_ = false;
    bool text_ = false;
    uint32_t changes_ = 0;
    int w_ = 0, h_ = 0;
    uint32_t lut_[16] = {};
    std::vector<uint8_t> pixels_;
};

}  // namespace quorl
