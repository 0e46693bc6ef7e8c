// The font file reader and the width measurement.
#include "render/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

void putFloat(std::vector<unsigned char>& bytes, size_t at, float value) {
    unsigned bits;
    memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; i++)
        bytes[at + i] = (unsigned char)(bits >> (8 * i));
}

// A font file whose glyph i has s0 = i / 256 and the given advance.
std::vector<unsigned char> fontFile(float advance65 = 0.5f) {
    std::vector<unsigned char> bytes(FONT_FILE_SIZE, 0);
    for (int i = 0; i < 256; i++) {
        putFloat(bytes, 4 + 20 * i, i / 256.0f);
        putFloat(bytes, 4 + 20 * i + 16, 0.25f);
    }
    putFloat(bytes, 4 + 20 * 65 + 16, advance65);
    putFloat(bytes, 4 + 20 * 200 + 16, 2.0f);
    putFloat(bytes, 4 + 20 * 66 + 16, 0.0f);
    return bytes;
}

TEST(Font, ReadsTheRecordsAfterTheHeaderWord) {
    std::vector<unsigned char> bytes = fontFile();
    bytes[0] = 0xAB;     // the header word is not interpreted
    bytes.push_back(99); // nor are bytes after the table
    Font font;
    memset(&font, 0, sizeof font);
    ASSERT_TRUE(font.loadFromMemory(bytes.data(), bytes.size()));
    EXPECT_FLOAT_EQ(font.glyph(65).advance, 0.5f);
    EXPECT_FLOAT_EQ(font.glyph(65).s0, 65 / 256.0f);
    EXPECT_FLOAT_EQ(font.glyph(255).s0, 255 / 256.0f);
    EXPECT_FLOAT_EQ(font.glyph(200).advance, 2.0f);
}

TEST(Font, AShortFileIsRejectedAndLeavesTheTable) {
    Font font;
    memset(&font, 0, sizeof font);
    font.glyphs[7].advance = 3.0f;
    std::vector<unsigned char> bytes = fontFile();
    EXPECT_FALSE(font.loadFromMemory(bytes.data(), FONT_FILE_SIZE - 1));
    EXPECT_FALSE(font.loadFromMemory(bytes.data(), 0));
    EXPECT_FALSE(font.loadFromMemory(nullptr, FONT_FILE_SIZE));
    EXPECT_FLOAT_EQ(font.glyphs[7].advance, 3.0f);
    EXPECT_FALSE(font.load("/no/such/font.font"));
}

TEST(Font, TextWidthSumsAdvances) {
    std::vector<unsigned char> bytes = fontFile();
    Font font;
    ASSERT_TRUE(font.loadFromMemory(bytes.data(), bytes.size()));
    struct {
        const char* text;
        int count;
        float width;
    } cases[] = {
        {"A", -1, 0.5f},     {"AAA", -1, 1.5f}, {"AAA", 2, 1.0f},
        {"AAA", 0, 0.0f},    {"ABA", -1, 1.0f}, // B has advance 0
        {"\xC8", -1, 2.0f},                     // byte 200: the index is unsigned
        {"A\nA", -1, 1.25f},                    // a line feed is measured as its glyph
        {"A", 10, 0.5f},                        // a count past the end stops at the terminator
        {"", -1, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(font.textWidth(c.text, c.count), c.width)
            << '"' << c.text << "\" " << c.count;
}

} // namespace
