// The four readers: layouts and byte orders on small hand-made files, the mip modes of load,
// and a table of damaged files that must be refused (or read safely) in every mode. The
// damaged files are also the fuzz targets' regression seeds (see WriteDamagedSeeds below).
#include "image/image.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// 2 x 2 RGB8, stored bottom row first as B, G, R.
Bytes smallTga() {
    // The twelve bytes are two rows of two 3-byte pixels without padding. A load with red first
    // must therefore start with the second stored row, reversed within each pixel: 9, 8, 7.
    TgaHeader h;
    h.width = h.height = 2;
    return tgaFile(h, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
}

// --- Dispatch --------------------------------------------------------------------------

TEST(ImageReaders, ExtensionChoosesTheReaderWithoutRegardToCase) {
    // A single grey byte is a complete DDS file here, so the two refusals by name below cannot
    // come from the content.
    DdsHeader dh;
    dh.bits = 8;
    dh.width = dh.height = 1;
    Bytes dds = ddsFile(dh, Bytes{77});
    Image image;
    EXPECT_TRUE(load(image, "Wall.DDS", dds));
    EXPECT_EQ(L8, image.format);
    // The name has two dots, and the text after the last one is what counts.
    EXPECT_TRUE(load(image, "archive.tar.tga", smallTga()));
    EXPECT_EQ(RGB8, image.format);
    EXPECT_FALSE(load(image, "noext", dds));
    EXPECT_FALSE(load(image, "picture.jpg", dds));
    EXPECT_FALSE(load(image, "Wall.tga", dds)); // the TGA reader refuses DDS bytes (depth 0)
}

TEST(ImageReaders, LoadReadsTheFileAndMissingFilesFail) {
    std::string path = testing::TempDir() + "image_reader_small.tga";
    Bytes tga = smallTga();
    // Binary mode matters: in text mode some platforms expand a byte of value 10 to two, and the
    // pixel data contains a 10.
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(tga.data(), 1, tga.size(), f);
    // Closing flushes the buffered bytes; before that, load could find a short file.
    fclose(f);
    Image image;
    ASSERT_TRUE(image.load(path.c_str(), true, MipNone));
    EXPECT_EQ((Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}), pixelsOf(image));
    EXPECT_TRUE(image.readTGA(path.c_str(), false, false));
    // The missing file's name still ends in .tga, so the failure comes from opening it and not
    // from an unknown extension.
    EXPECT_FALSE(image.load((path + ".missing.tga").c_str(), true, MipNone));
    remove(path.c_str());
}

// --- TGA -------------------------------------------------------------------------------

TEST(TgaReader, RowsAreStoredBottomUpUnlessTheOriginIsTopLeft) {
    // Loading with blue first leaves the bytes of each pixel as stored, so the expected values
    // show row order alone: bytes 7 to 12 come first without the top-left bit, and nothing moves
    // with it.
    Image image;
    ASSERT_TRUE(load(image, "a.tga", smallTga(), false));
    EXPECT_EQ((Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}), pixelsOf(image));
    TgaHeader h;
    h.width = h.height = 2;
    h.descriptor = 0x20;
    ASSERT_TRUE(
        load(image, "a.tga", tgaFile(h, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), false));
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), pixelsOf(image));
}

// TGA words widen differently from the 16-bit BMP and DDS pixels: each 5-bit channel is shifted
// left by 3 without repeating its top bits, so 31 becomes 248 and not 255. The top bit is the
// alpha, so 0x7C00 is fully transparent red and 0x801F opaque blue.
TEST(TgaReader, SixteenBitWords) {
    struct Case {
        unsigned word;
        Bytes rgba;
    } cases[] = {
        {0xFFFF, {248, 248, 248, 255}},
        {0x7C00, {248, 0, 0, 0}},
        {0x03E0, {0, 248, 0, 0}},
        {0x801F, {0, 0, 248, 255}},
    };
    for (const Case& c : cases) {
        TgaHeader h;
        h.depth = 16;
        Image image;
        ASSERT_TRUE(load(image, "a.tga", tgaFile(h, Bytes().u16(c.word))));
        EXPECT_EQ(RGBA8, image.format);
        EXPECT_EQ(c.rgba, pixelsOf(image)) << std::hex << c.word;
        ASSERT_TRUE(load(image, "a.tga", tgaFile(h, Bytes().u16(c.word)), false));
        // The order applies to the decoded bytes, not to the stored word: red and blue trade
        // places and alpha stays last.
        EXPECT_EQ((Bytes{c.rgba[2], c.rgba[1], c.rgba[0], c.rgba[3]}), pixelsOf(image));
    }
}

TEST(TgaReader, RunLengthPackets) {
    TgaHeader h;
    // Type 10 is the run-length colour type, yet with 8-bit pixels the result is expected as grey,
    // the same as for type 11.
    h.type = 10;
    h.width = 6;
    h.depth = 8;
    Image image;
    // 0x82: the next pixel three times; 0x02: three literal pixels.
    ASSERT_TRUE(load(image, "a.tga", tgaFile(h, Bytes{0x82, 9, 0x02, 1, 2, 3})));
    EXPECT_EQ(L8, image.format);
    EXPECT_EQ((Bytes{9, 9, 9, 1, 2, 3}), pixelsOf(image));
    h.depth = 24;
    h.width = 2;
    // A run repeats a whole pixel, so one header byte and three colour bytes make two pixels, or
    // six bytes.
    ASSERT_TRUE(load(image, "a.tga", tgaFile(h, Bytes{0x81, 1, 2, 3}), false));
    EXPECT_EQ((Bytes{1, 2, 3, 1, 2, 3}), pixelsOf(image));
}

