// The window backend's pure decisions: keys, mouse motion, scaling, colours
// and the title.
#include "platform/sdl/windowparts.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/world.h"
#include "platform/fonts.h"
#include "platform/speedtitle.h"

namespace quorl {
namespace {

// --- keys ----------------------------------------------------------------

struct KeyCase {
    const char* name;
    SDL_Keycode key;
    // SDL modifier bits held with the key. They decide two kinds of case here: Alt turns Enter
    // into the fullscreen switch, and Num Lock makes a keypad key type its digit rather than move.
    uint16_t mod;
    KeyAction::Kind kind;
    // The character code for Code and the second byte of the two-part key for Extended. Fullscreen
    // and None carry no number, so the table wants 0 there.
    int value;
};

// A key that SDL also reports as typed text has to give None here, since its character arrives
// through textcodes; a code from both would enter it twice. That is why keypad 8 is an arrow
// without Num Lock but None with it.
TEST(WindowKeys, TranslationTable) {
    const KeyCase cases[] = {
        {"enter", SDLK_RETURN, KMOD_NONE, KeyAction::Code, 13},
        {"keypad enter", SDLK_KP_ENTER, KMOD_NONE, KeyAction::Code, 13},
        {"shift enter", SDLK_RETURN, KMOD_LSHIFT, KeyAction::Code, 13},
        {"alt enter", SDLK_RETURN, KMOD_LALT, KeyAction::Fullscreen, 0},
        {"right alt keypad enter", SDLK_KP_ENTER, KMOD_RALT, KeyAction::Fullscreen, 0},
        {"f11", SDLK_F11, KMOD_NONE, KeyAction::Fullscreen, 0},
        {"escape", SDLK_ESCAPE, KMOD_NONE, KeyAction::Code, 27},
        {"backspace", SDLK_BACKSPACE, KMOD_NONE, KeyAction::Code, 8},
        {"tab", SDLK_TAB, KMOD_NONE, KeyAction::Code, 9},
        {"shift tab", SDLK_TAB, KMOD_LSHIFT, KeyAction::Code, 9},
        {"up", SDLK_UP, KMOD_NONE, KeyAction::Extended, 72},
        {"down", SDLK_DOWN, KMOD_NONE, KeyAction::Extended, 80},
        {"left", SDLK_LEFT, KMOD_NONE, KeyAction::Extended, 75},
        {"right", SDLK_RIGHT, KMOD_NONE, KeyAction::Extended, 77},
        {"home", SDLK_HOME, KMOD_NONE, KeyAction::Extended, 71},
        {"end", SDLK_END, KMOD_NONE, KeyAction::Extended, 79},
        {"page up", SDLK_PAGEUP, KMOD_NONE, KeyAction::Extended, 73},
        {"page down", SDLK_PAGEDOWN, KMOD_NONE, KeyAction::Extended, 81},
        {"insert", SDLK_INSERT, KMOD_NONE, KeyAction::Extended, 82},
        {"delete", SDLK_DELETE, KMOD_NONE, KeyAction::Extended, 83},
        {"f1", SDLK_F1, KMOD_NONE, KeyAction::Extended, 59},
        {"f5", SDLK_F5, KMOD_NONE, KeyAction::Extended, 63},
        {"f10", SDLK_F10, KMOD_NONE, KeyAction::Extended, 68},
        {"f12", SDLK_F12, KMOD_NONE, KeyAction::Extended, 134},
        {"keypad 8 without num lock", SDLK_KP_8, KMOD_NONE, KeyAction::Extended, 72},
        {"keypad . without num lock", SDLK_KP_PERIOD, KMOD_NONE, KeyAction::Extended, 83},
        {"keypad 8 with num lock types", SDLK_KP_8, KMOD_NUM, KeyAction::None, 0},
        {"letters come as text", SDLK_a, KMOD_NONE, KeyAction::None, 0},
        {"shifted letters come as text", SDLK_h, KMOD_LSHIFT, KeyAction::None, 0},
        {"space comes as text", SDLK_SPACE, KMOD_NONE, KeyAction::None, 0},
        {"a lone modifier", SDLK_LALT, KMOD_LALT, KeyAction::None, 0},
    };
    for (const KeyCase& c : cases) {
        KeyAction a = translatekey(c.key, c.mod);
        EXPECT_EQ(a.kind, c.kind) << c.name;
        EXPECT_EQ(a.value, c.value) << c.name;
    }
}

// Only codes 32 to 126 get through. A character outside ASCII is several bytes in UTF-8, and each
// of them is dropped without disturbing its neighbours, so x, euro sign, y gives two codes and not
// five.
TEST(WindowKeys, TypedTextKeepsPrintableAscii) {
    struct {
        const char* text;
        std::vector<int> codes;
    } cases[] = {
        {"a", {'a'}},
        {"H", {'H'}},
        {" ", {32}},
        {"!@#", {'!', '@', '#'}},
        {"~", {'~'}},
        {"\xc3\xa9", {}},                // e acute: no code
        {"x\xe2\x82\xacy", {'x', 'y'}},  // a euro sign between two letters
        {"\x7f", {}},
    };
    for (const auto& c : cases) {
        // A new list for each case, so codes left from the case before cannot mix into the
        // comparison.
        std::vector<int> codes;
        textcodes(c.text, codes);
        EXPECT_EQ(codes, c.codes) << c.text;
    }
}

// --- mouse motion -----------------------------------------------------------

// Moves the hand at a steady speed (mickeys per millisecond) for a while,
// with a motion event every millisecond, and reads the driver every
// readevery milliseconds as the program would. Returns the strongest
// reading and the sum of all readings.
struct MotionRun {
    // The largest single reading regardless of direction, in mickeys, while total keeps the sign.
    int strongest = 0;
    int total = 0;
};
// The clock is the caller's and runs on, so a test can take one more reading after the run at a
// later time. From 100000 with 2000 ms and a reading every 1000 ms, the motion events come at
// 100001 to 102000 and the readings at 101000 and 102000.
MotionRun movehand(MotionGatherer& g, uint64_t& now, double mickeyspermsx, uint64_t durationms, uint64_t readevery) {
    MotionRun r;
    for (uint64_t t = 0; t < durationms; ++t) {
        ++now;
        // The hand moves along x only, which is why each reading below must leave cy at 0.
        g.add(mickeyspermsx, 0, now);
        if (now % readevery == 0) {
            int cx = 0, cy = 0;
            g.take(now, cx, cy);
            r.strongest = std::max(r.strongest, std::abs(cx));
            r.total += cx;
            EXPECT_EQ(cy, 0);
        }
    }
    return r;
}

// A reading must tell the hand's speed, not the distance since the reading before. At 0.8 mickeys
// per ms read once a second, 800 mickeys lie between readings, yet none may reach 24. At 4 per ms
// read every millisecond, only 4 arrive between calls, yet some reading must reach 24.
TEST(WindowMouse, StrengthDependsOnTheHandNotOnHowOftenTheProgramReads) {
    // A strong movement is a reading of 24 mickeys or more.
    struct {
        double speed;  // mickeys per ms; 4 mickeys are one frame-buffer pixel
        bool strong;
    } hands[] = {
        {0.4, false},  // 100 pixels a second: slow
        {0.8, false},  // 200 pixels a second
        {4.0, true},   // 1000 pixels a second: a flick
        {8.0, true},
    };
    const uint64_t readintervals[] = {1, 3, 20, 50, 200, 1000};
    for (const auto& hand : hands) {
        for (uint64_t every : readintervals) {
            // Each pair of speed and interval gets its own gatherer and clock, so no motion left
            // over from one pair strengthens the readings of the next.
            MotionGatherer g;
            uint64_t now = 100000;
            MotionRun r = movehand(g, now, hand.speed, 2000, every);
            // Only the strongest reading counts here. With slow hands and rare readings much of
            // the path is given up: 1600 mickeys in two readings below 24 each return fewer than
            // 48.
            EXPECT_EQ(r.strongest >= 24, hand.strong) << "speed " << hand.speed << " read every " << every << " ms";
        }
    }
}

TEST(WindowMouse, FrequentReadingsFollowTheHandExactly) {
    // Read as pause mode reads: nothing is lost, whole pixels of 4 mickeys.
    MotionGatherer g;
    uint64_t now = 5000;
    MotionRun r = movehand(g, now, 0.6, 1000, 1);
    int cx = 0, cy = 0;
    // The run ends with motion that may still be held back, so the clock is moved on by a whole
    // packet time before the last reading fetches it.
    g.take(now + MotionGatherer::PACKETMS, cx, cy);  // the last packet
    r.total += cx;
    // 1000 steps of 0.6 make 600 mickeys. Up to a pixel may be missing, because 0.6 has no exact
    // binary form and a sum just under 600 leaves its last incomplete pixel behind.
    EXPECT_NEAR(r.total, 600, 4);
    EXPECT_EQ(r.total % 4, 0);
}

// The steps share one gatherer and build on each other: the time of each reading decides whether
// the next comes too soon, and the rest it leaves counts toward the next pixel.
TEST(WindowMouse, PacketsCarryTheRestAndWaitTheirTurn) {
    MotionGatherer g;
    int cx = 0, cy = 0;
    // This first reading, with nothing gathered yet, sets the time from which the one at 1005 is
    // too soon.
    g.take(1000, cx, cy);
    g.add(3, -3, 1001);
    g.take(1005, cx, cy);  // too soon after the last reading: held back
    EXPECT_EQ(cx, 0);
    g.take(1020, cx, cy);  // less than a pixel: carried
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    // The 3 mickeys carried and these 3 make 6: one pixel of 4 goes out and 2 stay behind. The y
    // axis does the same with its sign turned, so -6 gives -4 and not -8.
    g.add(3, -3, 1030);
    g.take(1040, cx, cy);
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, -4);
    g.add(100, 100, 1045);
    // Clearing drops the 100 just added as well as the 2 still carried, so the next reading is 0
    // although enough time has passed for a new one.
    g.clear();
    g.take(1060, cx, cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
}

// The pointer's movement over the window, as the mouse's motion.
TEST(WindowMouse, PointerMovementOnTheDesktop) {
    PointerTracker p;
    // The places given to at() are relative to the window, so the tracker needs the window's
    // corner to turn them into desktop places: 100,100 here is 420,160 on the desktop.
    p.windowat(320, 60);
    int dx = 0, dy = 0;
    EXPECT_FALSE(p.at(100, 100, dx, dy)) << "the first place has no movement";
    ASSERT_TRUE(p.at(108, 96, dx, dy));
    EXPECT_EQ(dx, 8);
    EXPECT_EQ(dy, -4);
    // The window moves to the desktop's corner under the still pointer: the
    // pointer's place in the window changes, the pointer does not move.
    p.windowat(0, 0);
    // 428,156 in a window at 0,0 is the same desktop place as 108,96 in one at 320,60, hence no
    // movement. The call still returns true: a known earlier place is what counts, not a
    // difference.
    ASSERT_TRUE(p.at(428, 156, dx, dy));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    // Out of the window and back in elsewhere: the jump is not movement.
    p.lost();
    // After lost() the next place is once more only a starting point, as the very first was, and
    // the place after it is measured from there: 6 - 5 gives 1.
    EXPECT_FALSE(p.at(5, 5, dx, dy));
    ASSERT_TRUE(p.at(6, 5, dx, dy));
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(dy, 0);
}

// --- picture --------------------------------------------------------------

TEST(WindowPicture, LetterboxAtFourToThree) {
    // The picture is taken as 4:3 from its width alone and grows by whole steps while it fits. In
    // 1920x1080 a width of 640 fits 3 times across but only 2 times down, so it becomes 1280x960
    // with margins of 320 and 60.
    struct {
        const char* name;
        // There is no height here: 640 stands for 640x480 and 320 for 320x240, whatever number of
        // lines the mode has. That is how EGA's picture gets stretched to 4:3.
        int fbw, outw, outh;
        Box expect;
    } cases[] = {
        {"VGA, exact", 640, 640, 480, {0, 0, 640, 480}},
        {"VGA, twice", 640, 1280, 960, {0, 0, 1280, 960}},
        {"VGA, wide screen", 640, 1920, 1080, {320, 60, 1280, 960}},
        {"VGA, 4K", 640, 3840, 2160, {640, 120, 2560, 1920}},
        {"EGA stretched to 4:3", 640, 1280, 960, {0, 0, 1280, 960}},
        {"CGA 320 wide, four times", 320, 1280, 960, {0, 0, 1280, 960}},
        {"CGA 320 wide, odd window", 320, 1000, 700, {180, 110, 640, 480}},
        {"smaller than one: wide", 640, 500, 300, {50, 0, 400, 300}},
        {"smaller than one: tall", 640, 300, 600, {0, 187, 300, 225}},
        {"just too small", 640, 639, 479, {0, 0, 638, 479}},
        {"nothing to draw on", 640, 0, 0, {0, 0, 0, 0}},
    };
    // Below scale one the box shrinks to the largest 4:3 that fits, with fractions cut off. In
    // 639x479 the height limits it: 479 * 4 / 3 is 638. In 300x600 the margin of 187.5 becomes
    // 187.
    for (const auto& c : cases) {
        Box b = screenbox(c.fbw, c.outw, c.outh);
        EXPECT_EQ(b.x, c.expect.x) << c.name;
        EXPECT_EQ(b.y, c.expect.y) << c.name;
        EXPECT_EQ(b.w, c.expect.w) << c.name;
        EXPECT_EQ(b.h, c.expect.h) << c.name;
    }
}

// The largest whole multiple of 640x480 that fits the desktop: 3840x2100 has room for 6 across and
// 4 down, so 4 is taken. The smallest result is one, even where that is larger than the desktop.
TEST(WindowPicture, FirstWindowSize) {
    struct {
        int deskw, deskh, w, h;
    } cases[] = {
        {1920, 1040, 1280, 960},  {1366, 728, 640, 480}, {800, 560, 640, 480},
        {3840, 2100, 2560, 1920}, {600, 400, 640, 480},  // never below one
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        initialwindowsize(c.deskw, c.deskh, w, h);
        EXPECT_EQ(w, c.w) << c.deskw << "x" << c.deskh;
        EXPECT_EQ(h, c.h) << c.deskw << "x" << c.deskh;
    }
}

TEST(WindowPicture, CursorUnderlinesItsCell) {
    // The third screen makes rounding matter: 80 columns over 1000 pixels are 12.5 each.
    // Neighbouring cells meet without a gap only if a cell's right edge is rounded in the same way
    // as the next one's left edge.
    for (Box screen : {Box{0, 0, 640, 480}, Box{320, 60, 1280, 960}, Box{7, 3, 1000, 750}}) {
        for (int row : {0, 11, 24}) {
            Box c = cursorbox(screen, row, 5), next = cursorbox(screen, row, 6);
            EXPECT_GT(c.w, 0);
            EXPECT_GT(c.h, 0);
            EXPECT_EQ(c.x + c.w, next.x);  // no gap between neighbours
            // Within the cell's lowest eighth, inside the screen.
            EXPECT_GE(c.y, screen.y + (row * 16 + 13) * screen.h / 400);
            // The text screen counts as 400 lines, 25 rows of 16, stretched to the screen's
            // height. For row 24 this limit is the lower edge of the screen itself.
            EXPECT_LE(c.y + c.h, screen.y + (row + 1) * 16 * screen.h / 400);
            EXPECT_LE(c.y + c.h, screen.y + screen.h);
        }
    }
    // Rows run from 0 to 24 and columns from 0 to 79, so both calls lie one past the end and must
    // give a box of no width.
    EXPECT_EQ(cursorbox(Box{0, 0, 640, 480}, 25, 0).w, 0);  // below the last row after a line feed
    EXPECT_EQ(cursorbox(Box{0, 0, 640, 480}, 0, 80).w, 0);
}

// --- colours --------------------------------------------------------------

struct SurfaceFixture : ::testing::Test {
    std::unique_ptr<Surface> s = std::make_unique<Surface>();
    uint32_t lut[16] = {};
    // The lookup table is a copy made from the surface. Whoever changes a palette entry or a
    // register afterwards must call palettelut again, as the tests below do, or the old colours
    // stay in lut.
    void mode(int driver, int m) {
        setmode(*s, driver, m);
        palettelut(*s, lut);
    }
};

TEST_F(SurfaceFixture, DefaultColoursOfVgaAndEga) {
    // Written as alpha, red, green, blue, with alpha full. Entry 6 breaks the pattern: its green
    // is 55 and not AA, which makes it brown instead of dark yellow.
    const uint32_t standard[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
                                   0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                   0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
    for (int driver : {VGA, EGA}) {
        mode(driver, driver == VGA ? 2 : 1);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(lut[i], standard[i]) << "driver " << driver << " index " << i;
    }
    for (int i = 0; i < 16; ++i) EXPECT_EQ(textcolor(i), standard[i]) << "text colour " << i;
}

TEST_F(SurfaceFixture, VgaRegistersShowTheirExactColour) {
    mode(VGA, 2);
    // On VGA a colour passes two tables: the palette entry names a register and the register holds
    // the colour. The test goes through palette[3] because the register's number need not be 3.
    // 12, 200, 255 become 0C, C8, FF.
    s->registers[s->palette[3]] = Rgb{12, 200, 255};
    palettelut(*s, lut);
    EXPECT_EQ(lut[3], 0xFF0CC8FFu);
    EXPECT_EQ(lut[0], 0xFF000000u);  // others unchanged
}

TEST_F(SurfaceFixture, EgaEntriesShowTheirColourValue) {
    mode(EGA, 1);
    // An EGA entry is six bits: the lower three add AA to blue, green and red, the upper three add
    // 55. 63 sets them all, which makes white.
    s->palette[5] = 63;
    s->palette[6] = 6;     // red and green primaries: dark yellow
    s->palette[7] = 0x38;  // all three secondaries: dark grey
    palettelut(*s, lut);
    EXPECT_EQ(lut[5], 0xFFFFFFFFu);
    EXPECT_EQ(lut[6], 0xFFAAAA00u);
    EXPECT_EQ(lut[7], 0xFF555555u);
}

TEST_F(SurfaceFixture, CgaPalettesAndTheTwoColourMode) {
    const uint32_t colours[4][3] = {
        {0xFF55FF55, 0xFFFF5555, 0xFFFFFF55},  // light green, light red, yellow
        {0xFF55FFFF, 0xFFFF55FF, 0xFFFFFFFF},  // light cyan, light magenta, white
        {0xFF00AA00, 0xFFAA0000, 0xFFAA5500},  // green, red, brown
        {0xFF00AAAA, 0xFFAA00AA, 0xFFAAAAAA},  // cyan, magenta, light grey
    };
    for (int m = 0; m < 4; ++m) {
        mode(CGA, m);
        EXPECT_EQ(lut[0], 0xFF000000u) << "C" << m;
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(lut[i], colours[m][i - 1]) << "C" << m << " colour " << i;
        // Indices beyond the mode show as its own colours, walls bright.
        EXPECT_EQ(lut[4], lut[0]) << "C" << m;
        // Indices 4, 6 and 7 wrap to 0, 2 and 3 as if only the low two bits counted. Index 8 would
        // then fall on 0, the background, so it is taken to colour 3 to stay visible.
        EXPECT_EQ(lut[6], lut[2]) << "C" << m << " crap";
        EXPECT_EQ(lut[7], lut[3]) << "C" << m << " food";
        EXPECT_EQ(lut[8], lut[3]) << "C" << m << " wall";
    }
    mode(CGA, 4);
    EXPECT_EQ(lut[0], 0xFF000000u);
    EXPECT_EQ(lut[1], 0xFFFFFFFFu);
    // With two colours an even index such as 2 falls on the background. The wall, index 8, is
    // again the exception and takes the bright colour.
    EXPECT_EQ(lut[2], lut[0]);
    EXPECT_EQ(lut[8], lut[1]) << "wall";
}

TEST(WindowConsole, CellsInTheirColours) {
    Console c;
    c.clear();
    // A cell is a character and an attribute whose low four bits are the foreground and high four
    // the background: 12 is colour 12 on black. The indices are row, then column.
    c.cells[2][3] = {'A', 12};
    c.cells[4][7] = {' ', 0x1E};  // yellow on blue
    std::vector<uint32_t> px(static_cast<size_t>(TEXTW) * TEXTH);
    rasterconsole(c, px.data());
    const uint8_t* glyph = consoleglyph8x16('A');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = (glyph[y] & (0x80 >> x)) != 0;
            EXPECT_EQ(px[static_cast<size_t>((2 * 16 + y) * TEXTW + 3 * 8 + x)], on ? textcolor(12) : textcolor(0));
            EXPECT_EQ(px[static_cast<size_t>((4 * 16 + y) * TEXTW + 7 * 8 + x)], textcolor(1));
        }
    EXPECT_EQ(px[0], textcolor(0));
}

// --- no display ------------------------------------------------------------

TEST(WindowNoDisplay, SaysWhyInPlainWords) {
    // A name that is null and one that is empty both count as not set. A driver named x11 or
    // wayland, in whatever case, limits the reason to its own display; another driver is itself
    // given as the reason.
    struct {
        const char *driver, *display, *wayland, *why;
    } cases[] = {
        {nullptr, nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {nullptr, "", "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {nullptr, ":5", nullptr, "the X display :5 cannot be opened"},
        {nullptr, nullptr, "wayland-1", "the Wayland display wayland-1 cannot be opened"},
        {nullptr, ":5", "wayland-1", "neither the X display :5 nor the Wayland display wayland-1 can be opened"},
        {"x11", nullptr, "wayland-1", "DISPLAY is not set"},
        {"X11", ":5", nullptr, "the X display :5 cannot be opened"},
        {"wayland", ":5", nullptr, "WAYLAND_DISPLAY is not set"},
        {"wayland", nullptr, "wayland-1", "the Wayland display wayland-1 cannot be opened"},
        {"kmsdrm", ":5", nullptr, "the video driver kmsdrm named by SDL_VIDEODRIVER is not available"},
        {"", ":5", nullptr, "the X display :5 cannot be opened"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nodisplayreason(c.driver, c.display, c.wayland), c.why)
            << (c.driver ? c.driver : "-") << " " << (c.display ? c.display : "-") << " "
            << (c.wayland ? c.wayland : "-");
}

// --- sound ---------------------------------------------------------------

TEST(WindowSound, SquareWaveAtItsFrequency) {
    for (int hz : {200, 300, 600, 700}) {
        // One second of sound at 48000 samples a second, so the number of rising edges is the
        // frequency. At 700 Hz a period is about 68.6 samples, so the phase has to keep its
        // fraction.
        std::vector<int16_t> out(48000);
        double phase = 0;
        // Two halves of a second, so the phase must carry across calls.
        squarewave(out.data(), 24000, hz, 48000, phase);
        squarewave(out.data() + 24000, 24000, hz, 48000, phase);
        int rises = 0;
        for (size_t i = 1; i < out.size(); ++i) {
            EXPECT_EQ(std::abs(out[i]), std::abs(out[0]));
            // The start of the wave is not counted as an edge because there is no sample before
            // it, which is one reason for the tolerance of 1 below.
            if (out[i - 1] < 0 && out[i] > 0) ++rises;
        }
        EXPECT_NEAR(rises, hz, 1) << hz << " Hz";
    }
    // Filled with 5 first, so the test sees that a frequency of 0 writes silence and does not
    // leave the buffer as it was.
    std::vector<int16_t> quiet(100, 5);
    double phase = 0;
    squarewave(quiet.data(), 100, 0, 48000, phase);
    EXPECT_EQ(quiet, std::vector<int16_t>(100, 0));
}

// --- title ----------------------------------------------------------------

TEST(WindowTitle, SpeedInThreeDigits) {
    struct {
        double cps;
        const char* title;
    } cases[] = {
        {1.23e6, "QUORL - 1.23M cycles/s"}, {1234567, "QUORL - 1.23M cycles/s"}, {12.34e6, "QUORL - 12.3M cycles/s"},
        {123.4e6, "QUORL - 123M cycles/s"}, {999999, "QUORL - 1.00M cycles/s"},  {45678, "QUORL - 45.7k cycles/s"},
        {1234, "QUORL - 1.23k cycles/s"},   {999, "QUORL - 999 cycles/s"},       {49.6, "QUORL - 50 cycles/s"},
        {0, "QUORL - 0 cycles/s"},
    };
    // The unit has to follow the rounded number: 999999 becomes 1.00M and not 1000k. Below a
    // thousand the speed is rounded to a whole number, so 49.6 shows as 50.
    for (const auto& c : cases) EXPECT_EQ(speedtitle(c.cps), c.title) << c.cps;
}

}  // namespace
}  // namespace quorl
