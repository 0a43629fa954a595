// The graphics kit on an in-memory surface: lines, circles, fills, ellipses,
// text and palettes.
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/world.h"

namespace quorl {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Any nonzero index counts as ink, so drawing in colour 0 leaves no trace here. The bounds come
// from the surface at the moment of the call, and since the result is an ordered set, two drawings
// can be compared whole with a single EXPECT_EQ.
Pixels lit(const Surface& s) {
    Pixels p;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.getpixel(x, y) != 0) p.emplace(x, y);
    return p;
}

// Googletest builds a new fixture for each test, so no surface state passes from one test to the
// next. Within a test, colour, line width, fill and text style stay on the surface until they are
// set again, which is why loops over cases clear the screen and put the width back.
class Kit : public ::testing::Test {
  protected:
    std::unique_ptr<Surface> surface = std::make_unique<Surface>();
    // Members are initialised in the order they are declared, so this reference must stay below
    // the pointer it dereferences.
    Surface& s = *surface;
    void SetUp() override { setmode(s, VGA, 2); }
};

// ---- lines ----------------------------------------------------------------

struct LineCase {
    int x1, y1, x2, y2;
};

TEST_F(Kit, ThinLinesCoverBothEndsOnePixelPerStepAndMatchTheirReverse) {
    const LineCase cases[] = {
        {10, 10, 10, 10}, {10, 10, 50, 10}, {50, 10, 10, 10},     {20, 5, 20, 90},      {20, 90, 20, 5},
        {0, 0, 100, 100}, {100, 0, 0, 100}, {3, 7, 200, 61},      {200, 61, 3, 7},      {5, 300, 17, 12},
        {639, 479, 0, 0}, {0, 479, 639, 0}, {100, 100, 101, 200}, {300, 200, 100, 199},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        cleardevice(s);
        setcolor(s, 5);
        line(s, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(s.getpixel(c.x1, c.y1), 5);
        EXPECT_EQ(s.getpixel(c.x2, c.y2), 5);
        Pixels forward = lit(s);
        int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
        // One pixel per step plus the starting one: (3,7) to (200,61) has dx 197 and dy 54, so 198
        // pixels. The line from (10,10) to itself is a single pixel.
        EXPECT_EQ(forward.size(), static_cast<size_t>(std::max(dx, dy) + 1));
        // One pixel per step along the main axis, each near the ideal line.
        std::set<int> majors;
        for (auto [x, y] : forward) {
            majors.insert(dx >= dy ? x : y);
            double len = std::hypot(double(dx), double(dy));
            if (len > 0) {
                // The cross product divided by the length is the distance from the pixel to the
                // ideal line. Rounding the minor coordinate puts a pixel at most half a step away,
                // so 0.75 leaves some slack. The test on len keeps the one-point line from
                // dividing by zero.
                double dist = std::abs(double(c.y2 - c.y1) * (x - c.x1) - double(c.x2 - c.x1) * (y - c.y1)) / len;
                EXPECT_LE(dist, 0.75);
            }
        }
        // As many distinct major coordinates as pixels means no column (or row, for a steep line)
        // is used twice.
        EXPECT_EQ(majors.size(), forward.size());
        cleardevice(s);
        // Ties show whether direction matters: (100,100) to (101,200) is exactly half a column
        // across at y = 150, and both directions must round it to the same side.
        line(s, c.x2, c.y2, c.x1, c.y1);
        EXPECT_EQ(lit(s), forward);
    }
}

TEST_F(Kit, ThickLinesAddBothNeighboursAcrossTheMainAxis) {
    const LineCase cases[] = {{10, 50, 60, 50}, {60, 50, 10, 50}, {40, 10, 40, 70},
                              {10, 10, 90, 40}, {10, 90, 40, 10}, {10, 10, 60, 60}};
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        cleardevice(s);
        setcolor(s, 8);
        line(s, c.x1, c.y1, c.x2, c.y2);
        Pixels thin = lit(s);
        cleardevice(s);
        setlinestyle(s, 3);
        line(s, c.x1, c.y1, c.x2, c.y2);
        // The next case measures its thin line first, so the width has to be 1 again by then.
        setlinestyle(s, 1);
        Pixels wide = lit(s);
        // Equal spans count as x-major, so the diagonal (10,10) to (60,60) is thickened up and
        // down rather than sideways. The drawer must break the tie the same way for the sets to
        // match.
        bool xmajor = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1);
        Pixels expected;
        for (auto [x, y] : thin)
            for (int d = -1; d <= 1; ++d) expected.emplace(xmajor ? x : x + d, xmajor ? y + d : y);
        EXPECT_EQ(wide, expected);
        // A thin line has one pixel per major position, so the added neighbours never land on each
        // other or on the line itself.
        EXPECT_EQ(wide.size(), 3 * thin.size());
    }
}