// Packets that run across row ends, in every pixel depth and both row orders, give the
// image the same pixels stored without run-length coding give (the run-length reader
// writes straight into the image's rows).
TEST(TgaReader, RunLengthPacketsAcrossRowsMatchTheUncodedFile) {
    for (int depth : {8, 16, 24, 32})
        for (int descriptor : {0, 0x20})
            for (bool mapped : {false, true}) {
                // Colour maps are tried with 8-bit indices alone, so the other depths skip the
                // mapped round.
                if (mapped && depth != 8) continue;
                // The 3 x 4 picture has 12 pixels, exactly the 4 + 3 + 5 of the packets below.
                // Changing its size means changing the packets too.
                const int b = depth / 8, w = 3, h = 4;
                TgaHeader header;
                header.width = w;
                header.height = h;
                header.depth = depth;
                header.descriptor = descriptor;
                Bytes map;
                if (mapped) {
                    header.mapType = 1;
                    header.mapLength = 256;
                    header.mapBits = 24;
                    // The three bytes of an entry follow different rules, so both a wrong index
                    // and a wrong byte order change the result.
                    for (int i = 0; i < 256; i++)
                        map.u8(i).u8(255 - i).u8(i / 2);
                }
                // Pixel i of the stored order has the bytes 10i + 1 ... 10i + b.
                auto pixel = [&](int i, Bytes& to) {
                    // The largest value is 10 x 11 + 4 = 114, so no byte wraps and no two pixels
                    // share a value; a pixel written to the wrong place cannot go unnoticed.
                    for (int k = 0; k < b; k++)
                        to.u8(10 * i + k + 1);
                };
                // A run of 4 (across the end of row 0), 3 literals (across row 1's end), a run
                // of 5 (to the end of the image).
                Bytes plain = map, coded = map;
                int i = 0;
                // The packets cover pixels 0-3, 4-6 and 7-11 while rows end after 2, 5, 8 and 11,
                // so each of them crosses a row end. Their header bytes are 0x83, 0x02 and 0x84.
                for (int n : {4, 3, 5}) {
                    bool run = n != 3;
                    coded.u8((run ? 0x80 : 0) | (n - 1));
                    for (int k = 0; k < n; k++, i++) {
                        // During a run i and k grow together, so i - k stays at the run's first
                        // pixel. The plain file repeats that pixel, while the coded file stores it
                        // once, at k = 0.
                        pixel(run ? i - k : i, plain);
                        if (!run || k == 0) pixel(i, coded);
                    }
                }
                header.type = mapped ? 1 : depth == 8 ? 3 : 2;
                Image expected, image;
                ASSERT_TRUE(load(expected, "plain.tga", tgaFile(header, plain)));
                // The run-length types are the plain ones plus 8: 1, 2 and 3 become 9, 10 and 11.
                // The plain file has to be built before this, since both share the header.
                header.type += 8;
                ASSERT_TRUE(load(image, "coded.tga", tgaFile(header, coded)))
                    << depth << " bits: " << lastImageError();
                EXPECT_EQ(expected.format, image.format);
                EXPECT_EQ(pixelsOf(expected), pixelsOf(image))
                    << depth << " bits, descriptor " << descriptor << (mapped ? ", mapped" : "");
            }
}

TEST(TgaReader, ColourMappedPixels) {
    TgaHeader h;
    h.type = 1;
    h.mapType = 1;
    h.mapLength = 256;
    h.mapBits = 24;
    h.depth = 8;
    h.width = 2;
    Bytes palette = greyPalette(3);
    // Making blue differ from the other two bytes turns a grey entry into one that reveals the
    // order: read with red first, entry 5 must give 5, 5, 50.
    palette[3 * 5 + 0] = 50; // entry 5 stored as B, G, R = 50, 5, 5
    Image image;
    ASSERT_TRUE(load(image, "a.tga", tgaFile(h, Bytes(palette).add(Bytes{5, 200}))));
    EXPECT_EQ(RGB8, image.format);
    EXPECT_EQ((Bytes{5, 5, 50, 200, 200, 200}), pixelsOf(image));
}

// Map entries are numbered from mapFirst, so the first stored entry answers to index 2, not 0.
// Index 9 has no entry and becomes black instead of reading past the map.
TEST(TgaReader, IdFieldIsSkippedAndShortMapsLeaveBlack) {
    TgaHeader h;
    h.idLength = 4;
    h.mapType = 1;
    h.type = 1;
    h.mapFirst = 2;
    h.mapLength = 2; // entries 2 and 3 only
    h.mapBits = 24;
    h.depth = 8;
    h.width = 3;
    // The order follows the file layout: the 4 identification bytes, two map entries of 3 bytes,
    // then the three indices. Without the skip the letters of the text would be taken for colours.
    Bytes rest = Bytes().text("name").add(Bytes{10, 20, 30, 40, 50, 60}).add(Bytes{2, 3, 9});
    Image image;
    ASSERT_TRUE(load(image, "a.tga", tgaFile(h, rest), false));
    EXPECT_EQ((Bytes{10, 20, 30, 40, 50, 60, 0, 0, 0}), pixelsOf(image));
}

TEST(TgaReader, GreyWithoutPalette) {
    TgaHeader h;
    h.type = 3;
    h.depth = 8;
    h.width = 3;
    Image image;
    ASSERT_TRUE(load(image, "a.tga", tgaFile(h, Bytes{1, 2, 3})));
    EXPECT_EQ(L8, image.format);
    EXPECT_EQ((Bytes{1, 2, 3}), pixelsOf(image));
}

