// The records every operation works on: colonies, ants, parameters and the
// rest of the world. Plain data with fixed sizes, allocated once at start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

class Platform;
struct World;

constexpr int MAXCOLONIES = 6;
constexpr int MAXANTS = 7;
constexpr int ANTRECORDS = MAXCOLONIES * MAXANTS;
constexpr int MAXSTATES = 128;
constexpr int FOOTPRINTS = 7;  // genome columns, footprint codes 0..6
constexpr int HEADINGSLOTS = 256;
constexpr int TRAILSLOTS = 800;

// Colour indices with a fixed role.
constexpr uint8_t COLOREMPTY = 0;
constexpr uint8_t COLORCRAP = 6;
constexpr uint8_t COLORFOOD = 7;
constexpr uint8_t COLORWALL = 8;

// Footprint codes.
enum : uint8_t {
    FPEMPTY = 0,
    FPOWN = 1,
    FPPREY = 2,
    FPPREDATOR = 3,
    FPFOOD = 4,
    FPWALL = 5,
    FPCRAP = 6,
    FPBLOCKED = 7,
};

// Breeding method bits.
enum : int16_t { CLONING = 1, ZAPPING = 2, SEX = 4 };

// Adapter classes (Screen::graphdriver).
enum GraphDriver : int16_t { CGA = 1, EGA = 3, VGA = 9 };

// Adapter modes the program uses (Screen::graphmode). CGA's four-colour
// modes are its palettes 0..3, CGAHI its two-colour mode.
enum GraphMode : int16_t {
    CGAC0 = 0,
    CGAC3 = 3,
    CGAHI = 4,
    EGAHI = 1,
    VGAHI = 2,
};

// The games (Params::gametype). In FREE FOR ALL every other colony's colour
// is prey; in EAT CYCLE each colony has one prey and one predator colony.
enum GameType : int16_t { FREEFORALL = 0, EATCYCLE = 1 };

// Marks a trail point painted as crap; screen x stays below 4096.
constexpr int16_t crapflag = 0x1000;

// Energy bounds.
constexpr int16_t MAXENERGY = 16000;

// Sensing's footprint and energy change for each of the 16 colours the
// screen holds (footprint | change << 8).
struct SenseTable {
    int32_t entry[16] = {};
};

