// The desktop program: QUORL in a window.
#include "core/world.h"
#include "platform/sdl/sdlplatform.h"
#include "program/commandline.h"
#include "program/program.h"

int main(int argc, char** argv) {
    quorl::StartOptions start;
    if (int status = quorl::windowargs(argc, argv, start); status >= 0) return status;
    quorl::SdlPlatform platform;
    quorl::World world(platform);
    return quorl::quorlmain(world, start);
}
