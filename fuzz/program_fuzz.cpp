// The whole program under a fuzzed headless script, for a few cycles: keys,
// panel, viewer, prompts, pause mode and the mouse. The world is checked
// after every cycle. The program runs in the scratch directory; inputs with
// a slash are passed over so that no typed name reaches outside it.
#include <unistd.h>

#include <cstring>

#include "fuzz/fuzzworld.h"
#include "program/program.h"

namespace {

class CheckedPlatform : public quorl::HeadlessPlatform {
  public:
    using HeadlessPlatform::HeadlessPlatform;
    void cycledone(quorl::World& w) override {
        world_ = &w;
        // Only a world that starts sound is held to the rules.
        if (first_) sound_ = quorl::test::checkinvariants(w).empty();
        first_ = false;
        if (sound_) {
            std::string why = quorl::test::checkinvariants(w, allowance_.limits());
            if (!why.empty()) {
                std::fprintf(stderr, "unsound world after cycle %llu: %s\n",
                             static_cast<unsigned long long>(cycle() + 1), why.c_str());
                std::abort();
            }
            allowance_.update(w);
        }
        HeadlessPlatform::cycledone(w);
    }

    int getch() override {
        // The keys typed in the panel can set a state count and leave it
        // again between two checks.
        if (sound_) allowance_.watch(*world_);
        return HeadlessPlatform::getch();
    }

  private:
    quorl::World* world_ = nullptr;
    bool first_ = true;
    bool sound_ = false;
    quorl::test::Allowance allowance_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Not at start, and the corpus directories must be given as absolute
    // paths: libFuzzer reads the files of its corpus as it goes.
    static const bool moved = chdir(quorl::fuzz::scratchdir()) == 0;
    if (!moved) std::abort();
    if (size > 4000 || std::memchr(data, '/', size)) return 0;
    std::vector<quorl::ScriptItem> items;
    std::string error;
    if (!quorl::parsescript(std::string_view(reinterpret_cast<const char*>(data), size), items, error)) return 0;
    quorl::HeadlessOptions o;
    o.clockgiven = true;
    o.clock = 1000000;
    o.cycles = 60;
    CheckedPlatform p(o, std::move(items));
    std::string out;
    p.capture = &out;
    quorl::World w(p);
    int status = quorl::quorlmain(w);
    if (status != 0) std::abort();
    return 0;
}
