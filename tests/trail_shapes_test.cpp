// Line trail segments drawn from a step's shape against the general drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/directions.h"
#include "display/trailpaint.h"
#include "display/trails.h"
#include "platform/graphics.h"
#include "sim_fixture.h"

namespace quorl::test {
namespace {

TEST(TrailShapes, SegmentOfEveryHeadingDrawsAsTheGeneralLine) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.linetrails = 1;
    Surface& sc = screen(s);
    const int width = sc.width, height = sc.height, top = toplimit(w);
    // Far from every edge, then on both sides of where a shape may start (a
    // step of up to 16 and the line's width) and of the wrap margin (16) at
    // each edge, the corners.
    struct Start {
        int x, y;
    };
    const int cx = width / 2, cy = height / 2;
    std::vector<Start> starts = {
        {cx, cy}, {1, top + 1}, {width - 2, height - 2}, {1, height - 2}, {width - 2, top + 1}};
    for (int x : {0, 1, 2, 15, 16, 17, 18, 32, 33, 34, width - 18, width - 17, width - 16, width - 2, width - 1})
        starts.push_back({x, cy});
    for (int y : {15, 16, 17, 18, top, top + 1, top + 16, top + 17, top + 32, top + 33, top + 34, height - 18,
                  height - 17, height - 16, height - 2, height - 1})
        starts.push_back({cx, y});
    std::vector<uint8_t> noise(static_cast<size_t>(width) * height);
    uint32_t v = 99;
    for (uint8_t& p : noise) {
        v = v * 1103515245u + 12345u;
        p = static_cast<uint8_t>((v >> 16) & sc.colormask);
    }
    std::vector<uint8_t> general(noise.size());
    std::memcpy(sc.pixels, noise.data(), noise.size());
    Ant& a = placeant(s, static_cast<int16_t>(cx), static_cast<int16_t>(cy));
    int drawnfromshape = 0;
    for (int set = 1; set <= 9; ++set) {
        usedirections(a, set);
        placehot(w, a);
        for (int thickness : {1, 3}) {
            setlinestyle(sc, thickness);
            const TrailFrame f = trailframe(w);
            // Heading -1 stands for a refused step, from the point to itself.
            for (int d = -1; d < a.directions; ++d) {
                const int dx = d < 0 ? 0 : a.dx[d], dy = d < 0 ? 0 : a.dy[d];
                ASSERT_NE(a.segmentof[(dx + SEGREACH) + (dy + SEGREACH) * SEGSPAN], 0) << set << " " << d;
                for (const Start& st : starts) {
                    const int x2 = st.x + dx, y2 = st.y + dy;
                    if (x2 < 0 || x2 >= width || y2 < 0 || y2 >= height) continue;
                    // Only the rows a step's segment can reach are compared and
                    // put back, with one to spare each side.
                    const int first = st.y - SEGREACH - 2 < 0 ? 0 : st.y - SEGREACH - 2;
                    const int last = st.y + SEGREACH + 2 >= height ? height - 1 : st.y + SEGREACH + 2;
                    const size_t from = static_cast<size_t>(first) * width;
                    const size_t bytes = static_cast<size_t>(last - first + 1) * width;
                    sc.color = 15;
                    drawsegment(w, static_cast<int16_t>(st.x), static_cast<int16_t>(st.y), static_cast<int16_t>(x2),
                                static_cast<int16_t>(y2), 3);
                    const uint8_t generalcolor = sc.color;
                    std::memcpy(general.data() + from, sc.pixels + from, bytes);
                    std::memcpy(sc.pixels + from, noise.data() + from, bytes);
                    sc.color = 15;
                    trail::segment(w, f, a, st.x, st.y, x2, y2, 3, trail::offset(width, height, st.x, st.y),
                                   trail::offset(width, height, x2, y2));
                    ASSERT_EQ(sc.color, generalcolor)
                        << set << " " << d << " " << thickness << " " << st.x << "," << st.y;
                    ASSERT_EQ(std::memcmp(sc.pixels + from, general.data() + from, bytes), 0)
                        << set << " " << d << " " << thickness << " " << st.x << "," << st.y;
                    std::memcpy(sc.pixels + from, noise.data() + from, bytes);
                    drawnfromshape += static_cast<unsigned>(st.x - f.shapeleft) < f.shapewidth &&
                                      static_cast<unsigned>(st.y - f.shapetop) < f.shapeheight;
                }
            }
        }
    }
    // Not all of them went the long way.
    EXPECT_GT(drawnfromshape, 0);
}

TEST(TrailShapes, StepsBeyondTheReachHaveNoShape) {
    Started s = blankworld();
    World& w = *s;
    Ant& a = placeant(s);
    a.directions = 3;
    const int16_t dx[] = {SEGREACH + 1, -SEGREACH, 0}, dy[] = {0, SEGREACH, -SEGREACH - 1};
    for (int d = 0; d < 3; ++d) {
        a.dx[d] = dx[d];
        a.dy[d] = dy[d];
    }
    placehot(w, a);
    // Only the reachable heading and the refused step have a shape.
    int shapes = 0;
    for (uint16_t k : a.segmentof) shapes += k != 0;
    EXPECT_EQ(shapes, 2);
    EXPECT_NE(a.segmentof[0 + (2 * SEGREACH) * SEGSPAN], 0);
    // No step of this ant is drawn from the fast path's box: one beyond the
    // reach would leave it.
    EXPECT_EQ(a.reachwidth, 0);
    EXPECT_EQ(unbuilthot(w, a), -1);
    a.shapes[1].at[0] += 1;
    EXPECT_EQ(unbuilthot(w, a), TRAILSLOTS + 2);
    placehot(w, a);
    a.reachwidth = 100;
    EXPECT_EQ(unbuilthot(w, a), TRAILSLOTS + 2);
}

// The ring's shapes say how each point's segment to the next is erased:
// after steps they are what the records give, and the checker notices one
// that is not.
TEST(TrailShapes, RingShapesFollowTheSteps) {
    Started s = blankworld();
    World& w = *s;
    w.sim.params.linetrails = 1;
    w.sim.params.traillength = 5;
    Ant& a = placeant(s, 300, 200);
    usedirections(a, 7);
    placehot(w, a);
    for (int i = 0; i < 12; ++i) moveant(w, a);
    ASSERT_EQ(a.trailfull, 1);
    EXPECT_EQ(unbuilthot(w, a), -1);
    const int p = a.trailpos;
    EXPECT_GE(a.ringshape[p], 0);
    a.ringshape[p] = SHAPELONG;
    EXPECT_EQ(unbuilthot(w, a), p);
}

}  // namespace
}  // namespace quorl::test
