// Placeholder until this module is built.
#include "ui/mouse.h"

namespace quorl {

void mousecall(World&, uint16_t) {}
void mousereset(World& w) {
    w.cursorx = static_cast<int16_t>(w.maxx / 2);
    w.cursory = static_cast<int16_t>(w.maxy / 2);
    w.motionx = w.motiony = 0;
}
int mousebutton(World&) { return 0; }
bool mousemotion(World&) { return false; }
void togglecursor(World&) {}
void movecursor(World&) {}
Ant* antundercursor(World&) { return nullptr; }
void pausestep(World& w) { w.paused = 0; }

}  // namespace quorl
