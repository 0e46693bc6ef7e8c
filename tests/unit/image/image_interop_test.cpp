// Interoperability with encoders written elsewhere: the fixtures in tests/fixtures/image were
// made by ImageMagick and Pillow, or by our own small writers where neither writes the kind
// (see make-fixtures.sh there), and FILE.rgba beside each holds the RGBA bytes that
// ImageMagick (Pillow for BC4, BC7 and grey-with-alpha TGA) decodes from the same file, and
// FILE.pillow.rgba those of Pillow where it reads the file as well. Our pixels must match
// them exactly, except for the DXT files, whose decoders may round interpolated colours
// differently (ours keeps the low bits of 5-6-5 colours zero), and the channels of other
// than 8 bits, which decoders widen with different rounding.
#include "image/image.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF)
        b.push_back((unsigned char)c);
    fclose(f);
    return b;
}

// Level 0 as R, G, B, A.
std::vector<unsigned char> asRgba(const Image& image) {
    std::vector<unsigned char> out;
    int n = image.width * image.height, b = bytesPerPixel(image.format);
    for (int i = 0; i < n; i++) {
        const unsigned char* p = image.pixels + size_t(i) * b;
        switch (image.format) {
        case L8:
            out.insert(out.end(), {p[0], p[0], p[0], 255});
            break;
        case LA8:
            out.insert(out.end(), {p[0], p[0], p[0], p[1]});
            break;
        case RGB8:
            out.insert(out.end(), {p[0], p[1], p[2], 255});
            break;
        default:
            out.insert(out.end(), {p[0], p[1], p[2], p[3]});
            break;
        }
    }
    return out;
}

struct Fixture {
    const char* name;
    PixelFormat format;
    int width, height, levels;
    int tolerance;
    // Bits of R, G, B, A stored in the file (0: not compared); of fewer than 8, only those
    // are compared, since decoders widen them differently (ImageMagick shifts 4-bit and 1-bit
    // channels without filling the low bits and scales 5-bit ones, we repeat the top bits).
    int bits[4] = {8, 8, 8, 8};
};

const Fixture fixtures[] = {
    {"tga-24.tga", RGB8, 13, 7, 1, 0},
    {"tga-32.tga", RGBA8, 13, 7, 1, 0},
    {"tga-24-rle.tga", RGB8, 13, 7, 1, 0},
    {"tga-32-rle.tga", RGBA8, 13, 7, 1, 0},
    {"tga-8-grey.tga", L8, 13, 7, 1, 0},
    {"tga-8-map16.tga", RGB8, 13, 7, 1, 0},
    {"tga-8-map-rle.tga", RGB8, 13, 7, 1, 0},
    {"bmp-24.bmp", RGB8, 13, 7, 1, 0},
    {"bmp-32-v5.bmp", RGBA8, 13, 7, 1, 0},
    {"bmp-8.bmp", RGB8, 13, 7, 1, 0},
    {"pcx-8.pcx", RGB8, 13, 7, 1, 0},
    {"pcx-24.pcx", RGB8, 13, 7, 1, 0},
    {"dds-24.dds", RGB8, 13, 7, 1, 0},
    {"dds-32.dds", RGBA8, 13, 7, 1, 0},
    {"dds-dxt1-mips.dds", DXT1, 16, 8, 5, 8},
    {"dds-dxt5-mips.dds", DXT5, 16, 8, 5, 8},
    // Channels placed by bit masks.
    {"bmp-16-565.bmp", RGB8, 13, 7, 1, 0, {5, 6, 5, 8}},
    {"bmp-16-555.bmp", RGB8, 13, 7, 1, 0, {5, 5, 5, 8}},
    {"bmp-16-4444.bmp", RGBA8, 13, 7, 1, 0, {4, 4, 4, 4}},
    {"bmp-16-1555.bmp", RGBA8, 13, 7, 1, 0, {5, 5, 5, 1}},
    // ImageMagick takes an alpha mask from the bytes after a 52-byte header.
    {"bmp-16-565-v52.bmp", RGB8, 13, 7, 1, 0, {5, 6, 5, 0}},
    {"bmp-16-4444-v56.bmp", RGBA8, 13, 7, 1, 0, {4, 4, 4, 4}},
    {"bmp-32-10bit-v108.bmp", RGBA8, 13, 7, 1, 1}, // ImageMagick rounds 10 bits to 8
    {"bmp-32-masks-rgbx.bmp", RGBA8, 13, 7, 1, 0},
    {"bmp-32-alpha-masks-abgr.bmp", RGBA8, 13, 7, 1, 0},
    {"bmp-32-x0.bmp", RGBA8, 13, 7, 1, 0},
    {"dds-16-565.dds", RGB8, 13, 7, 1, 0, {5, 6, 5, 8}},
    {"dds-16-555.dds", RGB8, 13, 7, 1, 0},
    {"dds-16-1555.dds", RGBA8, 13, 7, 1, 0, {5, 5, 5, 1}},
    {"dds-16-4444.dds", RGBA8, 13, 7, 1, 0, {4, 4, 4, 4}},
    {"tga-16-grey-alpha.tga", LA8, 13, 7, 1, 0},
    {"tga-16-grey-alpha-rle.tga", LA8, 13, 7, 1, 0},
    {"tga-24-right-to-left.tga", RGB8, 13, 7, 1, 0},
    {"tga-32-rle-right-to-left.tga", RGBA8, 13, 7, 1, 0},
    // Pillow's decodes: BC4 blocks as L8, BC7 blocks of every mode, partition, rotation and
    // index selection. Both exact.
    {"dds-bc4-ati1.dds", L8, 254, 14, 1, 0},
    {"dds-bc7-modes.dds", RGBA8, 254, 34, 1, 0},
    // PNG of every colour type; 16-bit channels keep their high byte where ImageMagick
    // rounds.
    {"png-grey.png", L8, 13, 7, 1, 0},
    {"png-grey-alpha.png", LA8, 13, 7, 1, 0},
    {"png-rgb-16.png", RGB8, 13, 7, 1, 1},
    {"png-rgba-interlaced.png", RGBA8, 13, 7, 1, 0},
    {"png-palette.png", RGB8, 13, 7, 1, 0},
    {"png-1-bit.png", L8, 13, 7, 1, 0},
    // A colour key (Pillow's): the pixels of the key's colour are transparent.
    {"png-rgb-key.png", RGBA8, 13, 7, 1, 0},
    {"png-grey-key.png", LA8, 13, 7, 1, 0},
};

