// Level size rules, format tables and buffer ownership of Image.
#include "image/image.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// Only the size, format and level count are set and no pixels are attached, which is enough for
// size queries. The image lives on the heap, so the caller must delete it.
Image* make(int w, int h, PixelFormat f, int mipCount = 1) {
    Image* image = new Image;
    image->width = w;
    image->height = h;
    image->format = f;
    image->mipCount = mipCount;
    return image;
}

struct SizeCase {
    int w, h;
    PixelFormat format;
    int first, count;
    int bytes;
};

TEST(ImageObject, ByteSizeFollowsTheLevelAndBlockRules) {
    // Sides halve, rounding down and stopping at 1: 5 x 3 RGB8 has levels of 15, 2 and 1 pixels,
    // so 18 x 3 = 54 bytes. Block formats round each level up to whole blocks: 8 x 8 ATI2 takes
    // four 16-byte blocks, then one for each of 4 x 4, 2 x 2 and 1 x 1.
    const SizeCase cases[] = {
        {256, 256, RGBA8, 0, AllLevels, 349524},
        {256, 256, RGBA8, 0, 1, 262144},
        {256, 256, RGBA8, 1, 1, 65536},
        {256, 256, DXT1, 0, AllLevels, 43704},
        {256, 256, DXT1, 7, 1, 8}, // 2 x 2 takes a whole block
        {256, 256, DXT1, 8, 1, 8}, // 1 x 1 too
        {4, 1, RGB8, 0, AllLevels, 21},
        {5, 3, RGB8, 0, 1, 45},
        {5, 3, RGB8, 0, AllLevels, 54},
        {1, 1, DXT5, 0, 1, 16},
        {1, 1, DXT5, 0, 5, 16}, // the chain ends at 1 x 1
        {64, 64, RGBA8, 0, 0, 0},
        {300, 20, RGB565, 0, 1, 12000},
        {16, 16, RGBA32F, 0, 1, 4096},
        {8, 8, ATI2, 0, AllLevels, 64 + 16 + 16 + 16},
    };
    for (const SizeCase& c : cases) {
        Image* image = make(c.w, c.h, c.format);
        // A format of 0 means the image's own. AllLevels follows the full chain for the size,
        // although mipCount is 1 here.
        EXPECT_EQ(c.bytes, image->byteSize(c.first, c.count, 0))
            << c.w << "x" << c.h << " " << formatName(c.format) << " from " << c.first;
        delete image;
    }
}

TEST(ImageObject, ByteSizeOfAnotherFormatAndPixelCount) {
    Image image;
    image.width = 256;
    image.height = 256;
    image.format = DXT1;
    // The format argument replaces DXT1, so the 87381 pixels of the chain count 4 bytes each.
    EXPECT_EQ(349524, image.byteSize(0, AllLevels, RGBA8));
    EXPECT_EQ(87381, image.pixelCount(0, AllLevels));
    EXPECT_EQ(1, image.pixelCount(8, 1));
}

TEST(ImageObject, FullMipCount) {
    // The longer side decides: 300 x 20 goes 300, 150, 75, 37, 18, 9, 4, 2, 1, which is 9 levels.
    // An image without a size has none.
    const int cases[][3] = {{256, 64, 9}, {1, 1, 1}, {300, 20, 9}, {1, 2048, 12}, {0, 0, 0}};
    for (const auto& c : cases) {
        Image image;
        image.width = c[0];
        image.height = c[1];
        EXPECT_EQ(c[2], image.fullMipCount()) << c[0] << "x" << c[1];
    }
}

TEST(ImageObject, LevelSizesNeverDropBelowOne) {
    Image image;
    image.width = 8;
    image.height = 2;
    EXPECT_EQ(4, image.levelWidth(1));
    EXPECT_EQ(1, image.levelHeight(1));
    EXPECT_EQ(1, image.levelHeight(5));
    // Shifting a 32-bit int by 40 is undefined in C++, so a level this high needs a bound before
    // any shift.
    EXPECT_EQ(1, image.levelWidth(40));
}

TEST(ImageObject, FormatTables) {
    EXPECT_EQ(0, channelCount(FormatNone));
    EXPECT_EQ(3, channelCount(RGB565));
    EXPECT_EQ(2, channelCount(ATI2));
    EXPECT_EQ(1, channelCount(OneChannel24));
    EXPECT_EQ(0, channelCount(24));
    EXPECT_EQ(0, channelCount(-1));
    EXPECT_EQ(3, bytesPerPixel(OneChannel24));
    EXPECT_EQ(8, blockBytes(DXT1));
    EXPECT_STREQ("DXT5", formatName(DXT5));
    Image image;
    image.width = image.height = 4;
    image.format = PixelFormat(99);
    EXPECT_EQ(0, image.byteSize(0, 1, 0));
}

TEST(ImageObject, LevelPointerWalksThePackedLevels) {
    Image image;
    EXPECT_EQ(nullptr, image.levelPointer(0)); // mipCount 0
    // 21 bytes hold the whole RGB8 chain: 12 for 4 x 1, 6 for 2 x 1 and 3 for 1 x 1. The pointers
    // checked below are the running sums of these.
    unsigned char* p = (unsigned char*)malloc(21);
    image.setPixels(p, 4, 1, RGB8, true, true);
    EXPECT_EQ(3, image.mipCount);
    EXPECT_EQ(p, image.levelPointer(0));
    EXPECT_EQ(p + 12, image.levelPointer(1));
    EXPECT_EQ(p + 18, image.levelPointer(2));
    EXPECT_EQ(nullptr, image.levelPointer(3));
}

TEST(ImageObject, ClearLeavesABorrowedBufferAlone) {
    unsigned char borrowed[12] = {1, 2, 3};
    Image image;
    image.setPixels(borrowed, 2, 2, RGB8, false, false);
    EXPECT_EQ(1, image.mipCount);
    image.clear(); // must not free the stack buffer
    EXPECT_EQ(nullptr, image.pixels);
    // clear() also puts the ownership flag back to true, although the buffer it let go was
    // borrowed.
    EXPECT_TRUE(image.ownsPixels);
    EXPECT_EQ(0, image.width);
    EXPECT_EQ(FormatNone, image.format);
    EXPECT_EQ(1, borrowed[0]);
}

} // namespace
