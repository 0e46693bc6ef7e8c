// Processing results bit for bit: box-filtered mipmaps, the block decoders' rounding, the
// resampling filters, normal maps and greyscale; and the refusals that leave an Image as it was.
#include "image/image.h"
#include "image/image_internal.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace {

// The bytes are copied into a malloc buffer that the image then owns. setPixels is told of no
// chain, and mipCount is set by hand afterwards, so that a test can describe a partial chain;
// pixels must then hold that many packed levels. At least one byte is requested, as malloc(0) may
// return null.
void fill(Image& image, int w, int h, PixelFormat f, const Bytes& pixels, int levels = 1) {
    unsigned char* p = (unsigned char*)malloc(pixels.size() ? pixels.size() : 1);
    memcpy(p, pixels.data(), pixels.size());
    image.setPixels(p, w, h, f, true, false);
    image.mipCount = levels;
}

// Returns a copy, which stays valid after the image changes its buffer. A level that does not
// exist gives empty Bytes, so comparing it with expected pixels fails instead of reading through
// null.
Bytes level(const Image& image, int i) {
    const unsigned char* p = image.levelPointer(i);
    return p ? Bytes(p, p + image.byteSize(i, 1)) : Bytes();
}

// Copies the floats' representation in the machine's own byte order, so comparisons are bit for
// bit and not within a tolerance.
Bytes bytesOf(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) {
        unsigned char raw[4];
        memcpy(raw, &v, 4);
        b.add(Bytes{raw[0], raw[1], raw[2], raw[3]});
    }
    return b;
}

// --- Mipmaps ---------------------------------------------------------------------------

TEST(GenerateMipmaps, BoxFilterRoundsAndRepeatsEdges) {
    Image image;
    // With a single row, each pair counts twice: (2 x (10 + 20) + 2) >> 2 = 15 and (2 x (30 + 41)
    // + 2) >> 2 = 36. The last level is made from those rounded results: (2 x (15 + 36) + 2) >> 2
    // = 26.
    fill(image, 4, 1, L8, Bytes{10, 20, 30, 41});
    ASSERT_TRUE(image.generateMipmaps());
    EXPECT_EQ(3, image.mipCount);
    EXPECT_EQ((Bytes{15, 36}), level(image, 1));
    EXPECT_EQ((Bytes{26}), level(image, 2));
}

TEST(GenerateMipmaps, EveryFilteredFormat) {
    Image rgba;
    fill(rgba, 2, 2, RGBA8, Bytes{0, 1, 2, 3, 1, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 4});
    ASSERT_TRUE(rgba.generateMipmaps());
    EXPECT_EQ((Bytes{0, 1, 2, 3}), level(rgba, 1)); // (1 + 2) >> 2 = 0, (13 + 2) >> 2 = 3

    Image f;
    // Float levels are plain means without a rounding term. 1.5 and 0.375 are exact in binary, so
    // comparing bytes is sound.
    fill(f, 2, 1, LA32F, bytesOf({1.0f, 0.5f, 2.0f, 0.25f}));
    ASSERT_TRUE(f.generateMipmaps());
    EXPECT_EQ(bytesOf({1.5f, 0.375f}), level(f, 1));

    Image packed; // red fields 31 + 30 + 31 + 30, green 63 x 4, blue 1 + 0 + 0 + 0: truncated
    Bytes words = Bytes()
                      .u16((31 << 11) | (63 << 5) | 1)
                      .u16((30 << 11) | (63 << 5))
                      .u16((31 << 11) | (63 << 5))
                      .u16((30 << 11) | (63 << 5));
    fill(packed, 2, 2, RGB565, words);
    ASSERT_TRUE(packed.generateMipmaps());
    // The red sum 122 / 4 = 30.5 becomes 30; the + 2 used for byte channels would have given 31.
    EXPECT_EQ(Bytes().u16((30 << 11) | (63 << 5) | 0), level(packed, 1));
}

// Wide levels take the vectorised path; every byte must still follow (a + b + c + d + 2) >> 2.
TEST(GenerateMipmaps, WideLevelsMatchTheFormulaForEveryFormat) {
    for (PixelFormat f : {L8, LA8, RGB8, RGBA8})
        for (int w : {64, 37, 2}) {
            int h = w == 2 ? 1 : 6, b = bytesPerPixel(f);
            Bytes pixels;
            // The seed depends only on width and format, so a failure repeats exactly. The shift
            // by 23 takes the bytes from the upper bits, since the low bits of this kind of
            // generator repeat after short periods.
            unsigned seed = unsigned(w * 31 + f);
            for (int i = 0; i < w * h * b; i++)
                pixels.u8((seed = seed * 1103515245u + 12345u) >> 23);
            Image image;
            fill(image, w, h, f, pixels);
            ASSERT_TRUE(image.generateMipmaps());
            Bytes got = level(image, 1);
            // An odd last column has no partner and is left out: width 37 gives 18 pixels, made
            // from columns 0 to 35.
            int dw = w / 2, dh = h > 1 ? h / 2 : 1;
            ASSERT_EQ(size_t(dw) * dh * b, got.size());
            for (int y = 0; y < dh; y++)
                for (int x = 0; x < dw; x++)
                    for (int c = 0; c < b; c++) {
                        auto at = [&](int sx, int sy) {
                            return int(pixels[(size_t(sy) * w + sx) * b + c]);
                        };
                        // A level of one row has no row below, so the same row is read twice and
                        // the divisor of 4 still holds.
                        int y1 = h > 1 ? 2 * y + 1 : 2 * y;
                        int expect = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, y1) +
                                      at(2 * x + 1, y1) + 2) >>
                                     2;
                        ASSERT_EQ(expect, got[(size_t(y) * dw + x) * b + c])
                            << formatName(f) << " " << w << " at " << x << "," << y;
                    }
        }
}

