// Interoperability with an encoder written elsewhere: every fixture in tests/fixtures/image
// was made by ImageMagick (see make-fixtures.sh there), and FILE.rgba beside it holds the
// RGBA bytes ImageMagick decodes from the same file. Our pixels must match them exactly,
// except for the block-compressed files, whose decoders may round interpolated colours
// differently (ours keeps the low bits of 5-6-5 colours zero).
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
};

const Fixture fixtures[] = {
    {"tga-24.tga", RGB8, 13, 7, 1, 0},        {"tga-32.tga", RGBA8, 13, 7, 1, 0},
    {"tga-24-rle.tga", RGB8, 13, 7, 1, 0},    {"tga-32-rle.tga", RGBA8, 13, 7, 1, 0},
    {"tga-8-grey.tga", L8, 13, 7, 1, 0},      {"tga-8-map16.tga", RGB8, 13, 7, 1, 0},
    {"tga-8-map-rle.tga", RGB8, 13, 7, 1, 0}, {"bmp-24.bmp", RGB8, 13, 7, 1, 0},
    {"bmp-32-v5.bmp", RGBA8, 13, 7, 1, 0},    {"bmp-8.bmp", RGB8, 13, 7, 1, 0},
    {"pcx-8.pcx", RGB8, 13, 7, 1, 0},         {"pcx-24.pcx", RGB8, 13, 7, 1, 0},
    {"dds-24.dds", RGB8, 13, 7, 1, 0},        {"dds-32.dds", RGBA8, 13, 7, 1, 0},
    {"dds-dxt1-mips.dds", DXT1, 16, 8, 5, 8}, {"dds-dxt5-mips.dds", DXT5, 16, 8, 5, 8},
};

TEST(Interop, OurPixelsAreImageMagicksPixels) {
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
        int worst = 0;
        for (size_t i = 0; i < got.size(); i++)
            worst = std::max(worst, std::abs(int(got[i]) - int(expect[i])));
        EXPECT_LE(worst, f.tolerance) << f.name;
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
    const char* kinds[] = {".tga", ".bmp", ".pcx", ".dds"};
    for (const Fixture& f : fixtures) {
        std::string path = std::string(IMAGE_FIXTURES) + "/" + f.name;
        Image image;
        ASSERT_TRUE(image.load(path.c_str(), true, MipNone)) << f.name;
        ASSERT_TRUE(image.decompress(true));
        std::vector<unsigned char> original = asRgba(image);
        bool alpha = image.format == RGBA8;
        for (const char* kind : kinds) {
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
