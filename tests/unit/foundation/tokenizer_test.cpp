/*
 * Splits text into words, numbers, single signs and lines, and checks how long a returned token
 * stays valid. The number given to the Tokenizer is its count of token slots, which are reused in
 * turn, so a token pointer holds its text only until its slot comes round again. nextToken and
 * restOfLine advance one shared position and return null at the end.
 */
#include "foundation/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> tokens(const char* text) {
    Tokenizer t(1);
    t.setText(text);
    // Copying each token into a std::string is what lets a single slot do.
    std::vector<std::string> out;
    while (const char* token = t.nextToken(isWordChar)) out.push_back(token);
    return out;
}
std::vector<std::string> lines(const char* text) {
    Tokenizer t(1);
    t.setText(text);
    std::vector<std::string> out;
    while (const char* line = t.restOfLine()) out.push_back(line);
    return out;
}
using V = std::vector<std::string>;
} // namespace

TEST(Tokenizer, CharacterClasses) {
    EXPECT_TRUE(isSpace('\t') && isSpace('\r') && isSpace('\n') && isSpace(' '));
    // Narrower than the C library's isspace, which accepts a vertical tab.
    EXPECT_FALSE(isSpace('\v'));
    EXPECT_TRUE(isWordChar('_') && isWordChar('Z') && !isWordChar('1'));
    EXPECT_TRUE(isLineBreak('\r') && !isLineBreak(' '));
}

TEST(Tokenizer, Splits) {
    struct Case {
        const char* text;
        // A digit cannot start a word but may continue one, so "abc1_2x" stays whole while "1a"
        // splits. A dot belongs to a number only after a digit.
        V expected;
    } cases[] = {
        {"setpos 1, -2.5, 3", {"setpos", "1", ",", "-", "2.5", ",", "3"}},
        {"abc1_2x", {"abc1_2x"}},
        {"1a", {"1", "a"}},
        {"1.2.3", {"1.2.3"}},
        {"   ", {}},
        {"", {}},
        {".5", {".", "5"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST(Tokenizer, RestOfLine) {
    // Two different break characters in a row end one line, in either order; the same one twice
    // makes an empty line.
    EXPECT_EQ(lines("ab\r\ncd"), (V{"ab\r\n", "cd"}));
    EXPECT_EQ(lines("ab\n\ncd"), (V{"ab\n", "\n", "cd"}));
    EXPECT_EQ(lines("ab\n\rcd"), (V{"ab\n\r", "cd"}));
    Tokenizer t(1);
    t.setText("demorec my file.log");
    EXPECT_STREQ(t.nextToken(isWordChar), "demorec");
    EXPECT_STREQ(t.restOfLine(), " my file.log");
    EXPECT_EQ(t.restOfLine(), nullptr);
    // The text has 19 characters, so the used-up position is 20.
    EXPECT_EQ(t.position, t.length + 1);
}

TEST(Tokenizer, SetTextRestartsAndRingReusesBuffers) {
    Tokenizer one(1);
    one.setText("alpha beta");
    const char* first = one.nextToken(isWordChar);
    one.setText("gamma");
    EXPECT_STREQ(one.nextToken(isWordChar), "gamma");
    EXPECT_STREQ(first, "gamma"); // the one slot was reused

    Tokenizer two(2);
    two.setText("alpha beta gamma");
    const char* a = two.nextToken(isWordChar);
    two.nextToken(isWordChar);
    EXPECT_STREQ(a, "alpha");
    two.nextToken(isWordChar);
    // The third token went into the first slot again, over "alpha".
    EXPECT_STREQ(a, "gamma");
}

TEST(Tokenizer, NoTextYet) {
    Tokenizer t(1);
    EXPECT_EQ(t.nextToken(isWordChar), nullptr);
    EXPECT_EQ(t.restOfLine(), nullptr);
}