// Every quad of values near the ends of the byte range and around a half, one quad a
// channel, where a rounding shortcut of the vectorised path would be off by one.
TEST(GenerateMipmaps, EveryQuadOfEdgeValuesRoundsAsTheFormula) {
    const int values[8] = {0, 1, 2, 3, 127, 128, 254, 255};
    // Four values out of eight make 8 x 8 x 8 x 8 = 4096 quads. At one quad a channel and four
    // channels a pixel, they fill 1024 pixels of level 1, hence a source of 2048 x 2.
    const int dw = 1024, w = 2 * dw, h = 2;
    std::vector<unsigned char> pixels(size_t(w) * h * 4);
    std::vector<int> expect(size_t(dw) * 4);
    for (int q = 0; q < 4096; q++) {
        // The four octal digits of q pick the four values. The quad 0, 1, 1, 0 shows the point:
        // the formula gives (2 + 2) >> 2 = 1, while for 0, 1, 0, 0 it gives 3 >> 2 = 0, where
        // averaging in pairs with rounding up each time would give 1.
        int a = values[q & 7], b = values[(q >> 3) & 7], c = values[(q >> 6) & 7],
            d = values[q >> 9];
        int x = q / 4, channel = q % 4;
        pixels[size_t(2 * x) * 4 + channel] = (unsigned char)a;
        pixels[size_t(2 * x + 1) * 4 + channel] = (unsigned char)b;
        pixels[(size_t(w) + 2 * x) * 4 + channel] = (unsigned char)c;
        pixels[(size_t(w) + 2 * x + 1) * 4 + channel] = (unsigned char)d;
        // Pixel q / 4 and channel q % 4 land at byte q of level 1, so expect and the result share
        // one index.
        expect[q] = (a + b + c + d + 2) >> 2;
    }
    Bytes bytes;
    for (unsigned char v : pixels)
        bytes.u8(v);
    Image image;
    fill(image, w, h, RGBA8, bytes);
    ASSERT_TRUE(image.generateMipmaps());
    Bytes got = level(image, 1);
    ASSERT_EQ(expect.size(), got.size());
    for (int q = 0; q < 4096; q++)
        ASSERT_EQ(expect[q], int(got[q])) << "quad " << q;
}

// The levels are made row by row, each as soon as the rows above it are there: every level
// of the chain must still be the box filter of the level before it.
TEST(GenerateMipmaps, EveryLevelIsTheBoxOfTheOneBefore) {
    struct Shape {
        int w, h;
    };
    for (PixelFormat f : {L8, RGB8, RGBA8})
        for (Shape shape : {Shape{64, 64}, Shape{37, 6}, Shape{6, 37}, Shape{1, 9}, Shape{9, 1},
                            Shape{130, 3}, Shape{48, 20}}) {
            const int b = bytesPerPixel(f);
            Bytes pixels;
            unsigned seed = unsigned(shape.w * 131 + shape.h * 7 + f);
            for (int i = 0; i < shape.w * shape.h * b; i++)
                pixels.u8((seed = seed * 1103515245u + 12345u) >> 23);
            Image image;
            fill(image, shape.w, shape.h, f, pixels);
            ASSERT_TRUE(image.generateMipmaps());
            // Each expected level is computed from the expected level before it, starting at the
            // source, so the reference never depends on the pixels under test.
            Bytes above = pixels;
            int w = shape.w, h = shape.h;
            for (int l = 1; l < image.mipCount; l++) {
                int dw = w > 1 ? w / 2 : 1, dh = h > 1 ? h / 2 : 1;
                Bytes expect;
                for (int y = 0; y < dh; y++)
                    for (int x = 0; x < dw; x++)
                        for (int c = 0; c < b; c++) {
                            auto at = [&](int sx, int sy) {
                                return int(above[(size_t(sy) * w + sx) * b + c]);
                            };
                            // A side that has reached 1 uses its only column or row twice. Shapes
                            // such as 1 x 9 and 9 x 1 start that way, while 37 x 6 gets there
                            // after 18 x 3 and 9 x 1.
                            int x1 = w > 1 ? 2 * x + 1 : 2 * x, y1 = h > 1 ? 2 * y + 1 : 2 * y;
                            expect.u8((unsigned char)((at(2 * x, 2 * y) + at(x1, 2 * y) +
                                                       at(2 * x, y1) + at(x1, y1) + 2) >>
                                                      2));
                        }
                ASSERT_EQ(expect, level(image, l))
                    << formatName(f) << " " << shape.w << "x" << shape.h << " level " << l;
                above = expect;
                w = dw;
                h = dh;
            }
            // The loop runs by the image's own mipCount; ending at 1 x 1 shows that the chain was
            // not cut short.
            EXPECT_EQ(1, w);
            EXPECT_EQ(1, h);
        }
}

