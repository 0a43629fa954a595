/*
 * Calls the mouse driver through registers kept in Mouse, so each answer overwrites the request
 * that led to it.
 */
#include "platform/mousedriver.h"

#include "platform/platform.h"

namespace quorl {

void mousecall(Platform& platform, Mouse& mouse, uint16_t ax) {
    mouse.regs = MouseRegs{ax, 0, 0, 0};
    platform.mousecall(mouse.regs);
}

void mousereset(Platform& platform, Mouse& mouse, const Screen& screen) {
    mousecall(platform, mouse, MOUSERESET);
    // An ax that comes back unchanged counts as no mouse.
    if (mouse.warnnomouse && mouse.regs.ax == MOUSERESET) {
        platform.print("No mouse is currently active, use arrow keys instead.");
        mouse.warnnomouse = 0;
    }
    mouse.cursorx = static_cast<int16_t>(screen.maxx / 2);
    mouse.cursory = static_cast<int16_t>(screen.maxy / 2);
    mouse.motionx = mouse.motiony = 0;
}

}  // namespace quorl
