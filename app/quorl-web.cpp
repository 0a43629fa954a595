// The browser program: QUORL in a web page. The page's address may carry a
// test mode, ?clock=SECONDS&keys=SCRIPT, that starts the program as
// quorl-headless starts it, for comparing the two.
#include <emscripten.h>

#include <string>

#include "core/world.h"
#include "persist/filekind.h"
#include "platform/web/webpage.h"
#include "platform/web/webplatform.h"
#include "program/program.h"

// For the page's Upload: whether the file at path is one the program can
// load, read through as a load would: "world" or "parameters", else "!" and
// what is wrong with it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorl_checkupload(const char* path) {
    static std::string answer;
    quorl::FileKind kind = quorl::FileKind::Parameters;
    std::string message;
    if (quorl::checkloadable(path, kind, message))
        answer = kind == quorl::FileKind::World ? "world" : "parameters";
    else
        answer = "!" + message;
    return answer.c_str();
}

int main() {
    std::string refusal;
    auto test = quorl::testmodefromaddress(refusal);
    if (!refusal.empty()) {
        quorl::showrefusal(refusal);
        return 2;
    }
    quorl::WebPlatform platform(std::move(test));
    int status = 0;
    {
        quorl::World world(platform);
        status = quorl::quorlmain(world);
    }
    quorl::showexitscreen(platform.printed());
    return status;
}
