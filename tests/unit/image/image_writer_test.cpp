// The writers: header fields and encodings byte for byte, refusals that create no file,
// round trips through the matching reader, and the PNG writer checked against the system's
// libpng (every format it takes decodes to the pixels that went in, a screenshot's PNG
// holds the same pixels as its TGA, the header says 8-bit RGB for RGB8).
#include "image/image.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// An owned image of the given pixels (level 0, or the whole chain when `levels` > 1).
void fill(Image& image, int w, int h, PixelFormat f, const Bytes& pixels, int levels = 1) {
    // The image gets its own malloc copy, so `pixels` stays apart from it and can later serve as
    // the reference for what went in.
    unsigned char* p = (unsigned char*)malloc(pixels.size());
    memcpy(p, pixels.data(), pixels.size());
    image.setPixels(p, w, h, f, true, false);
    // setPixels is given no level count, so a chain is declared here, after the call. The caller
    // must have supplied bytes for all `levels`, laid out one level after the other.
    image.mipCount = levels;
}

// Runs the writer that the extension of `name` selects and returns its output. A refusal comes
// back as an empty Bytes, so callers check the size before they index into the result.
Bytes encode(const Image& image, const char* name, bool rgbOrder = false) {
    unsigned char* data;
    size_t size;
    if (!image.saveToMemory(name, rgbOrder, &data, &size)) return Bytes();
    Bytes b;
    b.insert(b.end(), data, data + size);
    // The writer hands over a malloc block; its bytes have been copied into `b`, so it is released
    // here.
    free(data);
    return b;
}

// Reads a little-endian value: bytes 07 10 02 00 give 0x21007. The top byte is cast first because
// shifting a byte of 128 or more left by 24 would overflow a signed int, as with the mask
// 0xFF000000. There is no bounds check.
uint32_t u32at(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Repeatable noise: the same seed gives the same bytes, so a failure can be reproduced. The byte
// is taken from bits 16 to 23 because the low bits of such a generator repeat after very short
// periods. The unsigned arithmetic wraps by definition.
Bytes pattern(size_t n, unsigned seed) {
    Bytes b;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        b.u8((seed >> 16) & 255);
    }
    return b;
}

bool fileExists(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
}

// 18 header bytes plus 2 * 2 pixels of 3 bytes make 30. The image holds its top row first (1 to
// 6), while the file starts with the bottom row, so the first stored pixel is 7, 8, 9 with red and
// blue exchanged.
TEST(TgaWriter, ScreenshotLayout) {
    Image image;
    fill(image, 2, 2, RGB8, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Bytes b = encode(image, "shot.tga", true);
    ASSERT_EQ(30u, b.size());
    EXPECT_EQ((Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0}),
              Bytes(b.begin(), b.begin() + 18));
    EXPECT_EQ((Bytes{9, 8, 7}), Bytes(b.begin() + 18, b.begin() + 21)); // bottom-left as B, G, R
}

// The file is an 18-byte header, a map of 256 entries of 3 bytes (768) and one index byte. Entry i
// is the grey i, so a pixel's value serves unchanged as its index: 42 goes in and 42 is the last
// byte.
TEST(TgaWriter, GreyImagesGetAGreyColourMap) {
    Image image;
    fill(image, 1, 1, L8, Bytes{42});
    Bytes b = encode(image, "g.tga");
    ASSERT_EQ(18u + 768 + 1, b.size());
    EXPECT_EQ(1, b[1]);
    EXPECT_EQ(1, b[2]);
    EXPECT_EQ(256, b[5] | (b[6] << 8));
    EXPECT_EQ(24, b[7]);
    EXPECT_EQ(8, b[16]);
    // The middle byte of entry 200, which must be 200 for the map to be a plain grey ramp.
    EXPECT_EQ(200, b[18 + 3 * 200 + 1]);
    EXPECT_EQ(42, b.back());
}

