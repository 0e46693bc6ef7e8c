/*
 * Checks String's text together with its length and capacity, because the rules for growth are
 * part of what is tested. Capacity counts the terminator and is exact for a string built from
 * text, while assigning, appending and concatenating leave spare room. Operations whose source
 * lies inside the string's own buffer must give the same result as with a separate source.
 */
#include "foundation/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(String, CapacitiesOfNewStrings) {
    EXPECT_EQ(String().capacity, 32u);
    EXPECT_EQ(String().length, 0u);
    EXPECT_STREQ(String().data, "");
    EXPECT_EQ(String(5u).capacity, 5u);
    // Even a capacity of 0 leaves one place for the terminator. The u suffix is needed, as a plain
    // 0 converts equally well to a null pointer.
    EXPECT_EQ(String(0u).capacity, 1u);
    EXPECT_EQ(String("abc").capacity, 4u);
    String copy(String(100u));
    EXPECT_EQ(copy.capacity, 100u);
}

TEST(String, GrowthRule) {
    struct Case {
        unsigned start;     // capacity before
        unsigned assigned;  // characters assigned
        unsigned expected;  // capacity after
    } cases[] = {{32, 30, 32}, {32, 31, 64}, {32, 200, 256}, {4, 4, 8}, {1, 0, 2}};
    for (const Case& c : cases) {
        String s(c.start);
        std::string text(c.assigned, 'x');
        s.assign(text.c_str());
        EXPECT_EQ(s.capacity, c.expected) << c.start << " <- " << c.assigned;
        EXPECT_EQ(s.length, c.assigned);
        EXPECT_EQ(s.data[s.length], 0);
    }
    String abc("abc");
    abc.append("d");
    EXPECT_EQ(abc.capacity, 8u);
    EXPECT_STREQ(abc.data, "abcd");
}

TEST(String, FromBufferPadsWithNuls) {
    const char buffer[] = {'a', 'b', 0, 'z', 'z'};
    // Copying stops at the first NUL and the rest is filled with NULs, so the z's are dropped, but
    // the length stays the 5 that was asked for.
    String s(buffer, 5);
    EXPECT_EQ(s.length, 5u);
    EXPECT_EQ(std::memcmp(s.data, "ab\0\0\0\0", 6), 0);
}

TEST(String, InsertRemoveFind) {
    String cd("cd");
    EXPECT_TRUE(cd.insert(0, "ab", 2));
    EXPECT_STREQ(cd.data, "abcd");
    EXPECT_EQ(cd.data[4], 0);
    EXPECT_TRUE(cd.insert(cd.length, "x", 1));
    EXPECT_STREQ(cd.data, "abcdx");
    // Inserting at the length appends; one past it is refused and leaves the text alone.
    EXPECT_FALSE(cd.insert(cd.length + 1, "y", 1));
    EXPECT_STREQ(cd.data, "abcdx");

    String s("abcd");
    // Two characters from index 3 would run past the end of four, so nothing is removed.
    EXPECT_FALSE(s.remove(3, 2));
    EXPECT_TRUE(s.remove(1, 2));
    EXPECT_STREQ(s.data, "ad");
    EXPECT_EQ(s.capacity, 5u);

    String f("abcabc");
    unsigned at = 99;
    EXPECT_TRUE(f.find('c', 0, &at));
    EXPECT_EQ(at, 2u);
    EXPECT_TRUE(f.find('c', 3, &at));
    // The index counts from the start of the text, not from where the search began.
    EXPECT_EQ(at, 5u);
    EXPECT_FALSE(f.find('c', 6, &at));
    EXPECT_TRUE(f.find('a', 0, nullptr));
    EXPECT_FALSE(f.find('q', 0, &at));
}

TEST(String, OwnContentSurvivesAssignAppendInsert) {
    String s("0123456789012345678901234567890"); // 31 characters, capacity 32
    s.assign(s.data + 1, 30);
    EXPECT_STREQ(s.data, "123456789012345678901234567890");
    s.append(s); // needs growth while reading its own buffer
    EXPECT_STREQ(s.data, "123456789012345678901234567890123456789012345678901234567890");
    String t("abc");
    // The source is the buffer being changed: moving the tail "bc" up before the source is saved
    // would spoil the "abc" still to be copied.
    t.insert(1, t.data, 3);
    EXPECT_STREQ(t.data, "aabcbc");
    t = t;
    EXPECT_STREQ(t.data, "aabcbc");
}

TEST(String, Concatenation) {
    String name("a.dds");
    String message = "Couldn't load \"" + name + "\"";
    EXPECT_STREQ(message.data, "Couldn't load \"a.dds\"");
    // Concatenation allocates twice the needed size at once instead of doubling: 21 characters
    // give 44.
    EXPECT_EQ(message.capacity, 2 * (message.length + 1));
    String left("abc");
    String empty = left + "";
    EXPECT_STREQ(empty.data, "abc");
    EXPECT_EQ(empty.capacity, 8u);
}

TEST(String, AppendFormat) {
    struct Case {
        const char* expected;
        String text;
    };
    auto fmt = [](const char* prefix, auto... format) {
        String s(prefix);
        appendFormat(s, format...);
        return s;
    };
    // Unknown conversions lose the percent sign and the character after it: "a%qb" gives "ab".
    // Widths are not understood either, so "%5d" drops "%5", keeps the "d" as text and leaves the
    // 3 unused.
    Case cases[] = {
        {"1, 2.5, -3", fmt("", "%g, %g, %g", 1.0, 2.5, -3.0)},
        {"100%", fmt("", "100%%")},
        {"ab", fmt("", "a%qb")},
        {"end", fmt("", "end%")},
        {"hi!", fmt("", "%s!", "hi")},
        {"x = 7", fmt("x = ", "%d", 7)},
        {"-42 ff FF", fmt("", "%d %x %X", -42, 255, 255)},
        {"1.500000", fmt("", "%f", 1.5)},
        {"d", fmt("", "%5d", 3)},
        {"#line 12\n", fmt("", "#line %d\n", 12)},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text.data, c.expected);
}

TEST(String, HugeFloatIsFormattedWhole) {
    String s;
    // The first number takes 308 characters and the second 317, so with the bar the text is 626
    // long, and a small fixed buffer would cut it.
    appendFormat(s, "%f|%f", 1e300, -1.7976931348623157e308);
    char expected[800];
    std::snprintf(expected, sizeof expected, "%f|%f", 1e300, -1.7976931348623157e308);
    EXPECT_STREQ(s.data, expected);
    EXPECT_GT(s.length, 600u);
}
