// Latin-1 <-> UTF-8: every Latin-1 character survives the round trip, and UTF-8 the
// program cannot hold (characters above U+00FF, malformed bytes) is dropped, or marked in
// what is shown, never mistaken for other characters.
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

// Dropped from what the program holds (typed text, the clipboard); in what it shows (a
// folder's name), marked with one '?' a character, and one for a run of malformed bytes.
TEST(TextEncoding, Utf8TheProgramCannotHoldIsDroppedOrShownAsAMark) {
    const struct {
        const char* what;
        const char* utf8;
        const char* latin1;
        const char* shown;
    } cases[] = {
        {"euro sign, three bytes", "5\xE2\x82\xAC", "5", "5?"},
        {"a four-byte character",
         "a\xF0\x9F\x98\x80"
         "b",
         "ab", "a?b"},
        {"Polish l with stroke", "Micha\xC5\x82/Desktop", "Micha/Desktop", "Micha?/Desktop"},
        {"Cyrillic word", "\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB8/x",
         "/x", "???????\?/x"},
        {"Latin-1 letter kept", "\xC3\x81rea", "\xC1rea", "\xC1rea"},
        {"stray continuation byte",
         "a\x80"
         "b",
         "ab", "a?b"},
        {"lead cut off by an ASCII byte",
         "\xC3"
         "b",
         "b", "?b"},
        {"lead cut off at the end", "ab\xE2\x82", "ab", "ab?"},
        {"overlong slash",
         "\xC0\xAF"
         "x",
         "x", "?x"},
        {"overlong A", "\xC1\x81", "", "?"},
        {"overlong e-acute in three bytes", "\xE0\x83\xA9", "", "?"},
        {"overlong NUL",
         "a\xC0\x80"
         "b",
         "ab", "a?b"},
        {"not a lead byte", "\xF8\x88\x80\x80\x80z", "z", "?z"},
        {"Latin-1 bytes given as UTF-8", "caf\xE9!", "caf!", "caf?!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.latin1, utf8ToLatin1(c.utf8)) << c.what;
        EXPECT_EQ(c.shown, utf8ToShownLatin1(c.utf8)) << c.what;
    }
}