// A row of 3 pixels takes 9 bytes and is padded to the next multiple of 4, here 12. With the 54
// header bytes that makes 66, and the image size at offset 34 counts the padding too.
TEST(BmpWriter, RowsArePaddedAndSizesCounted) {
    Image image;
    fill(image, 3, 1, RGB8, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
    Bytes b = encode(image, "a.bmp");
    ASSERT_EQ(66u, b.size());
    EXPECT_EQ(66u, u32at(b, 2));
    EXPECT_EQ(54u, u32at(b, 10));
    EXPECT_EQ(12u, u32at(b, 34));
    // Resolution in pixels per metre, which is 72 dots per inch.
    EXPECT_EQ(2835u, u32at(b, 38));
    // With rgbOrder false the image is already in B, G, R order, so the bytes pass through
    // unswapped.
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}), Bytes(b.begin() + 54, b.end()));
    Image grey;
    fill(grey, 1, 1, L8, Bytes{5});
    Bytes g = encode(grey, "g.bmp");
    // A grey image has 256 palette entries of 4 bytes before its pixels: 54 + 1024 = 1078. The
    // single pixel is then padded to 4 bytes.
    EXPECT_EQ(1078u, u32at(g, 10));
    EXPECT_EQ(1078u + 4, g.size());
    // Entry 9 starts at 54 + 9 * 4, and its fourth byte carries the grey value as well.
    EXPECT_EQ((Bytes{9, 9, 9, 9}), Bytes(g.begin() + 54 + 36, g.begin() + 58 + 36));
}

// A byte with its two top bits set is a run count in the low six bits, so a run holds at most 63.
// A hundred sevens become 63 (0xFF) and 37 (0xE5). A single value of 0xC0 or more would be read as
// a count, so it is wrapped in a run of one: 200 becomes 0xC1, 200. The largest value that can
// stand alone is 0xBF.
TEST(PcxWriter, LineEncodings) {
    struct Case {
        Bytes line, encoded;
    } cases[] = {
        {{5, 5, 5, 200}, {0xC3, 5, 0xC1, 200}},
        {Bytes().fill(100, 7), {0xFF, 7, 0xE5, 7}},
        {Bytes().fill(64, 0xC0), {0xFF, 0xC0, 0xC1, 0xC0}},
        {{1, 2, 0xBF}, {1, 2, 0xBF}},
    };
    for (const Case& c : cases) {
        Image image;
        fill(image, int(c.line.size()), 1, L8, c.line);
        Bytes b = encode(image, "a.pcx");
        // After the 128-byte header and the encoded line come the marker byte 12 and 256 palette
        // entries of 3 bytes, together 769.
        ASSERT_EQ(128 + c.encoded.size() + 769, b.size());
        EXPECT_EQ(c.encoded, Bytes(b.begin() + 128, b.begin() + 128 + c.encoded.size()));
        EXPECT_EQ(12, b[128 + c.encoded.size()]);
    }
}

// The header stores the last column and row, not the size, so 3 by 2 gives 2 and 1. RGBA8 is
// written as three planes without alpha, and no palette follows the pixels.
TEST(PcxWriter, Header) {
    Image image;
    fill(image, 3, 2, RGBA8, Bytes().zeros(24));
    Bytes b = encode(image, "a.pcx");
    EXPECT_EQ((Bytes{10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0, 72, 0, 72, 0, 15, 15, 15, 14}),
              Bytes(b.begin(), b.begin() + 20));
    EXPECT_EQ(0, b[63]);
    EXPECT_EQ(3, b[65]);
    // Bytes per line of one plane: the odd width 3 is kept as it is, without a padding byte.
    EXPECT_EQ(3, b[66]);
    EXPECT_EQ(1, b[68]);
    EXPECT_EQ(128u + 6 * 2, b.size()); // six lines, each one run of 3 zeros
}