// A line inside the screen is drawn without a test per pixel; it must be
// the same pixels as the clipped drawing of that line moved partly off the
// screen, for every step a trail segment can take.
TEST_F(Kit, LinesInsideTheScreenAreTheClippedLinesPixels) {
    // Reading just this corner keeps thousands of comparisons quick and still misses nothing: the
    // lines start at 100, go at most 17 steps, and width 3 adds one more, so the furthest
    // coordinate is 118.
    auto near = [&] {
        Pixels p;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (s.getpixel(x, y) != 0) p.emplace(x, y);
        return p;
    };
    for (int width : {1, 3}) {
        setlinestyle(s, width);
        for (int dx = -17; dx <= 17; ++dx)
            for (int dy = -17; dy <= 17; ++dy) {
                SCOPED_TRACE(::testing::Message() << "width " << width << " step " << dx << "," << dy);
                cleardevice(s);
                setcolor(s, 9);
                line(s, 100, 100, 100 + dx, 100 + dy);
                const Pixels inside = near();
                // Each end in turn just off the left or the top edge.
                const int shifts[4][2] = {{-101, 0}, {0, -101}, {-101 - dx, 0}, {0, -101 - dy}};
                for (const auto& sh : shifts) {
                    cleardevice(s);
                    // With dx = 10 the first shift runs the line from x = -1 to 9, so it enters
                    // the screen after one pixel. The third shift puts its far end at x = -1, and
                    // only a thick line's neighbour can still show.
                    line(s, 100 + sh[0], 100 + sh[1], 100 + dx + sh[0], 100 + dy + sh[1]);
                    Pixels expected;
                    // The expected picture is the unclipped line moved and then cut, so clipping
                    // may drop pixels but may not shift the ones that remain.
                    for (auto [x, y] : inside)
                        if (s.onscreen(x + sh[0], y + sh[1])) expected.emplace(x + sh[0], y + sh[1]);
                    EXPECT_EQ(near(), expected) << "moved by " << sh[0] << "," << sh[1];
                }
            }
    }
    setlinestyle(s, 1);
}