// Rows of every length up to a few vector steps, so both the vectorised exchange of red and
// blue and its tail are covered.
TEST(ImageReaders, RedAndBlueExchangeForEveryRowLength) {
    for (int depth : {24, 32})
        for (int w = 1; w <= 40; w++) {
            int b = depth / 8;
            Bytes stored;
            // Each row length starts from its own value. The fourth bytes of neighbouring 32-bit
            // pixels differ by 28, so at least one is non-zero; if all were zero, the BMP reader
            // would turn them into 255 and the comparison below would fail.
            for (int i = 0; i < w * 2 * b; i++)
                stored.u8(i * 7 + w);
            TgaHeader t;
            t.width = w;
            t.height = 2;
            t.depth = depth;
            t.descriptor = 0x20;
            BmpHeader m;
            m.width = w;
            // A negative height stores the top row first, like descriptor 0x20 in the TGA header,
            // so both files share one expected result.
            m.height = -2;
            m.bits = depth;
            Bytes bmpRows;
            for (int y = 0; y < 2; y++) {
                bmpRows.insert(bmpRows.end(), stored.begin() + y * w * b,
                               stored.begin() + (y + 1) * w * b);
                // The BMP copy of the rows needs padding that the TGA copy must not have. At width
                // 3 and 24 bits a row has 9 bytes and gets 3 more; 32-bit rows get none.
                bmpRows.zeros((4 - w * b % 4) % 4);
            }
            for (int kind = 0; kind < 2; kind++) {
                Bytes file = kind == 0 ? tgaFile(t, stored) : bmpFile(m, Bytes(), bmpRows);
                const char* name = kind == 0 ? "a.tga" : "a.bmp";
                Image asStored, swapped;
                ASSERT_TRUE(load(asStored, name, file, false));
                ASSERT_TRUE(load(swapped, name, file, true));
                // The unswapped load is checked first, so a failure in the next comparison points
                // to the exchange and not to the reading of rows.
                ASSERT_EQ(stored, pixelsOf(asStored)) << name << " " << w;
                Bytes expect = stored;
                for (int i = 0; i < w * 2; i++)
                    std::swap(expect[i * b], expect[i * b + 2]);
                ASSERT_EQ(expect, pixelsOf(swapped))
                    << name << " depth " << depth << " width " << w;
            }
        }
}

// --- BMP -------------------------------------------------------------------------------

TEST(BmpReader, RowsSkipTheirPadding) {
    // Width 3 gives 9 bytes and 3 of padding; width 4 gives 12 bytes and none. The second catches
    // a reader that adds a full 4 bytes when the row already fits.
    for (int width : {3, 4}) {
        BmpHeader h;
        h.width = width;
        h.height = 2;
        Bytes rows, expectTop, expectBottom;
        int pad = (4 - width * 3 % 4) % 4;
        for (int k = 0; k < 2; k++) {
            for (int x = 0; x < width; x++) {
                unsigned char v = (unsigned char)(k * 100 + x * 10);
                rows.add(Bytes{v, (unsigned char)(v + 1), (unsigned char)(v + 2)});
                (k == 0 ? expectBottom : expectTop)
                    .add(Bytes{(unsigned char)(v + 2), (unsigned char)(v + 1), v});
            }
            // The padding has a value that occurs in no pixel (the largest is 132), so a padding
            // byte taken for colour shows.
            rows.fill(pad, 0xEE);
        }
        Image image;
        ASSERT_TRUE(load(image, "a.bmp", bmpFile(h, Bytes(), rows))) << width;
        EXPECT_EQ(Bytes(expectTop).add(expectBottom), pixelsOf(image)) << width;
    }
}

TEST(BmpReader, PalettedAndTopDownAndThirtyTwoBit) {
    BmpHeader h;
    h.bits = 8;
    h.width = 2;
    h.height = -2; // top-down
    // BMP palette entries are four bytes, blue first and the last one unused. Entry 7 therefore
    // starts at byte 28.
    Bytes palette = greyPalette(4);
    palette[4 * 7 + 0] = 70; // B of entry 7
    Image image;
    // The two index rows are 7 1 and 2 3, each followed by two padding bytes. Since the height is
    // negative they come out in stored order.
    ASSERT_TRUE(load(image, "a.bmp", bmpFile(h, palette, Bytes{7, 1, 0, 0, 2, 3, 0, 0})));
    EXPECT_EQ((Bytes{7, 7, 70, 1, 1, 1, 2, 2, 2, 3, 3, 3}), pixelsOf(image));
    BmpHeader h32;
    h32.bits = 32;
    // The fourth byte is 4, not zero, so it is kept as alpha. A picture whose fourth bytes were
    // all zero would come out opaque.
    ASSERT_TRUE(load(image, "a.bmp", bmpFile(h32, Bytes(), Bytes{1, 2, 3, 4})));
    EXPECT_EQ(RGBA8, image.format);
    EXPECT_EQ((Bytes{3, 2, 1, 4}), pixelsOf(image));
}

TEST(BmpReader, HonoursALargerInfoHeaderAndDataOffset) {
    BmpHeader h;
    h.infoSize = 124;             // a version-5 header
    // The 14-byte file header and 124-byte info header end at byte 138, but the rows start at 148.
    // The reader must take the stored offset rather than add up the header sizes.
    h.dataOffset = 14 + 124 + 10; // with a gap before the rows
    Image image;
    ASSERT_TRUE(load(image, "a.bmp", bmpFile(h, Bytes(), Bytes{1, 2, 3, 0}), false));
    EXPECT_EQ((Bytes{1, 2, 3}), pixelsOf(image));
}

// --- PCX -------------------------------------------------------------------------------

TEST(PcxReader, PalettedRunsAndLiterals) {
    PcxHeader h;
    h.planes = 1;
    h.width = 4;
    Bytes palette = greyPalette(3);
    // PCX palettes are red first, unlike the BMP and TGA ones, so a load with red first keeps the
    // 70 in front and one with blue first moves it to third place.
    palette[7 * 3] = 70; // R of entry 7
    Image image;
    // 0xC3 7: index 7 three times; then the literal index 2.
    ASSERT_TRUE(load(image, "a.pcx", pcxFile(h, Bytes{0xC3, 7, 2}, palette)));
    EXPECT_EQ((Bytes{70, 7, 7, 70, 7, 7, 70, 7, 7, 2, 2, 2}), pixelsOf(image));
    ASSERT_TRUE(load(image, "a.pcx", pcxFile(h, Bytes{0xC3, 7, 2}, palette), false));
    EXPECT_EQ((Bytes{7, 7, 70}), Bytes(image.pixels, image.pixels + 3));
}