TEST(GenerateMipmaps, OddSizesStayInsideTheirLevels) {
    Image image;
    // Equal pixels average to themselves, (800 + 2) >> 2 = 200, so a different byte in a smaller
    // level would mean a sample from outside the level above or a pixel left unwritten.
    fill(image, 5, 3, RGB8, Bytes().fill(45, 200));
    ASSERT_TRUE(image.generateMipmaps());
    EXPECT_EQ(3, image.mipCount);
    EXPECT_EQ(Bytes().fill(6, 200), level(image, 1)); // 2 x 1
    EXPECT_EQ(Bytes().fill(3, 200), level(image, 2));
}

TEST(GenerateMipmaps, CompletesAPartialChainAndLeavesOneByOne) {
    Image image;
    // The given level 1 holds 4s, which is not the average of the 8s above it. Had it been kept,
    // the check for 8s below would fail, and so would the last level made from it.
    Bytes pixels = Bytes().fill(64, 8).fill(16, 4); // 8 x 8 L8 with one level below
    fill(image, 8, 8, L8, pixels, 2);
    ASSERT_TRUE(image.generateMipmaps());
    EXPECT_EQ(4, image.mipCount);
    EXPECT_EQ(Bytes().fill(16, 8), level(image, 1)); // regenerated from level 0
    EXPECT_EQ((Bytes{8}), level(image, 3));

    // A 1 x 1 image already has its full chain, so the call succeeds and adds nothing.
    Image one;
    fill(one, 1, 1, RGBA8, Bytes{1, 2, 3, 4});
    ASSERT_TRUE(one.generateMipmaps());
    EXPECT_EQ(1, one.mipCount);
    EXPECT_EQ(4, one.byteSize(0, AllLevels));
}

TEST(GenerateMipmaps, BorrowedBuffersAreCopiedBeforeGrowing) {
    // This array has room for level 0 only and cannot be reallocated, so the chain has to go into
    // a new buffer that the image owns. Its one added pixel is (0 + 4 + 8 + 12 + 2) >> 2 = 6.
    unsigned char borrowed[4] = {0, 4, 8, 12};
    Image image;
    image.setPixels(borrowed, 2, 2, L8, false, false);
    ASSERT_TRUE(image.generateMipmaps());
    EXPECT_TRUE(image.ownsPixels);
    EXPECT_NE(borrowed, image.pixels);
    EXPECT_EQ((Bytes{6}), level(image, 1));
}

TEST(Processing, RefusedFormatsLeaveTheImageUnchanged) {
    // Each row gives a format and whether each of the four operations accepts it. Accepting one
    // does not imply another: RGB565 can be mipmapped but not resized, and L8 can become a normal
    // map but not greyscale.
    struct Case {
        PixelFormat format;
        bool mipmaps, resize, greyscale, normalMap;
    } cases[] = {
        {DXT1, false, false, false, false},
        {L16, false, false, false, false},
        {RGBA16, false, false, false, false},
        {RGB16F, false, false, false, false},
        {OneChannel16, false, false, false, false},
        {OneChannel24, false, false, false, false},
        {RGB565, true, false, false, false},
        {RGB32F, true, false, false, false},
        {LA8, true, true, false, false},
        {L8, true, true, false, true},
        {RGB8, true, true, true, false},
    };
    for (const Case& c : cases) {
        struct Op {
            bool expect;
            // Lambdas without captures convert to plain function pointers, which lets operations
            // with different arguments share one table.
            bool (*run)(Image&);
        } ops[] = {
            {c.mipmaps, [](Image& i) { return i.generateMipmaps(); }},
            {c.resize, [](Image& i) { return i.resize(8, 8, FilterBilinear); }},
            {c.greyscale, [](Image& i) { return i.toGreyscale(true, true); }},
            {c.normalMap, [](Image& i) { return i.toNormalMap(true, false); }},
        };
        for (const Op& op : ops) {
            // Every operation starts from a fresh image, since one that succeeds may change the
            // format, size or buffer that the next would see.
            Image image;
            // 256 bytes cover 4 x 4 pixels of up to 16 bytes, so one buffer size serves each
            // format in the table.
            Bytes pixels = Bytes().fill(256, 7);
            fill(image, 4, 4, c.format, pixels);
            unsigned char* before = image.pixels;
            EXPECT_EQ(op.expect, op.run(image)) << formatName(c.format);
            if (!op.expect) {
                // The same pointer, and not merely equal bytes, is required: a refusal must come
                // before the buffer is replaced.
                EXPECT_EQ(before, image.pixels);
                EXPECT_EQ(c.format, image.format);
                EXPECT_EQ(1, image.mipCount);
                EXPECT_EQ(4, image.width);
            }
        }
    }
}