// A line trail's segment from a point one step away, its pixels as offsets
// from the start (built by buildshapes, display/trails).
constexpr int SEGREACH = 16;  // longer steps on either axis are drawn the long way
constexpr int SEGSPAN = 2 * SEGREACH + 1;
// The shapes after the headings' own: a step that stays put, and the blank
// that a ring slot not filled since the last reset replays (from the guard
// byte, so erasing needs no "ring full" test). SHAPELONG marks a segment
// drawn the long way.
// A ring slot holds SHAPESLOTS more than the shape for a thick segment with
// an end on the screen's outermost rows or columns.
constexpr int SHAPESTILL = HEADINGSLOTS, SHAPEBLANK = HEADINGSLOTS + 1, SHAPESLOTS = HEADINGSLOTS + 2;
constexpr int16_t SHAPELONG = -1;
struct alignas(64) SegmentShape {
    int16_t at[SEGREACH] = {};  // the thin line's pixels but the far end, which keeps its colour
    // Each pixel's place across the line from the start (y for a line more
    // across than down, else x), for the thick line clipped at the screen's
    // edges; minorend the far end's.
    int8_t minor[SEGREACH] = {};
    int16_t end = 0;         // the far end, whose side pixels a thick line paints
    int16_t across = 0;      // the thick line's side pixels, each side of a centre
    int16_t dx = 0, dy = 0;  // the step
    uint8_t count = 0;
    uint8_t drawn = 0;  // 0: a step beyond the reach, drawn the long way
    int8_t minorend = 0;
    uint8_t xmajor = 0;  // the side pixels are above and below
};
struct Ant {
    int16_t color = 0;
    int16_t directions = 0;
    int16_t predator = 0;
    int16_t prey = 0;
    int16_t dx[HEADINGSLOTS] = {};
    int16_t dy[HEADINGSLOTS] = {};
    int16_t x = 0;
    int16_t y = 0;
    // Derived from the records above and below, for the cycle: where the ant
    // stands as an offset into the screen's pixels (the guard byte when off
    // the screen), and the trail ring the same way with the colour its point
    // is erased to. A ring slot not filled since the last reset holds the
    // guard, so erasing needs no test. Rebuilt by rebuildhot.
    int32_t at = 0;
    // By heading + turn as 8 bits, the new heading: the sum modulo the
    // ant's headings, built for turnedfor headings.
    uint8_t turned[256] = {};
    int16_t turnedfor = 0;
    // Each heading's step (of those in use) as a distance in the screen's
    // bytes.
    int32_t stepat[HEADINGSLOTS] = {};
    int16_t energy = 0;
    uint8_t direction = 0;
    uint8_t state = 0;
    uint8_t readcolor = 0;
    uint8_t footprint = 0;
    uint8_t writecode = 1;
    // Derived by rebuildhot: sensing's footprint and energy change for each
    // colour, for this ant's colour, prey and predator and the game and
    // values in Simulation::sensevalues.
    SenseTable sense;
    // The ring, and one spare slot after it that takes a point the ring does
    // not keep, so that a step stores its point without a test.
    int16_t trailx[TRAILSLOTS + 1] = {};
    int16_t traily[TRAILSLOTS + 1] = {};
    int16_t trailpos = 0;
    int16_t trailfull = 0;
    int32_t ringat[TRAILSLOTS + 1] = {};
    uint8_t ringcolor[TRAILSLOTS + 1] = {};
    // The genome.
    uint8_t turn[MAXSTATES][FOOTPRINTS] = {};
    uint8_t newstate[MAXSTATES][FOOTPRINTS] = {};
    uint8_t ownwrite[MAXSTATES] = {};
    // The genome as the step reads it: one word per state and footprint (7
    // also for any above), built from the three tables by packgenome
    // whenever they change.
    uint32_t packed[MAXSTATES][8] = {};
    // Derived by placehot from the headings in use and the screen's width:
    // each heading's segment shape, and those after them (SHAPESTILL...);
    // by a step's vector (dx + SEGREACH) + (dy + SEGREACH) * SEGSPAN, 1 + the
    // first shape of that step, or 0 for a vector that is no heading's (nor 0).
    SegmentShape shapes[SHAPESLOTS];
    uint16_t segmentof[SEGSPAN * SEGSPAN] = {};
    // By ring slot, the shape its segment to the next point is erased with
    // from ringat (SHAPEBLANK for a slot not filled, SHAPELONG the long way).
    int16_t ringshape[TRAILSLOTS + 1] = {};
    // Where a step may start to end in the frame's box of shape ends (the
    // box in by the ant's longest step; empty when one is beyond the reach).
    int16_t reachleft = 0, reachtop = 0;
    uint16_t reachwidth = 0, reachheight = 0;
    // Each heading's step added to x and y read as one word, y above
    // (for places and steps that stay at 0 or more).
    uint32_t stepxy[HEADINGSLOTS] = {};
};

struct Colony {
    int16_t color = 0;
    int16_t directions = 0;
    int16_t zaprate = 10;
    int16_t breedmethods = 7;
    int16_t dx[HEADINGSLOTS] = {};
    int16_t dy[HEADINGSLOTS] = {};
    int16_t antcount = 0;
    int16_t score = 0;
    int16_t rank[MAXANTS] = {0, 1, 2, 3, 4, 5, 6};
    Ant* ants[MAXANTS] = {};
};

// An energy after a change, added in a wider integer so a large change
// cannot wrap before it is held within -MAXENERGY..MAXENERGY.
inline int16_t changedenergy(int16_t energy, int change) {
    const int e = energy + change;
    return static_cast<int16_t>(e > MAXENERGY ? MAXENERGY : e < -MAXENERGY ? -MAXENERGY : e);
}

// The ants that take part, held within the slots whatever a file may hold.
inline int activeants(const Colony& c) { return c.antcount < 0 ? 0 : c.antcount > MAXANTS ? MAXANTS : c.antcount; }

// An ant a pass takes.
struct ActiveAnt {
    Ant* ant;
};

