// Known runs give known worlds: a digest of the screen and of every ant and
// colony after thousands of cycles, taken from a build whose output was
// checked by hand. A change meant only to make the cycle faster must leave
// every digest as it is.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "sim_fixture.h"
#include "ui/keys.h"

namespace quorl::test {
namespace {

struct Digest {
    uint64_t h = 14695981039346656037u;
    void add(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211u;
    }
    template <class T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
};

uint64_t digest(World& w, const Surface& s) {
    Digest d;
    d.add(s.pixels, static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    d.add(w.sim.randstate);
    d.add(w.sim.cyclecount);
    for (const Colony* c : w.sim.colonies) {
        d.add(c->score);
        d.add(c->rank);
        for (const Ant* a : c->ants) {
            d.add(a->x);
            d.add(a->y);
            d.add(a->energy);
            d.add(a->direction);
            d.add(a->state);
            d.add(a->readcolor);
            d.add(a->footprint);
            d.add(a->trailpos);
            d.add(a->trailfull);
            // The ring without its spare slot, which holds only scratch.
            d.add(a->trailx, sizeof a->trailx[0] * TRAILSLOTS);
            d.add(a->traily, sizeof a->traily[0] * TRAILSLOTS);
            d.add(a->turn);
            d.add(a->newstate);
            d.add(a->ownwrite);
        }
    }
    return d.h;
}

struct KnownRun {
    const char* name;
    const char* keys;  // commands given after the start, in order
    uint64_t digest;
    int16_t driver = VGA, mode = 2;
};

TEST(Golden, KnownRunsLeaveKnownWorlds) {
    const KnownRun runs[] = {
        {"defaults", "", 0x82fc2d85ec821599},
        {"screenwrap", "s", 0x7780f3c36b9d1a8a},
        {"permanent trails", "T", 0x33017d4b9326e7b6},
        {"free for all", "g", 0x02bd8187e0df0563},
        {"bodies as lines", "t", 0xb6924c41d88f8917},
        {"bodies as lines, slowed", "t,", 0xb6924c41d88f8917},
        {"line trails", "i", 0xd9177cc2fe055573},
        {"thick line trails, bodies as lines, wrap", "iIts", 0x59f91f388103e3fa},
        {"4-colour screen", "", 0x40b6f309180ca183, CGA, 0},
        {"4-colour screen, line trails and bodies", "it", 0x9d976fdeb248190f, CGA, 0},
        {"EGA", "", 0x369b3735d6f89bbd, EGA, 1},
    };
    for (const KnownRun& r : runs) {
        SCOPED_TRACE(r.name);
        HeadlessOptions o;
        o.driver = r.driver;
        o.mode = r.mode;
        Started s = startworld(quietkeys, o, 777);
        for (const char* k = r.keys; *k; ++k) docommand(*s, *k);
        for (int i = 0; i < 4500; ++i) runcycle(*s);
        const uint64_t d = digest(*s, s.platform->surface);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016" PRIx64, d);
        EXPECT_EQ(d, r.digest) << "digest now " << text;
    }
}

}  // namespace
}  // namespace quorl::test
