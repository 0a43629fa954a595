// The desktop program: QUORL in a window.
#include <cstdio>
#include <cstring>

#include "core/world.h"
#include "persist/settingsargs.h"
#include "platform/sdl/sdlplatform.h"
#include "program/commandline.h"
#include "program/program.h"
#include "ui/applyfile.h"

int main(int argc, char** argv) {
    quorl::StartOptions start;
    quorl::StartSettings settings;
    if (int status = quorl::windowargs(argc, argv, start, settings); status >= 0) return status;
    quorl::SdlPlatform platform;
    quorl::World world(platform);
    // Named settings start the world as a parameter file read on the title
    // page would.
    world.hooks.onstart = quorl::startsettingshook;
    world.hooks.onstartcontext = &settings;
    int status = quorl::quorlmain(world, start);
    // The exit screen is the program's report; losing it is a failure too.
    if (int e = platform.stdouterror()) {
        std::fprintf(stderr, "quorl: cannot write the standard output (%s)\n", std::strerror(e));
        return 3;
    }
    return status;
}