struct Params {
    int16_t preyvalue = 2;
    int16_t predatorvalue = -1;
    int16_t foodvalue = 3;
    int16_t crapvalue = -5;
    int16_t wallvalue = 0;
    int16_t gametype = EATCYCLE;  // a GameType
    int16_t traillength = 300;
    int16_t antspercolony = 5;
    int16_t colonycount = 4;
    int16_t statesperant = 8;
    int16_t breedcycles = 2047;  // a mask 2^k-1; 65535 is held as -1
    int16_t screenwrap = 0;
    int16_t dirset = 4;
    int16_t linetrails = 0;
    int16_t thicklines = 0;
    int16_t trailserased = 1;
    int16_t bodylines = 0;
    int16_t colonycolor[MAXCOLONIES] = {14, 12, 10, 9, 13, 11};
};

// What one drawing of the score line shows, and on what screen.
struct ScoreLineLook {
    int width = 0, height = 0;
    int16_t cga = 0, show = 0, colonies = 0;
    int16_t colors[MAXCOLONIES] = {};
    char texts[MAXCOLONIES][7] = {};
    bool operator==(const ScoreLineLook&) const = default;
};

// Registers of one mouse driver call.
struct MouseRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// The mouse driver's functions the program calls, by their number in ax.
enum MouseFunction : uint16_t {
    MOUSERESET = 0,    // ax MOUSEPRESENT and bx the button count when a driver answers
    MOUSEBUTTONS = 3,  // bx the buttons held: a MouseButton
    MOUSEMOTION = 11,  // cx, dx the motion counted since the last reading
};
constexpr uint16_t MOUSEPRESENT = 0xFFFF;
// The buttons as the driver's bits; in pause mode left rewards the ant under
// the cursor, right punishes it and both end the pause.
enum MouseButton : int { BUTTONLEFT = 1, BUTTONRIGHT = 2, BUTTONBOTH = 3 };

// The passes a cycle's move and sense phases take: the point trails' in one
// function by trail mode and whether the game scores, or apart for line
// trails or line bodies.
enum class CyclePass : uint8_t { ErasedScored, ErasedUnscored, PermanentScored, PermanentUnscored, Apart };

inline bool scoringgame(int gametype) { return gametype == FREEFORALL || gametype == EATCYCLE; }

// The pass of the parameters with the game.
inline CyclePass cyclepass(const Params& p, int gametype) {
    if (p.linetrails || p.bodylines) return CyclePass::Apart;
    const bool scored = scoringgame(gametype);
    if (p.trailserased) return scored ? CyclePass::ErasedScored : CyclePass::ErasedUnscored;
    return scored ? CyclePass::PermanentScored : CyclePass::PermanentUnscored;
}

// What a pass over point trails reads of the screen and the parameters,
// derived from them by rebuildhot (see pointframe, display/trailpaint.h).
struct PointFrame {
    uint8_t* pixels = nullptr;
    int32_t length = 0;  // the ring length in use
    // A step that stays in the playfield; rows is 0 when the playfield does
    // not fit the screen.
    int32_t maxx = 0, firstrow = 0, rows = 0;
    uint8_t head = 0;  // the heads' colour
    CyclePass pass = CyclePass::Apart;
    bool operator==(const PointFrame&) const = default;
};

// What evolves: the parameters, the colonies and their ants, the scenery
// and the generator. The step, sensing and breeding (behaviour/,
// evolution/) read and write it; a world file holds it.
struct Simulation {
    Simulation() = default;
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    Params params;

    Colony* colonies[MAXCOLONIES] = {};
    // The values of prey, predator, food, crap and wall and the game the
    // ants' sense tables were built with.
    int16_t sensevalues[6] = {};
    // Derived from the counts by rebuildhot: the active ants of colonies
    // 0..colonycount-1 in order, so that a pass is one loop over them all.
    ActiveAnt active[ANTRECORDS] = {};
    int16_t activecount = 0;
    // Derived by rebuildhot from the screen and the trail length.
    PointFrame pointframe;
    int16_t colonyrank[MAXCOLONIES] = {0, 1, 2, 3, 4, 5};
    int16_t cyclecount = 0;
    int16_t seed = 0;
    int16_t antsallocated = 0;

    // Random generator.
    uint16_t randstate = 0;
    uint16_t randcount = 0;

    // Scenery.
    int16_t mazeon = 0;
    int16_t foodon = 0;
    int16_t mazex = 0, mazey = 0;
    int16_t foodx[3] = {}, foody[3] = {};
    int16_t foodxradius[3] = {}, foodyradius[3] = {};
    int16_t foodcount = 0;

