// The drawer: the 16-colour frame buffer as the window's pixels, at a
// whole scale.
#include <cstring>

#include "platform/sdl/backend.h"

namespace quorl {

void drawindexed(const uint8_t* src, int w, RowSpan rows, const uint32_t lut[16], int sx, int sy, uint8_t* out,
                 int pitch) {
    const size_t outbytes = static_cast<size_t>(w) * static_cast<size_t>(sx) * sizeof(uint32_t);
    for (int y = rows.first; y < rows.last; ++y) {
        const uint8_t* in = src + static_cast<size_t>(y) * static_cast<size_t>(w);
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
        for (int k = 1; k < sy; ++k, out += pitch) std::memcpy(out, first, outbytes);
    }
}

void wholescale(int w, int h, const Box& b, int& sx, int& sy) {
    sx = sy = 1;
    if (w <= 0 || h <= 0 || b.w < w || b.h < h || b.w % w != 0 || b.h % h != 0) return;
    sx = b.w / w;
    sy = b.h / h;
}

}  // namespace quorl