TEST(PcxReader, PlanarRowsAndPaddedLines) {
    PcxHeader h;
    h.width = 3;
    h.height = 2;
    h.lineBytes = 4; // one pad byte per plane line, dropped
    Bytes data;
    for (int row = 0; row < 2; row++)
        for (int p = 0; p < 3; p++)
            for (int x = 0; x < 4; x++)
                data.u8(x == 3 ? 0x33 : row * 100 + p * 10 + x);
    // Each row is stored as a red line, a green line and a blue line. Row 0 holds 0 1 2, then 10
    // 11 12, then 20 21 22, so its first pixel is 0, 10, 20. The largest value is 122, below 0xC0,
    // so all bytes can be written as literals without run headers.
    Image image;
    ASSERT_TRUE(load(image, "a.pcx", pcxFile(h, data)));
    EXPECT_EQ((Bytes{0, 10, 20, 1, 11, 21, 2, 12, 22, 100, 110, 120, 101, 111, 121, 102, 112, 122}),
              pixelsOf(image));
    ASSERT_TRUE(load(image, "a.pcx", pcxFile(h, data), false));
    EXPECT_EQ((Bytes{20, 10, 0}), Bytes(image.pixels, image.pixels + 3));
}

// --- DDS and the mip modes -------------------------------------------------------------

TEST(DdsReader, FormatsFromCodeAndBitDepth) {
    // A null code means uncompressed pixels described by their bit count. At 16 bits the alpha
    // mask decides: with 0xFF00 the word is grey and alpha, without it a single 16-bit channel.
    struct Case {
        const char* code;
        uint32_t bits, alphaMask;
        PixelFormat format;
    } cases[] = {
        {"DXT1", 0, 0, DXT1},  {"DXT3", 0, 0, DXT3},   {"DXT5", 0, 0, DXT5},
        {"ATI2", 0, 0, ATI2},  {nullptr, 8, 0, L8},    {nullptr, 16, 0xFF00, LA8},
        {nullptr, 16, 0, L16}, {nullptr, 24, 0, RGB8}, {nullptr, 32, 0, RGBA8},
    };
    for (const Case& c : cases) {
        DdsHeader h;
        h.code = c.code;
        h.bits = c.bits;
        h.alphaMask = c.alphaMask;
        Image image;
        // At 4 x 4 pixels the largest kind needs 16 x 4 = 64 bytes. The others leave bytes over,
        // which must not cause a refusal.
        ASSERT_TRUE(load(image, "a.dds", ddsFile(h, Bytes().zeros(64)))) << formatName(c.format);
        EXPECT_EQ(c.format, image.format);
    }
}

TEST(DdsReader, ExchangesRedAndBlueOfEveryLevelRead) {
    DdsHeader h;
    h.width = 2;
    h.height = 1;
    h.bits = 24;
    h.mips = 2;
    // Level 0 is 2 x 1 and takes six bytes; level 1 is 1 x 1 and takes the last three. An exchange
    // limited to the first level would leave 7, 8, 9 in place.
    Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9};
    Image image;
    ASSERT_TRUE(load(image, "a.dds", ddsFile(h, data), true, MipKeep));
    EXPECT_EQ(2, image.mipCount);
    EXPECT_EQ((Bytes{3, 2, 1, 6, 5, 4}), pixelsOf(image, 0));
    EXPECT_EQ((Bytes{9, 8, 7}), pixelsOf(image, 1));
    // The same image object is loaded again. Its level count has to drop from 2 to 1, so nothing
    // of the earlier chain may survive.
    ASSERT_TRUE(load(image, "a.dds", ddsFile(h, data), true, MipNone));
    EXPECT_EQ(1, image.mipCount);
    EXPECT_EQ((Bytes{3, 2, 1, 6, 5, 4}), pixelsOf(image, 0));
}

TEST(DdsReader, MipCountZeroIsGeneratedOnRequest) {
    DdsHeader h;
    h.width = h.height = 4;
    h.bits = 8;
    Bytes data = Bytes().fill(16, 100);
    Image image;
    // Both temporary files last until the end of the full expression, so the pointer stays valid
    // during the call. They are built from the same header and data, so the size of one fits the
    // other.
    ASSERT_TRUE(image.readDDS(ddsFile(h, data).data(), ddsFile(h, data).size(), true, true));
    EXPECT_EQ(1, image.mipCount);
    ASSERT_TRUE(load(image, "a.dds", ddsFile(h, data), true, MipGenerate));
    // The levels are 4 x 4, 2 x 2 and 1 x 1. Averaging a uniform picture keeps its value, so the
    // last level must still be 100.
    EXPECT_EQ(3, image.mipCount);
    EXPECT_EQ((Bytes{100}), pixelsOf(image, 2));
}

// Sizes go to the nearest power of two, and a tie goes up: 48 lies midway between 32 and 64 and
// becomes 64, while 47 becomes 32. Width and height are rounded separately, and a side of 1 stays
// 1.
TEST(ImageLoad, RoundsSizesToPowersOfTwo) {
    struct Case {
        int w, h, ew, eh;
    } cases[] = {{48, 100, 64, 128}, {47, 96, 32, 128}, {80, 1, 64, 1}, {3, 5, 4, 4}};
    for (const Case& c : cases) {
        TgaHeader h;
        h.width = c.w;
        h.height = c.h;
        h.depth = 8;
        h.type = 3;
        Image image;
        ASSERT_TRUE(
            load(image, "a.tga", tgaFile(h, Bytes().fill(size_t(c.w) * c.h, 9)), true, MipKeep));
        EXPECT_EQ(c.ew, image.width) << c.w;
        EXPECT_EQ(c.eh, image.height) << c.h;
        // The picture has one value throughout, so resampling must return it whatever the filter.
        // A zero here would mean the resized pixels were not filled.
        EXPECT_EQ(9, image.pixels[0]);
    }
}

