// The short soak runs in every build; the long one on request:
//   QUORL_SOAK_CYCLES=1000000 build/asan/quorl-tests --gtest_filter=Soak.Long
// with QUORL_SOAK_SEED (default 1) and QUORL_SOAK_MEANWAIT (default 100).
#include "tests/soak.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quorl::test {
namespace {

uint64_t envnumber(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

void report(const SoakOptions& o, const SoakResult& r) {
    auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    std::printf(
        "soak seed %llu: %llu cycles in %llu sessions (%llu cut at the cap), %llu keys read (%llu command keys, "
        "%d of 66 distinct), %llu files damaged\n",
        n(o.seed), n(r.cycles), n(r.sessions), n(r.sessionscapped), n(r.keysread), n(r.commandkeys), r.commandsseen,
        n(r.filesdamaged));
}

std::string replay(const SoakOptions& o, const SoakResult& r) {
    return r.failure + "\nreplay: QUORL_SOAK_SEED=" + std::to_string(r.failedseed) +
           " QUORL_SOAK_MEANWAIT=" + std::to_string(o.meanwait) +
           " QUORL_SOAK_CYCLES=1000000 quorl-tests --gtest_filter=Soak.Long\nscript kept in " + r.failedscript;
}

TEST(Soak, GeneratedScriptsParseAndDiffer) {
    uint64_t p1 = 0, p2 = 0, p3 = 0;
    std::string a = soakscript(1, 40, p1), b = soakscript(1, 40, p2), c = soakscript(2, 40, p3);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_GE(p1, 2000u);
    // Each session presses every key but the quit keys early on, and ends with one of those.
    for (const char* key : commandkeys) {
        std::string k = key;
        if (k != "q" && k != "Q" && k != "ESC") {
            EXPECT_NE(a.find(k + ' '), std::string::npos) << key;
        }
    }
    EXPECT_EQ(a.substr(a.size() - 2), "Q\n");
}

TEST(Soak, Short) {
    SoakOptions o;
    o.seed = envnumber("QUORL_SOAK_SEED", 1);
    o.cycles = 100000;
    o.meanwait = 20;
    SoakResult r = runsoak(o);
    report(o, r);
    ASSERT_EQ(r.failure, "") << replay(o, r);
    EXPECT_EQ(r.cycles, o.cycles);
    EXPECT_EQ(r.commandsseen, 66) << "never read: " << r.unseen;
}

// Sessions the soak once stopped on, each at what a world load leaves as it
// should: a state beyond the file's count, reached through a count that was
// set and left inside one panel visit, between two checks; and a heading
// beyond the loaded direction set, on an ant that the quit key left unmoved.
TEST(Soak, SessionsThatOnceStopped) {
    const struct {
        uint64_t seed;
        int meanwait;
    } cases[] = {{1003444, 5}, {2001765, 20}, {6026164, 20}, {6026164, 1}};
    for (const auto& c : cases) {
        SoakOptions o;
        o.seed = c.seed;
        o.meanwait = c.meanwait;
        o.cycles = 3000;
        SoakResult r = runsoak(o);
        EXPECT_EQ(r.failure, "") << replay(o, r);
        EXPECT_EQ(r.cycles, o.cycles) << "seed " << c.seed;
    }
}

TEST(Soak, Long) {
    SoakOptions o;
    o.cycles = envnumber("QUORL_SOAK_CYCLES", 0);
    if (!o.cycles) GTEST_SKIP() << "set QUORL_SOAK_CYCLES to run the long soak";
    o.seed = envnumber("QUORL_SOAK_SEED", 1);
    o.meanwait = static_cast<int>(envnumber("QUORL_SOAK_MEANWAIT", 100));
    o.verbose = true;
    SoakResult r = runsoak(o);
    report(o, r);
    ASSERT_EQ(r.failure, "") << replay(o, r);
}

}  // namespace
}  // namespace quorl::test
