// The desktop program: QUORL in a window.
#include <cstdio>
#include <cstring>

#include "core/program.h"
#include "core/world.h"
#include "platform/sdl/sdlplatform.h"

int main() {
    quorl::SdlPlatform platform;
    quorl::World world(platform);
    int status = quorl::quorlmain(world);
    // The exit screen is the program's report; losing it is a failure too.
    if (int e = platform.stdouterror()) {
        std::fprintf(stderr, "quorl: cannot write the standard output (%s)\n", std::strerror(e));
        return 3;
    }
    return status;
}