TEST(ImageLoad, MipModesOfAnUncompressedFile) {
    TgaHeader h;
    h.width = h.height = 4;
    h.depth = 8;
    h.type = 3;
    Bytes file = tgaFile(h, Bytes().fill(16, 40));
    Image image;
    ASSERT_TRUE(load(image, "a.tga", file, true, MipNone));
    EXPECT_EQ(1, image.mipCount);
    // For a file without levels of its own, MipKeep makes room for the chain but does not compute
    // it; MipGenerate does. A caller that picks MipKeep must fill the smaller levels itself.
    ASSERT_TRUE(load(image, "a.tga", file, true, MipKeep));
    EXPECT_EQ(3, image.mipCount);
    EXPECT_EQ((Bytes{0}), pixelsOf(image, 2)); // room only, zeroed
    ASSERT_TRUE(load(image, "a.tga", file, true, MipGenerate));
    EXPECT_EQ((Bytes{40}), pixelsOf(image, 2));
}

// --- Damaged files ---------------------------------------------------------------------

struct Damaged {
    const char* name; // also the seed's file name; the extension picks the reader
    Bytes data;
    // Two results are needed because a file may hold a complete level 0 and a broken chain: it
    // then reads under MipNone and is refused by the other two modes.
    bool readsWithoutMips, readsWithMips;
};

