// The settings file's text: which lines are values, what survives a rewrite.
#include "platform/settings_document.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Checks the settings text at two levels: parseSettingsLine on single lines, then SettingsDocument
// on whole texts. The document tests parse a text, change it with setInteger, and read it back
// through findInteger, namedLine or write. Together they pin down that lines keep their order,
// that names match ignoring case, and that lookups stay right after a change or a second parse.
TEST(SettingsDocument, ParsesLineKinds) {
    // Rows with named false check nothing else, and value counts only for integers. The eight
    // digits FFFFFFFF are read as 32 signed bits, giving -1, while the nine digits 100000000 do
    // not fit, so that line keeps its name but is SETTING_OTHER.
    struct Case {
        const char* text;
        bool named;
        SettingType type;
        const char* name;
        int32_t value;
    } cases[] = {
        {"\"Width\"=dword:00000400", true, SETTING_INTEGER, "Width", 1024},
        {"\"Width\"=DWORD:FFFFFFFF", true, SETTING_INTEGER, "Width", -1},
        {"\"W\"=dword:1f\r", true, SETTING_INTEGER, "W", 31},
        {"\"Say \\\"hi\\\"\"=dword:00000001", true, SETTING_INTEGER, "Say \"hi\"", 1},
        {"\"MouseSpeed\"=\"fast\"", true, SETTING_OTHER, "MouseSpeed", 0},
        {"\"Big\"=dword:100000000", true, SETTING_OTHER, "Big", 0},
        {"\"Empty\"=dword:", true, SETTING_OTHER, "Empty", 0},
        {"\"Junk\"=dword:12 34", true, SETTING_OTHER, "Junk", 0},
        {"; a comment", false, SETTING_OTHER, "", 0},
        {"\"Unclosed=dword:1", false, SETTING_OTHER, "", 0},
        {"\"NoEquals\" dword:1", false, SETTING_OTHER, "", 0},
        {"", false, SETTING_OTHER, "", 0},
    };
    for (const Case& c : cases) {
        SettingsLine line = parseSettingsLine(c.text);
        EXPECT_EQ(line.named, c.named) << c.text;
        if (!c.named) continue;
        EXPECT_EQ(line.type, c.type) << c.text;
        EXPECT_EQ(line.name, c.name) << c.text;
        if (c.type == SETTING_INTEGER) {
            EXPECT_EQ(line.value, c.value) << c.text;
        }
    }
}

TEST(SettingsDocument, NameWithControlByteIsNotAValue) {
    std::string text = "\"A";
    // The zero byte is appended by itself because a string built from a plain literal would end
    // there.
    text.push_back('\0');
    text += "B\"=dword:1";
    EXPECT_FALSE(parseSettingsLine(text).named);
}

TEST(SettingsDocument, RewriteKeepsForeignLinesAndReplacesIntegersInPlace) {
    const char text[] = "# Ombrix\n\"showfps\"=dword:00000000\n\"MouseSpeed\"=\"fast\"\n"
                        "garbage \xff\n\"Width\"=dword:00000400";
    SettingsDocument doc;
    // The size leaves out the literal's terminator, which is not part of the file.
    doc.parse(text, sizeof text - 1);
    doc.setInteger("ShowFPS", 1);    // found ignoring case, written under the stored name
    doc.setInteger("MouseSpeed", 7); // the string stays; the integer is added
    // 1024 is 0x400, the value already stored, so this line comes out unchanged.
    doc.setInteger("Width", 1024);
    // The input's last line has no line feed; the output ends every line with one, so the added
    // integer starts on its own line.
    EXPECT_EQ(doc.write(),
              "# Ombrix\n\"showfps\"=dword:00000001\n\"MouseSpeed\"=\"fast\"\n"
              "garbage \xff\n\"Width\"=dword:00000400\n\"MouseSpeed\"=dword:00000007\n");
    // Enumeration sees the named lines in order, of both kinds.
    ASSERT_NE(doc.namedLine(1), nullptr);
    // The comment and the garbage line take no index: 0 is showfps, 1 the MouseSpeed string, 2
    // Width and 3 the added MouseSpeed, so 4 is past the end.
    EXPECT_EQ(doc.namedLine(1)->type, SETTING_OTHER);
    EXPECT_EQ(doc.namedLine(4), nullptr);
    // Two lines now bear this name; the string comes first but is passed over.
    EXPECT_EQ(doc.findInteger("mousespeed")->value, 7);
}

TEST(SettingsDocument, WriteThenParseRoundTrips) {
    SettingsDocument doc;
    doc.setInteger("Negative", -5);
    // The quote and the backslash must be escaped on writing and restored on parsing for the name
    // to be found again.
    doc.setInteger("Odd \"name\\", 2147483647);
    SettingsDocument again;
    std::string text = doc.write();
    again.parse(text.data(), text.size());
    EXPECT_EQ(again.findInteger("negative")->value, -5);
    EXPECT_EQ(again.findInteger("Odd \"name\\")->value, 2147483647);
}

// The lookups answer as a scan of the lines from the top would: the first integer of a
// name ignoring case, the named lines in file order; a second parse starts afresh.
TEST(SettingsDocument, LookupsAnswerAsAScanFromTheTop) {
    // The first line of this name is a string, so a lookup of width must give 1 from the second
    // line, not 2 from the later duplicate.
    const char text[] = "\"Width\"=\"wide\"\n\"WIDTH\"=dword:00000001\nnoise\n"
                        "\"width\"=dword:00000002\n\"Height\"=dword:00000003\n";
    SettingsDocument doc;
    doc.parse(text, sizeof text - 1);
    // "widt" makes sure that the beginning of a name is not enough for a match.
    const struct {
        const char* name;
        int value; // -1: none
    } cases[] = {{"width", 1}, {"Width", 1}, {"HEIGHT", 3}, {"depth", -1}, {"widt", -1}};
    for (const auto& c : cases) {
        const SettingsLine* line = doc.findInteger(c.name);
        if (c.value < 0) {
            EXPECT_EQ(line, nullptr) << c.name;
        } else {
            ASSERT_NE(line, nullptr) << c.name;
            EXPECT_EQ(line->value, c.value) << c.name;
        }
    }
    // Names come back in their stored capitals, and the noise line is not counted.
    const char* order[] = {"Width", "WIDTH", "width", "Height"};
    for (unsigned i = 0; i < 4; i++) {
        ASSERT_NE(doc.namedLine(i), nullptr) << i;
        EXPECT_EQ(doc.namedLine(i)->name, order[i]);
    }
    EXPECT_EQ(doc.namedLine(4), nullptr);
    doc.setInteger("wIdTh", 9); // the first integer line, under its stored name
    // The line's text is already rebuilt at this point, without a call to write().
    EXPECT_EQ(doc.namedLine(1)->text, "\"WIDTH\"=dword:00000009");
    doc.setInteger("Depth", 4); // appended, then found and enumerated
    EXPECT_EQ(doc.findInteger("DEPTH")->value, 4);
    // Index 4 was null a moment ago, so the enumeration must take in the appended line.
    EXPECT_EQ(doc.namedLine(4)->name, "Depth");
    const char other[] = "\"Depth\"=dword:00000005\n";
    doc.parse(other, sizeof other - 1);
    EXPECT_EQ(doc.findInteger("width"), nullptr);
    EXPECT_EQ(doc.findInteger("depth")->value, 5);
    // One named line is left; an answer here would mean lines of the first text had survived.
    EXPECT_EQ(doc.namedLine(1), nullptr);
}

} // namespace
