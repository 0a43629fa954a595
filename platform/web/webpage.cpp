#include "platform/web/webpage.h"

#include <emscripten.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/script.h"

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
// The address's fragment without its "#", decoded; the caller frees it.
EM_JS(char*, quorl_fragment, (), {
    var v = location.hash.substring(1);
    try {
        v = decodeURIComponent(v);
    } catch (e) {
    }
    var size = lengthBytesUTF8(v) + 1;
    var out = _malloc(size);
    stringToUTF8(v, out, size);
    return out;
});
EM_JS(void, quorl_linkrefused, (const char* why), { quorlPage.linkRefused(UTF8ToString(why)); });
EM_JS(void, quorl_finished, (const char* exitscreen), { quorlPage.finished(UTF8ToString(exitscreen)); });
EM_JS(void, quorl_stopped, (const char* what, const char* exitscreen), {
    quorlPage.stopped(UTF8ToString(what), UTF8ToString(exitscreen));
});
// The page's own process id (files.js), and whether the page of another
// is open: 1, 0, or -1 when that cannot be told.
EM_JS(int, quorl_pid, (), { return Module.quorlPid || 42; });
EM_JS(int, quorl_pidalive, (int pid), { return Module.quorlPidAlive ? Module.quorlPidAlive(pid) : -1; });
EM_JS(void, quorl_refused, (const char* why), { quorlPage.refused(UTF8ToString(why)); });
// clang-format on

namespace quorl {

namespace {

std::string urlparam(const char* name, bool& given) {
    char* v = quorl_urlparam(name);
    given = v != nullptr;
    std::string s = v ? v : "";
    std::free(v);
    return s;
}

// colony:N (0..5) or ant:N (from 1), as the allocation seam counts them,
// or newant:N.
bool parseallocfail(const std::string& text, TestMode& test) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = text.substr(0, colon), number = text.substr(colon + 1);
    if (number.empty() || number.size() > 4 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::stoi(number);
    if (kind == "colony")
        test.allockind = AllocKind::Colony;
    else if (kind == "ant" || kind == "newant")
        test.allockind = AllocKind::Ant;
    else
        return false;
    test.allocthrows = kind == "newant";
    test.allocfail = true;
    test.allocnumber = n;
    return true;
}

}  // namespace

std::unique_ptr<TestMode> testmodefromaddress(std::string& refusal) {
    bool clockgiven = false, keysgiven = false, failgiven = false;
    const std::string clock = urlparam("clock", clockgiven);
    const std::string keys = urlparam("keys", keysgiven);
    const std::string fail = urlparam("allocfail", failgiven);
    if (!clockgiven && !keysgiven && !failgiven) return nullptr;
    auto test = std::make_unique<TestMode>();
    char* end = nullptr;
    const long long seconds = std::strtoll(clock.c_str(), &end, 10);
    if (clockgiven && (clock.empty() || *end)) {
        refusal = "clock= needs whole seconds";
        return nullptr;
    }
    test->clock = clockgiven ? seconds : static_cast<int64_t>(std::time(nullptr));
    if (!parsescript(keys, test->script, refusal)) return nullptr;
    if (failgiven && !parseallocfail(fail, *test)) {
        refusal = "allocfail= needs colony:NUMBER, ant:NUMBER or newant:NUMBER";
        return nullptr;
    }
    return test;
}

void showrefusal(const std::string& why) { quorl_refused(why.c_str()); }

std::vector<std::string> linksettings() {
    char* v = quorl_fragment();
    const std::string fragment = v ? v : "";
    std::free(v);
    std::vector<std::string> items;
    size_t from = 0;
    while (from <= fragment.size()) {
        size_t amp = fragment.find('&', from);
        if (amp == std::string::npos) amp = fragment.size();
        if (amp > from) items.push_back(fragment.substr(from, amp - from));
        from = amp + 1;
    }
    return items;
}

void showlinkrefusal(const std::string& why) { quorl_linkrefused(why.c_str()); }

void showexitscreen(const std::string& text) { quorl_finished(text.c_str()); }

void showstopped(const std::string& what, const std::string& text) { quorl_stopped(what.c_str(), text.c_str()); }

namespace {
UploadCheck uploadcheck = nullptr;
}

void setuploadcheck(UploadCheck check) { uploadcheck = check; }

namespace {
ShareSettings sharesettings = nullptr;
void* sharecontext = nullptr;
}  // namespace

void setsharesettings(ShareSettings share, void* context) {
    sharesettings = share;
    sharecontext = context;
}

}  // namespace quorl

// Each page a process of its own: the runtime's getpid is the same for all,
// and its kill tells nothing of another, so a temporary file that an earlier
// page left behind would never be removed.
extern "C" pid_t getpid(void) {
    static const pid_t id = quorl_pid();
    return id;
}

extern "C" int kill(pid_t pid, int sig) {
    if (pid == getpid()) return sig == 0 ? 0 : raise(sig);
    const int alive = sig == 0 ? quorl_pidalive(pid) : -1;
    if (alive == 1) return 0;
    errno = alive == 0 ? ESRCH : EPERM;
    return -1;
}

// For the page's Upload (page.js), while the program sleeps.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorl_checkupload(const char* path) {
    static std::string answer;
    answer = quorl::uploadcheck ? quorl::uploadcheck(path) : "!the program is not ready.";
    return answer.c_str();
}

// For the page's Share: the fragment of a link that starts from the
// settings the world runs with now.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorl_sharesettings() {
    static std::string answer;
    answer = quorl::sharesettings ? quorl::sharesettings(quorl::sharecontext) : "";
    return answer.c_str();
}