TEST_F(Kit, LinesClipAtTheEdgesAndSurviveHugeCoordinates) {
    setcolor(s, 15);
    line(s, -100000, 240, 100000, 240);
    Pixels row = lit(s);
    EXPECT_EQ(row.size(), 640u);
    EXPECT_EQ(row.begin()->second, 240);

    // dx == dy: the visible part is the exact diagonal.
    cleardevice(s);
    // Each span is 2^32 - 1, which does not fit in an int, so the drawer has to work out its
    // differences in a wider type. Of the diagonal, the 480 rows of the screen are what can show.
    line(s, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    Pixels diag = lit(s);
    EXPECT_EQ(diag.size(), 480u);
    for (auto [x, y] : diag) EXPECT_EQ(x, y);

    // Thick lines just off the edges: only the neighbours that reach onto
    // the screen show.
    cleardevice(s);
    setlinestyle(s, 3);
    // The left neighbour of this column would be at INT_MIN - 1, so widening must not be done in
    // int arithmetic either.
    line(s, INT_MIN, 100, INT_MIN, 200);
    line(s, -5, -5, -5, 1000);
    line(s, 700, 10, 900, 400);
    line(s, -1, 100, -1, 200);                    // column 0 is its right neighbour
    // The spans are equal, so the neighbours lie above and below. The lower one of (x, -1 - x) is
    // (x, -x), which is on the screen only at x = 0.
    line(s, INT_MAX, INT_MIN, INT_MIN, INT_MAX);  // x + y == -1; its lower neighbour touches (0, 0)
    Pixels expected{{0, 0}};
    for (int y = 100; y <= 200; ++y) expected.emplace(0, y);
    EXPECT_EQ(lit(s), expected);
}

// The doubled product 2 * i * db can reach about 2^65 for int endpoints, too much for 64 bits. The
// __extension__ mark keeps pedantic builds from warning about the non-standard type.
__extension__ typedef __int128 wide;  // room for every product of int coordinates

// Every pixel of a thin line is where the minor offset i * db / da, rounded
// half up, puts it, counted from the line's lower end along the major axis;
// the long lines here start off the screen and run across it, where the
// drawer carries the offset from pixel to pixel instead of dividing.
TEST_F(Kit, LinePixelsAreTheRoundedOffsetsFromTheLowerEnd) {
    const LineCase cases[] = {
        {-300, 7, 900, 200},
        {900, 200, -300, 7},
        {5, -1000, 300, 1400},
        {-50, -50, 700, 700},
        {0, 479, 639, 0},
        {-20000, 3, 20000, 470},
        {10, 20, 13, 90},
        {1, 1, 639, 2},
        {-7, 100, 3, 101},
        {320, -5000, 321, 5000},
        {-1000, 240, 1640, 241},
        {INT_MIN / 2, 10, INT_MAX / 2, 400},  // beyond the carried range: divided at each pixel
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        cleardevice(s);
        setcolor(s, 5);
        line(s, c.x1, c.y1, c.x2, c.y2);
        const wide x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        const bool xmajor = (x2 > x1 ? x2 - x1 : x1 - x2) >= (y2 > y1 ? y2 - y1 : y1 - y2);
        wide a1 = xmajor ? x1 : y1, b1 = xmajor ? y1 : x1, a2 = xmajor ? x2 : y2, b2 = xmajor ? y2 : x2;
        // Both coordinates are swapped together, so counting starts at the same end whichever way
        // the line is given. The first two cases are one line in both directions and must give the
        // same pixels.
        if (a2 < a1) std::swap(a1, a2), std::swap(b1, b2);
        const wide da = a2 - a1, db = b2 > b1 ? b2 - b1 : b1 - b2, sb = b2 < b1 ? -1 : 1;
        const wide limit = xmajor ? s.width : s.height;
        Pixels expected;
        // Only the visible stretch of the major axis is walked, so a span of billions still costs
        // at most 640 rounds.
        for (wide a = std::max<wide>(a1, 0); a <= std::min<wide>(a2, limit - 1); ++a) {
            // The offset counts from the line's real end and not from the screen edge. For
            // (-20000,3) to (20000,470), x = 0 has i = 20000, giving (2 * 20000 * 467 + 40000) /
            // 80000 = 234 and so y = 237.
            const wide i = a - a1;
            // Adding da before dividing by 2 * da rounds half up, and the sign is applied
            // afterwards, so ties move away from b1 on rising and falling lines alike. From (1,1)
            // to (639,2), da is 638: i = 318 gives 1274 / 1276 = 0, and i = 319 gives 1276 / 1276
            // = 1, so y becomes 2 at x = 320. A one-point line would have da = 0, hence the guard.
            const wide b = b1 + sb * (da == 0 ? 0 : (2 * i * db + da) / (2 * da));
            const wide x = xmajor ? a : b, y = xmajor ? b : a;
            if (x >= 0 && y >= 0 && x < s.width && y < s.height) expected.emplace(int(x), int(y));
        }
        EXPECT_EQ(lit(s), expected);
    }
}

// ---- circles --------------------------------------------------------------

TEST_F(Kit, CircleOutlineIsSymmetricAtItsRadiusAndClosed) {
    const int radii[] = {0, 1, 2, 3, 5, 10, 37, 150};
    for (int width : {1, 3}) {
        for (int r : radii) {
            SCOPED_TRACE(::testing::Message() << "radius " << r << " width " << width);
            const int cx = 320, cy = 240;
            cleardevice(s);
            setcolor(s, 7);
            setlinestyle(s, width);
            circle(s, cx, cy, r);
            Pixels ring = lit(s);
            ASSERT_FALSE(ring.empty());
            // A thick ring reaches one pixel further in and out than a thin one. With the quarter
            // pixel added below, the limits are 0.75 and 1.75 from the radius.
            double slack = width == 1 ? 0.5 : 1.5;
            for (auto [x, y] : ring) {
                int dx = x - cx, dy = y - cy;
                // Two mirrors and two diagonal swaps are enough: as every ring pixel is put
                // through them, together they demand all eight symmetries.
                for (auto [mx, my] : {std::pair{-dx, dy}, {dx, -dy}, {dy, dx}, {-dy, -dx}})
                    EXPECT_TRUE(ring.count({cx + mx, cy + my})) << dx << "," << dy;
                EXPECT_LE(std::abs(std::hypot(dx, dy) - r), slack + 0.25) << dx << "," << dy;
            }
            for (auto [dx, dy] : {std::pair{r, 0}, {-r, 0}, {0, r}, {0, -r}})
                EXPECT_TRUE(ring.count({cx + dx, cy + dy}));
            // A radius of 0 has no inside, since the centre is itself part of the ring and a fill
            // seeded on its border colour paints nothing.
            if (r >= 3) {
                // Closed: a fill from the centre stays inside.
                setfillstyle(s, 4);
                // The ring's colour 7 is the border and the fill is 4, so a leak through a gap can
                // be told apart from the ring.
                floodfill(s, cx, cy, 7);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        if (s.getpixel(x, y) == 4) {
                            EXPECT_LT(std::hypot(x - cx, y - cy), r) << x << "," << y;
                        }
                EXPECT_EQ(s.getpixel(0, 0), 0);
            }
        }
    }
}

TEST_F(Kit, CirclesFarOffScreenOrHugeAreSafe) {
    setcolor(s, 9);
    circle(s, -1000, -1000, 10);
    // A negative radius draws nothing, and the extreme values after it must neither overflow into
    // visible pixels nor keep the drawer busy for billions of steps.
    circle(s, 320, 240, -5);
    circle(s, INT_MIN, INT_MAX, INT_MAX);
    circle(s, 320, 240, INT_MAX);
    EXPECT_TRUE(lit(s).empty());
    // A huge circle whose bottom crosses the screen shows as a nearly flat arc.
    circle(s, 320, -1000000, 1000240);
    Pixels arc = lit(s);
    EXPECT_FALSE(arc.empty());
    // The lowest point is at -1000000 + 1000240 = 240, straight below the centre.
    EXPECT_TRUE(arc.count({320, 240}));
    // At the screen's left edge, 320 columns from the centre, the arc has risen by only about 320
    // * 320 / (2 * 1000240), or 0.05 of a pixel.
    for (auto [x, y] : arc) EXPECT_NEAR(y, 240, 1);
}

// ---- flood fill -----------------------------------------------------------

TEST_F(Kit, FloodFillFillsTheEnclosedRegionOnly) {
    setcolor(s, 8);
    // A diamond of thin diagonal lines: a 4-connected fill must not leak
    // through its diagonal steps.
    line(s, 200, 100, 300, 200);
    line(s, 300, 200, 200, 300);
    line(s, 200, 300, 100, 200);
    line(s, 100, 200, 200, 100);
    // The fill stops at the border colour alone, so a pixel of some third colour inside does not
    // hold it back.
    s.putpixel(200, 150, 3);  // other colours inside are painted over
    s.putpixel(200, 50, 3);   // and outside left alone
    setfillstyle(s, 7);
    floodfill(s, 200, 200, 8);
    EXPECT_EQ(s.getpixel(200, 200), 7);
    EXPECT_EQ(s.getpixel(200, 150), 7);
    // This pixel lies between border pixels at x = 199 and 201, directly under the tip, and can be
    // entered only from the row below. It shows that the fill gets into narrow corners.
    EXPECT_EQ(s.getpixel(200, 101), 7);
    EXPECT_EQ(s.getpixel(200, 100), 8);
    EXPECT_EQ(s.getpixel(200, 50), 3);
    EXPECT_EQ(s.getpixel(0, 0), 0);
    EXPECT_EQ(s.getpixel(150, 120), 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.getpixel(x, y) == 7) {
                // The outline's pixels have |dx| + |dy| = 100, so a fill pixel at 101 or more
                // would have got through it.
                EXPECT_LT(std::abs(x - 200) + std::abs(y - 200), 101);
            }
}

TEST_F(Kit, FloodFillEdgeCases) {
    setcolor(s, 8);
    line(s, 0, 10, 639, 10);
    setfillstyle(s, 0);
    // Painted and unpainted pixels look alike here, so the fill cannot rely on colour to know
    // where it has already been.
    floodfill(s, 5, 5, 8);  // fill colour equal to the region's: still ends
    EXPECT_EQ(s.getpixel(5, 5), 0);

    setfillstyle(s, 2);
    floodfill(s, 5, 10, 8);  // seed on the border: nothing
    floodfill(s, -1, 5, 8);  // seed off screen: nothing
    floodfill(s, 5, 480, 8);
    // The 640 pixels of the line are still all there is, so none of the seeds above painted
    // anything outside it.
    EXPECT_EQ(lit(s).size(), 640u);

    floodfill(s, 5, 5, 8);  // the band above the line, up to the screen edges
    EXPECT_EQ(s.getpixel(0, 0), 2);
    EXPECT_EQ(s.getpixel(639, 9), 2);
    EXPECT_EQ(s.getpixel(300, 11), 0);

    // The line has colour 8 and the border asked for is 15, so the line is painted over as well,
    // as the check at (0, 10) shows.
    floodfill(s, 5, 100, 15);  // no border at all: the whole rest of the screen
    EXPECT_EQ(s.getpixel(639, 479), 2);
    EXPECT_EQ(s.getpixel(0, 10), 2);
}

// ---- filled ellipses ------------------------------------------------------

struct EllipseCase {
    int rx, ry;
};

TEST_F(Kit, FilledEllipseHasItsOutlineInTheDrawingColourAndInsideInTheFillColour) {
    const EllipseCase cases[] = {{0, 0}, {5, 0}, {0, 5}, {1, 1}, {10, 10}, {40, 15}, {7, 60}, {189, 189}};
    for (const EllipseCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rx << " x " << c.ry);
        const int cx = 320, cy = 240;
        cleardevice(s);
        setcolor(s, 8);
        setfillstyle(s, 7);
        fillellipse(s, cx, cy, c.rx, c.ry);
        Pixels shape = lit(s);
        for (auto [dx, dy] : {std::pair{c.rx, 0}, {-c.rx, 0}, {0, c.ry}, {0, -c.ry}})
            EXPECT_EQ(s.getpixel(cx + dx, cy + dy), 8);
        // Even for the largest case these two points, x = 510 and y = 430, are on the screen, so
        // the 0 is an unpainted pixel and not the answer for a point outside.
        EXPECT_EQ(s.getpixel(cx + c.rx + 1, cy), 0);
        EXPECT_EQ(s.getpixel(cx, cy + c.ry + 1), 0);
        for (auto [x, y] : shape) {
            int dx = x - cx, dy = y - cy;
            EXPECT_TRUE(shape.count({cx - dx, cy + dy}) && shape.count({cx + dx, cy - dy}));
            // The half pixel makes room for pixels centred exactly on the radius: with rx = 5 the
            // outermost gives 5 / 5.5 = 0.91. It also keeps a radius of 0 from dividing by zero.
            double e = std::hypot(dx / (c.rx + 0.5), dy / (c.ry + 0.5));
            EXPECT_LE(e, 1.0);
            // A pixel belongs to the outline if one of its four direct neighbours is missing. A
            // gap only at a diagonal does not count, so a drawer with a thicker outline would fail
            // here.
            bool edge = !shape.count({x - 1, y}) || !shape.count({x + 1, y}) || !shape.count({x, y - 1}) ||
                        !shape.count({x, y + 1});
            EXPECT_EQ(s.getpixel(x, y), edge ? 8 : 7) << dx << "," << dy;
        }
        if (c.rx >= 2 && c.ry >= 2) {
            EXPECT_EQ(s.getpixel(cx, cy), 7);
        }
    }
}

