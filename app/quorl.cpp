// The desktop program: QUORL in a window.
#include <cstdio>
#include <ctime>
#include <string>

#include "program/program.h"
#include "core/world.h"
#include "persist/settingsargs.h"
#include "platform/sdl/sdlplatform.h"

namespace {

const char* const usage = "usage: quorl [--params FILE.prm] [--set NAME=VALUE]... [--show-params]\n";

}  // namespace

int main(int argc, char** argv) {
    // Named settings start the world as a parameter file read on the title
    // page would.
    quorl::StartSettings start;
    bool show = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], error;
        if (arg == "--show-params") {
            show = true;
        } else if ((arg == "--set" || arg == "--params") && i + 1 < argc) {
            if (!quorl::addstartsetting(start, arg, argv[++i], error)) {
                std::fprintf(stderr, "quorl: %s\n%s", error.c_str(), usage);
                return 2;
            }
        } else {
            std::fprintf(
                stderr, "quorl: %s\n%s",
                (arg == "--set" || arg == "--params" ? arg + " needs a value" : "unknown option " + arg).c_str(),
                usage);
            return 2;
        }
    }
    if (show) {
        std::fputs(quorl::showsettings(start, static_cast<int64_t>(std::time(nullptr))).c_str(), stdout);
        return 0;
    }
    quorl::SdlPlatform platform;
    quorl::World world(platform);
    world.onstart = quorl::startsettingshook;
    world.onstartcontext = &start;
    return quorl::quorlmain(world);
}
