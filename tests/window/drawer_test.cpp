// The drawer: which rows and tiles of the frame buffer changed, and those
// as the window's pixels at a whole scale.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/sdl/backend.h"

namespace quorl {
namespace {

TEST(WindowDrawer, ChangedRowsSpanFirstToLastDifference) {
    constexpr int W = 5, H = 6;
    struct Case {
        const char* name;
        std::vector<int> rows;  // rows given a new pixel
        RowSpan want;
    };
    const Case cases[] = {
        {"none", {}, {0, 0}},
        {"one in the middle", {3}, {3, 4}},
        {"first and last", {0, H - 1}, {0, H}},
        {"two apart", {1, 4}, {1, 5}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> was(W * H, 2), now = was;
        for (int y : c.rows) now[static_cast<size_t>(y) * W + W - 1] = 9;  // the row's last pixel
        const RowSpan r = changedrows(was.data(), now.data(), W, H);
        EXPECT_EQ(r.empty(), c.want.empty()) << c.name;
        if (!c.want.empty()) {
            EXPECT_EQ(r.first, c.want.first) << c.name;
            EXPECT_EQ(r.last, c.want.last) << c.name;
        }
    }
}

TEST(WindowDrawer, RowsDrawnAtTheirScaleInTheirBandOnly) {
    constexpr int W = 3, H = 4;
    // Index 0x1F shows as 15: only the low four bits choose a colour.
    const uint8_t src[W * H] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x1F};
    uint32_t lut[16];
    for (int i = 0; i < 16; ++i) lut[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010101);
    constexpr uint32_t UNTOUCHED = 0xDEADBEEF;
    struct Case {
        int sx, sy;
        RowSpan rows;
    };
    const Case cases[] = {{1, 1, {0, H}}, {2, 2, {0, H}}, {3, 2, {1, 3}}, {4, 1, {3, 4}}};
    for (const Case& c : cases) {
        // Each output row has two words of padding after the picture.
        const int outw = W * c.sx, pitchwords = outw + 2;
        const int bandh = (c.rows.last - c.rows.first) * c.sy;
        std::vector<uint32_t> out(static_cast<size_t>(pitchwords) * bandh + pitchwords, UNTOUCHED);
        drawindexed(src, W, c.rows, lut, c.sx, c.sy, reinterpret_cast<uint8_t*>(out.data()), pitchwords * 4);
        for (int oy = 0; oy <= bandh; ++oy)
            for (int ox = 0; ox < pitchwords; ++ox) {
                const uint32_t got = out[static_cast<size_t>(oy) * pitchwords + ox];
                const bool inside = oy < bandh && ox < outw;
                const uint32_t want = inside ? lut[src[(c.rows.first + oy / c.sy) * W + ox / c.sx] & 15] : UNTOUCHED;
                ASSERT_EQ(got, want) << c.sx << "x" << c.sy << " at " << ox << "," << oy;
            }
    }
}

TEST(WindowDrawer, ATileDrawsFromItsColumnsOfTheWiderPicture) {
    constexpr int W = 3, H = 2;
    const uint8_t src[W * H] = {1, 2, 3, 4, 5, 6};
    uint32_t lut[16];
    for (int i = 0; i < 16; ++i) lut[i] = static_cast<uint32_t>(i);
    // The middle column at twice its size: rows are W pixels apart in src.
    std::vector<uint32_t> out(2 * 2 * H, 0);
    drawindexed(src + 1, 1, {0, H}, lut, 2, 2, reinterpret_cast<uint8_t*>(out.data()), 2 * 4, W);
    EXPECT_EQ(out, (std::vector<uint32_t>{2, 2, 2, 2, 5, 5, 5, 5}));
}

TEST(WindowDrawer, ChangedTilesAsRunsCutToThePicture) {
    // Tiles start at columns 0, 16, 32 (the last 8 wide) and rows 0, 16, 32
    // (the last 4 tall).
    constexpr int W = 40, H = 36;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> changed;  // x, y
        RowSpan rows;
        std::vector<SDL_Rect> want;
    };
    const Case cases[] = {
        {"nothing", {}, {0, H}, {}},
        {"one pixel", {{17, 3}}, {0, H}, {{16, 0, 16, 16}}},
        {"tiles side by side as one", {{0, 0}, {20, 15}}, {0, H}, {{0, 0, 32, 16}}},
        {"tiles apart", {{1, 0}, {35, 0}}, {0, H}, {{0, 0, 16, 16}, {32, 0, 8, 16}}},
        {"the corner tile, cut", {{39, 35}}, {0, H}, {{32, 32, 8, 4}}},
        {"tiles above each other", {{5, 10}, {5, 20}}, {0, H}, {{0, 0, 16, 16}, {0, 16, 16, 16}}},
        // Only the rows given are compared; a tile ends with them.
        {"within the rows", {{5, 21}, {5, 30}}, {20, 22}, {{0, 16, 16, 6}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> was(W * H, 1), now = was;
        for (auto [x, y] : c.changed) now[static_cast<size_t>(y) * W + static_cast<size_t>(x)] = 7;
        std::vector<SDL_Rect> got{{9, 9, 9, 9}};  // what was there goes
        changedtiles(was.data(), now.data(), W, c.rows, got);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.want[i].x) << c.name << " #" << i;
            EXPECT_EQ(got[i].y, c.want[i].y) << c.name << " #" << i;
            EXPECT_EQ(got[i].w, c.want[i].w) << c.name << " #" << i;
            EXPECT_EQ(got[i].h, c.want[i].h) << c.name << " #" << i;
        }
    }
}

TEST(WindowDrawer, WholeScaleOnlyWhereBothAxesAreWhole) {
    struct Case {
        int w, h;
        Box box;
        int sx, sy;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}, 1, 1},   {640, 480, {0, 0, 1280, 960}, 2, 2},
        {640, 480, {0, 0, 1920, 1440}, 3, 3}, {640, 350, {0, 0, 1280, 960}, 1, 1},  // tall pixels: the renderer
        {640, 200, {0, 0, 1280, 960}, 1, 1},  {640, 200, {0, 0, 640, 480}, 1, 1},
        {640, 480, {0, 0, 320, 240}, 1, 1},  // smaller than the picture
        {0, 0, {0, 0, 640, 480}, 1, 1},
    };
    for (const Case& c : cases) {
        int sx = 0, sy = 0;
        wholescale(c.w, c.h, c.box, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.w << "x" << c.h << " in " << c.box.w << "x" << c.box.h;
        EXPECT_EQ(sy, c.sy) << c.w << "x" << c.h << " in " << c.box.w << "x" << c.box.h;
    }
}

}  // namespace
}  // namespace quorl