    // Cycles run since start; the runner and the window report it.
    uint64_t cyclesrun = 0;
    // Breedings since start.
    uint64_t breedingsrun = 0;
};

// The screen the world is drawn on: the adapter found and the mode set, the
// size and colours of that mode, text or graphics, and the palette. Set up
// by display/screen.
struct Screen {
    // Set once the adapter has been detected.
    bool graphicsdetected = false;
    int16_t detecteddriver = 0;
    int16_t detectedmode = 0;
    int16_t graphdriver = 0;  // a GraphDriver
    int16_t graphmode = 0;    // a GraphMode
    int16_t maxx = 0;
    int16_t maxy = 0;
    int16_t maxcolor = 0;
    int16_t intextmode = 0;

    // The palette the program found, and the colours scrambled over it.
    bool palettesaved = false;
    uint8_t savedpalette[16] = {};
    int16_t scrambled = 0;
    int16_t scramblered[15] = {}, scramblegreen[15] = {}, scrambleblue[15] = {};
};

// The scores or instructions drawn across the top of the screen, by
// display/scoreline.
struct ScoreLine {
    char texts[MAXCOLONIES][7] = {};
    int16_t shown = 0;
    // What the last drawing that erased nothing showed, and the rows its
    // text reaches as it left them (empty: none kept). The same drawing over
    // the same pixels changes nothing.
    ScoreLineLook look;
    std::vector<uint8_t> rows;
};

// The mouse as pause mode (ui/mouse) uses it: the cursor square, the motion
// read from the driver and the last press.
struct Mouse {
    int16_t cursorx = 0, cursory = 0;
    int16_t cursorshown = 0;
    int16_t motionx = 0, motiony = 0;
    uint32_t lastpress = 0;
    int16_t warnnomouse = 1;
    MouseRegs regs;
};

// Names typed at the file prompts (ui/filedialogs), offered again at the
// next one.
struct Prompts {
    std::string paramfilename;
    std::string worldfilename;
};

// What the user's keys (ui/) set to steer the run.
struct Controls {
    int16_t slowdown = 0;
    int16_t paused = 0;
    int16_t quitrequested = 0;
    int16_t panelopen = 0;
};

// Where a runner above the program follows the run.
struct RunHooks {
    // Called after every breeding, once the score line is drawn; the
    // headless runner logs scores through it.
    void (*onbreeding)(World&, void* context) = nullptr;
    void* onbreedingcontext = nullptr;
    // Called at every breeding before the colonies are ranked, while the
    // energies of the interval are still there; the run's records read them.
    void (*onbeforebreeding)(World&, void* context) = nullptr;
    void* onbeforebreedingcontext = nullptr;
    // Called once the start-up is done, right before the first cycle: the
    // records take the first generation here.
    void (*onrunstart)(World&, void* context) = nullptr;
    void* onrunstartcontext = nullptr;
    // Called once at start, when every ant exists and before the title key
    // is acted on: the headless runner applies its starting settings here.
    void (*onstart)(World&, void* context) = nullptr;
    void* onstartcontext = nullptr;
};

// One running program: its simulation and what shows and steers it.
struct World {
    explicit World(Platform& p) : platform(p) {}
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Platform& platform;
    Simulation sim;
    Screen screen;
    ScoreLine scoreline;
    Mouse mouse;
    Prompts prompts;
    Controls controls;
    RunHooks hooks;
};

// Rows 0..toplimit belong to the score line.
inline int16_t toplimit(const Screen& s) { return s.graphdriver == CGA ? 12 : 30; }
inline int16_t toplimit(const World& w) { return toplimit(w.screen); }

inline Colony& colony(Simulation& s, int i) { return *s.colonies[i]; }
inline Colony& colony(World& w, int i) { return colony(w.sim, i); }

// Ranks in slot order, as after creation.
inline void resetranks(Colony& c) {
    for (int j = 0; j < MAXANTS; ++j) c.rank[j] = static_cast<int16_t>(j);
}
inline void resetcolonyranks(Simulation& s) {
    for (int i = 0; i < MAXCOLONIES; ++i) s.colonyrank[i] = static_cast<int16_t>(i);
}

}  // namespace quorl
