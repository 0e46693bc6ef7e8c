// Latin-1 <-> UTF-8: every Latin-1 character survives the round trip, and UTF-8 the
// program cannot hold (characters above U+00FF, malformed bytes) is dropped, never
// mistaken for other characters.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(TextEncoding, Latin1BecomesUtf8) {
    const struct {
        const char* latin1;
        const char* utf8;
    } cases[] = {
        {"", ""},
        {">pos\r\n0, 0, 0\r\n", ">pos\r\n0, 0, 0\r\n"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\x80\xA0\xBF\xC0\xFF", "\xC2\x80\xC2\xA0\xC2\xBF\xC3\x80\xC3\xBF"},
        {"\xB0"
         "C, \xA7"
         "1, \xD7",
         "\xC2\xB0"
         "C, \xC2\xA7"
         "1, \xC3\x97"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.utf8, latin1ToUtf8(c.latin1)) << c.latin1;
        EXPECT_EQ(c.latin1, utf8ToLatin1(c.utf8)) << c.utf8;
    }
}

TEST(TextEncoding, EveryLatin1CharacterRoundTrips) {
    std::string all;
    for (int c = 1; c < 256; c++)
        all.push_back((char)c);
    std::string utf8 = latin1ToUtf8(all.c_str());
    EXPECT_EQ(127u + 2u * 128u, utf8.size());
    EXPECT_EQ(all, utf8ToLatin1(utf8.c_str()));
}

TEST(TextEncoding, Utf8TheProgramCannotHoldIsDropped) {
    const struct {
        const char* what;
        const char* utf8;
        const char* latin1;
    } cases[] = {
        {"euro sign, three bytes", "5\xE2\x82\xAC", "5"},
        {"a four-byte character",
         "a\xF0\x9F\x98\x80"
         "b",
         "ab"},
        {"stray continuation byte",
         "a\x80"
         "b",
         "ab"},
        {"lead cut off by an ASCII byte",
         "\xC3"
         "b",
         "b"},
        {"lead cut off at the end", "ab\xE2\x82", "ab"},
        {"overlong slash",
         "\xC0\xAF"
         "x",
         "x"},
        {"overlong A", "\xC1\x81", ""},
        {"overlong e-acute in three bytes", "\xE0\x83\xA9", ""},
        {"overlong NUL",
         "a\xC0\x80"
         "b",
         "ab"},
        {"not a lead byte", "\xF8\x88\x80\x80\x80z", "z"},
        {"Latin-1 bytes given as UTF-8", "caf\xE9!", "caf!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.latin1, utf8ToLatin1(c.utf8)) << c.what;
}
