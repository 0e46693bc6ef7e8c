// The C runtime of the Windows build formats as the Linux one does (the build takes
// mingw's C99 printf family: the system's msvcrt knows neither %zu nor %lld), so the
// console's replies, demo.log and every failure message read the same on both.
#include "image/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(Formatting, SizesWideIntegersAndFloatsAsOnLinux) {
    char text[128];
    std::snprintf(text, sizeof text, "%zu|%lld|%g|%.3f|%e|%5.1f", (size_t)1 << 40, -(1LL << 40),
                  0.1, -2.0005, 12345.678, 3.14159);
    EXPECT_STREQ(text, "1099511627776|-1099511627776|0.1|-2.001|1.234568e+04|  3.1");
}

TEST(Formatting, AnImageReadersMessageNamesTheSizes) {
    std::ifstream in(IMAGE_FIXTURES "/dds-32.dds", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);
    Image image;
    EXPECT_FALSE(image.loadFromMemory("cut.dds", bytes.data(), bytes.size() - 7, false, MipNone));
    std::string error = lastImageError();
    char expected[64];
    std::snprintf(expected, sizeof expected, "%u present", (unsigned)(bytes.size() - 7 - 128));
    EXPECT_NE(error.find(expected), std::string::npos) << error;
    EXPECT_EQ(error.find("zu"), std::string::npos) << error;
}

} // namespace
