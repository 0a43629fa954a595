#include "behaviour/sense.h"

#include "platform/platform.h"

namespace quorl {

namespace {

// What one sensing needs of the world, read once per colony so that the
// stores into the ant do not make it be read again.
struct SenseFrame {
    const uint8_t* pixels;
    int width, height;
    int gametype;
    int16_t preyvalue, predatorvalue, foodvalue, wallvalue, crapvalue;
};

SenseFrame senseframe(World& w) {
    const Surface& s = w.platform.surface;
    const Params& p = w.params;
    return SenseFrame{s.pixels,        s.width,     s.height,    p.gametype, p.preyvalue,
                      p.predatorvalue, p.foodvalue, p.wallvalue, p.crapvalue};
}

// G is the game type when it is 0 or 1, and -1 for any other, which scores
// nothing; fixed for a pass, so it is tested once per colony.
template <int G>
inline int16_t sense(const SenseFrame& f, Ant& ant) {
    int k;
    if (ant.footprint == FPBLOCKED) {
        // A refused step reads nothing: it counts as a wall.
        k = COLORWALL;
    } else {
        const bool on = static_cast<unsigned>(ant.x) < static_cast<unsigned>(f.width) &&
                        static_cast<unsigned>(ant.y) < static_cast<unsigned>(f.height);
        ant.readcolor = on ? f.pixels[ant.y * f.width + ant.x] : 0;
        k = ant.readcolor;
    }
    if constexpr (G != 0 && G != 1) return 0;

    // The order settles colours that could match more than one category:
    // the tests run from the last to the first, each later one overriding,
    // so the first that matches decides. Without branches: what an ant
    // reads is too varied for a branch to be guessed.
    uint8_t footprint = FPEMPTY;
    int16_t change = 0;
    const bool prey = G == 0 || k == ant.prey;
    const bool predator = k == ant.predator;
    footprint = predator ? uint8_t{FPPREDATOR} : footprint;
    change = predator ? f.predatorvalue : change;
    footprint = prey ? uint8_t{FPPREY} : footprint;
    change = prey ? f.preyvalue : change;
    footprint = k == COLORCRAP ? uint8_t{FPCRAP} : footprint;
    change = k == COLORCRAP ? f.crapvalue : change;
    footprint = k == COLORWALL ? uint8_t{FPWALL} : footprint;
    change = k == COLORWALL ? f.wallvalue : change;
    footprint = k == COLORFOOD ? uint8_t{FPFOOD} : footprint;
    change = k == COLORFOOD ? f.foodvalue : change;
    footprint = k == ant.color ? uint8_t{FPOWN} : footprint;
    change = k == ant.color ? int16_t{0} : change;
    footprint = k == COLOREMPTY ? uint8_t{FPEMPTY} : footprint;
    change = k == COLOREMPTY ? int16_t{0} : change;
    ant.footprint = footprint;
    return change;
}

}  // namespace

int16_t senseant(World& w, Ant& ant) {
    const SenseFrame f = senseframe(w);
    return f.gametype == 0 ? sense<0>(f, ant) : f.gametype == 1 ? sense<1>(f, ant) : sense<-1>(f, ant);
}

namespace {

template <int G>
void scoregame(const SenseFrame& f, Colony& colony) {
    const int n = activeants(colony);
    for (int i = 0; i < n; ++i) {
        Ant& a = *colony.ants[i];
        a.energy = changedenergy(a.energy, sense<G>(f, a));
    }
}

void scoreants(const SenseFrame& f, Colony& colony) {
    if (f.gametype == 0)
        scoregame<0>(f, colony);
    else if (f.gametype == 1)
        scoregame<1>(f, colony);
    else
        scoregame<-1>(f, colony);
}

}  // namespace

void scorecolony(World& w, Colony& colony) { scoreants(senseframe(w), colony); }

void scorecolonies(World& w) {
    // Sensing changes nothing the frame holds.
    const SenseFrame f = senseframe(w);
    for (int i = 0; i < w.params.colonycount; ++i) scoreants(f, *w.colonies[i]);
}

}  // namespace quorl
