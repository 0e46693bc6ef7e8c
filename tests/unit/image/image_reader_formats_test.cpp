// What other programs write: BMP bit fields and unused fourth bytes, grey-with-alpha and
// right-to-left TGA, DDS colour masks, the DDS extended header with its BC4 and BC7 blocks,
// and the refusals that name what a file holds. Hand-made files, each stating the fields it
// is about; the files of other writers are compared in image_interop_test.cpp.
#include "image/image.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// --- BMP -------------------------------------------------------------------------------

TEST(BmpReader, BitFieldsPlaceEachChannelByItsMask) {
    // Rows with a 40-byte header and bit fields set maskCount to 3 or 4, so the masks follow the
    // header. The larger headers (52, 56, 108, 124) leave it 0 because the masks lie inside them.
    // The two rows with compression 0 have no masks at all and rely on the reader's built-in 5-5-5
    // layout.
    struct Case {
        const char* what;
        int bits;
        uint32_t compression, infoSize;
        uint32_t masks[4];
        int maskCount; // after a 40-byte header
        // Stored bytes form a little-endian word before the masks apply. {0xFF, 0x03, 0x00, 0x30}
        // is 0x300003FF: the red mask 0x3FF00000 picks 0x300, whose top 8 bits are 0xC0, and the
        // blue mask 0x3FF picks 0x3FF, which gives 0xFF.
        Bytes stored;  // one pixel
        PixelFormat format;
        // Channels narrower than 8 bits are widened by repeating their top bits, so a full channel
        // reaches 255. In 0x8410 red is 16, giving 16 x 8 + 16 / 4 = 132, and green is 32, giving
        // 32 x 4 + 32 / 16 = 130. In 0x8F00 the 4-bit alpha 8 becomes 0x88 = 136.
        Bytes rgba; // R, G, B(, A)
    } cases[] = {
        {"red in the low byte, no alpha",
         32,
         3,
         40,
         {0xFF, 0xFF00, 0xFF0000, 0},
         3,
         {10, 20, 30, 99},
         RGBA8,
         {10, 20, 30, 255}},
        {"alpha bit fields A B G R",
         32,
         6,
         40,
         {0xFF000000, 0xFF0000, 0xFF00, 0xFF},
         4,
         {40, 30, 20, 10},
         RGBA8,
         {10, 20, 30, 40}},
        {"B G R A in a version-5 header",
         32,
         3,
         124,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         0,
         {1, 2, 3, 4},
         RGBA8,
         {3, 2, 1, 4}},
        {"B G R without alpha in a version-4 header",
         32,
         3,
         108,
         {0xFF0000, 0xFF00, 0xFF, 0},
         0,
         {1, 2, 3, 4},
         RGBA8,
         {3, 2, 1, 255}},
        {"10-bit channels keep their top 8 bits",
         32,
         3,
         108,
         {0x3FF00000, 0xFFC00, 0x3FF, 0},
         0,
         {0xFF, 0x03, 0x00, 0x30},
         RGBA8,
         {0xC0, 0x00, 0xFF, 255}},
        {"5-6-5 red", 16, 3, 52, {0xF800, 0x7E0, 0x1F, 0}, 0, {0x00, 0xF8}, RGB8, {255, 0, 0}},
        {"5-6-5 green", 16, 3, 40, {0xF800, 0x7E0, 0x1F, 0}, 3, {0xE0, 0x07}, RGB8, {0, 255, 0}},
        {"5-6-5 top bits repeated",
         16,
         3,
         52,
         {0xF800, 0x7E0, 0x1F, 0},
         0,
         {0x10, 0x84},
         RGB8,
         {132, 130, 132}},
        {"4-4-4-4 with alpha",
         16,
         3,
         56,
         {0xF00, 0xF0, 0xF, 0xF000},
         0,
         {0x00, 0x8F},
         RGBA8,
         {255, 0, 0, 136}},
        {"1-5-5-5 with alpha",
         16,
         6,
         40,
         {0x7C00, 0x3E0, 0x1F, 0x8000},
         4,
         {0x1F, 0x80},
         RGBA8,
         {0, 0, 255, 255}},
        {"plain 16 bits are 5-5-5", 16, 0, 40, {0, 0, 0, 0}, 0, {0x00, 0x7C}, RGB8, {255, 0, 0}},
        {"plain 16 bits: the top bit is unused",
         16,
         0,
         40,
         {0, 0, 0, 0},
         0,
         {0x00, 0x80},
         RGB8,
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        BmpHeader h;
        h.bits = c.bits;
        h.compression = c.compression;
        h.infoSize = c.infoSize;
        h.maskCount = c.maskCount;
        for (int i = 0; i < 4; i++)
            h.masks[i] = c.masks[i];
        Bytes rows = c.stored;
        // BMP rows end on a 4-byte boundary. A 2-byte pixel gets two zeros here; a 4-byte pixel
        // gets none, because the outer % 4 turns a pad of 4 into 0.
        rows.zeros((4 - rows.size() % 4) % 4);
        Bytes file = bmpFile(h, Bytes(), rows);
        Image image;
        ASSERT_TRUE(load(image, "a.bmp", file)) << c.what << ": " << lastImageError();
        EXPECT_EQ(c.format, image.format) << c.what;
        EXPECT_EQ(c.rgba, pixelsOf(image)) << c.what;
        // The same file is loaded a second time with blue first. Placing channels by mask has to
        // respect the requested order too, rather than produce red first whatever the caller asks
        // for.
        ASSERT_TRUE(load(image, "a.bmp", file, false)) << c.what;
        Bytes bgra = c.rgba;
        // Only the first and third bytes trade places, so the expected alpha of the four-channel
        // rows stays where it is.
        std::swap(bgra[0], bgra[2]);
        EXPECT_EQ(bgra, pixelsOf(image)) << c.what;
    }
}

// Whether the fourth byte is alpha is decided over the whole picture, not pixel by pixel. If all
// of them are zero the byte counts as unused and each pixel becomes opaque; a single non-zero one
// makes all of them real alpha.
TEST(BmpReader, PlainThirtyTwoBitsAreOpaqueWhenEveryFourthByteIsZero) {
    // The two rows differ in one byte. With fourth bytes 0 and 0 both alphas become 255; with 0
    // and 7 they stay 0 and 7, so the first pixel remains fully transparent.
    struct Case {
        Bytes rows; // two pixels, top-down
        Bytes rgba;
    } cases[] = {
        {{1, 2, 3, 0, 4, 5, 6, 0}, {3, 2, 1, 255, 6, 5, 4, 255}},
        {{1, 2, 3, 0, 4, 5, 6, 7}, {3, 2, 1, 0, 6, 5, 4, 7}},
    };
    for (const Case& c : cases) {
        BmpHeader h;
        h.bits = 32;
        h.width = 2;
        h.height = -1;
        Image image;
        ASSERT_TRUE(load(image, "a.bmp", bmpFile(h, Bytes(), c.rows)));
        EXPECT_EQ(RGBA8, image.format);
        EXPECT_EQ(c.rgba, pixelsOf(image));
    }
}

// --- TGA -------------------------------------------------------------------------------

TEST(TgaReader, GreyWithAlphaIsLA8) {
    TgaHeader h;
    h.type = 3;
    h.depth = 16;
    h.width = 2;
    // The low four bits of the descriptor count the alpha bits. Eight of the sixteen bits being
    // alpha is what makes this pixel grey plus alpha.
    h.descriptor = 8;
    Image image;
    ASSERT_TRUE(load(image, "a.tga", tgaFile(h, Bytes{10, 200, 20, 100})));
    EXPECT_EQ(LA8, image.format);
    EXPECT_EQ((Bytes{10, 200, 20, 100}), pixelsOf(image));
    // The header object is reused, so depth 16 and the 8 alpha bits carry over to the run-length
    // file. A packet's low seven bits hold its pixel count minus one: 0x00 is one literal and 0x81
    // is a run of two, each pixel being two bytes wide.
    h.type = 11; // run-length: one literal pixel, then a run of one pixel twice
    h.width = 3;
    ASSERT_TRUE(load(image, "a.tga", tgaFile(h, Bytes{0x00, 10, 200, 0x81, 20, 100})));
    EXPECT_EQ(LA8, image.format);
    EXPECT_EQ((Bytes{10, 200, 20, 100, 20, 100}), pixelsOf(image));
}

// Descriptor bit 0x10 reverses pixels within a row, and bit 0x20 says the top row comes first. The
// two are independent, so mirroring is tested with both row orders and also after run-length
// decoding.
TEST(TgaReader, RightToLeftRowsAreMirrored) {
    // 3 x 2 grey, stored rows {1 2 3} then {4 5 6}, each right to left.
    struct Case {
        int type, descriptor;
        // With 0x10 alone the first stored row is the bottom one: {1 2 3} turns into 3 2 1 and
        // lands last, giving 6 5 4 3 2 1. With 0x30 the rows keep their order and each is
        // mirrored, giving 3 2 1 6 5 4.
        Bytes stored, expect;
    } cases[] = {
        {3, 0x10, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
        {3, 0x30, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {11, 0x10, {0x02, 1, 2, 3, 0x82, 4}, {4, 4, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        TgaHeader h;
        h.type = c.type;
        h.depth = 8;
        h.width = 3;
        h.height = 2;
        h.descriptor = c.descriptor;
        Image image;
        ASSERT_TRUE(load(image, "a.tga", tgaFile(h, c.stored)));
        EXPECT_EQ(c.expect, pixelsOf(image)) << c.type << " " << c.descriptor;
    }
    // Loading blue first leaves the bytes inside a pixel as stored, so the mirroring shows by
    // itself. Reversing the row byte by byte would give 6 5 4 3 2 1 and fail.
    TgaHeader h; // and colour pixels move whole
    h.width = 2;
    h.descriptor = 0x10;
    Image image;
    ASSERT_TRUE(load(image, "a.tga", tgaFile(h, Bytes{1, 2, 3, 4, 5, 6}), false));
    EXPECT_EQ((Bytes{4, 5, 6, 1, 2, 3}), pixelsOf(image));
}

// --- DDS -------------------------------------------------------------------------------

TEST(DdsReader, SixteenBitPixelsByTheirMasks) {
    // In the 4-4-4-4 row the word 0x1234 has alpha 1, red 2, green 3 and blue 4, and each digit is
    // doubled to fill its byte: 0x11, 0x22, 0x33, 0x44. The two grey rows keep the word's bytes in
    // little-endian order, 0x34 then 0x12.
    struct Case {
        const char* what;
        uint32_t masks[4];
        unsigned word;
        PixelFormat format;
        Bytes pixel; // R, G, B(, A)
    } cases[] = {
        {"5-6-5", {0xF800, 0x7E0, 0x1F, 0}, 0xF81F, RGB8, {255, 0, 255}},
        {"5-5-5", {0x7C00, 0x3E0, 0x1F, 0}, 0x03E0, RGB8, {0, 255, 0}},
        {"1-5-5-5", {0x7C00, 0x3E0, 0x1F, 0x8000}, 0x801F, RGBA8, {0, 0, 255, 255}},
        {"4-4-4-4", {0xF00, 0xF0, 0xF, 0xF000}, 0x1234, RGBA8, {0x22, 0x33, 0x44, 0x11}},
        {"one 16-bit channel", {0xFFFF, 0, 0, 0}, 0x1234, L16, {0x34, 0x12}},
        {"grey and alpha", {0xFF, 0, 0, 0xFF00}, 0x1234, LA8, {0x34, 0x12}},
    };
    for (const Case& c : cases) {
        DdsHeader h;
        h.width = h.height = 1;
        h.bits = 16;
        // A green mask marks a colour format (0x40); without one the pixel is declared as
        // luminance (0x20000). This test does not add the alpha flag 0x1 itself, so in the rows
        // with alpha the difference is carried by alphaMask.
        h.pixelFlags = c.masks[1] ? 0x40 : 0x20000;
        for (int i = 0; i < 3; i++)
            h.masks[i] = c.masks[i];
        // DdsHeader keeps alpha apart from its three colour masks, unlike BmpHeader, whose masks
        // array has four entries.
        h.alphaMask = c.masks[3];
        Image image;
        ASSERT_TRUE(load(image, "a.dds", ddsFile(h, Bytes().u16(c.word)))) << c.what;
        EXPECT_EQ(c.format, image.format) << c.what;
        EXPECT_EQ(c.pixel, pixelsOf(image)) << c.what;
    }
}

// Unlike the plain BMP case, the header settles the matter here: without the alpha flag the fourth
// byte is replaced by 255, and with the flag it is kept.
TEST(DdsReader, ThirtyTwoBitsWithoutAlphaAreOpaqueAndOtherMasksArePlaced) {
    DdsHeader h;
    h.width = h.height = 1;
    h.pixelFlags = 0x40; // RGB, no alpha
    Image image;
    ASSERT_TRUE(load(image, "a.dds", ddsFile(h, Bytes{1, 2, 3, 0})));
    EXPECT_EQ((Bytes{3, 2, 1, 255}), pixelsOf(image));
    // Flag 0x1 joins 0x40, so the fourth byte now counts as alpha. The red and blue masks also
    // trade places, so the file is already R, G, B, A and a load with red first must return the
    // bytes unchanged.
    h.pixelFlags = 0x41;
    h.masks[0] = 0xFF;
    h.masks[2] = 0xFF0000;
    h.alphaMask = 0xFF000000;
    ASSERT_TRUE(load(image, "a.dds", ddsFile(h, Bytes{1, 2, 3, 4})));
    EXPECT_EQ((Bytes{1, 2, 3, 4}), pixelsOf(image));
}

// Bytes of a 4 x 4 picture in each stored kind of the extended header.
TEST(DdsReader, ExtendedHeaderFormats) {
    // Block data of one repeated byte is enough for the compressed kinds, since they are compared
    // with another file holding the same bytes. The uncompressed data rises by 3 per byte and
    // stops at 189, so no value wraps or repeats and a misplaced channel shows.
    Bytes rgba, bc1 = Bytes().fill(8, 0x5A), bc3 = Bytes().fill(16, 0xA5);
    for (int i = 0; i < 64; i++)
        rgba.u8(i * 3);
    struct Case {
        uint32_t dxgi;
        Bytes data;
        // The null rows are checked in other ways: four-channel pixels by swapping, the one- and
        // two-channel kinds by prefix. For 98 and 99 this test checks the format alone; BC7 pixels
        // are worked out in Bc7BlocksByHand.
        const char* sameAs; // four-character code of the file that must read the same
        PixelFormat format;
    } cases[] = {
        {71, bc1, "DXT1", DXT1},    {72, bc1, "DXT1", DXT1},    {74, bc3, "DXT3", DXT3},
        {75, bc3, "DXT3", DXT3},    {77, bc3, "DXT5", DXT5},    {78, bc3, "DXT5", DXT5},
        {83, bc3, "ATI2", ATI2},    {80, bc1, "ATI1", L8},      {98, bc3, nullptr, RGBA8},
        {99, bc3, nullptr, RGBA8},  {87, rgba, nullptr, RGBA8}, {91, rgba, nullptr, RGBA8},
        {28, rgba, nullptr, RGBA8}, {29, rgba, nullptr, RGBA8}, {61, rgba, nullptr, L8},
        {49, rgba, nullptr, LA8},
    };
    for (const Case& c : cases) {
        DdsHeader h;
        h.code = "DX10";
        h.dxgi = c.dxgi;
        Bytes data = c.data;
        Image image;
        ASSERT_TRUE(load(image, "a.dds", ddsFile(h, data))) << c.dxgi << ": " << lastImageError();
        EXPECT_EQ(c.format, image.format) << c.dxgi;
        Bytes got = pixelsOf(image);
        // A file with the older four-character code and the same data is the reference. That also
        // holds for dxgi 80, which is decoded to L8 rather than kept as blocks, as ATI1 is.
        if (c.sameAs) {
            DdsHeader old;
            old.code = c.sameAs;
            Image expect;
            ASSERT_TRUE(load(expect, "a.dds", ddsFile(old, data))) << c.sameAs;
            EXPECT_EQ(pixelsOf(expect), got) << c.dxgi;
        } else if (c.dxgi == 87 || c.dxgi == 91 || c.dxgi == 28 || c.dxgi == 29) {
            // B, G, R, A files swap for R, G, B, A delivery; R, G, B, A files the other way.
            Bytes expect = rgba;
            // Here stored means that the file already has red first. The first pixel is 0, 3, 6,
            // 9: for 28 it is expected unchanged and then, with blue first, as 6, 3, 0, 9. For 87
            // the two results come the other way round.
            bool stored = c.dxgi == 28 || c.dxgi == 29;
            for (int i = 0; !stored && i < 16; i++)
                std::swap(expect[4 * i], expect[4 * i + 2]);
            EXPECT_EQ(expect, got) << c.dxgi;
            ASSERT_TRUE(load(image, "a.dds", ddsFile(h, data), false));
            for (int i = 0; i < 16; i++)
                std::swap(expect[4 * i], expect[4 * i + 2]);
            EXPECT_EQ(expect, pixelsOf(image)) << c.dxgi;
        } else if (c.dxgi == 61 || c.dxgi == 49) {
            // The shared data is longer than these kinds need, so the comparison covers the
            // decoded size: 16 bytes for one channel, 32 for two.
            EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + got.size()), got) << c.dxgi;
        }
    }
}

TEST(DdsReader, Bc4BlocksReadAsGreyFromEveryHeader) {
    // a0 = 255, a1 = 0: index 2 is (6 x 255) / 7 = 218, index 7 is 36.
    Bytes block{255, 0};
    // Sixteen 3-bit indices fill 48 bits with pixel 0 lowest. The cast to 64 bits is needed
    // because the last shift is 45. Even pixels take index 2 and odd ones index 7, so the first
    // byte is 2 + (7 << 3) + the low two bits of the next 2 << 6, which is 0xBA.
    uint64_t indices = 0;
    for (int i = 0; i < 16; i++)
        indices |= uint64_t(i % 2 ? 7 : 2) << (3 * i);
    for (int i = 0; i < 6; i++)
        block.u8(unsigned(indices >> (8 * i)) & 255);
    Bytes expect;
    for (int i = 0; i < 16; i++)
        expect.u8(i % 2 ? 36 : 218);
    for (const char* code : {"ATI1", "BC4U", "DX10"}) {
        DdsHeader h;
        h.code = code;
        // The format number is set for all three codes but has a meaning only with DX10, the code
        // that announces the extended header.
        h.dxgi = 80;
        Image image;
        ASSERT_TRUE(load(image, "a.dds", ddsFile(h, block))) << code;
        EXPECT_EQ(L8, image.format) << code;
        EXPECT_EQ(expect, pixelsOf(image)) << code;
    }
}

// Every level of a chain of 3 x 5 blocks is decoded, partial blocks cut to the level.
TEST(DdsReader, DecodedBlocksKeepTheirLevels) {
    for (uint32_t dxgi : {80u, 98u}) {
        int blockBytes = dxgi == 80 ? 8 : 16;
        DdsHeader h;
        h.code = "DX10";
        h.dxgi = dxgi;
        h.width = 3;
        h.height = 5;
        h.mips = 3; // 3 x 5 (2 blocks), 1 x 2, 1 x 1
        Bytes data;
        // The pattern makes the blocks differ, so one decoded in another's place is noticed. For
        // BC7 the blocks start with 64, 144, 224 and 48, whose lowest set bits select modes 6, 4,
        // 5 and 4.
        for (int i = 0; i < 4 * blockBytes; i++)
            data.u8(i * 37 + 64);
        Bytes file = ddsFile(h, data);
        Image image;
        ASSERT_TRUE(image.readDDS(file.data(), file.size(), true, true)) << lastImageError();
        EXPECT_EQ(3, image.mipCount);
        EXPECT_EQ(dxgi == 80 ? L8 : RGBA8, image.format);
        Image cut;
        // One missing byte cuts the last block, which belongs to the 1 x 1 level. A read that asks
        // for the chain must refuse the file although the larger levels are complete.
        EXPECT_FALSE(cut.readDDS(file.data(), file.size() - 1, true, true)) << dxgi;
        // Level 0 alone: its two blocks, decoded as in the chain.
        ASSERT_TRUE(cut.readDDS(file.data(), file.size() - 2 * blockBytes, true, false));
        EXPECT_EQ(pixelsOf(cut), pixelsOf(image, 0)) << dxgi;
        // The 1 x 2 level is the top-left column of the third block.
        Image third;
        DdsHeader one = h;
        one.width = 1;
        one.height = 2;
        // A level count of 0 is read as a single level, so the lone block is a complete file.
        // Decoding it as a 1 x 2 picture must cut it to the same pixels as level 1 of the chain.
        one.mips = 0;
        Bytes alone =
            ddsFile(one, Bytes(data.begin() + 2 * blockBytes, data.begin() + 3 * blockBytes));
        ASSERT_TRUE(third.readDDS(alone.data(), alone.size(), true, false));
        EXPECT_EQ(pixelsOf(third), pixelsOf(image, 1)) << dxgi;
    }
}

// BC7 by hand: a mode 6 block (one subset, 7-bit endpoints with a p-bit each, 4-bit
// indices), and a block without a mode bit, which the format defines as transparent black.
TEST(DdsReader, Bc7BlocksByHand) {
    // Mode 6: bits 0-6 the mode (1 << 6); then R0 R1 G0 G1 B0 B1 A0 A1 (7 bits each), the
    // p-bits of the two endpoints, and 16 indices (4 bits, 3 for pixel 0).
    struct BitWriter {
        // The block starts as zeros and put sets bits without clearing any. Pixels 3 to 15 are not
        // written, so they keep index 0 and show the first endpoint.
        Bytes b = Bytes().zeros(16);
        int pos = 0;
        void put(unsigned v, int n) {
            // Bits go in lowest first and pos carries on between calls, so fields may straddle
            // bytes and the order of the put calls is the layout of the block.
            for (int i = 0; i < n; i++, pos++)
                if ((v >> i) & 1) b[pos / 8] |= (unsigned char)(1 << (pos % 8));
        }
    } w;
    w.put(1 << 6, 7);
    w.put(127, 7); // R0: 127 and p-bit 1 give 255
    w.put(0, 7);   // R1: 0 and p-bit 0 give 0
    w.put(64, 7);  // G0: 129
    w.put(64, 7);  // G1: 128
    w.put(0, 7);   // B0: 1
    w.put(127, 7); // B1: 254
    w.put(127, 7); // A0: 255
    w.put(127, 7); // A1: 254
    // An endpoint's 8-bit value is its 7 bits shifted left with the p-bit below. The p-bit 1 of
    // the first endpoint turns 64 into 129; the 0 of the second turns the same 64 into 128.
    w.put(1, 1);
    w.put(0, 1);
    // The top bit of pixel 0's index is implied to be zero, which is why it takes 3 bits. Writing
    // 4 would shift all later indices by one.
    w.put(0, 3);  // pixel 0: index 0
    w.put(15, 4); // pixel 1: index 15
    w.put(8, 4);  // pixel 2: index 8 (weight 34)
    Bytes mode6 = w.b;
    DdsHeader h;
    h.code = "DX10";
    h.dxgi = 98;
    Image image;
    ASSERT_TRUE(load(image, "a.dds", ddsFile(h, mode6)));
    Bytes got = pixelsOf(image);
    EXPECT_EQ((Bytes{255, 129, 1, 255}), Bytes(got.begin(), got.begin() + 4));
    EXPECT_EQ((Bytes{0, 128, 254, 254}), Bytes(got.begin() + 4, got.begin() + 8));
    // ((64 - 34) x e0 + 34 x e1 + 32) >> 6
    EXPECT_EQ((Bytes{120, 128, 135, 254}), Bytes(got.begin() + 8, got.begin() + 12));
    ASSERT_TRUE(load(image, "a.dds", ddsFile(h, mode6), false));
    EXPECT_EQ((Bytes{1, 129, 255, 255}), Bytes(image.pixels, image.pixels + 4));
    // All 128 bits are zero here, so no mode bit is found. The expected alpha is 0 as well, not
    // the 255 used for formats that have no alpha.
    ASSERT_TRUE(load(image, "a.dds", ddsFile(h, Bytes().zeros(16))));
    EXPECT_EQ(Bytes().zeros(64), pixelsOf(image));
}

// --- Messages --------------------------------------------------------------------------

TEST(ImageReaders, RefusalsNameWhatTheFileHolds) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // The defaults describe one plain two-dimensional texture, so each refusal row changes just
    // the field it is about. The 256 bytes cover a 4 x 4 picture even at 16 bytes a pixel, so a
    // short file cannot be the reason for the refusal.
    auto dx10 = [](uint32_t dxgi, uint32_t dimension = 3, uint32_t misc = 0, uint32_t array = 1) {
        DdsHeader h;
        h.code = "DX10";
        h.dxgi = dxgi;
        h.dimension = dimension;
        h.misc = misc;
        h.arraySize = array;
        return ddsFile(h, Bytes().zeros(256));
    };
    auto code = [](const char* c, uint32_t caps2 = 0) {
        DdsHeader h;
        h.code = c;
        h.caps2 = caps2;
        return ddsFile(h, Bytes().zeros(256));
    };
    DdsHeader numeric;
    numeric.pixelFlags = 4;
    Bytes d3d = ddsFile(numeric, Bytes().zeros(256));
    // Flag 4 says the code field at byte 84 is in use. The number is patched into the finished
    // file because DdsHeader takes the code as text.
    d3d.set32(84, 113);
    Bytes extended = dx10(98);
    DdsHeader palette;
    palette.bits = 8;
    palette.pixelFlags = 0x20;
    auto bmp = [](int bits, uint32_t compression, std::initializer_list<uint32_t> masks) {
        // The number of masks given also becomes maskCount, so an empty list writes none, as the
        // compression 1, 4 and 5 rows need.
        BmpHeader h;
        h.bits = bits;
        h.compression = compression;
        h.maskCount = int(masks.size());
        int i = 0;
        for (uint32_t m : masks)
            h.masks[i++] = m;
        return bmpFile(h, Bytes(), Bytes().zeros(4));
    };
    // Files one byte short of their 8 x 8 level: the size named is the stored kind's.
    auto cut = [](DdsHeader h, size_t bytes) {
        h.width = h.height = 8;
        return ddsFile(h, Bytes().zeros(bytes - 1));
    };
    DdsHeader bc7, bc4, masked16;
    bc7.code = "DX10";
    bc7.dxgi = 98;
    bc4.code = "ATI1";
    masked16.bits = 16;
    masked16.pixelFlags = 0x40;
    masked16.masks[0] = 0xF800;
    masked16.masks[1] = 0x7E0;
    masked16.masks[2] = 0x1F;
    // Each mask row breaks a single rule, so the message cannot depend on which check runs first:
    // 0xF0F has a gap, yet the blue 0xF0 sits inside that gap without overlapping it. The cut at
    // 140 bytes leaves 12 of the 20 bytes of the extended header behind the first 128.
    const Case cases[] = {
        {"a.dds", cut(bc7, 64),
         "file too short: 1 level of 8x8 BC7 blocks need 64 bytes, 63 present"},
        {"a.dds", cut(bc4, 32),
         "file too short: 1 level of 8x8 BC4 blocks need 32 bytes, 31 present"},
        {"a.dds", cut(masked16, 128),
         "file too short: 1 level of 8x8 16-bit pixels need 128 bytes, 127 present"},
        {"a.dds", dx10(95), "unsupported DDS format: DXGI 95 (BC6H_UF16)"},
        {"a.dds", dx10(2), "unsupported DDS format: DXGI 2 (R32G32B32A32_FLOAT)"},
        {"a.dds", dx10(81), "unsupported DDS format: DXGI 81 (BC4_SNORM)"},
        {"a.dds", dx10(500), "unsupported DDS format: DXGI 500 (unknown)"},
        {"a.dds", dx10(98, 4), "unsupported DDS format: volume texture of DXGI 98 (BC7_UNORM)"},
        {"a.dds", dx10(98, 3, 4), "unsupported DDS format: cube map of DXGI 98 (BC7_UNORM)"},
        {"a.dds", dx10(98, 3, 0, 6), "unsupported DDS format: array of 6 textures"},
        {"a.dds", code("BC5S"), "unsupported DDS format 'BC5S'"},
        {"a.dds", code("DXT2"), "unsupported DDS format 'DXT2'"},
        {"a.dds", code("DXT1", 0x200), "unsupported DDS format: cube map"},
        {"a.dds", code("DXT1", 0x200000), "unsupported DDS format: volume texture"},
        {"a.dds", d3d, "unsupported DDS format: D3DFMT 113 (A16B16G16R16F)"},
        {"a.dds", ddsFile(palette, Bytes().zeros(1024 + 16)),
         "unsupported DDS format: 8-bit palette indices"},
        {"a.dds", Bytes(extended.begin(), extended.begin() + 140),
         "file too short for a DDS extended header"},
        {"a.bmp", bmp(24, 4, {}), "BMP with JPEG data inside (compression 4) is not read"},
        {"a.bmp", bmp(24, 5, {}), "BMP with PNG data inside (compression 5) is not read"},
        {"a.bmp", bmp(32, 3, {0xFF, 0xFF00, 0x00FF00}),
         "BMP bit fields cannot be placed: blue mask 0xFF00 overlaps another"},
        {"a.bmp", bmp(32, 3, {0xF0F, 0xF000, 0xF0}),
         "BMP bit fields cannot be placed: red mask 0xF0F is not one run of bits"},
        {"a.bmp", bmp(16, 3, {0xF800, 0x7E0, 0x1F0000}),
         "BMP bit fields cannot be placed: blue mask 0x1F0000 lies outside the 16-bit pixel"},
        {"a.bmp", bmp(32, 3, {0, 0, 0}),
         "BMP bit fields cannot be placed: no red, green or blue mask"},
        {"a.bmp", bmp(16, 1, {}), "unsupported BMP compression 1 for 16-bit pixels"},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(load(image, c.name, c.file)) << c.message;
        // The text is compared whole, so rewording a message in a reader means changing this table
        // too. It is read straight after the failed load, before another load can replace it.
        EXPECT_STREQ(c.message, lastImageError());
    }
}

} // namespace
