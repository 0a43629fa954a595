// quorl-reference: the bare reference loop as a program, for timing beside
// quorl-headless. It starts up as the program does (the title key of the
// script), runs WARMUP cycles of the program's own for the keys after it (one
// key a cycle), then CYCLES of the reference loop, and writes the world file
// and a picture of the screen to compare with the program's.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/reference/referenceloop.h"
#include "persist/worldfile.h"
#include "program/headless/runner.h"
#include "program/program.h"
#include "ui/filedialogs.h"

int main(int argc, char** argv) {
    using namespace quorl;
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: quorl-reference WARMUP CYCLES WORLD.wld SCREEN.png [--adapter A] [--clock S] "
                     "[--keys SCRIPT]\n");
        return 2;
    }
    unsigned long long counts[2] = {};
    for (int i = 0; i < 2; ++i) {
        char* end = nullptr;
        counts[i] = std::strtoull(argv[1 + i], &end, 10);
        if (!*argv[1 + i] || *end) {
            std::fprintf(stderr, "quorl-reference: WARMUP and CYCLES must be whole numbers\n");
            return 2;
        }
    }
    std::vector<char*> rest{argv[0]};
    for (int i = 5; i < argc; ++i) rest.push_back(argv[i]);
    RunConfig config;
    if (int status = parseargs(static_cast<int>(rest.size()), rest.data(), config); status >= 0) return status;
    std::vector<ScriptItem> script;
    std::string error;
    if (!parsescript(config.keys, script, error)) {
        std::fprintf(stderr, "quorl-reference: %s\n", error.c_str());
        return 2;
    }
    HeadlessPlatform platform(config.options, std::move(script));
    World world(platform);
    std::string out;
    platform.capture = &out;
    try {
        startup(world);
        for (unsigned long long i = 0; i < counts[0]; ++i) runcycle(world);
    } catch (const ProgramExit& e) {
        return e.status;
    }
    reference::runcycles(world, counts[1]);
    if (!writepng(platform.surface, argv[4], error, 1)) {
        std::fprintf(stderr, "quorl-reference: %s\n", error.c_str());
        return 1;
    }
    saveworld(world, argv[3]);
    return 0;
}
