// The desktop program: QUORL in a window.
#include "core/program.h"
#include "core/world.h"
#include "platform/sdl/sdlplatform.h"

int main() {
    quorl::SdlPlatform platform;
    quorl::World world(platform);
    return quorl::quorlmain(world);
}