// More than one level adds 0x20000 to the flags and 0x400008 to the caps and fills in the count; a
// single level is stored as a count of 0. Compressed formats are told apart by their four-letter
// code, the others by pixel flags, bit count and channel masks. The red mask 0xFF0000 matches
// pixels stored as B, G, R.
TEST(DdsWriter, HeaderFields) {
    struct Case {
        PixelFormat format;
        int levels;
        uint32_t flags, mips, pfFlags, bits, red, green, blue, alpha, caps;
        const char* code;
    } cases[] = {
        {DXT5, 9, 0x21007, 9, 4, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x401008, "DXT5"},
        {DXT1, 1, 0x1007, 0, 4, 24, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x1000, "DXT1"},
        {ATI2, 1, 0x1007, 0, 4, 16, 0xFF, 0, 0, 0xFF00, 0x1000, "ATI2"},
        {L8, 1, 0x1007, 0, 0x20000, 8, 0xFF, 0, 0, 0, 0x1000, nullptr},
        {LA8, 1, 0x1007, 0, 0x20001, 16, 0xFF, 0, 0, 0xFF00, 0x1000, nullptr},
        {RGB8, 9, 0x21007, 9, 0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x401008, nullptr},
        {RGBA8, 1, 0x1007, 0, 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x1000, nullptr},
    };
    for (const Case& c : cases) {
        Image image;
        // byteSize works from the size and format, so they must be set before it is asked how many
        // bytes to pass to fill.
        image.width = image.height = 256;
        image.format = c.format;
        fill(image, 256, 256, c.format, Bytes().zeros(image.byteSize(0, c.levels)), c.levels);
        Bytes b = encode(image, "a.dds");
        // The 128 bytes are the four letters of the signature and a header of 124.
        ASSERT_EQ(128u + image.byteSize(0, c.levels), b.size()) << formatName(c.format);
        EXPECT_EQ(0, memcmp(b.data(), "DDS ", 4));
        EXPECT_EQ(124u, u32at(b, 4));
        EXPECT_EQ(c.flags, u32at(b, 8)) << formatName(c.format);
        EXPECT_EQ(256u, u32at(b, 12));
        EXPECT_EQ(c.mips, u32at(b, 28));
        EXPECT_EQ(32u, u32at(b, 76));
        EXPECT_EQ(c.pfFlags, u32at(b, 80)) << formatName(c.format);
        if (c.code)
            EXPECT_EQ(0, memcmp(b.data() + 84, c.code, 4));
        else
            EXPECT_EQ(0u, u32at(b, 84));
        EXPECT_EQ(c.bits, u32at(b, 88)) << formatName(c.format);
        EXPECT_EQ(c.red, u32at(b, 92));
        EXPECT_EQ(c.green, u32at(b, 96));
        EXPECT_EQ(c.blue, u32at(b, 100));
        EXPECT_EQ(c.alpha, u32at(b, 104)) << formatName(c.format);
        EXPECT_EQ(c.caps, u32at(b, 108));
    }
}

// Saving R, G, B, A memory has to swap red and blue for the file, and this must happen on a copy.
// The pattern covers levels of 4, 2 and 1 pixels a side (64 + 16 + 4 bytes), and the whole chain
// is compared.
TEST(DdsWriter, LeavesTheImageAsItWas) {
    Image image;
    Bytes pixels = pattern(4 * 4 * 4 + 2 * 2 * 4 + 4, 1);
    fill(image, 4, 4, RGBA8, pixels, 3);
    std::string path = testing::TempDir() + "image_writer_keep.dds";
    ASSERT_TRUE(image.save(path.c_str(), true, 75));
    EXPECT_EQ(0, memcmp(image.pixels, pixels.data(), pixels.size()));
    Image back;
    // Loading with rgbOrder false leaves the pixels in the file's order, so the swap becomes
    // visible.
    ASSERT_TRUE(back.load(path.c_str(), false, MipKeep));
    EXPECT_EQ(pixels[2], back.pixels[0]); // stored as B, G, R, A
    EXPECT_EQ(pixels[0], back.pixels[2]);
    remove(path.c_str());
}