// --- Block decoding --------------------------------------------------------------------

Bytes colourBlock(unsigned c0, unsigned c1, unsigned indexByte) {
    // Two 5-6-5 end points, then one byte for each row of four 2-bit indices. Repeating a byte
    // gives all 16 pixels the same index: 0x00 is index 0, 0x55 is 1, 0xAA is 2 and 0xFF is 3.
    return Bytes().u16(c0).u16(c1).fill(4, (unsigned char)indexByte);
}

// With the default size the image is exactly one block. A failed decode is reported, but the
// function still returns whatever level 0 then holds.
Bytes decodeOne(PixelFormat f, const Bytes& block, bool rgbOrder = true, int w = 4, int h = 4) {
    Image image;
    fill(image, w, h, f, block);
    EXPECT_TRUE(image.decompress(rgbOrder));
    return level(image, 0);
}

Bytes repeat(const Bytes& pixel, int n) {
    Bytes b;
    for (int i = 0; i < n; i++)
        b.add(pixel);
    return b;
}

TEST(Decompress, ColourBlocks) {
    // End points widen by shifting, so 31 becomes 248 and 63 becomes 252. In DXT1 the order of the
    // end points selects the mode: first above second gives four colours, otherwise three and
    // black. DXT3 keeps four colours in either case, so the block 0x1234, 0x1234 with index 3 is
    // black in DXT1 but 16, 68, 160 in DXT3.
    struct Case {
        PixelFormat format;
        Bytes block, pixel;
    } cases[] = {
        {DXT1, colourBlock(0xFFFF, 0x0000, 0x55), {0, 0, 0}},       // all indices 1
        {DXT1, colourBlock(0xFFFF, 0x0000, 0x00), {248, 252, 248}}, // all indices 0
        {DXT1, colourBlock(0xFFFF, 0x0000, 0xAA), {165, 168, 165}}, // (2 x 248 + 0 + 1) / 3
        {DXT1, colourBlock(0x0000, 0xFFFF, 0xAA), {124, 126, 124}}, // three colours: average
        {DXT1, colourBlock(0x1234, 0x1234, 0xFF), {0, 0, 0}},       // three colours: black
        {DXT1, colourBlock(0xF800, 0x001F, 0x00), {248, 0, 0}},
        {DXT3, Bytes().fill(8, 0xFF).add(colourBlock(0x1234, 0x1234, 0xFF)), {16, 68, 160, 255}},
        {DXT5, Bytes{255, 0}.fill(6, 0).add(colourBlock(0x001F, 0, 0)), {0, 0, 248, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(repeat(c.pixel, 16), decodeOne(c.format, c.block)) << formatName(c.format);
    // Red and blue change places without rgbOrder.
    EXPECT_EQ(repeat({0, 0, 248}, 16), decodeOne(DXT1, colourBlock(0xF800, 0x001F, 0x00), false));
}

TEST(Decompress, ExplicitAndInterpolatedAlpha) {
    // DXT3: 4 bits per pixel, leftmost lowest; value x 17.
    Bytes dxt3 = Bytes().u16(0x3210).u16(0xFFFF).u16(0).u16(0).add(colourBlock(0, 0, 0));
    // Alpha is every fourth byte from 3. The word 0x3210 gives 0, 1, 2, 3 from its lowest digit
    // up, times 17; byte 35 belongs to the first pixel of the third row.
    Bytes out = decodeOne(DXT3, dxt3);
    EXPECT_EQ(
        (Bytes{0, 17, 34, 51, 255, 255, 255, 255, 0}),
        (Bytes{out[3], out[7], out[11], out[15], out[19], out[23], out[27], out[31], out[35]}));

    // With a0 above a1 there are six steps between them: index 2 is (6 x 255 + 0) / 7 = 218 and
    // index 7 is 255 / 7 = 36. Otherwise there are four, index 2 being 255 / 5 = 51, and indices 6
    // and 7 stand for 0 and 255. Equal end points belong to the second kind.
    struct Case {
        unsigned a0, a1, index;
        unsigned char alpha;
    } cases[] = {
        {255, 0, 2, 218}, {255, 0, 7, 36}, {0, 255, 7, 255},   {0, 255, 6, 0},
        {0, 255, 2, 51},  {10, 10, 5, 10}, {200, 100, 0, 200}, {200, 100, 1, 100},
    };
    for (const Case& c : cases) {
        // Sixteen 3-bit indices make 48 bits, written as six bytes from the lowest. Some indices
        // straddle two bytes, which is why they are assembled in one 64-bit value first.
        uint64_t bits = 0;
        for (int i = 0; i < 16; i++)
            bits |= uint64_t(c.index) << (3 * i);
        Bytes block{(unsigned char)c.a0, (unsigned char)c.a1};
        for (int i = 0; i < 6; i++)
            block.u8((bits >> (8 * i)) & 255);
        block.add(colourBlock(0, 0, 0));
        Bytes px = decodeOne(DXT5, block);
        EXPECT_EQ(c.alpha, px[3]) << c.a0 << " " << c.a1 << " index " << c.index;
        // Byte 63 is the alpha of the last pixel, whose index sits in the top three bits of the
        // 48.
        EXPECT_EQ(c.alpha, px[63]);
    }
}

TEST(Decompress, Ati2RebuildsTheThirdChannel) {
    // First half: green 127 (a0 = a1 = 127); second half: red 255.
    Bytes block = Bytes{127, 127}.zeros(6).add(Bytes{255, 255}).zeros(6);
    // The third channel completes a unit vector, with bytes standing for -1 to 1. Red 255 is
    // already 1, and green 127 is slightly below zero, so the squares add up to just over 1. What
    // is left under the root is negative and has to count as 0, which is stored as 127.
    EXPECT_EQ(repeat({255, 127, 127}, 16), decodeOne(ATI2, block, true));
    EXPECT_EQ(repeat({127, 127, 255}, 16), decodeOne(ATI2, block, false));
    Bytes flat = Bytes{128, 128}.zeros(6).add(Bytes{128, 128}).zeros(6);
    EXPECT_EQ(repeat({128, 128, 254}, 16), decodeOne(ATI2, flat, true)); // 127.5 + 127.4990
}

TEST(Decompress, SmallAndOddLevelsUseTheTopLeftOfTheirBlocks) {
    // 5 x 3 DXT1 with 3 levels: 2 + 1 + 1 blocks; block 1 is red, the others blue.
    Bytes blue = colourBlock(0x001F, 0, 0), red = colourBlock(0xF800, 0, 0);
    // Blocks in order: blue and red for the 5 x 3 level, red for 2 x 1, blue for 1 x 1.
    // Neighbouring levels differ in colour, so starting a level at the wrong block would show.
    Bytes chain = Bytes(blue).add(red).add(red).add(blue);
    Image image;
    fill(image, 5, 3, DXT1, chain, 3);
    ASSERT_TRUE(image.decompress(true));
    EXPECT_EQ(RGB8, image.format);
    Bytes l0 = level(image, 0);
    ASSERT_EQ(45u, l0.size());
    // Block 0 covers columns 0 to 3 and block 1 only column 4. Pixel (4, 2) is number 2 x 5 + 4 =
    // 14, the last of the level.
    EXPECT_EQ((Bytes{0, 0, 248}), Bytes(l0.begin() + 3 * 3, l0.begin() + 3 * 4));   // (3, 0)
    EXPECT_EQ((Bytes{248, 0, 0}), Bytes(l0.begin() + 3 * 14, l0.begin() + 3 * 15)); // (4, 2)
    EXPECT_EQ(repeat({248, 0, 0}, 2), level(image, 1));
    EXPECT_EQ(repeat({0, 0, 248}, 1), level(image, 2));
}

// The byte-shuffling decoder (whole blocks, where the processor has it) and the plain one
// give the same bytes for random blocks, whole and clipped, in both channel orders.
TEST(Decompress, ShuffledAndPlainDecodersAgree) {
    // Width 64 starts with whole blocks, 13 x 7 cuts blocks at the right and bottom edges, and 2 x
    // 2 is smaller than a block from the start. The chains below add further clipped levels.
    for (PixelFormat f : {DXT1, DXT3, DXT5, ATI2})
        for (int w : {64, 13, 2})
            for (bool rgbOrder : {false, true}) {
                int h = w == 13 ? 7 : w;
                Image image;
                // Only the size and format are needed to work out the level count and the number
                // of block bytes; fill() attaches the pixels once they have been generated.
                image.width = w;
                image.height = h;
                image.format = f;
                int levels = image.fullMipCount();
                Bytes blocks;
                unsigned seed = unsigned(w * 7 + f);
                for (int i = 0; i < image.byteSize(0, levels); i++)
                    blocks.u8((seed = seed * 1103515245u + 12345u) >> 23);
                fill(image, w, h, f, blocks, levels);
                // DXT1 and ATI2 decode to three bytes a pixel, DXT3 and DXT5 to four. The output
                // buffers must be sized for this format, as decodeBlocks writes into memory that
                // the caller provides.
                PixelFormat to = f == DXT1 || f == ATI2 ? RGB8 : RGBA8;
                Bytes shuffled = Bytes().zeros(image.byteSize(0, levels, to)), plain = shuffled;
                // The last argument asks for the shuffling decoder or the plain one. Both outputs
                // start as zeros, so a nonzero byte that only one of them writes shows up as a
                // difference.
                decodeBlocks(image, rgbOrder, shuffled.data(), true);
                decodeBlocks(image, rgbOrder, plain.data(), false);
                EXPECT_EQ(plain, shuffled) << formatName(f) << " " << w << "x" << h;
            }
}

// Every pair of end-point alphas, each block using all eight indices, through both decoders.
TEST(Decompress, EveryAlphaPairAgrees) {
    Bytes blocks;
    uint64_t indices = 0;
    // i & 7 runs through 0 to 7 twice, once in each half of the block.
    for (int i = 0; i < 16; i++)
        indices |= uint64_t(i & 7) << (3 * i);
    // All 65536 ordered pairs include a0 above, equal to and below a1, so both ways of
    // interpolating alpha are covered.
    for (int a0 = 0; a0 < 256; a0++)
        for (int a1 = 0; a1 < 256; a1++) {
            blocks.u8(a0).u8(a1);
            for (int i = 0; i < 6; i++)
                blocks.u8((indices >> (8 * i)) & 255);
            // 0xE4 is 11 10 01 00 in binary, so each row uses colour indices 0, 1, 2 and 3 from
            // left to right.
            blocks.add(colourBlock(0x1234, 0x4321, 0xE4));
        }
    Image image;
    // 1024 / 4 = 256 blocks each way, one for each pair.
    fill(image, 1024, 1024, DXT5, blocks); // 65536 blocks
    Bytes shuffled = Bytes().zeros(image.byteSize(0, 1, RGBA8)), plain = shuffled;
    decodeBlocks(image, true, shuffled.data(), true);
    decodeBlocks(image, true, plain.data(), false);
    EXPECT_TRUE(plain == shuffled);
}

TEST(Decompress, OtherFormatsAreLeftAlone) {
    Image image;
    fill(image, 1, 1, RGB8, Bytes{1, 2, 3});
    unsigned char* before = image.pixels;
    // An uncompressed format counts as success, so callers can call decompress() without looking
    // at the format first; the buffer is not even reallocated.
    EXPECT_TRUE(image.decompress(true));
    EXPECT_EQ(before, image.pixels);
}

// --- Resampling ------------------------------------------------------------------------

TEST(Resize, Filters) {
    // Positions map the first sample to the first and the last to the last, and fractions are cut
    // off. Nearest from 2 to 5 pixels computes i x 1 / 4 = 0, 0, 0, 0, 1, so the second pixel
    // appears only at the end. A target of one pixel takes the first source pixel. The bicubic 4
    // to 7 case would dip below 0 and rise above 255 beside the step without clamping.
    struct Case {
        int filter;
        int w, h;
        Bytes in;
        int nw, nh;
        Bytes out;
    } cases[] = {
        {FilterBilinear, 2, 2, {0, 255, 0, 255}, 3, 2, {0, 127, 255, 0, 127, 255}},
        {FilterBilinear, 1, 2, {0, 255}, 1, 3, {0, 127, 254}}, // last row: 255/256 of the way
        {FilterBilinear, 2, 1, {10, 20}, 1, 1, {10}},
        {FilterNearest, 4, 1, {1, 2, 3, 4}, 2, 1, {1, 4}},
        {FilterNearest, 2, 1, {1, 2}, 5, 1, {1, 1, 1, 1, 2}},
        {FilterBicubic, 2, 1, {0, 255}, 3, 1, {0, 127, 255}},
        {FilterBicubic, 1, 2, {0, 255}, 1, 3, {0, 127, 255}},
        {FilterBicubic, 4, 1, {0, 0, 255, 255}, 7, 1, {0, 0, 0, 127, 255, 255, 255}}, // clamped
        {FilterBicubic, 3, 1, {9, 80, 200}, 3, 1, {9, 80, 200}},
    };
    for (const Case& c : cases) {
        Image image;
        fill(image, c.w, c.h, L8, c.in);
        ASSERT_TRUE(image.resize(c.nw, c.nh, c.filter));
        EXPECT_EQ(c.nw, image.width);
        EXPECT_EQ(1, image.mipCount);
        EXPECT_EQ(c.out, level(image, 0)) << "filter " << c.filter << " " << c.w << "x" << c.h;
    }
}

// The filters' formulas written out plainly, pixel by pixel, against the filters' row
// caches and column tables, on a random picture scaled up and down.
int referenceCubic(int64_t q0, int64_t q1, int64_t q2, int64_t q3, int64_t e) {
    // The curve runs from q1 at e = 0 to q2 at e = 128, e being in 128ths; 2097152 is 128 cubed,
    // which the final shift takes out again. For 0, 0, 0, 255 at e = 64 the result is about -32:
    // it is returned unclamped, so the caller has to clamp.
    int64_t i = ((q0 - q1) * 128 + (e - 128) * (q3 + q1 - q0 - q2)) * e + (q2 - q0) * 16384;
    return int((e * i + q1 * 2097152) >> 21);
}

// Takes interleaved pixels of b channels and recomputes each output byte from the source, keeping
// nothing between pixels. Any filter other than FilterBilinear is treated as bicubic, so it is no
// reference for FilterNearest.
Bytes referenceResize(const Bytes& src, int w, int h, int b, int nw, int nh, int filter) {
    // Coordinates outside the picture repeat its edge, so the filters below can ask for neighbours
    // without checking.
    auto at = [&](int x, int y, int c) {
        x = std::min(std::max(x, 0), w - 1);
        y = std::min(std::max(y, 0), h - 1);
        return int(src[(size_t(y) * w + x) * b + c]);
    };
    // Gives a fixed-point source position with unit steps to a pixel. From 17 to 29 pixels with
    // unit 256, i = 1 gives 16 x 256 / 28 = 146 and i = 28 gives 4096, exactly pixel 16. A target
    // of one pixel returns 0 and avoids dividing by zero.
    auto pos = [](int i, int from, int to, int unit) {
        return to <= 1 ? 0 : int(int64_t(i) * (from - 1) * unit / (to - 1));
    };
    Bytes out;
    for (int y = 0; y < nh; y++)
        for (int x = 0; x < nw; x++)
            for (int c = 0; c < b; c++) {
                if (filter == FilterBilinear) {
                    // The last row is taken 1/256 early, while columns are not. From 13 to 31 rows
                    // it lies at 12 x 256 - 1 = 3071, that is row 11 with weight 255, so a little
                    // of row 11 remains in it. This must match resize() or the last rows differ.
                    int fy = pos(y, h, nh, 256) - (y == nh - 1 ? 1 : 0), fx = pos(x, w, nw, 256);
                    int sy = fy >> 8, wy = fy & 255, sx = fx >> 8, wx = fx & 255;
                    // The four weights add up to 256 x 256 = 65536, which the shift by 16 removes,
                    // cutting off the fraction. The largest sum, 255 x 65536, fits an int.
                    out.u8((at(sx, sy, c) * (256 - wx) * (256 - wy) +
                            at(sx + 1, sy, c) * wx * (256 - wy) +
                            at(sx, sy + 1, c) * (256 - wx) * wy +
                            at(sx + 1, sy + 1, c) * wx * wy) >>
                           16);
                } else {
                    // Bicubic positions count 128ths, to match the e of referenceCubic, and the
                    // last row is not moved.
                    int fy = pos(y, h, nh, 128), fx = pos(x, w, nw, 128);
                    int sy = fy >> 7, ty = fy & 127, sx = fx >> 7, tx = fx & 127;
                    // Filters one source row across. The result may lie outside 0 to 255 and is
                    // kept that way, since clamping here would change the vertical pass.
                    auto rowValue = [&](int r) {
                        return referenceCubic(at(sx - 1, r, c), at(sx, r, c), at(sx + 1, r, c),
                                              at(sx + 2, r, c), tx);
                    };
                    int v1 = rowValue(sy), v2 = rowValue(std::min(sy + 1, h - 1));
                    // Above the first row and below the last, the nearest row's value stands in
                    // for the missing one.
                    int v0 = sy >= 1 ? rowValue(sy - 1) : v1,
                        v3 = sy + 2 < h ? rowValue(sy + 2) : v2;
                    // The only clamp comes after both passes, just before the value becomes a
                    // byte.
                    out.u8(std::min(std::max(referenceCubic(v0, v1, v2, v3, ty), 0), 255));
                }
            }
    return out;
}

TEST(Resize, MatchesThePlainFormulasUpAndDown) {
    const int w = 17, h = 13;
    for (PixelFormat f : {L8, RGB8, RGBA8}) {
        int b = bytesPerPixel(f);
        Bytes src;
        unsigned seed = 5;
        for (int i = 0; i < w * h * b; i++)
            src.u8((seed = seed * 1103515245u + 12345u) >> 23);
        // Enlarging, shrinking, the unchanged size, a single column, and wider but lower at once.
        // The single column exercises the case of one target pixel.
        const int sizes[][2] = {{29, 31}, {7, 5}, {17, 13}, {1, 40}, {64, 2}};
        for (int filter : {FilterBilinear, FilterBicubic})
            for (const auto& size : sizes) {
                Image image;
                fill(image, w, h, f, src);
                ASSERT_TRUE(image.resize(size[0], size[1], filter));
                EXPECT_EQ(referenceResize(src, w, h, b, size[0], size[1], filter), level(image, 0))
                    << formatName(f) << " filter " << filter << " to " << size[0] << "x" << size[1];
            }
    }
}

TEST(Resize, ChannelsAreFilteredSeparately) {
    Image image;
    // The middle pixel is halfway in each channel by itself: 255 / 2 = 127, 100 stays, 200 / 2 =
    // 100, and alpha (255 + 55) / 2 = 155. Alpha does not weight the colours.
    fill(image, 2, 1, RGBA8, Bytes{0, 100, 200, 255, 255, 100, 0, 55});
    ASSERT_TRUE(image.resize(3, 1, FilterBilinear));
    EXPECT_EQ((Bytes{0, 100, 200, 255, 127, 100, 100, 155, 255, 100, 0, 55}), level(image, 0));
}

TEST(Resize, RefusesBadSizesAndFilters) {
    Image image;
    fill(image, 2, 2, L8, Bytes{1, 2, 3, 4});
    // A zero side, a side above the accepted size and an unknown filter number each return false,
    // and the image keeps its width.
    EXPECT_FALSE(image.resize(0, 4, FilterBilinear));
    EXPECT_FALSE(image.resize(4, 40000, FilterBilinear));
    EXPECT_FALSE(image.resize(4, 4, 3));
    EXPECT_EQ(2, image.width);
}

// --- Normal maps and greyscale ---------------------------------------------------------

TEST(NormalMap, FlatAndSteppedHeights) {
    Image flat;
    fill(flat, 2, 2, L8, Bytes().fill(4, 90));
    // The first argument puts X first and Z last, and the second asks for an alpha channel.
    // Without a slope X and Y are stored as 127, and Z is at its highest, 254.
    ASSERT_TRUE(flat.toNormalMap(true, false));
    EXPECT_EQ(RGB8, flat.format);
    EXPECT_EQ(repeat({127, 127, 254}, 4), level(flat, 0));

    // Columns 255, 128, 0: the middle column sees dx = 1020, dy = 0.
    Image step;
    fill(step, 3, 3, L8, Bytes{255, 128, 0, 255, 128, 0, 255, 128, 0});
    ASSERT_TRUE(step.toNormalMap(true, true));
    EXPECT_EQ(RGBA8, step.format);
    Bytes out = level(step, 0);
    // The neighbouring columns are weighted 1, 2, 1 down the rows, so dx = 4 x (255 - 0) = 1020.
    // Alpha keeps the pixel's own height, 128.
    EXPECT_EQ((Bytes{251, 127, 158, 128}), Bytes(out.begin() + 4, out.begin() + 8));
    // The first column wraps round: left neighbour 0, right 128 gives dx = -512.
    Image again;
    fill(again, 3, 3, L8, Bytes{255, 128, 0, 255, 128, 0, 255, 128, 0});
    ASSERT_TRUE(again.toNormalMap(false, false));
    Bytes o = level(again, 0);
    // Bytes 3 to 5 are the second pixel, in the same middle column as above: its 158 and 251 have
    // changed places.
    EXPECT_EQ(158, o[4 * 0 + 3 + 0]); // Z first without rgbOrder
    EXPECT_EQ(251, o[3 + 2]);
}

TEST(NormalMap, EveryLevel) {
    Image image;
    // Four bytes of level 0 and one of level 1. As each pixel grows to three bytes, level 1 moves
    // from offset 4 to offset 12 and must be converted as well.
    fill(image, 2, 2, L8, Bytes().fill(5, 3), 2);
    ASSERT_TRUE(image.toNormalMap(true, false));
    EXPECT_EQ(2, image.mipCount);
    EXPECT_EQ(repeat({127, 127, 254}, 1), level(image, 1));
}

TEST(Greyscale, Weights) {
    // Full red, green and blue give 77, 150 and 28, which add up to 255, so white stays white. The
    // same bytes 255, 0, 0 are red or blue depending on rgbOrder, hence 77 or 28.
    struct Case {
        Bytes pixel;
        bool rgbOrder;
        unsigned char grey;
    } cases[] = {
        {{255, 255, 255}, true, 255}, {{255, 0, 0}, true, 77}, {{255, 0, 0}, false, 28},
        {{0, 255, 0}, true, 150},     {{0, 0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        Image image;
        fill(image, 1, 1, RGB8, c.pixel);
        ASSERT_TRUE(image.toGreyscale(c.rgbOrder, false));
        EXPECT_EQ(L8, image.format);
        EXPECT_EQ(c.grey, image.pixels[0]);
    }
}

TEST(Greyscale, LevelsStayPackedAndShrinkKeepsThem) {
    Image image;
    // Level 1 is red under a white level 0. Its 77 below shows that it is converted from its own
    // pixels, as averaging level 0 would give 255. The alpha values 9 and 1 have no effect.
    Bytes rgba = repeat({255, 255, 255, 9}, 4).add(Bytes{255, 0, 0, 1});
    fill(image, 2, 2, RGBA8, rgba, 2);
    ASSERT_TRUE(image.toGreyscale(true, true));
    EXPECT_EQ((Bytes{255, 255, 255, 255}), level(image, 0));
    // With one byte a pixel, level 1 has to sit at offset 4 instead of 16, as levelPointer()
    // computes offsets from the new format.
    EXPECT_EQ((Bytes{77}), level(image, 1));
}

} // namespace
