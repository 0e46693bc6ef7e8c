// The built base textures and flare sprite: formats the program reads, full mip
// chains, seamless tiling, a glow that fades to black at its rim.
#include "data_files.h"
#include "image/image.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Textures, BaseTexturesAreDxt1WithAFullMipChain) {
    for (const char* name : {"floor_wood_4.dds", "floor_wood_3.dds", "floor6.dds"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> file = readFile(demoPath((std::string("Textures/") + name).c_str()));
        Image image;
        ASSERT_TRUE(image.readDDS(file.data(), file.size(), true, true)) << lastImageError();
        EXPECT_EQ(image.format, DXT1);
        EXPECT_TRUE(image.width == 256 || image.width == 512 || image.width == 1024);
        EXPECT_EQ(image.width, image.height);
        EXPECT_EQ(image.mipCount, image.fullMipCount());
        uint32_t headerMips = file[28] | file[29] << 8 | file[30] << 16 | (uint32_t)file[31] << 24;
        EXPECT_EQ((int)headerMips, image.fullMipCount());
        EXPECT_EQ(file.size(), 128 + (size_t)image.byteSize(0, AllLevels));
    }
}

TEST(Textures, BaseTexturesTileWithoutASeam) {
    // The step across the wrap (last column to first) is no larger than the steps
    // inside the picture, on average.
    for (const char* name : {"floor_wood_4.dds", "floor_wood_3.dds", "floor6.dds"}) {
        SCOPED_TRACE(name);
        Image image;
        ASSERT_TRUE(
            image.load(demoPath((std::string("Textures/") + name).c_str()).c_str(), true, MipNone));
        ASSERT_TRUE(image.decompress(true));
        ASSERT_EQ(image.format, RGB8);
        const int n = image.width;
        auto at = [&](int x, int y, int c) {
            return (int)image.pixels[((size_t)y * n + x) * 3 + c];
        };
        double inside = 0, across = 0, insideV = 0, acrossV = 0;
        for (int y = 0; y < n; y++)
            for (int c = 0; c < 3; c++) {
                across += std::abs(at(n - 1, y, c) - at(0, y, c));
                inside += std::abs(at(n / 2 - 1, y, c) - at(n / 2, y, c));
                acrossV += std::abs(at(y, n - 1, c) - at(y, 0, c));
                insideV += std::abs(at(y, n / 2 - 1, c) - at(y, n / 2, c));
            }
        EXPECT_LT(across, inside * 2 + n * 3 * 4.0);
        EXPECT_LT(acrossV, insideV * 2 + n * 3 * 4.0);
    }
}

TEST(Textures, FlareIsARoundGlowFadingToBlack) {
    Image image;
    ASSERT_TRUE(image.load(demoPath("Textures/Particle.tga").c_str(), true, MipNone))
        << lastImageError();
    ASSERT_EQ(image.format, RGB8);
    const int n = image.width;
    ASSERT_EQ(n, image.height);
    auto sum = [&](int x, int y) {
        const unsigned char* p = image.pixels + ((size_t)y * n + x) * 3;
        return p[0] + p[1] + p[2];
    };
    EXPECT_GT(sum(n / 2, n / 2), 600);
    for (int k = 0; k < n; k++) {
        EXPECT_EQ(sum(k, 0), 0);
        EXPECT_EQ(sum(0, k), 0);
        EXPECT_EQ(sum(k, n - 1), 0);
        EXPECT_EQ(sum(n - 1, k), 0);
    }
    // Round: the same brightness at the same distance in four directions.
    EXPECT_NEAR(sum(n / 2 + 10, n / 2), sum(n / 2, n / 2 + 10), 6);
    EXPECT_NEAR(sum(n / 2 - 11, n / 2), sum(n / 2 + 10, n / 2), 6);
}