TEST(Writers, RefusedFormatsAndNamesCreateNoFile) {
    struct Case {
        PixelFormat format;
        const char* name;
    } cases[] = {{L16, "a.tga"},  {L16, "a.bmp"},    {L16, "a.pcx"},
                 {L16, "a.dds"},  {RGB565, "a.dds"}, {RGB8, "name.jpg"},
                 {RGB8, "noext"}, {DXT1, "a.tga"},   {LA8, "a.bmp"}};
    for (const Case& c : cases) {
        Image image;
        // 64 bytes allow 16 for each of the 4 pixels, enough for whichever format the case names.
        fill(image, 2, 2, c.format, Bytes().zeros(64));
        std::string path = testing::TempDir() + "refused_" + c.name;
        // A file left by an earlier run would make the existence check below fail.
        remove(path.c_str());
        EXPECT_FALSE(image.save(path.c_str(), true)) << formatName(c.format) << " " << c.name;
        EXPECT_FALSE(fileExists(path)) << path;
    }
    Image empty;
    EXPECT_FALSE(empty.save((testing::TempDir() + "empty.tga").c_str(), true));
}

// A disk that takes no more bytes shows only at the write or the close of a buffered
// stream; each writer must then say so instead of reporting a saved file.
TEST(Writers, AFullDiskIsAFailure) {
    FILE* probe = fopen("/dev/full", "wb");
    if (!probe) GTEST_SKIP() << "no /dev/full on this system";
    fclose(probe);
    Image image;
    // Noise hardly compresses, so the PNG and PCX writers also have a large amount of data to push
    // out.
    fill(image, 64, 64, RGB8, pattern(64 * 64 * 3, 7));
    const char* kinds[] = {".tga", ".bmp", ".pcx", ".dds", ".png"};
    for (const char* kind : kinds) {
        // The writers pick the kind by extension; /dev/full has none, so go through a link.
        std::string link = testing::TempDir() + "full" + kind;
        // symlink fails if the name already exists. Here and after the checks, remove takes away
        // the link and leaves the device alone.
        remove(link.c_str());
        ASSERT_EQ(0, symlink("/dev/full", link.c_str())) << link;
        EXPECT_FALSE(image.save(link.c_str(), true)) << kind;
        // The error has to carry the system's reason for the failure, not just report that saving
        // failed.
        EXPECT_NE(nullptr, strstr(lastImageError(), "No space left"))
            << kind << ": " << lastImageError();
        remove(link.c_str());
    }
}