TEST_F(Kit, FilledEllipsesClipAndSurviveHugeRadii) {
    setcolor(s, 8);
    setfillstyle(s, 7);
    fillellipse(s, 320, 240, -3, 10);
    fillellipse(s, -5000, 240, 100, 100);
    EXPECT_TRUE(lit(s).empty());
    fillellipse(s, 0, 0, 20, 20);  // a quarter shows
    EXPECT_EQ(s.getpixel(0, 0), 7);
    // The centre is in the corner, so its pixel shows the fill while the outline is met 20 columns
    // along the top row.
    EXPECT_EQ(s.getpixel(20, 0), 8);
    // The outline of this one is far off the screen, so the whole screen is inside and even the
    // quarter's outline is painted over with 7.
    fillellipse(s, 320, 240, INT_MAX, INT_MAX);
    EXPECT_EQ(lit(s).size(), 640u * 480u);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) ASSERT_EQ(s.getpixel(x, y), 7);
    // Nothing is checked afterwards; the call only has to return although its left and top edges
    // lie far below INT_MIN.
    fillellipse(s, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
}

// ---- text -----------------------------------------------------------------

struct TextCase {
    TextFont font;
    int size;
    int x, y;
    std::string text;
};

// The first entries fit on the screen, while the last three run over its edges. For those, the ink
// compared below is just the visible part.
const TextCase textcases[] = {
    {TextFont::Bitmap8x8, 1, 5, 5, "Score:"},
    {TextFont::Bitmap8x8, 1, 100, 5, "-16000"},
    {TextFont::Bitmap8x8, 2, 40, 200, "Hello, ants! {|}~"},
    {TextFont::Triplex, 2, 5, 5, "Colony Score:"},
    {TextFont::Triplex, 2, 180, 5, "-16000"},
    {TextFont::Triplex, 2, 5, 5, "Use mouse to left-click good ants and right-click bad ants."},
    {TextFont::Triplex, 1, 300, 300, "The quick brown fox jumps over the lazy dog. 0123456789 J"},
    {TextFont::Triplex, 2, -20, -7, "clipped@ edges"},
    {TextFont::Triplex, 2, 590, 470, "clipped"},
    {TextFont::Bitmap8x8, 1, 630, -3, "clipped"},
};

