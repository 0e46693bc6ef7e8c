// Paths as the system takes them: the UTF-8 / UTF-16 conversions that the Windows calls
// need (run on every system), and files and folders named outside ASCII.
#include "foundation/native_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Each row is checked in both directions, so the UTF-8 and UTF-16 spellings of a row must name
// exactly the same text.
TEST(NativePath, Utf8BecomesUtf16AndBack) {
    struct Case {
        const char* what;
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"ASCII", "C:\\Dof\\flight.path", u"C:\\Dof\\flight.path"},
        {"Polish", "C:\\users\\Micha\xc5\x82\\Desktop", u"C:\\users\\Micha\u0142\\Desktop"},
        {"Cyrillic", "\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8",
         u"\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0438"},
        {"three bytes", "\xe6\x97\xa5", u"\u65e5"},
        {"beyond the first plane", "a\xf0\x9f\x98\x80", u"a\U0001F600"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.what;
        // The length counts UTF-16 units, not characters: U+1F600 is the surrogate pair D83D DE00,
        // so its row passes 3 for two characters.
        EXPECT_EQ(utf16ToUtf8(c.utf16.data(), c.utf16.size()), c.utf8) << c.what;
    }
}

// Bytes that are not UTF-8 are the program's Latin-1 (a name typed into the console):
// the whole text is taken one character a byte.
TEST(NativePath, BytesThatAreNotUtf8AreLatin1) {
    struct Case {
        const char* what;
        const char* bytes;
        std::u16string utf16;
    };
    // One bad sequence decides for the whole text. In the last row c5 82 alone would be a valid
    // U+0142, but the e9 after it turns all three bytes into Latin-1. The overlong c0 af must not
    // become the slash it would decode to, and f4 90 80 80 would be U+110000, past the last code
    // point.
    const Case cases[] = {
        {"Latin-1 letter", "caf\xe9.path", u"caf\u00e9.path"},
        {"overlong slash", "a\xc0\xaf", u"a\u00c0\u00af"},
        {"encoded surrogate", "\xed\xa0\x80", u"\u00ed\u00a0\u0080"},
        {"cut-off sequence", "\xd0", u"\u00d0"},
        {"stray continuation", "\x82x", u"\u0082x"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\u00f4\u0090\u0080\u0080"},
        {"mixed", "\xc5\x82\xe9", u"\u00c5\u0082\u00e9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8ToUtf16(c.bytes), c.utf16) << c.what;
    // The D800 is followed by 'b' instead of a low surrogate, so it becomes U+FFFD, the bytes ef
    // bf bd. The array has no terminator, hence the explicit 3.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // \xbd escape.
    EXPECT_EQ(utf16ToUtf8(lone, 3), "a\xef\xbf\xbd" "b") << "an unpaired surrogate";
}

TEST(NativePath, FilesNamedOutsideAsciiAreMadeFoundReadAndRemoved) {
    const char* name = "\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8-Micha\xc5\x82.txt";
    FILE* written = openFile(name, "wb");
    ASSERT_NE(written, nullptr);
    EXPECT_GE(fputs("flight", written), 0);
    fclose(written);
    EXPECT_EQ(pathKind(name), PATH_FILE);
    FILE* read = openFile(name, "rb");
    ASSERT_NE(read, nullptr);
    char text[16] = {};
    // Sixteen bytes are asked for and six arrive; the zeroed rest of the buffer ends the string
    // for the comparison below.
    EXPECT_EQ(fread(text, 1, sizeof text, read), 6u);
    fclose(read);
    EXPECT_STREQ(text, "flight");
    EXPECT_EQ(createNewFile(name), -1) << "the name is taken";
    EXPECT_TRUE(removeFile(name));
    EXPECT_EQ(pathKind(name), PATH_MISSING);
    EXPECT_FALSE(removeFile(name));
    EXPECT_EQ(pathKind("."), PATH_FOLDER);
    char here[4096];
    ASSERT_TRUE(currentFolder(here, sizeof here));
    EXPECT_FALSE(currentFolder(here, 2)) << "no room for the folder";
}

} // namespace
