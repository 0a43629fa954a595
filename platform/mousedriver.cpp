#include "platform/mousedriver.h"

#include "platform/platform.h"

namespace quorl {

void mousecall(World& w, uint16_t ax) {
    w.mouse.regs = MouseRegs{ax, 0, 0, 0};
    w.platform.mousecall(w.mouse.regs);
}

void mousereset(World& w) {
    mousecall(w, MOUSERESET);
    if (w.mouse.warnnomouse && w.mouse.regs.ax == MOUSERESET) {
        w.platform.print("No mouse is currently active, use arrow keys instead.");
        w.mouse.warnnomouse = 0;
    }
    w.mouse.cursorx = static_cast<int16_t>(w.screen.maxx / 2);
    w.mouse.cursory = static_cast<int16_t>(w.screen.maxy / 2);
    w.mouse.motionx = w.mouse.motiony = 0;
}

}  // namespace quorl
