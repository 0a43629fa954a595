#include "platform/seed.h"

#include "core/random.h"
#include "platform/platform.h"

namespace quorl {

void timeseed(World& w) {
    int64_t now = w.platform.timeofday();
    w.platform.stdrand.seed(static_cast<uint16_t>(now & 0xFFFF));
    int32_t r = w.platform.stdrand.draw();
    w.seed = static_cast<int16_t>(r * 32767 / 32768);
    rand16(w, static_cast<uint16_t>(w.seed));
}

}  // namespace quorl