// Every writer's file, read back by the matching reader, gives the pixels that went in
// (as RGB8 where the file kind holds no grey or alpha).
TEST(Writers, RoundTrips) {
    struct Case {
        const char* name;
        PixelFormat format, readAs;
    } cases[] = {
        {"a.tga", RGB8, RGB8}, {"a.tga", RGBA8, RGBA8}, {"a.tga", L8, RGB8},
        {"a.bmp", RGB8, RGB8}, {"a.bmp", RGBA8, RGBA8}, {"a.bmp", L8, RGB8},
        {"a.pcx", RGB8, RGB8}, {"a.pcx", RGBA8, RGB8},  {"a.pcx", L8, RGB8},
        {"a.dds", RGB8, RGB8}, {"a.dds", RGBA8, RGBA8}, {"a.dds", L8, L8},
        {"a.dds", LA8, LA8},   {"a.dds", DXT1, DXT1},   {"a.dds", DXT5, DXT5},
        {"a.dds", DXT3, DXT3}, {"a.dds", ATI2, ATI2},
    };
    for (const Case& c : cases)
        for (bool rgbOrder : {false, true})
            for (int w : {1, 5, 64}) {
                // The 5 by 3 case has rows that BMP must pad (15 bytes to 16) and sides that are
                // no multiple of the 4-pixel blocks of the compressed formats.
                int h = w == 5 ? 3 : w;
                bool dds = strstr(c.name, ".dds") != nullptr;
                Image image;
                image.width = w;
                image.height = h;
                image.format = c.format;
                // Among these kinds DDS is the one tested with a full mip chain; the others are
                // given level 0.
                int levels = dds ? image.fullMipCount() : 1;
                Bytes pixels = pattern(image.byteSize(0, levels), unsigned(w + c.format));
                fill(image, w, h, c.format, pixels, levels);
                Bytes file = encode(image, c.name, rgbOrder);
                ASSERT_FALSE(file.empty()) << c.name << " " << formatName(c.format);
                Image back;
                // The third character of the name selects the reader. Reader and writer get the
                // same rgbOrder, so their channel swaps must cancel out in both settings.
                bool ok =
                    dds                ? back.readDDS(file.data(), file.size(), rgbOrder, true)
                    : c.name[2] == 't' ? back.readTGA(file.data(), file.size(), rgbOrder, false)
                    : c.name[2] == 'b' ? back.readBMP(file.data(), file.size(), rgbOrder, false)
                                       : back.readPCX(file.data(), file.size(), rgbOrder, false);
                ASSERT_TRUE(ok) << c.name << " " << formatName(c.format) << ": "
                                << lastImageError();
                ASSERT_EQ(c.readAs, back.format);
                ASSERT_EQ(w, back.width);
                ASSERT_EQ(h, back.height);
                ASSERT_EQ(levels, back.mipCount);
                int inBytes = bytesPerPixel(c.format), outBytes = bytesPerPixel(c.readAs);
                // With equal formats the comparison covers all levels byte for byte.
                if (c.format == c.readAs) {
                    EXPECT_EQ(0, memcmp(pixels.data(), back.pixels, pixels.size()))
                        << c.name << " " << formatName(c.format) << " " << w;
                    continue;
                }
                for (int i = 0; i < w * h; i++)
                    for (int k = 0; k < outBytes; k++) {
                        // A grey pixel must appear in all three output channels. From RGBA8 to
                        // RGB8, k stops at 2, so alpha is skipped: output bytes 3 to 5 of pixel 1
                        // are compared with input bytes 4 to 6.
                        int from = inBytes == 1 ? 0 : k;
                        ASSERT_EQ(pixels[i * inBytes + from], back.pixels[i * outBytes + k])
                            << c.name << " " << formatName(c.format) << " pixel " << i;
                    }
            }
}

// --- PNG, against libpng ----------------------------------------------------------------

// What libpng makes of a file, in the layout asked for; empty on failure.
struct Decoded {
    // The sizes stay 0 on failure, so a test's check of the width fails and prints `error`.
    int width = 0, height = 0;
    Bytes pixels;
    std::string error;
};

// Uses libpng's simplified reader, which requires a zeroed struct with the version set before the
// first call.
Decoded decodeWithLibpng(const Bytes& file, png_uint_32 format) {
    Decoded d;
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
        d.error = png.message;
        return d;
    }
    // The layout must be chosen between the two read calls: PNG_IMAGE_SIZE depends on it, and the
    // second call converts to it. The row stride of 0 asks for tightly packed rows, top row first.
    png.format = format;
    Bytes pixels;
    pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        d.error = png.message;
        png_image_free(&png);
        return d;
    }
    d.width = int(png.width);
    d.height = int(png.height);
    d.pixels = pixels;
    return d;
}

TEST(PngWriter, LibpngReadsBackWhatWentIn) {
    struct Case {
        PixelFormat format;
        png_uint_32 libpngFormat;  // in the Image's memory order when rgbOrder is true
        png_uint_32 libpngSwapped; // ... when it is false (B, G, R in memory)
    } cases[] = {
        {L8, PNG_FORMAT_GRAY, PNG_FORMAT_GRAY},
        {LA8, PNG_FORMAT_GA, PNG_FORMAT_GA},
        {RGB8, PNG_FORMAT_RGB, PNG_FORMAT_BGR},
        {RGBA8, PNG_FORMAT_RGBA, PNG_FORMAT_BGRA},
    };
    for (const Case& c : cases)
        for (bool rgbOrder : {true, false})
            for (int w : {1, 5, 64, 799}) {
                int h = w == 5 ? 3 : w == 799 ? 7 : w;
                Bytes pixels =
                    pattern(size_t(w) * h * bytesPerPixel(c.format), unsigned(w + c.format));
                Image image;
                fill(image, w, h, c.format, pixels);
                Bytes file = encode(image, "a.png", rgbOrder);
                ASSERT_FALSE(file.empty()) << formatName(c.format) << ": " << lastImageError();
                // libpng is asked for the image's own memory order, so a correct file decodes to
                // exactly the input bytes and a missed or doubled swap shows up as a difference.
                Decoded back = decodeWithLibpng(file, rgbOrder ? c.libpngFormat : c.libpngSwapped);
                ASSERT_EQ(w, back.width) << formatName(c.format) << " " << w << ": " << back.error;
                ASSERT_EQ(h, back.height);
                EXPECT_TRUE(pixels == back.pixels)
                    << formatName(c.format) << " " << w << " " << rgbOrder;
                // Any reordering for the file must have left the caller's pixels alone.
                EXPECT_EQ(0, memcmp(pixels.data(), image.pixels, pixels.size()))
                    << "the Image changed";
            }
}

