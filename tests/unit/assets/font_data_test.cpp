// The built font: every printable Latin-1 character has an advance and a letter in
// its rectangle, control codes have none, and the texture is what the program reads.
#include "data_files.h"
#include "image/image.h"
#include "render/font.h"

#include <gtest/gtest.h>

namespace {

struct FontData : ::testing::Test {
    Font font;
    Image texture;
    void SetUp() override {
        std::vector<uint8_t> file = readFile(demoPath("Textures/Fonts/Future.font"));
        ASSERT_EQ(file.size(), (size_t)FONT_FILE_SIZE);
        ASSERT_TRUE(font.loadFromMemory(file.data(), file.size()));
        ASSERT_TRUE(texture.load(demoPath("Textures/Fonts/Future.dds").c_str(), true, MipNone))
            << lastImageError();
    }
    // Highest alpha inside a glyph's rectangle.
    int maxAlpha(const Glyph& g) {
        int x0 = (int)(g.s0 * texture.width), x1 = (int)(g.s1 * texture.width);
        int y0 = (int)(g.t0 * texture.height), y1 = (int)(g.t1 * texture.height);
        int best = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                best = std::max(best, (int)texture.pixels[((size_t)y * texture.width + x) * 2 + 1]);
        return best;
    }
};

} // namespace

TEST_F(FontData, PrintableCharactersHaveAdvancesAndControlCodesNone) {
    for (int c = 0; c < 256; c++) {
        bool printable = (c >= 32 && c < 127) || c >= 160;
        Glyph g = font.glyph((unsigned char)c);
        if (printable) {
            EXPECT_GT(g.advance, 0.1f) << c;
            EXPECT_LT(g.advance, 1.3f) << c;
            EXPECT_GT(g.s1, g.s0) << c;
        } else {
            EXPECT_EQ(g.advance, 0.0f) << c;
        }
        EXPECT_GE(g.s0, 0.0f);
        EXPECT_LE(g.s1, 1.0f);
        EXPECT_GE(g.t0, 0.0f);
        EXPECT_LE(g.t1, 1.0f);
        EXPECT_LE(g.t0, g.t1);
    }
    for (int key : {13, 10, 8, 9, 27})
        EXPECT_EQ(font.glyph((unsigned char)key).advance, 0.0f);
    EXPECT_FLOAT_EQ(font.textWidth("\r\b\t", -1), 0.0f);
    // Wide letters are wider than narrow ones, and the caret spans about a letter.
    EXPECT_GT(font.glyph('M').advance, font.glyph('i').advance * 2);
    EXPECT_GT(font.glyph('_').advance, 0.3f);
}

TEST_F(FontData, TextureHoldsTheLetters) {
    EXPECT_EQ(texture.format, LA8);
    EXPECT_EQ(texture.width, 1024);
    EXPECT_EQ(texture.height, 1024);
    for (int c : {(int)'A', (int)'g', (int)'0', (int)'>', (int)'_', 0xC4, 0xE9})
        EXPECT_GT(maxAlpha(font.glyph((unsigned char)c)), 200) << c;
    EXPECT_EQ(maxAlpha(font.glyph(' ')), 0);
    // Inside a letter the luminance is white (the outline around it is dark).
    Glyph l = font.glyph('l');
    int x = (int)((l.s0 + l.s1) * 0.5f * texture.width);
    int brightest = 0;
    for (int y = (int)(l.t0 * texture.height); y < (int)(l.t1 * texture.height); y++)
        brightest = std::max(brightest, (int)texture.pixels[((size_t)y * texture.width + x) * 2]);
    EXPECT_EQ(brightest, 255);
}
