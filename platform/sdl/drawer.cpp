// The drawer: the 16-colour frame buffer as the window's pixels, at a
// whole scale.
#include <algorithm>
#include <cstring>

#include "platform/sdl/backend.h"

namespace quorl {

// Expands palette-index pixels into 32-bit colours, repeating each one sx times across and sy
// times down. Callers take both factors from wholescale, and changedtiles can narrow the work to
// rectangles that differ from the previous picture. src points at the picture's row 0, but out at
// the place where rows.first lands.
void drawindexed(const uint8_t* src, int w, RowSpan rows, const uint32_t lut[16], int sx, int sy, uint8_t* out,
                 int pitch, int stride) {
    const size_t outbytes = static_cast<size_t>(w) * static_cast<size_t>(sx) * sizeof(uint32_t);
    // A rectangle narrower than the picture passes the picture's width as stride; 0 means rows lie
    // w apart.
    const size_t srcstride = static_cast<size_t>(stride > 0 ? stride : w);
    for (int y = rows.first; y < rows.last; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * srcstride;
        auto* first = reinterpret_cast<uint32_t*>(out);
        if (sx == 1) {
            for (int x = 0; x < w; ++x) first[x] = lut[in[x] & 15];
        } else if (sx == 2) {
            for (int x = 0; x < w; ++x) first[2 * x] = first[2 * x + 1] = lut[in[x] & 15];
        } else {
            uint32_t* o = first;
            for (int x = 0; x < w; ++x) {
                const uint32_t c = lut[in[x] & 15];
                for (int k = 0; k < sx; ++k) *o++ = c;
            }
        }
        out += pitch;
        // The colours are looked up once per source row: with sy 3, two copies follow the first
        // line.
        for (int k = 1; k < sy; ++k, out += pitch) std::memcpy(out, first, outbytes);
    }
}

void changedtiles(const uint8_t* was, const uint8_t* now, int w, RowSpan rows, std::vector<SDL_Rect>& out) {
    out.clear();
    const size_t stride = static_cast<size_t>(w);
    // Tiles line up with the picture's top, whatever rows changed.
    for (int top = rows.first - rows.first % TILE; top < rows.last; top += TILE) {
        const int y0 = std::max(top, rows.first), y1 = std::min(top + TILE, rows.last);
        int run = -1;  // where the current run of changed tiles starts
        for (int x = 0;; x += TILE) {
            // Here changed stays false, so a run reaching the right edge closes with width w -
            // run.
            x = std::min(x, w);  // past the last tile: ends the last run
            bool changed = false;
            if (x < w) {
                const size_t len = static_cast<size_t>(std::min(TILE, w - x));
                for (int y = y0; y < y1 && !changed; ++y) {
                    const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x);
                    changed = std::memcmp(was + at, now + at, len) != 0;
                }
            }
            if (changed && run < 0) run = x;
            if (!changed && run >= 0) {
                // The rectangle starts at the tile's top, even above rows.first, but never passes
                // rows.last.
                out.push_back({run, top, x - run, std::min(top + TILE, rows.last) - top});
                run = -1;
            }
            if (x == w) break;
        }
    }
}

void wholescale(int w, int h, const Box& b, int& sx, int& sy) {
    sx = sy = 1;
    // Both axes must divide: 320x200 in 960x600 gives 3 and 3, in 960x500 1 and 1.
    if (w <= 0 || h <= 0 || b.w < w || b.h < h || b.w % w != 0 || b.h % h != 0) return;
    sx = b.w / w;
    sy = b.h / h;
}

}  // namespace quorl