// The three tests below that call this function share its list, and ClippedAndBlackPixels looks
// files up by name, so renaming an entry there means changing both places.
std::vector<Damaged> damagedFiles() {
    std::vector<Damaged> list;
    // The bytes are copied into the list, so callers may go on changing their buffers. The name is
    // stored as a pointer, which works because the names passed are string literals that live as
    // long as the program.
    auto add = [&](const char* name, const Bytes& b, bool plain, bool mips) {
        list.push_back({name, b, plain, mips});
    };
    TgaHeader t;

    // Resetting the header starts a new group. Where the reset is missing, as between the
    // colour-map cases, the fields of the previous case are meant to carry over.
    t = TgaHeader();
    t.width = t.height = 65535;
    add("bad-20-bytes-65535x65535.tga", tgaFile(t, Bytes{1, 2}), false, false);
    t = TgaHeader();
    t.width = 32768;
    t.height = 32769;
    // 32768 x 32769 x 4 is 4295098368, which is 131072 more than 2^32. A size computed in 32 bits
    // would wrap to 131072 and lead to a buffer far too small for the picture.
    t.depth = 32;
    add("bad-32768x32769x4.tga", tgaFile(t, Bytes().zeros(64)), false, false);
    t = TgaHeader();
    t.width = 4;
    t.height = 4;
    // Sixteen pixels of 3 bytes need 48 bytes, and 40 are given.
    add("bad-short-pixels.tga", tgaFile(t, Bytes().zeros(40)), false, false);
    t = TgaHeader();
    t.type = 10;
    t.width = 2;
    // The packet announces three pixels for a picture of two. The surplus is dropped and the file
    // still reads, giving bytes 1 to 6, as ClippedAndBlackPixels checks.
    add("ok-rle-raw-packet-past-end.tga", tgaFile(t, Bytes{0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}), true,
        true);
    add("ok-rle-run-packet-past-end.tga", tgaFile(t, Bytes{0xFF, 1, 2, 3}), true, true);
    t.width = 4;
    // At width 4 the run supplies two pixels, and the literal packet after it has no bytes left.
    // Unlike a packet that is too long, missing pixels make the file unreadable.
    add("bad-rle-ends-early.tga", tgaFile(t, Bytes{0x81, 1, 2, 3, 0x00}), false, false);
    t = TgaHeader();
    t.type = 1;
    t.mapType = 1;
    t.mapLength = 256;
    t.mapBits = 8;
    t.depth = 8;
    add("bad-map-8-bit-entries.tga", tgaFile(t, Bytes().zeros(257)), false, false);
    t.mapBits = 32;
    add("ok-map-32-bit-entries.tga", tgaFile(t, greyPalette(4).add(Bytes{200})), true, true);
    t.mapBits = 24;
    t.mapLength = 16;
    // The 48 bytes hold 16 entries, so index 200 lies outside the map. Such a pixel becomes black
    // rather than making the file fail.
    add("ok-index-past-map.tga", tgaFile(t, Bytes().zeros(48).add(Bytes{200})), true, true);
    t.mapLength = 300;
    // An 8-bit index reaches no further than entry 255, but all 300 entries must be skipped to
    // find the pixels at byte 900 of the data.
    add("ok-map-of-300-entries.tga", tgaFile(t, Bytes().zeros(900).add(Bytes{255})), true, true);
    t.mapLength = 256;
    add("bad-map-past-end.tga", tgaFile(t, Bytes().zeros(100)), false, false);
    t.mapBits = 0; // a length without an entry size: no map at all (found by fuzzing)
    add("ok-map-entry-size-0.tga", tgaFile(t, Bytes{1, 2, 3}), true, true);
    t = TgaHeader();
    t.depth = 40;
    add("bad-pixel-depth-40.tga", tgaFile(t, Bytes().zeros(5)), false, false);
    t = TgaHeader();
    t.idLength = 255;
    add("bad-id-past-end.tga", tgaFile(t, Bytes().zeros(10)), false, false);
    t = TgaHeader();
    t.width = 0;
    add("bad-zero-width.tga", tgaFile(t, Bytes().zeros(8)), false, false);
    // A TGA header has 18 bytes, so this file is one short.
    add("bad-header-cut.tga", Bytes().zeros(17), false, false);

    BmpHeader b;
    b.bits = 8;
    b.colours = 100000;
    add("bad-palette-100000.bmp", bmpFile(b, Bytes().zeros(1024), Bytes{0, 0, 0, 0}), false, false);
    b.colours = 2;
    // A palette of 2 colours has 8 bytes, and index 200 points far past it. The pixel is black, as
    // with a TGA map that is too short.
    add("ok-index-past-palette.bmp", bmpFile(b, Bytes().zeros(8), Bytes{200, 0, 0, 0}), true, true);
    b = BmpHeader();
    b.width = b.height = 4;
    add("bad-short-rows.bmp", bmpFile(b, Bytes(), Bytes().zeros(20)), false, false);
    b = BmpHeader();
    b.width = 32768;
    b.height = 32769;
    b.bits = 32;
    add("bad-32768x32769x4.bmp", bmpFile(b, Bytes(), Bytes().zeros(16)), false, false);
    b = BmpHeader();
    b.width = 0;
    add("bad-zero-width.bmp", bmpFile(b, Bytes(), Bytes().zeros(4)), false, false);
    b = BmpHeader();
    // This is the one 32-bit height whose sign cannot be flipped, since +2147483648 does not fit.
    // It has to be refused before the height is negated for a top-down picture.
    b.height = int32_t(0x80000000u);
    add("bad-most-negative-height.bmp", bmpFile(b, Bytes(), Bytes().zeros(4)), false, false);
    b = BmpHeader();
    b.bits = 16;
    add("ok-16-bits-555.bmp", bmpFile(b, Bytes(), Bytes().zeros(4)), true, true);
    b.compression = 3;
    b.infoSize = 52;
    b.width = 3;
    b.height = 2;
    b.masks[0] = 0xF800;
    b.masks[1] = 0x7E0;
    b.masks[2] = 0x1F;
    // A row of three 2-byte pixels is padded from 6 to 8 bytes, so two rows make the 16 bytes
    // given. The 52-byte header holds the three masks itself.
    add("ok-16-bits-565-masks.bmp", bmpFile(b, Bytes(), Bytes().fill(16, 0x9C)), true, true);
    b.bits = 32;
    b.infoSize = 40;
    b.compression = 6;
    b.maskCount = 4;
    b.masks[3] = 0xFF000000;
    // The colour masks from the 16-bit case stay in place and alpha takes the top byte, so the
    // four masks do not overlap. Three 4-byte pixels by two rows are 24 bytes; the next case stops
    // at 20.
    add("ok-alpha-bit-fields.bmp", bmpFile(b, Bytes(), Bytes().fill(24, 0x9C)), true, true);
    add("bad-bit-fields-rows-cut.bmp", bmpFile(b, Bytes(), Bytes().fill(20, 0x9C)), false, false);
    Bytes fields = bmpFile(b, Bytes(), Bytes());
    // The two headers end at byte 54 and four masks would reach byte 70. Cutting at 60 stops
    // inside the second mask.
    add("bad-bit-fields-cut.bmp", Bytes(fields.begin(), fields.begin() + 60), false, false);
    b.masks[3] = 0xFF00; // overlaps green
    add("bad-bit-fields-overlap.bmp", bmpFile(b, Bytes(), Bytes().fill(24, 0x9C)), false, false);
    b = BmpHeader();
    b.bits = 8;
    b.compression = 1;
    add("bad-rle8.bmp", bmpFile(b, Bytes().zeros(1024), Bytes().zeros(4)), false, false);
    {
        Bytes f = bmpFile(BmpHeader(), Bytes(), Bytes().zeros(4));
        // The offset is patched after building. It is so close to 2^32 that adding 16 in 32 bits
        // gives 0, so a bounds check done by such an addition would pass.
        f.set32(10, 0xFFFFFFF0u); // pixel-data offset
        add("bad-offset-past-end.bmp", f, false, false);
        f = bmpFile(BmpHeader(), Bytes(), Bytes().zeros(4));
        // This is the largest signed 32-bit value, so adding the 14 bytes of the file header to it
        // overflows a signed int.
        f.set32(14, 0x7FFFFFFF); // info-header size
        add("bad-info-size-huge.bmp", f, false, false);
    }
    add("bad-header-cut.bmp", Bytes().text("BM").zeros(40), false, false);

    PcxHeader p;
    p.width = 8;
    p.lineBytes = 4;
    // A line of 4 bytes cannot hold 8 pixels; copying a full row out of it would read beyond the
    // line.
    add("bad-width-over-bytes-per-line.pcx", pcxFile(p, Bytes().zeros(100)), false, false);
    p = PcxHeader();
    p.planes = 8;
    add("bad-8-planes.pcx", pcxFile(p, Bytes().zeros(100)), false, false);
    p = PcxHeader();
    p.lineBytes = 0xFFFF; // -1 as a signed field
    add("bad-negative-bytes-per-line.pcx", pcxFile(p, Bytes().fill(200, 0xFF)), false, false);
    p = PcxHeader();
    p.width = 2;
    p.height = 2;
    // The picture needs 2 rows x 3 planes x 2 bytes = 12 bytes, and 0xCC is one run of 12. Runs
    // may therefore continue across planes and rows.
    add("ok-run-past-line.pcx", pcxFile(p, Bytes{0xCC, 9}), true, true);
    // 0xFF is a run of 63, so the first run already passes the 12 bytes the picture needs and has
    // to be clipped.
    add("ok-run-past-image.pcx", pcxFile(p, Bytes{0xFF, 9, 0xFF, 9}), true, true);
    // A count of zero adds no bytes, but its value byte is still consumed. The values 1 and 2
    // therefore disappear and the run of 12 fills the picture with 3.
    add("ok-count-zero.pcx", pcxFile(p, Bytes{0xC0, 1, 0xC0, 2, 0xCC, 3}), true, true);
    add("bad-ends-early.pcx", pcxFile(p, Bytes{0xC5, 1}), false, false);
    // The first run gives 11 of the 12 bytes and the last header has no value byte after it.
    // Reading that value without a check would go past the end.
    add("bad-run-header-last.pcx", pcxFile(p, Bytes{0xCB, 1, 0xC1}), false, false);
    p = PcxHeader();
    p.xMin = 5;
    p.width = 0;
    add("bad-zero-width.pcx", pcxFile(p, Bytes().zeros(10)), false, false);
    p = PcxHeader();
    p.planes = 1;
    p.width = 2;
    add("bad-no-palette.pcx", pcxFile(p, Bytes{0, 0}), false, false);
    add("ok-index-stream.pcx", pcxFile(p, Bytes{0xC2, 255}, greyPalette(3)), true, true);
    add("bad-header-cut.pcx", Bytes().zeros(127), false, false);

    DdsHeader d;
    d.width = d.height = 16;
    d.mips = 1000;
    // The 1024 bytes are exactly level 0 at four bytes a pixel. The claimed 1000 levels matter
    // when the chain is wanted, so the outcome differs by mode.
    add("bad-mips-past-end.dds", ddsFile(d, Bytes().zeros(16 * 16 * 4)), true, false);
    d = DdsHeader();
    d.width = d.height = 2;
    d.code = "DXT1";
    d.mips = 2;
    // Blocks cover 4 x 4 pixels, so the 2 x 2 and 1 x 1 levels still take a full 8-byte block
    // each, 16 bytes together.
    add("ok-dxt1-2x2-levels.dds", ddsFile(d, Bytes().fill(16, 0x55)), true, true);
    d.code = "DXT5";
    d.width = 3;
    d.height = 5;
    d.mips = 3;
    // A 3 x 5 level needs two blocks, because its height passes 4. The 1 x 2 and 1 x 1 levels add
    // one each, so the chain is four blocks of 16 bytes.
    add("ok-dxt5-3x5-levels.dds", ddsFile(d, Bytes().fill(16 * 2 + 16 + 16, 0xA7)), true, true);
    d.code = "ATI2";
    add("ok-ati2-3x5-levels.dds", ddsFile(d, Bytes().fill(16 * 2 + 16 + 16, 0x3C)), true, true);
    d = DdsHeader();
    d.code = "DX10";
    d.width = 3;
    d.height = 5;
    d.mips = 3;
    const struct {
        uint32_t dxgi;
        // For the block kinds this is four blocks of 16 or 8 bytes. For the others it is 15 + 2 +
        // 1 = 18 pixels of 4 or 2 bytes, which gives 72 and 36.
        size_t bytes; // of the three levels
        const char *whole, *cut;
    } levels[] = {
        {98, 64, "ok-dxgi-98-3x5-levels.dds", "bad-dxgi-98-levels-cut.dds"},
        {80, 32, "ok-dxgi-80-3x5-levels.dds", "bad-dxgi-80-levels-cut.dds"},
        {28, 72, "ok-dxgi-28-3x5-levels.dds", "bad-dxgi-28-levels-cut.dds"},
        {49, 36, "ok-dxgi-49-3x5-levels.dds", "bad-dxgi-49-levels-cut.dds"},
    };
    for (const auto& l : levels) {
        d.dxgi = l.dxgi;
        add(l.whole, ddsFile(d, Bytes().fill(l.bytes, 0x6B)), true, true);
        // The missing byte belongs to the smallest level. Level 0 is whole, so the file still
        // reads when no chain is asked for.
        add(l.cut, ddsFile(d, Bytes().fill(l.bytes - 1, 0x6B)), true, false);
    }
    d.dxgi = 95;
    // The header keeps the 3 x 5 size and the 64 bytes that were enough for dxgi 98, so it is the
    // format and not the length that is refused.
    add("bad-dxgi-95-bc6h.dds", ddsFile(d, Bytes().fill(64, 0x6B)), false, false);
    Bytes extended = ddsFile(d, Bytes());
    add("bad-dx10-header-cut.dds", Bytes(extended.begin(), extended.end() - 8), false, false);
    d = DdsHeader();
    d.code = "BC4U";
    d.width = 5;
    d.height = 5;
    // Both sides pass 4 by one pixel, which makes 2 x 2 blocks of 8 bytes, three of them partly
    // outside the picture.
    add("ok-bc4u-5x5.dds", ddsFile(d, Bytes().fill(32, 0xC3)), true, true);
    d = DdsHeader();
    d.bits = 16;
    d.pixelFlags = 0x41;
    d.masks[0] = 0xF00;
    d.masks[1] = 0xF0;
    d.masks[2] = 0xF;
    d.alphaMask = 0xF000;
    d.width = d.height = 3;
    add("ok-16-bits-4444.dds", ddsFile(d, Bytes().fill(18, 0x5E)), true, true);
    d = DdsHeader();
    d.bits = 7;
    add("bad-bits-7.dds", ddsFile(d, Bytes().zeros(64)), false, false);
    d = DdsHeader();
    d.width = 0;
    add("bad-zero-width.dds", ddsFile(d, Bytes().zeros(64)), false, false);
    d = DdsHeader();
    d.width = 32768;
    d.height = 32769;
    add("bad-32768x32769x4.dds", ddsFile(d, Bytes().zeros(64)), false, false);
    d = DdsHeader();
    add("bad-header-only.dds", ddsFile(d, Bytes()), false, false);
    // With the four letters this is 100 bytes, short of the 128 that the signature and header
    // take.
    add("bad-header-cut.dds", Bytes().text("DDS ").zeros(96), false, false);

    Image small; // a 4 x 3 picture through our PNG writer, whole and damaged
    unsigned char* rgba = (unsigned char*)malloc(4 * 3 * 4);
    for (int i = 0; i < 48; i++)
        rgba[i] = (unsigned char)(i * 5);
    small.setPixels(rgba, 4, 3, RGBA8, true, false);
    unsigned char* encoded;
    size_t encodedSize;
    if (small.saveToMemory("x.png", true, &encoded, &encodedSize)) {
        Bytes png(encoded, encoded + encodedSize);
        // The encoder's buffer belongs to the caller and is released with free, which is possible
        // here because the bytes have just been copied.
        free(encoded);
        add("ok-4x3-rgba.png", png, true, true);
        add("bad-cut.png", Bytes(png.begin(), png.begin() + png.size() / 2), false, false);
        Bytes wide = png; // IHDR's width, big-endian at byte 16
        wide[17] = 0x9C;
        wide[18] = 0x40;
        add("bad-40000-wide.png", wide, false, false);
        Bytes zero = png;
        // The width is stored high byte first and is 4, so clearing its last byte makes it zero.
        zero[19] = 0;
        add("bad-zero-width.png", zero, false, false);
        Bytes data = png; // a byte of the compressed pixels changed
        data[png.size() - 20] ^= 0x55;
        add("ok-changed-pixel-data.png", data, true, true); // no checksum is checked
        add("bad-signature.png", Bytes().add(Bytes{0x89, 'P', 'N', 'X'}).add(png), false, false);
        // An empty image-data chunk before the first (found by fuzzing: the decoder copied
        // it from a null buffer); the CRC of the empty chunk is 0x35AF061E.
        Bytes empty(png.begin(), png.begin() + 33);
        empty.add(Bytes{0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E});
        empty.insert(empty.end(), png.begin() + 33, png.end());
        add("ok-empty-data-chunk.png", empty, true, true);
        // A chunk whose length runs past the end (found by fuzzing: the decoder made room
        // for 2 GiB before finding the bytes missing).
        Bytes huge(png.begin(), png.begin() + 33);
        // The length says 0x7FFFFF00 bytes while four are present. The reader has to compare it
        // with what is left in the file before reserving memory.
        huge.add(Bytes{0x7F, 0xFF, 0xFF, 0x00, 'I', 'D', 'A', 'T', 1, 2, 3, 4});
        add("bad-chunk-past-end.png", huge, false, false);
        // An empty image-data chunk cut before its checksum (found by fuzzing, as above).
        Bytes cut(png.begin(), png.begin() + 33);
        cut.add(Bytes{0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF});
        add("bad-empty-data-chunk-cut.png", cut, false, false);
    }
    return list;
}

