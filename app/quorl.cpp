// The desktop program: QUORL in a window.
#include "core/world.h"
#include "platform/sdl/sdlplatform.h"
#include "program/program.h"

int main() {
    quorl::SdlPlatform platform;
    quorl::World world(platform);
    return quorl::quorlmain(world);
}
