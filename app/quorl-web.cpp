// The browser program: QUORL in a web page. The page's address may carry a
// test mode, ?clock=SECONDS&keys=SCRIPT, that starts the program as
// quorl-headless starts it, for comparing the two.
#include <string>

#include "core/world.h"
#include "persist/filekind.h"
#include "platform/web/webpage.h"
#include "platform/web/webplatform.h"
#include "program/program.h"

namespace {

// An upload is read through as a load would read it.
std::string checkupload(const std::string& path) {
    quorl::FileKind kind = quorl::FileKind::Parameters;
    std::string message;
    if (!quorl::checkloadable(path, kind, message)) return "!" + message;
    return kind == quorl::FileKind::World ? "world" : "parameters";
}

}  // namespace

int main() {
    quorl::setuploadcheck(checkupload);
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