TEST_F(Kit, TextLiesInItsBoxBelowRightOfItsCornerAndErasesExactly) {
    for (const TextCase& c : textcases) {
        SCOPED_TRACE(c.text + " size " + std::to_string(c.size));
        cleardevice(s);
        settextstyle(s, c.font, c.size);
        setcolor(s, 12);
        outtextxy(s, c.x, c.y, c.text);
        Pixels ink = lit(s);
        EXPECT_FALSE(ink.empty());
        int w = textwidth(s, c.text), h = textheight(s, c.text);
        for (auto [x, y] : ink) {
            // The right bound is inclusive and the bottom one is not: ink may touch the column at
            // c.x + w but not the row at c.y + h.
            EXPECT_TRUE(x >= c.x && x <= c.x + w && y >= c.y && y < c.y + h) << x << "," << y;
            EXPECT_EQ(s.getpixel(x, y), 12);
        }

        // Over a busy background, the erase turns exactly the text's own
        // pixels to 0, even with another line width set in between.
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) s.putpixel(x, y, static_cast<uint8_t>((x * 7 + y * 3) % 15 + 1));
        // The background runs from 1 to 15, for instance 100 % 15 + 1 = 11 at (10,10), and so
        // never holds 0. Any 0 found after the erase was written by it.
        outtextxy(s, c.x, c.y, c.text);
        setlinestyle(s, 3);
        setcolor(s, 0);
        outtextxy(s, c.x, c.y, c.text);
        setlinestyle(s, 1);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                // Pixels outside the first ink must still have their background, which shows that
                // neither drawing nor erasing touched anything else.
                auto expected = static_cast<uint8_t>(ink.count({x, y}) ? 0 : (x * 7 + y * 3) % 15 + 1);
                ASSERT_EQ(s.getpixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST_F(Kit, BitmapTextScalesEachPixelToASquare) {
    settextstyle(s, TextFont::Bitmap8x8, 1);
    setcolor(s, 3);
    outtextxy(s, 10, 10, "Ag");
    Pixels small = lit(s);
    EXPECT_EQ(textwidth(s, "Ag"), 16);
    EXPECT_EQ(textheight(s, "Ag"), 8);
    cleardevice(s);
    settextstyle(s, TextFont::Bitmap8x8, 3);
    outtextxy(s, 10, 10, "Ag");
    EXPECT_EQ(textwidth(s, "Ag"), 48);
    EXPECT_EQ(textheight(s, "Ag"), 24);
    Pixels expected;
    // Each small pixel becomes a 3 by 3 block measured from the text's corner: (12,11) turns into
    // columns 16 to 18 and rows 13 to 15.
    for (auto [x, y] : small)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) expected.emplace(10 + (x - 10) * 3 + dx, 10 + (y - 10) * 3 + dy);
    EXPECT_EQ(lit(s), expected);
}

// Rows spanned by the ink of text drawn at y = 0.
std::pair<int, int> inkrows(Surface& s, TextFont font, int size, const std::string& text) {
    cleardevice(s);
    settextstyle(s, font, size);
    setcolor(s, 15);
    outtextxy(s, 10, 0, text);
    Pixels ink = lit(s);
    // Text without visible ink returns these two limits unchanged, top above bottom. The call also
    // clears the screen and leaves its font, size and colour set, so callers must set the style
    // again before measuring other text.
    int top = INT_MAX, bottom = INT_MIN;
    for (auto [x, y] : ink) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return {top, bottom};
}

TEST_F(Kit, StrokedTextFitsTheScoreBand) {
    auto [top2, bottom2] = inkrows(s, TextFont::Triplex, 2, "H");
    int cap2 = bottom2 - top2 + 1;
    EXPECT_GE(cap2, 15);
    EXPECT_LE(cap2, 20);
    auto [top1, bottom1] = inkrows(s, TextFont::Triplex, 1, "H");
    EXPECT_NEAR(bottom1 - top1 + 1, cap2 / 2.0, 1.5);

    // At y = 5 everything, descenders and brackets too, stays in rows 0..30,
    // the label ends before the first score and a six-character score before
    // the next one.
    settextstyle(s, TextFont::Triplex, 2);
    // Text of height h at y = 5 ends on row 5 + h - 1, so a sum of 31 is the largest that still
    // keeps it within row 30.
    EXPECT_LE(5 + textheight(s, "gjpqy([|])"), 31);
    EXPECT_LT(5 + textwidth(s, "Colony Score:"), 180);
    EXPECT_LT(textwidth(s, "-16000"), 80);
    EXPECT_LE(textwidth(s, "Use mouse to left-click good ants and right-click bad ants."), 640 - 5);
    settextstyle(s, TextFont::Bitmap8x8, 1);
    EXPECT_LE(5 + textheight(s, "Score:"), 13);  // the CGA band is rows 0..12
}

TEST_F(Kit, TextSizeIsClampedAndOddCharactersAreSafe) {
    settextstyle(s, TextFont::Triplex, 0);
    EXPECT_EQ(s.textsize, 1);
    settextstyle(s, TextFont::Bitmap8x8, 1000);
    EXPECT_EQ(s.textsize, 10);
    EXPECT_EQ(textwidth(s, ""), 0);
    // The braces let the string hold a NUL without ending there. Where char is signed, 200 and 255
    // are negative, so a glyph lookup must not use them directly as an index.
    std::string odd = {'\0', '\n', static_cast<char>(200), static_cast<char>(255), 'x'};
    for (TextFont f : {TextFont::Bitmap8x8, TextFont::Triplex}) {
        settextstyle(s, f, 2);
        outtextxy(s, 10, 10, odd);
        // The pen position passes INT_MAX with the first character's width, so it needs a type
        // wider than int.
        outtextxy(s, INT_MAX, INT_MAX, "far away");
        outtextxy(s, INT_MIN, INT_MIN, "far away");
        // At 16 pixels a character in the bitmap font, this string moves only 1,600,000 columns to
        // the right and stays far off the left edge. It must add no ink and still finish promptly.
        outtextxy(s, INT_MIN, 100, std::string(100000, 'W'));
    }
    EXPECT_FALSE(lit(s).empty());  // the 'x'
}

// ---- palettes -------------------------------------------------------------

constexpr uint32_t standard16[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Packs the colour seen on screen as 0xRRGGBB, so a mismatch can be checked against the tables by
// eye. Each part is widened before its shift.
uint32_t rgbof(const Surface& s, int index) {
    Rgb c = shownrgb(s, index);
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

TEST_F(Kit, EgaAndVgaStartWithTheStandardSixteenColours) {
    // Bits 0 to 2 of an entry add 0xAA of blue, green and red, and bits 3 to 5 add 0x55 of the
    // same. Entry 6 is 20, red at 0xAA with green at 0x55, which gives the brown 0xAA5500; 56 has
    // just the three weaker bits, 0x555555.
    const uint8_t defaults[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int driver : {EGA, VGA}) {
        setmode(s, driver, driver == EGA ? 1 : 2);
        EXPECT_EQ(s.colormask, 15);
        uint8_t entries[16];
        getpalette(s, entries);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(entries[i], defaults[i]) << driver << " entry " << i;
            EXPECT_EQ(rgbof(s, i), standard16[i]) << driver << " colour " << i;
        }
    }
    // The loop ends with VGA, so this is the size of that mode; changing the order of the drivers
    // would break it.
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    setmode(s, EGA, 1);
    EXPECT_EQ(s.height, 350);
}

struct CgaCase {
    int mode;
    int width, colours;
    uint32_t shown[4];
};

TEST_F(Kit, CgaModesShowTheirFourColourPalettesOrTwoColours) {
    const CgaCase cases[] = {
        {0, 320, 4, {0x000000, 0x55FF55, 0xFF5555, 0xFFFF55}},
        {1, 320, 4, {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},
        {2, 320, 4, {0x000000, 0x00AA00, 0xAA0000, 0xAA5500}},
        {3, 320, 4, {0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},
        {4, 640, 2, {0x000000, 0xFFFFFF, 0, 0}},
    };
    for (const CgaCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "CGA mode " << c.mode);
        setmode(s, CGA, c.mode);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, 200);
        EXPECT_EQ(s.colormask, c.colours - 1);
        // Setting a mode also picks its highest index as the drawing colour, 3 or 1 here.
        EXPECT_EQ(s.color, c.colours - 1);
        for (int i = 0; i < c.colours; ++i) EXPECT_EQ(rgbof(s, i), c.shown[i]) << "colour " << i;
        // Every index is kept as written, whatever the mode can show.
        for (int i = 0; i < 16; ++i) {
            s.putpixel(c.width - 1, 199, static_cast<uint8_t>(i));
            EXPECT_EQ(s.getpixel(c.width - 1, 199), i);
            EXPECT_EQ(rgbof(s, i), c.shown[shownindex(s, i)]) << "index " << i;
        }
        // The last pixel of the row now holds 15, so a 0 here shows that reading past the edge
        // neither clamps to it nor fails.
        EXPECT_EQ(s.getpixel(c.width, 199), 0);
    }
}

TEST_F(Kit, FewColourModesShowEachIndexAsOneOfTheirOwn) {
    struct Case {
        int mode;
        int index, shown;
    };
    // In this table 8, 9 and 11 show their low bits inverted and the rest show them as they are.
    // In mode 0, 9 has low bits 1 and shows as 2, while 12 has low bits 0 and stays 0. Mode 4 does
    // the same with one bit, so 8 shows as 1 and 9 as 0.
    const Case cases[] = {
        {0, 0, 0}, {0, 3, 3},  {0, 4, 0},  {0, 6, 2},  // crap
        {0, 7, 3},                                     // food
        {0, 8, 3},                                     // wall: bright, not ground
        {0, 9, 2}, {0, 11, 0}, {0, 12, 0}, {0, 15, 3}, {4, 1, 1},
        {4, 6, 0}, {4, 7, 1},  {4, 8, 1},  {4, 9, 0},  {4, 15, 1},
    };
    for (const Case& c : cases) {
        setmode(s, CGA, c.mode);
        EXPECT_EQ(shownindex(s, c.index), c.shown) << "mode " << c.mode << " index " << c.index;
    }
    // An XOR on the stored index (cursor, bodies) shows as the same XOR on
    // the shown colour, so it is visible on every pixel and undone exactly.
    for (int mode : {0, 4}) {
        setmode(s, CGA, mode);
        // The masks stay within the mode's own bits. In mode 0, 9 shows as 2; XOR with 3 stores
        // 10, which must show as 2 ^ 3 = 1, and a second XOR brings back 9.
        for (int i = 0; i < 16; ++i)
            for (int m = 1; m <= s.colormask; ++m)
                EXPECT_EQ(shownindex(s, i ^ m), shownindex(s, i) ^ m) << mode << " " << i << " " << m;
    }
    for (int driver : {EGA, VGA}) {
        setmode(s, driver, driver == EGA ? 1 : 2);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(shownindex(s, i), i);
    }
}

TEST_F(Kit, SetPaletteAndRgbRegistersChangeWhatIsShownUntilTheModeIsSetAgain) {
    setmode(s, EGA, 1);
    uint32_t before = s.palettechanges;
    setpalette(s, 1, 36);  // both red bits
    EXPECT_EQ(rgbof(s, 1), 0xFF0000u);
    EXPECT_GT(s.palettechanges, before);
    before = s.palettechanges;
    // Writing the value already there, or an entry outside 0 to 15, must not raise the counter,
    // which moves only on a real change.
    setpalette(s, 1, 36);
    setpalette(s, 16, 5);
    setpalette(s, -1, 5);
    EXPECT_EQ(s.palettechanges, before);
    uint8_t entries[16];
    getpalette(s, entries);
    EXPECT_EQ(entries[1], 36);
    // The last entry still has its default, so the write to entry 16 did not land on its
    // neighbour.
    EXPECT_EQ(entries[15], 63);

    setmode(s, VGA, 2);
    // The mode change brought the default entries back, so the array must be read again: its slot
    // 1 still holds the 36 set under EGA.
    getpalette(s, entries);
    before = s.palettechanges;
    // On VGA a colour index leads to a palette entry, and the entry names the register that holds
    // the colour. The parts are full bytes: 12, 200 and 255 are 0x0C, 0xC8 and 0xFF.
    setrgbpalette(s, entries[3], 12, 200, 255);  // entry 3 names this register
    EXPECT_EQ(rgbof(s, 3), 0x0CC8FFu);
    EXPECT_EQ(rgbof(s, 4), standard16[4]);
    EXPECT_GT(s.palettechanges, before);
    before = s.palettechanges;
    setrgbpalette(s, entries[3], 12, 200, 255);
    // Register 256 is just out of range and is ignored like a repeated value, without counting as
    // a change.
    setrgbpalette(s, 256, 1, 2, 3);
    EXPECT_EQ(s.palettechanges, before);
    setrgbpalette(s, 200, 1, 2, 3);  // a register no entry names shows nowhere
    for (int i = 0; i < 16; ++i)
        if (i != 3) {
            EXPECT_EQ(rgbof(s, i), standard16[i]);
        }

    // Setting even the same mode again restores both entries and registers, so colour 3 is back to
    // its standard value too.
    setmode(s, VGA, 2);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rgbof(s, i), standard16[i]);
}

}  // namespace
}  // namespace quorl
