#include "platform/headless/runner.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/program.h"
#include "platform/headless/headless.h"

namespace quorl {

namespace {

const char* usage =
    "usage: quorl-headless [--adapter vga|ega|cga|none] [--clock SECONDS] [--keys SCRIPT|@FILE]\n"
    "                      [--cycles N] [--text FILE] [--screen FILE.png] [--no-mouse]\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "quorl-headless: %s\n%s", message.c_str(), usage);
    return 2;
}

template <typename T>
bool parsenumber(const char* s, T& out) {
    const char* end = s + std::strlen(s);
    auto r = std::from_chars(s, end, out);
    return *s && r.ec == std::errc() && r.ptr == end;
}

}  // namespace

int headlessmain(int argc, char** argv) {
    HeadlessOptions options;
    std::string keys;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--no-mouse") {
            options.mouse = false;
        } else if (arg == "--adapter") {
            if (!value(v)) return fail("--adapter needs a value");
            std::string a = v;
            if (a == "vga") options.driver = 9, options.mode = 2;
            else if (a == "ega") options.driver = 3, options.mode = 1;
            else if (a == "cga") options.driver = 1, options.mode = 4;
            else if (a == "none") options.driver = -2, options.mode = 0;
            else return fail("--adapter takes vga, ega, cga or none");
        } else if (arg == "--clock") {
            if (!value(v) || !parsenumber(v, options.clock)) return fail("--clock needs whole seconds");
            options.clockgiven = true;
        } else if (arg == "--keys") {
            if (!value(v)) return fail("--keys needs a script");
            if (v[0] == '@') {
                std::ifstream in(v + 1, std::ios::binary);
                if (!in) return fail(std::string("cannot read the script file ") + (v + 1));
                keys.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            } else {
                keys = v;
            }
        } else if (arg == "--cycles") {
            if (!value(v) || !parsenumber(v, options.cycles) || options.cycles == 0)
                return fail("--cycles needs a whole number of at least 1");
        } else if (arg == "--text") {
            if (!value(v) || !*v) return fail("--text needs a file name");
            options.textfile = v;
        } else if (arg == "--screen") {
            if (!value(v) || !*v) return fail("--screen needs a file name");
            options.screenfile = v;
        } else {
            return fail("unknown option " + arg);
        }
    }
    std::vector<ScriptItem> script;
    std::string error;
    if (!parsescript(keys, script, error)) return fail(error);

    HeadlessPlatform platform(options, std::move(script));
    if (!platform.outputerror().empty()) return fail(platform.outputerror());
    int status;
    {
        World world(platform);
        status = quorlmain(world);
    }
    if (!platform.outputerror().empty()) std::fprintf(stderr, "quorl-headless: %s\n", platform.outputerror().c_str());
    return status;
}

}  // namespace quorl