// A screenshot is RGB8 in R, G, B order: the PNG is 8-bit RGB without alpha, top row
// first, and its pixels are the TGA's.
TEST(PngWriter, ScreenshotPngEqualsItsTga) {
    // Both sides exceed 255, so both low bytes of each size field in the header are exercised: 799
    // is 3 * 256 + 31 and 577 is 2 * 256 + 65.
    const int w = 799, h = 577;
    Image image;
    fill(image, w, h, RGB8, pattern(size_t(w) * h * 3, 7));
    std::string base = testing::TempDir() + "png_writer_shot";
    ASSERT_TRUE(image.save((base + ".tga").c_str(), true, 75));
    // The capital letters also check that the extension is matched without regard to case.
    ASSERT_TRUE(image.save((base + ".PNG").c_str(), true, 75)) << lastImageError();

    Image tga;
    ASSERT_TRUE(tga.readTGA((base + ".tga").c_str(), true, false));
    FILE* f = fopen((base + ".PNG").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    Bytes file;
    // An int, so that EOF stays distinct from a data byte of 255.
    int ch;
    while ((ch = fgetc(f)) != EOF)
        file.u8(unsigned(ch));
    fclose(f);
    // IHDR: width, height, bit depth 8, colour type 2 (RGB), no interlace.
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(0, memcmp(file.data() + 12, "IHDR", 4));
    EXPECT_EQ((Bytes{0, 0, 799 >> 8, 799 & 255, 0, 0, 577 >> 8, 577 & 255, 8, 2, 0, 0, 0}),
              Bytes(file.begin() + 16, file.begin() + 29));
    Decoded png = decodeWithLibpng(file, PNG_FORMAT_RGB);
    ASSERT_EQ(w, png.width) << png.error;
    ASSERT_EQ(h, png.height);
    EXPECT_EQ(0, memcmp(tga.pixels, png.pixels.data(), png.pixels.size()));
    remove((base + ".tga").c_str());
    remove((base + ".PNG").c_str());
}

TEST(PngWriter, RefusesWhatItCannotHold) {
    for (PixelFormat f : {L16, RGB565, DXT1, RGBA32F}) {
        Image image;
        // 16 bytes per pixel is what RGBA32F needs, the largest of these formats.
        fill(image, 4, 4, f, Bytes().zeros(4 * 4 * 16));
        std::string path = testing::TempDir() + "refused.png";
        remove(path.c_str());
        EXPECT_FALSE(image.save(path.c_str(), true)) << formatName(f);
        // The message must name PNG, which shows that the PNG writer's refusal is what gets
        // reported.
        EXPECT_NE(nullptr, strstr(lastImageError(), "PNG")) << lastImageError();
        FILE* file = fopen(path.c_str(), "rb");
        EXPECT_EQ(nullptr, file) << formatName(f);
        if (file) fclose(file);
    }
    Image empty;
    // Calls the writer directly, so the refusal of an image without pixels is checked there and
    // not just in save.
    EXPECT_FALSE(empty.writePNG((testing::TempDir() + "empty.png").c_str(), true));
    // Written, never read.
    Image none;
    EXPECT_FALSE(none.load("a.png", true, MipNone));
}

} // namespace
