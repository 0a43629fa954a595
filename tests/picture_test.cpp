// The picture as the window and the browser show it: the colours' pixel
// layouts and what a frame must draw after the last one shown.
#include "platform/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/world.h"

namespace quorl {
namespace {

TEST(Picture, PixelOrdersLayTheColourOutAsTheirTargetsReadIt) {
    const Rgb c{0x12, 0x34, 0x56};
    EXPECT_EQ(pixelword(c, PixelOrder::Argb), 0xFF123456u);
    // A canvas reads the word's bytes in memory order: R, G, B, A.
    const uint32_t w = pixelword(c, PixelOrder::Rgba);
    uint8_t bytes[4];
    std::memcpy(bytes, &w, 4);
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x56);
    EXPECT_EQ(bytes[3], 0xFF);
    // Both targets show the same 16 text colours: brown, not dark yellow.
    EXPECT_EQ(pixelword(textrgb(6), PixelOrder::Argb), 0xFFAA5500u);
    EXPECT_EQ(pixelword(textrgb(6 + 16), PixelOrder::Rgba), 0xFF0055AAu);
}

// A graphics screen and a console, and the frames a backend shows of them.
struct ShownFixture : ::testing::Test {
    std::unique_ptr<Surface> s = std::make_unique<Surface>();
    Console con;
    ShownPicture shown;
    uint32_t lut[16] = {};
    void SetUp() override {
        setmode(*s, VGA, 2);
        surfacelut(*s, PixelOrder::Argb, lut);
    }
    RowSpan frame() { return shown.graphics(*s, lut); }
    void expectall(const char* why) {
        const RowSpan r = frame();
        EXPECT_EQ(r.first, 0) << why;
        EXPECT_EQ(r.last, s->height) << why;
    }
};

TEST_F(ShownFixture, GraphicsDrawOnlyTheRowsThatChanged) {
    expectall("the first frame");
    EXPECT_TRUE(frame().empty()) << "nothing changed";
    s->putpixel(10, 7, 3);
    s->putpixel(600, 9, 4);
    const RowSpan r = frame();
    EXPECT_EQ(r.first, 7);
    EXPECT_EQ(r.last, 10);
    EXPECT_TRUE(frame().empty()) << "the rows were taken as shown";
}

TEST_F(ShownFixture, EverythingIsDrawnAfterWhatSpoilsTheLastFrame) {
    struct Case {
        const char* name;
        void (*spoil)(ShownFixture&);
    };
    const Case cases[] = {
        {"forgotten", [](ShownFixture& f) { f.shown.forget(); }},
        {"other colours", [](ShownFixture& f) { f.lut[5] ^= 0x00FFFFFF; }},
        {"a text screen between", [](ShownFixture& f) { EXPECT_TRUE(f.shown.text(f.con)); }},
        {"another size",
         [](ShownFixture& f) {
             setmode(*f.s, EGA, 1);
             surfacelut(*f.s, PixelOrder::Argb, f.lut);
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        shown.forget();
        frame();
        ASSERT_TRUE(frame().empty());
        c.spoil(*this);
        expectall(c.name);
    }
}

TEST_F(ShownFixture, TextIsDrawnWhenTheConsoleChanges) {
    EXPECT_TRUE(shown.text(con)) << "the first frame";
    EXPECT_FALSE(shown.text(con));
    con.print("A");
    EXPECT_TRUE(shown.text(con)) << "printed";
    EXPECT_FALSE(shown.text(con));
    frame();
    EXPECT_TRUE(shown.text(con)) << "after a graphics screen";
    shown.forget();
    EXPECT_TRUE(shown.text(con)) << "forgotten";
}

}  // namespace
}  // namespace quorl
