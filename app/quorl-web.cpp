// The browser program: QUORL in a web page. The page's address may carry a
// test mode, ?clock=SECONDS&keys=SCRIPT, that starts the program as
// quorl-headless starts it, for comparing the two, and a shared link's
// settings, #NAME=VALUE&..., taken as --set takes them.
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/exit.h"
#include "core/world.h"
#include "persist/filekind.h"
#include "persist/paramfile.h"
#include "persist/settings.h"
#include "persist/settingsargs.h"
#include "platform/web/webpage.h"
#include "platform/web/webplatform.h"
#include "program/program.h"
#include "ui/applyfile.h"

namespace {

// An upload is read through as a load would read it.
std::string checkupload(const std::string& path) {
    quorl::FileKind kind = quorl::FileKind::Parameters;
    std::string message;
    if (!quorl::checkloadable(path, kind, message)) return "!" + message;
    return kind == quorl::FileKind::World ? "world" : "parameters";
}

// The settings that differ from a start's (the seed always, for the same
// ants), as a link's fragment.
std::string sharesettings(void* context) {
    quorl::World& w = *static_cast<quorl::World*>(context);
    const quorl::ParamValues now = quorl::currentfields(w);
    const quorl::ParamValues start = quorl::defaultfields(now[quorl::FIELDSEED]);
    std::string out;
    for (int i = 0; i < quorl::PARAMFIELDS; ++i) {
        if (now[i] == start[i] && i != quorl::FIELDSEED) continue;
        if (!out.empty()) out += '&';
        out += std::string(quorl::setting(i).name) + "=" + std::to_string(now[i]);
    }
    return out;
}

// A link's settings, as --set would take them; a refusal is told and the
// start is the usual one.
quorl::StartSettings linksettings() {
    quorl::StartSettings settings;
    for (const std::string& item : quorl::linksettings()) {
        std::string error;
        if (!quorl::addstartsetting(settings, "--set", item, error)) {
            quorl::showlinkrefusal(error);
            return {};
        }
    }
    return settings;
}

// Reached through a pointer, so that link-time optimisation cannot inline
// the program into quorl_guarded below.
int (*volatile runprogram)(quorl::World&, const quorl::StartOptions&) = quorl::quorlmain;

}  // namespace

// The program's fatal exits (an allocation that fails deep inside it throws
// ProgramExit) end here, as the program's own top would end them: graphics
// closed, no sound, the status. The browser build catches exceptions in this
// function alone (EXCEPTION_CATCHING_ALLOWED), where it costs one call
// through JavaScript for the whole run; anywhere else it would cost every
// call. Anything else thrown (a failed new) stops the program with what it
// says, in stopped.
extern "C" __attribute__((noinline)) int quorl_guarded(quorl::World& world, quorl::Platform& platform,
                                                       std::string& stopped) {
    try {
        return runprogram(world, {});
    } catch (const quorl::ProgramExit& e) {
        platform.closegraph();
        platform.nosound();
        return e.status;
    } catch (const std::exception& e) {
        stopped = e.what();
    } catch (...) {
        stopped = "an unknown exception";
    }
    platform.closegraph();
    platform.nosound();
    return 1;
}

int main() {
    quorl::setuploadcheck(checkupload);
    std::string refusal;
    auto test = quorl::testmodefromaddress(refusal);
    if (!refusal.empty()) {
        quorl::showrefusal(refusal);
        return 2;
    }
    quorl::AllocFault fault;
    if (test && test->allocfail)
        fault = [kind = test->allockind, number = test->allocnumber, throws = test->allocthrows](quorl::AllocKind k,
                                                                                                 int n) {
            if (throws && k == kind && n == number) throw std::bad_alloc();
            return k == kind && n == number;
        };
    quorl::ScopedAllocFault failing(std::move(fault));
    quorl::StartSettings settings = linksettings();
    quorl::WebPlatform platform(std::move(test));
    int status = 0;
    std::string stopped;
    {
        quorl::World world(platform);
        world.hooks.onstart = quorl::startsettingshook;
        world.hooks.onstartcontext = &settings;
        quorl::setsharesettings(sharesettings, &world);
        status = quorl_guarded(world, platform, stopped);
        quorl::setsharesettings(nullptr, nullptr);
    }
    if (!stopped.empty())
        quorl::showstopped(stopped, platform.printed());
    else
        quorl::showexitscreen(platform.printed());
    return status;
}
