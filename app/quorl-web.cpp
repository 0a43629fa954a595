// The browser program: QUORL in a web page. The page's address may carry a
// test mode, ?clock=SECONDS&keys=SCRIPT, that starts the program as
// quorl-headless starts it, for comparing the two.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "core/program.h"
#include "core/world.h"
#include "platform/fonts.h"
#include "platform/headless/script.h"
#include "platform/web/webplatform.h"

// clang-format off
// A parameter of the page's address, or null; the caller frees it.
EM_JS(char*, quorl_urlparam, (const char* name), {
    var v = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (v == null) return 0;
    var size = lengthBytesUTF8(v) + 1;
    var out = _malloc(size);
    stringToUTF8(v, out, size);
    return out;
});
EM_JS(void, quorl_finished, (const char* exitscreen), { quorlPage.finished(UTF8ToString(exitscreen)); });
EM_JS(void, quorl_refused, (const char* why), { quorlPage.refused(UTF8ToString(why)); });
// clang-format on

namespace {

std::string urlparam(const char* name, bool& given) {
    char* v = quorl_urlparam(name);
    given = v != nullptr;
    std::string s = v ? v : "";
    std::free(v);
    return s;
}

quorl::WebPlatform* running = nullptr;

}  // namespace

extern "C" {
// For the page's tests: the console font, to read text back from the canvas,
// and the cycles run so far.
EMSCRIPTEN_KEEPALIVE const uint8_t* quorl_consoleglyph(int c) {
    return quorl::consoleglyph8x16(static_cast<unsigned char>(c));
}
EMSCRIPTEN_KEEPALIVE double quorl_cycles() { return running ? static_cast<double>(running->cycles()) : 0; }
}

int main() {
    bool clockgiven = false, keysgiven = false;
    const std::string clock = urlparam("clock", clockgiven);
    const std::string keys = urlparam("keys", keysgiven);
    std::unique_ptr<quorl::TestMode> test;
    if (clockgiven || keysgiven) {
        test = std::make_unique<quorl::TestMode>();
        char* end = nullptr;
        const long long seconds = std::strtoll(clock.c_str(), &end, 10);
        if (clockgiven && (clock.empty() || *end)) {
            quorl_refused("clock= needs whole seconds");
            return 2;
        }
        test->clock = clockgiven ? seconds : static_cast<int64_t>(std::time(nullptr));
        std::string error;
        if (!quorl::parsescript(keys, test->script, error)) {
            quorl_refused(error.c_str());
            return 2;
        }
    }
    quorl::WebPlatform platform(std::move(test));
    running = &platform;
    int status = 0;
    {
        quorl::World world(platform);
        status = quorl::quorlmain(world);
    }
    running = nullptr;
    quorl_finished(platform.printed().c_str());
    return status;
}