TEST(Interop, OurPixelsAreTheOtherDecodersPixels) {
    for (const Fixture& f : fixtures) {
        std::string path = std::string(IMAGE_FIXTURES) + "/" + f.name;
        std::vector<unsigned char> expect = readFile(path + ".rgba");
        ASSERT_EQ(size_t(f.width) * f.height * 4, expect.size()) << path;
        Image image;
        ASSERT_TRUE(image.load(path.c_str(), true, MipNone)) << f.name << ": " << lastImageError();
        EXPECT_EQ(f.format, image.format) << f.name;
        ASSERT_EQ(f.width, image.width) << f.name;
        ASSERT_EQ(f.height, image.height) << f.name;
        ASSERT_TRUE(image.decompress(true));
        std::vector<unsigned char> got = asRgba(image);
        // The first decoder's pixels, then Pillow's where it reads the file too.
        std::vector<unsigned char> pillow = readFile(path + ".pillow.rgba");
        for (const std::vector<unsigned char>* other : {&expect, &pillow}) {
            if (other->empty()) continue;
            ASSERT_EQ(got.size(), other->size()) << f.name;
            int worst = 0;
            for (size_t i = 0; i < got.size(); i++) {
                int bits = f.bits[i % 4], drop = 8 - bits;
                if (bits == 0) continue;
                worst = std::max(worst, std::abs((got[i] >> drop) - ((*other)[i] >> drop)));
            }
            EXPECT_LE(worst, f.tolerance) << f.name << (other == &pillow ? " (Pillow)" : "");
        }
        if (f.levels > 1) {
            Image chain;
            ASSERT_TRUE(chain.load(path.c_str(), true, MipKeep)) << f.name;
            EXPECT_EQ(f.levels, chain.mipCount) << f.name;
        }
    }
}

// Our files, read by ImageMagick, are exercised by the imgconv tests of the fixture set:
// every fixture converted to each other kind and back gives the same pixels.
TEST(Interop, EveryFixtureSurvivesEveryOtherFileKind) {
    const char* kinds[] = {".tga", ".bmp", ".pcx", ".dds", ".png"};
    for (const Fixture& f : fixtures) {
        std::string path = std::string(IMAGE_FIXTURES) + "/" + f.name;
        Image image;
        ASSERT_TRUE(image.load(path.c_str(), true, MipNone)) << f.name;
        ASSERT_TRUE(image.decompress(true));
        std::vector<unsigned char> original = asRgba(image);
        bool alpha = image.format == RGBA8;
        for (const char* kind : kinds) {
            bool holdsLA8 = std::string(kind) == ".dds" || std::string(kind) == ".png";
            if (image.format == LA8 && !holdsLA8) continue;
            unsigned char* data;
            size_t size;
            ASSERT_TRUE(image.saveToMemory(kind, true, &data, &size)) << f.name << " to " << kind;
            Image back;
            bool ok = back.loadFromMemory(kind, data, size, true, MipNone);
            free(data);
            ASSERT_TRUE(ok) << f.name << " via " << kind;
            std::vector<unsigned char> again = asRgba(back);
            ASSERT_EQ(original.size(), again.size());
            bool dropsAlpha = std::string(kind) == ".pcx";
            for (size_t i = 0; i < again.size(); i++) {
                if (alpha && dropsAlpha && i % 4 == 3) continue;
                ASSERT_EQ(original[i], again[i]) << f.name << " via " << kind << " byte " << i;
            }
        }
    }
}

} // namespace
