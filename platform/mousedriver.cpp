#include "platform/mousedriver.h"

#include "platform/platform.h"

namespace quorl {

void mousecall(World& w, uint16_t ax) {
    w.mouseregs = MouseRegs{ax, 0, 0, 0};
    w.platform.mousecall(w.mouseregs);
}

void mousereset(World& w) {
    mousecall(w, MOUSERESET);
    if (w.warnnomouse && w.mouseregs.ax == MOUSERESET) {
        w.platform.print("No mouse is currently active, use arrow keys instead.");
        w.warnnomouse = 0;
    }
    w.cursorx = static_cast<int16_t>(w.maxx / 2);
    w.cursory = static_cast<int16_t>(w.maxy / 2);
    w.motionx = w.motiony = 0;
}

}  // namespace quorl