// The result is compared with the table for three mip modes and both channel orders, so a file
// that starts to read, or stops reading, in just one mode is noticed as well.
TEST(DamagedFiles, AreRefusedOrReadSafelyInEveryMode) {
    for (const Damaged& d : damagedFiles()) {
        for (int mode : {MipNone, MipKeep, MipGenerate})
            for (bool rgbOrder : {false, true}) {
                Image image;
                // MipNone needs level 0 alone; the two other modes share one expectation because
                // both ask for the chain.
                bool expect = mode == MipNone ? d.readsWithoutMips : d.readsWithMips;
                bool ok = load(image, d.name, d.data, rgbOrder, mode);
                EXPECT_EQ(expect, ok) << d.name << " mode " << mode << ": " << lastImageError();
                if (ok) {
                    // Returning true is not enough: these three calls walk over the loaded pixels,
                    // so a format, size or level count that does not match the buffer has a chance
                    // to show, above all when the tests run under a memory checker.
                    EXPECT_TRUE(image.decompress(rgbOrder)) << d.name;
                    image.generateMipmaps();
                    image.toGreyscale(rgbOrder, true);
                }
            }
    }
}

TEST(DamagedFiles, ClippedAndBlackPixels) {
    // The list is built once and kept, because find searches it on each call. It returns a copy,
    // and an empty one for an unknown name.
    const std::vector<Damaged> list = damagedFiles();
    auto find = [&](const std::string& name) {
        for (const Damaged& d : list)
            if (name == d.name) return d.data;
        return Bytes();
    };
    Image image;
    ASSERT_TRUE(load(image, "a.tga", find("ok-rle-raw-packet-past-end.tga"), false));
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6}), pixelsOf(image));
    ASSERT_TRUE(load(image, "a.tga", find("ok-index-past-map.tga")));
    EXPECT_EQ((Bytes{0, 0, 0}), pixelsOf(image));
    ASSERT_TRUE(load(image, "a.bmp", find("ok-index-past-palette.bmp")));
    EXPECT_EQ((Bytes{0, 0, 0}), pixelsOf(image));
    ASSERT_TRUE(load(image, "a.pcx", find("ok-count-zero.pcx")));
    // Twelve bytes are the whole 2 x 2 picture in three channels, so the check covers the last
    // pixel as well as the first.
    EXPECT_EQ(Bytes().fill(12, 3), pixelsOf(image));
    ASSERT_TRUE(load(image, "a.pcx", find("ok-run-past-line.pcx")));
    EXPECT_EQ(Bytes().fill(12, 9), pixelsOf(image));
    Image whole;
    ASSERT_TRUE(load(whole, "a.png", find("ok-4x3-rgba.png")));
    ASSERT_TRUE(load(image, "a.png", find("ok-empty-data-chunk.png"))) << lastImageError();
    // The inserted empty chunk must change nothing, so the file is compared with the undamaged one
    // instead of with fixed numbers.
    EXPECT_EQ(pixelsOf(whole), pixelsOf(image));
}

TEST(DamagedFiles, FailuresSayWhy) {
    TgaHeader t;
    t.depth = 15;
    Image image;
    EXPECT_FALSE(load(image, "a.tga", tgaFile(t, Bytes{0, 0})));
    EXPECT_STREQ("unsupported pixel depth 15", lastImageError());
}

// Writes the damaged files into $IMAGE_SEED_DIR/fuzz_<ext>/ for the fuzz corpus:
//   image_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteDamagedSeeds'
TEST(DamagedFiles, DISABLED_WriteDamagedSeeds) {
    const char* dir = getenv("IMAGE_SEED_DIR");
    ASSERT_TRUE(dir) << "set IMAGE_SEED_DIR";
    for (const Damaged& d : damagedFiles()) {
        std::string name = d.name;
        // The extension after the last dot selects the directory, so bad-rle8.bmp goes to
        // fuzz_bmp. fopen does not create directories; they must exist beforehand, or the
        // assertion below stops the run with the path.
        std::string path =
            std::string(dir) + "/fuzz_" + name.substr(name.rfind('.') + 1) + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f) << path;
        fwrite(d.data.data(), 1, d.data.size(), f);
        fclose(f);
    }
}

} // namespace
