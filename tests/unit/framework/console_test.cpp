// The console through the application: typing, caret keys, the command
// interpreter and its replies, the clipboard copy and the overlay layout.
#include "overlay_fixture.h"

#include <algorithm>

#include "framework/overlay.h"

#include <math.h>
#include <string.h>

#include "framework/console.h"
#include "framework/gl_application.h"

namespace {

using namespace platform;

// Starts each test with the console open and the camera at known values that differ from zero and
// from each other, so a component that was left alone can be told from one that was set to 0 or
// mixed up with its neighbour.
class ConsoleTest : public OverlayTest {
  protected:
    void SetUp() override {
        // The base class goes first, because the lines after it already use app.
        OverlayTest::SetUp();
        app->position = {7, 8, 9};
        app->angles = {0.5f, 0.25f, 0};
        press(VK_TAB);
        ASSERT_TRUE(consoleOpen);
    }
};

TEST_F(ConsoleTest, SetposWithCommasAndMinusThenPos) {
    command("setpos 1, -2, 3");
    EXPECT_EQ(1, app->position.x);
    EXPECT_EQ(-2, app->position.y);
    EXPECT_EQ(3, app->position.z);
    command("pos");
    // A sent line goes into the history with ">" in front and its reply follows as a separate
    // line. Sending also empties the input and puts the caret back to 0.
    EXPECT_EQ((std::vector<std::string>{">setpos 1, -2, 3", "Command OK", ">pos", "1, -2, 3"}),
              history());
    EXPECT_EQ(0u, app->consoleInput.length);
    EXPECT_EQ(0u, app->consoleCursor);
}

TEST_F(ConsoleTest, CommandTable) {
    // Components are stored as they are read, so a failed setpos can still move the camera:
    // "setpos 1 2" sets x and y, leaves z at 9 and then reports too few arguments. In "setpos .5 1
    // 2" the leading dot counts as a value of 0, which shifts the rest to 0, 5, 1 and leaves the 2
    // unused. Words that are not numbers read as 0, extra words are ignored, and the command word
    // must match in full but in any case.
    struct Case {
        const char* line;
        const char* reply;
        vec3 position; // after the command, starting from (7, 8, 9)
    } cases[] = {
        {"setpos 1 2", "Too few arguments", {1, 2, 9}},
        {"setpos .5 1 2", "Command OK", {0, 5, 1}},
        {"setpos 1.5.7 -0.25 ,4", "Command OK", {1.5f, -0.25f, 4}},
        {"setpos 1,,2", "Command OK", {1, 0, 2}}, // one comma skipped, the second is 0
        {"setpos 1 -", "Too few arguments", {1, 8, 9}},
        {"setpos inf nan x", "Command OK", {0, 0, 0}},
        {"SETPOS 4 5 6", "Command OK", {4, 5, 6}},
        {"SetPos 4 5 6 junk", "Command OK", {4, 5, 6}},
        {"setposition 1 2 3", "Unknown command", {7, 8, 9}},
        {"   ", "No command given", {7, 8, 9}},
        {"pos", "7, 8, 9", {7, 8, 9}},
        {"PoS", "7, 8, 9", {7, 8, 9}},
        {"angles", "0.5, 0.25, 0", {7, 8, 9}},
        {"width", "800", {7, 8, 9}},
        {"height", "577", {7, 8, 9}},
        {"1 2 3", "Unknown command", {7, 8, 9}},
        {"setspeed", "Too few arguments", {7, 8, 9}},
    };
    for (const Case& c : cases) {
        // Put back for each row, as the row before may have moved the camera.
        app->position = {7, 8, 9};
        command(c.line);
        EXPECT_EQ(c.reply, lastReply()) << c.line;
        EXPECT_EQ(c.position.x, app->position.x) << c.line;
        EXPECT_EQ(c.position.y, app->position.y) << c.line;
        EXPECT_EQ(c.position.z, app->position.z) << c.line;
    }
}

TEST_F(ConsoleTest, SetanglesAndSetspeed) {
    command("setangles -1.5, 2 ,-3");
    EXPECT_EQ(-1.5f, app->angles.x);
    EXPECT_EQ(2.0f, app->angles.y);
    EXPECT_EQ(-3.0f, app->angles.z);
    // Speeds below zero become 0, "12abc" is cut to its leading number, and "inf" reads as 0 and
    // not as infinity.
    struct Case {
        const char* line;
        float speed;
    } cases[] = {{"setspeed 250.5", 250.5f},
                 {"setspeed -3", 0},
                 {"setspeed 12abc", 12},
                 {"setspeed inf", 0},
                 {"setspeed 0002", 2}};
    for (const Case& c : cases) {
        // A start value that no row expects, so a result of 0 must have been written by the
        // command.
        app->speed = 99;
        command(c.line);
        EXPECT_EQ("Command OK", lastReply()) << c.line;
        EXPECT_EQ(c.speed, app->speed) << c.line;
    }
}

TEST_F(ConsoleTest, DecimalValueTakesTheLongestLeadingNumber) {
    // This reads less than strtof would: no sign, exponent, hexadecimal or named values, so "1e5"
    // is 1 and "0x10" is 0. A leading dot does work here (".5" is 0.5). The 0 and 5 that setpos
    // makes of ".5" therefore come from how the line is split into tokens, not from this function.
    struct Case {
        const char* token;
        float value;
    } cases[] = {{"12", 12}, {"1.5", 1.5f}, {"1.2.3", 1.2f}, {".", 0},   {".5", 0.5f},
                 {"abc", 0}, {"inf", 0},    {"nan", 0},      {"1e5", 1}, {"0x10", 0},
                 {"3.", 3},  {"", 0},       {"-2", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.value, decimalValue(c.token)) << c.token;
    // Long input must neither be cut nor overrun anything: a 7 behind a hundred zeros still
    // counts, and sixty nines exceed the largest float and give infinity.
    std::string zeros(100, '0');
    EXPECT_EQ(7.0f, decimalValue((zeros + "7").c_str()));
    EXPECT_TRUE(isinf(decimalValue(std::string(60, '9').c_str())));
}

TEST_F(ConsoleTest, CaretEditingAtBothEnds) {
    type("abc");
    EXPECT_EQ(3u, app->consoleCursor);
    press(VK_DELETE); // at the end: nothing
    EXPECT_STREQ("abc", app->consoleInput.data);
    press(VK_RIGHT);
    EXPECT_EQ(3u, app->consoleCursor);
    // Two steps left take the caret from 3 to 1, so the X lands between a and b and the caret
    // moves on to 2.
    press(VK_LEFT);
    press(VK_LEFT);
    type("X");
    EXPECT_STREQ("aXbc", app->consoleInput.data);
    EXPECT_EQ(2u, app->consoleCursor);
    // Backspace removes the X before the caret and leaves it at 1. Delete then removes the b that
    // stands at the caret.
    press(VK_BACK);
    EXPECT_STREQ("abc", app->consoleInput.data);
    press(VK_DELETE);
    EXPECT_STREQ("ac", app->consoleInput.data);
    // The caret is at 1, so the second step left has nowhere to go and must stop at 0; an unsigned
    // caret would otherwise wrap.
    press(VK_LEFT);
    press(VK_LEFT);
    EXPECT_EQ(0u, app->consoleCursor);
    press(VK_BACK); // at the start: nothing
    EXPECT_STREQ("ac", app->consoleInput.data);
    press(VK_DELETE);
    EXPECT_STREQ("c", app->consoleInput.data);
    press(VK_RETURN);
    EXPECT_EQ((std::vector<std::string>{">c", "Unknown command"}), history());
    // Unlike a line of blanks, which is answered with "No command given", an empty line adds
    // neither an echo nor a reply.
    press(VK_RETURN); // empty line: nothing
    EXPECT_EQ(2u, app->consoleHistory.count);
}

TEST_F(ConsoleTest, CharactersWithoutAdvanceAreDropped) {
    app->onChar('\r');
    app->onChar('\t');
    app->onChar(8);
    app->onChar(200); // the test font has nothing above '~'
    // The low byte of 0x141 is 0x41, the letter A, so cutting the code to a byte before the check
    // would insert an A.
    app->onChar(0x141);
    EXPECT_EQ(0u, app->consoleInput.length);
    // Once the glyph has a width the same code is accepted: what decides is the font's advance,
    // not a fixed range of characters.
    app->font.glyphs[200].advance = 0.5f;
    app->onChar(200);
    EXPECT_EQ(1u, app->consoleInput.length);
    // The cast matters where char is signed, because the stored byte is then negative and would
    // not equal 200.
    EXPECT_EQ(char(200), app->consoleInput.data[0]);
    press(VK_ESCAPE);
    EXPECT_FALSE(consoleOpen);
    type("z"); // closed: typing goes nowhere
    EXPECT_EQ(1u, app->consoleInput.length);
}

TEST_F(ConsoleTest, CtrlCCopiesTheHistoryWithCrLf) {
    scripted::setKeyDown(VK_CONTROL, true);
    press('C'); // empty history: clipboard untouched
    EXPECT_TRUE(scripted::logLines("setClipboardText").empty());
    command("pos");
    type("typed but not sent");
    press('C');
    // The copy holds the sent lines and replies; the text still in the input line is left out.
    EXPECT_EQ(">pos\r\n7, 8, 9\r\n", scripted::clipboard());
    // This is added to the unsent text, so the line that runs is "typed but not sentx".
    command("x");
    press(VK_INSERT);
    EXPECT_EQ(">pos\r\n7, 8, 9\r\n>typed but not sentx\r\nUnknown command\r\n",
              scripted::clipboard());
    // With Control up, C and Insert must not copy, so the count below stays at the two copies made
    // before.
    scripted::setKeyDown(VK_CONTROL, false);
    command("width");
    press('C');
    press(VK_INSERT);
    EXPECT_EQ(2u, scripted::logLines("setClipboardText").size());
}

// help lists one line for each command, and every command it names is one the
// interpreter knows.
TEST_F(ConsoleTest, HelpListsEveryCommandOnALineOfItsOwn) {
    command("help");
    std::vector<std::string> lines = history();
    // The echoed ">help" and eleven command lines.
    ASSERT_EQ(12u, lines.size());
    EXPECT_EQ(">help", lines[0]);
    const char* words[] = {"pos",    "setpos",  "angles",   "setangles", "setspeed", "width",
                           "height", "demorec", "demostop", "demoplay",  "help"};
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(std::string(words[i]), lines[i + 1].substr(0, strlen(words[i]))) << lines[i + 1];
    // Several of these lack their arguments and answer with an error of their own. That is enough,
    // as any reply but "Unknown command" proves the word is known.
    for (const char* word : words) {
        command(word);
        EXPECT_NE("Unknown command", lastReply()) << word;
    }
    command("HELP");
    EXPECT_EQ("help: this list", lastReply());
    command("helpme");
    EXPECT_EQ("Unknown command", lastReply());
}

TEST_F(ConsoleTest, UpAndDownRecallEarlierLines) {
    // The two equal lines in a row become one recall entry, so three entries are left to step
    // through.
    for (const char* line : {"pos", "width", "width", "setpos 1 2 3"})
        command(line);
    type("se"); // the line being typed comes back after the newest
    struct Step {
        unsigned key;
        const char* input;
    } steps[] = {
        {VK_UP, "setpos 1 2 3"}, {VK_UP, "width"}, // the repeated line is kept once
        {VK_UP, "pos"},          {VK_UP, "pos"},   // nothing older
        {VK_DOWN, "width"},      {VK_DOWN, "setpos 1 2 3"},
        {VK_DOWN, "se"},         {VK_DOWN, "se"},
    };
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_STREQ(step.input, app->consoleInput.data) << step.key;
        // Recalling puts the caret at the end, ready for the Backspace further down.
        EXPECT_EQ(app->consoleInput.length, app->consoleCursor);
    }
    // A recalled line is edited and sent like a typed one; recalling starts again from it.
    press(VK_UP);
    // Turns the recalled "setpos 1 2 3" into "setpos 1 2 9", which the next Up finds as the newest
    // entry.
    press(VK_BACK);
    type("9");
    press(VK_RETURN);
    EXPECT_EQ(9, app->position.z);
    press(VK_UP);
    EXPECT_STREQ("setpos 1 2 9", app->consoleInput.data);
    EXPECT_EQ(app->position.z, 9) << "recalling runs nothing";
}

TEST_F(ConsoleTest, RecallKeepsTheNewestThirtyTwo) {
    // Forty different lines with room for 32 leave speeds 8 to 39. The fifty Ups run past the
    // oldest entry and must stay on it.
    for (int i = 0; i < 40; i++)
        command(("setspeed " + std::to_string(i)).c_str());
    for (int i = 0; i < 50; i++)
        press(VK_UP);
    EXPECT_STREQ("setspeed 8", app->consoleInput.data);
    // From 8, 31 steps down reach 39. One more leaves the recalled lines and brings back the input
    // as it was before, here empty.
    for (int i = 0; i < 31; i++)
        press(VK_DOWN);
    EXPECT_STREQ("setspeed 39", app->consoleInput.data);
    press(VK_DOWN);
    EXPECT_STREQ("", app->consoleInput.data);
}

TEST_F(ConsoleTest, HomeAndEndMoveTheCaret) {
    type("abc");
    press(VK_HOME);
    EXPECT_EQ(0u, app->consoleCursor);
    // Typing at the front moves the caret to 1, so the End that follows has a real distance to
    // cover.
    type("X");
    press(VK_END);
    type("Y");
    EXPECT_STREQ("XabcY", app->consoleInput.data);
    EXPECT_EQ(5u, app->consoleCursor);
}

// Tab as the console key: on a partly typed command word it completes; on anything else
// (an empty line, a whole word, arguments, the caret inside the line) it closes the
// console as before.
TEST_F(ConsoleTest, TabCompletesAPartialWordElseCloses) {
    // A word with one possible command is replaced by its full lower-case name and a blank: "SETP"
    // gives "setpos ". With several candidates the input grows to their common beginning and they
    // are listed: "h" becomes "he" for height and help. "demo" cannot grow but still lists its
    // three.
    struct Case {
        const char* typed;
        unsigned leftPresses;
        const char* input; // after Tab
        bool open;
        const char* listed; // the history line added, or null
    } cases[] = {
        {"", 0, "", false, nullptr},
        {"demop", 0, "demoplay ", true, nullptr},
        {"SETP", 0, "setpos ", true, nullptr},
        {"de", 0, "demo", true, "demorec  demostop  demoplay"},
        {"demo", 0, "demo", true, "demorec  demostop  demoplay"},
        {"s", 0, "set", true, "setpos  setangles  setspeed"},
        {"h", 0, "he", true, "height  help"},
        {"pos", 0, "pos", false, nullptr},
        {"xyz", 0, "xyz", false, nullptr},
        {"set 1", 0, "set 1", false, nullptr},
        {"dem", 1, "dem", false, nullptr},
    };
    for (const Case& c : cases) {
        // A row may have closed the console or left text behind, and typing into a closed console
        // is ignored, so everything is reset and the console opened directly.
        app->consoleHistory.clear();
        app->consoleInput.assign("");
        app->consoleCursor = 0;
        consoleOpen = true;
        type(c.typed);
        for (unsigned i = 0; i < c.leftPresses; i++)
            press(VK_LEFT);
        press(VK_TAB);
        EXPECT_STREQ(c.input, app->consoleInput.data) << c.typed;
        EXPECT_EQ(c.open, consoleOpen) << c.typed;
        // When Tab closes the console the caret stays where it was, which in the "dem" row is
        // inside the word.
        if (c.open) {
            EXPECT_EQ(app->consoleInput.length, app->consoleCursor) << c.typed;
        }
        EXPECT_EQ(c.listed ? std::vector<std::string>{c.listed} : std::vector<std::string>{},
                  history())
            << c.typed;
    }
    // A completed word runs as typed in full.
    consoleOpen = true;
    app->consoleInput.assign("");
    app->consoleCursor = 0;
    // Completion leaves "width " with a blank at the end, which must not disturb the command.
    type("wid");
    press(VK_TAB);
    press(VK_RETURN);
    EXPECT_EQ("800", lastReply());
}

TEST_F(ConsoleTest, TabWhenAnotherKeyTogglesTheConsole) {
    // With the toggle moved to another key, Tab keeps its completing role but loses the closing
    // one.
    keyConsole = VK_F1 + 1; // F2
    press(VK_TAB);          // an empty line: nothing, the console stays
    EXPECT_TRUE(consoleOpen);
    type("angl");
    press(VK_TAB);
    EXPECT_STREQ("angles ", app->consoleInput.data);
    press(VK_F1 + 1);
    EXPECT_FALSE(consoleOpen);
}

// Answers any command with a fixed reply of several lines, so the splitting is tested apart from
// the real commands.
class MultiLineReplyApp : public OverlayApp {
  public:
    bool processCommand(String& reply) override {
        reply.assign("one\ntwo\n\nthree");
        return true;
    }
};

TEST_F(ConsoleTest, ReplyLinesSplitAtLineFeeds) {
    // A separate application, not the fixture's, so it needs its own font; the key goes straight
    // to its console handler.
    MultiLineReplyApp multi;
    giveTestFont(multi);
    multi.consoleInput.assign("anything");
    multi.consoleKeyDown(VK_RETURN);
    std::vector<std::string> lines;
    for (HistoryLine* line = multi.consoleHistory.first; line; line = line->next)
        lines.push_back(line->text.data);
    // The empty line between two line feeds is kept as an empty history line.
    EXPECT_EQ((std::vector<std::string>{">anything", "one", "two", "", "three"}), lines);
}

// Adds a recording device and a font texture to the open console, so that drawGUI() can run and
// its state changes and text calls be read back.
class OverlayPassTest : public ConsoleTest {
  protected:
    RecordingDevice device;
    void SetUp() override {
        ConsoleTest::SetUp();
        app->renderDevice = &device;
        app->fontTexture = 3;
    }
    void TearDown() override {
        // The device is a member of this fixture and does not belong to the application, so the
        // pointer is taken back before the base class tears down.
        app->renderDevice = nullptr;
        ConsoleTest::TearDown();
    }
};

TEST_F(OverlayPassTest, NothingRequestedWithoutAnOverlayOrAFont) {
    press(VK_ESCAPE);
    ASSERT_FALSE(consoleOpen);
    app->drawGUI();
    EXPECT_TRUE(device.changes.empty());
    EXPECT_TRUE(app->calls.empty());
    EXPECT_EQ(-1, device.requestedTexture[0]);
    EXPECT_EQ(int(RenderDevice::MASK_ALL), device.requestedMask);

    // Now there is something to show, both console and frame rate, but a font texture of -1 must
    // still stop the drawing.
    app->fontTexture = -1;
    press(VK_TAB);
    ShowFPS = true;
    app->drawGUI();
    EXPECT_TRUE(device.changes.empty());
    EXPECT_TRUE(app->calls.empty());
}

TEST_F(OverlayPassTest, FontTextureBlendedWithoutDepth) {
    app->drawGUI();
    // The whole list is compared, so an extra, missing or reordered state change fails the test.
    EXPECT_EQ((std::vector<std::string>{"shader -1", "unit 0", "texture 3", "combine 0 0",
                                        "blend 770 771 32774", "depth -1", "mask 30"}),
              device.changes);
}

TEST_F(OverlayPassTest, ConsoleShowsTheNewestEighteenLinesAboveTheInput) {
    for (int i = 0; i < 30; i++)
        app->consoleHistory.append(("line " + std::to_string(i)).c_str());
    type("aWb");
    press(VK_LEFT); // the caret stands on the W
    press(VK_LEFT);
    app->drawGUI();
    ASSERT_EQ(20u, app->calls.size());
    const float cw = 0.035f * overlayLetterScale(); // the letters' width in this window
    for (int i = 0; i < 18; i++) {
        const DrawCall& call = app->calls[i];
        EXPECT_EQ("line " + std::to_string(29 - i), call.text);
        EXPECT_NEAR(0.85f - 0.05f * i, call.y, 1e-5);
        EXPECT_EQ(0, call.x);
        EXPECT_FLOAT_EQ(cw, call.charWidth);
        EXPECT_FLOAT_EQ(0.05f, call.charHeight);
    }
    // The input line in the history's letters.
    const DrawCall& input = app->calls[18];
    EXPECT_EQ(">aWb", input.text);
    EXPECT_FLOAT_EQ(0.9f, input.y);
    EXPECT_FLOAT_EQ(cw, input.charWidth);
    EXPECT_FLOAT_EQ(0.05f, input.charHeight);
    const DrawCall& caret = app->calls[19];
    EXPECT_EQ("_", caret.text);
    EXPECT_FLOAT_EQ(cw * 1.0f, caret.x);                 // after ">a": two advances of 0.5
    // The caret is an underscore stretched to the letter it stands on: the W advances by 1.0 and
    // the underscore by 0.25, so it is drawn four times as wide.
    EXPECT_FLOAT_EQ(cw * 1.0f / 0.25f, caret.charWidth); // spans the wide W
    EXPECT_LE(caret.y + caret.charHeight, 1.0f) << "the caret is inside the window";
    press(VK_RIGHT);
    press(VK_RIGHT);
    app->calls.clear();
    app->drawGUI();
    // The widths of ">aWb" add up to 0.5 + 0.5 + 1 + 0.5 = 2.5.
    EXPECT_FLOAT_EQ(cw * 2.5f, app->calls.back().x);
    EXPECT_FLOAT_EQ(cw, app->calls.back().charWidth); // at the end: one '_' wide
}

// A line longer than the window slides left so that the caret stays in view, wherever
// it stands; a short one stays put.
TEST_F(OverlayPassTest, ALongInputLineKeepsTheCaretInView) {
    std::string typed;
    for (int i = 0; i < 120; i++)
        typed += char('a' + i % 26);
    type(typed.c_str());
    const struct {
        int leftPresses;
        bool slid;
    } cases[] = {{0, true}, {30, true}, {115, false}, {120, false}};
    for (const auto& c : cases) {
        // Each row counts its steps from the end of the line, wherever the row before left the
        // caret.
        press(VK_END);
        for (int i = 0; i < c.leftPresses; i++)
            press(VK_LEFT);
        app->calls.clear();
        app->drawGUI();
        // The input line and its caret are the last two calls of a draw.
        const DrawCall& input = app->calls[app->calls.size() - 2];
        const DrawCall& caret = app->calls.back();
        ASSERT_EQ("_", caret.text);
        EXPECT_GE(caret.x, 0.0f) << c.leftPresses;
        // The underscore advances by 0.25 of the character width, so this sum is the caret's right
        // edge.
        EXPECT_LE(caret.x + caret.charWidth * 0.25f, 1.0f) << c.leftPresses;
        EXPECT_EQ(c.slid, input.x < 0) << c.leftPresses;
        // The caret still stands on its character.
        const float at = input.x + input.charWidth * 0.5f * float(1 + typed.size() - c.leftPresses);
        EXPECT_NEAR(at, caret.x, 1e-4) << c.leftPresses;
    }
}

// The history stops below the frame-rate text, and a dark backdrop lies under the lines.
TEST_F(OverlayPassTest, ConsoleLinesStopBelowTheFrameRateOverABackdrop) {
    for (int i = 0; i < 40; i++)
        app->consoleHistory.append(("line " + std::to_string(i)).c_str());
    // The lambda below captures nothing and can therefore reach this list only because it is
    // static. A static list outlives the test, hence the clear.
    static std::vector<std::vector<float>> backdrops;
    backdrops.clear();
    overlayBackdrop = [](Application&, float l, float t, float r, float b) {
        backdrops.push_back({l, t, r, b});
    };
    ShowFPS = true;
    frameTime = 0.1f;
    app->drawGUI();
    // The hook is global and is removed before the first ASSERT, which could leave the test early
    // and let later tests draw into this list.
    overlayBackdrop = nullptr;
    ASSERT_GE(app->calls.size(), 3u);
    const DrawCall& rate = app->calls[0];
    // y grows downwards, so the highest line is the one with the smallest y, and the search starts
    // at the bottom edge, 1. Call 0 is the frame rate and is skipped.
    float highest = 1;
    for (size_t i = 1; i < app->calls.size(); i++)
        highest = std::min(highest, app->calls[i].y);
    EXPECT_GE(highest, rate.y + rate.charHeight) << "a line over the frame rate";
    ASSERT_EQ(1u, backdrops.size());
    EXPECT_EQ(0, backdrops[0][0]);
    EXPECT_EQ(1, backdrops[0][2]);
    EXPECT_NEAR(highest, backdrops[0][1], 1e-5);
    const DrawCall& caret = app->calls.back();
    // The backdrop must reach down past the caret, not just behind the history.
    EXPECT_GE(backdrops[0][3], caret.y + caret.charHeight);
}

// A line wider than the window is drawn in rows that fit it, broken at blanks (or inside a
// word too long for a row), in reading order from the top, so that its end is never cut off.
TEST_F(OverlayPassTest, ALongHistoryLineWrapsIntoRowsThatFitTheWindow) {
    // The text has blanks to break at and a stretch of more than 90 letters without one, so both
    // kinds of break occur.
    const std::string text = "Cannot write /home/someone/" + std::string(90, 'f') +
                             "/rec.path: No such file or directory";
    app->consoleHistory.append(text.c_str());
    app->drawGUI();
    // The history's rows, the lowest first, then the input line and its caret.
    ASSERT_GE(app->calls.size(), 5u);
    const std::vector<DrawCall> rows(app->calls.begin(), app->calls.end() - 2);
    // The lowest row ends the line: the reason of a message is never cut off.
    ASSERT_LE(rows.front().text.size(), text.size());
    EXPECT_EQ(text.substr(text.size() - rows.front().text.size()), rows.front().text);
    size_t at = 0;
    // Rows are drawn from the bottom up, so walking them backwards gives reading order, with "at"
    // marking how much of the text has been matched.
    for (size_t i = rows.size(); i-- > 0;) {
        const DrawCall& row = rows[i];
        EXPECT_LE(row.x + row.charWidth * app->font.textWidth(row.text.c_str(), -1), 0.99f);
        if (i > 0) {
            EXPECT_NEAR(row.y + 0.05f, rows[i - 1].y, 1e-5);
        }
        // A break at a blank drops that blank from both rows, whereas a break inside a word drops
        // nothing, so the step is conditional.
        if (at > 0 && text[at] == ' ') at++; // the blank the row before broke at
        EXPECT_EQ(text.substr(at, row.text.size()), row.text);
        at += row.text.size();
    }
    EXPECT_EQ(text.size(), at) << "every letter of the line is shown once";
}

// The 640 x 480 layout in any window, its letters in their true shape: as wide for their
// height, in pixels, as at 4:3.
TEST_F(OverlayPassTest, LettersKeepTheirShapeInAnyWindow) {
    app->consoleHistory.append("history");
    ShowFPS = true;
    frameTime = 0.1f;
    const int sizes[][2] = {{640, 480}, {400, 700}, {1000, 500}, {1920, 1080}};
    for (const auto& size : sizes) {
        clientWidth = size[0];
        clientHeight = size[1];
        app->calls.clear();
        app->drawGUI();
        ASSERT_GE(app->calls.size(), 3u);
        // Width over height in window fractions for the first three calls: the frame rate, the
        // history line and the input line.
        const float designed[] = {0.045f / 0.07f, 0.035f / 0.05f, 0.035f / 0.05f};
        for (int i = 0; i < 3; i++) {
            const DrawCall& call = app->calls[i];
            // Sizes are fractions of the window, so they are scaled to pixels before dividing. At
            // 640 x 480 the frame rate's letters are 28.8 by 33.6 pixels, a shape of 0.857, which
            // equals 0.045 / 0.07 times 4 / 3.
            const float shape =
                call.charWidth * float(size[0]) / (call.charHeight * float(size[1]));
            EXPECT_NEAR(designed[i] * 4.0f / 3.0f, shape, 1e-4)
                << size[0] << "x" << size[1] << " " << call.text;
        }
    }
    // The window size is global and is put back for the tests that follow.
    clientWidth = 800;
    clientHeight = 600;
}

TEST_F(OverlayPassTest, FrameRateTopLeftThenMenu) {
    press(VK_ESCAPE);
    ShowFPS = true;
    // The fifteen frames run at 10, 20 and so on to 150 frames a second. Their mean is the 80
    // expected below, while frames divided by total time would give about 45.
    for (int i = 1; i <= 15; i++) {
        frameTime = 1.0f / (10.0f * i);
        app->drawGUI();
    }
    ASSERT_FALSE(app->calls.empty());
    const DrawCall& rate = app->calls.back();
    EXPECT_EQ("80", rate.text);
    EXPECT_FLOAT_EQ(0.02f, rate.x);
    EXPECT_FLOAT_EQ(0.02f, rate.y);
    EXPECT_FLOAT_EQ(0.045f * overlayLetterScale(), rate.charWidth);
    EXPECT_FLOAT_EQ(0.07f, rate.charHeight);
    // With colour parts from 0 to 1, the product is 1 only if all three are, which means white.
    EXPECT_EQ(1, rate.r * rate.g * rate.b);

    app->buildMenus();
    press(VK_F1);
    app->calls.clear();
    app->drawGUI();
    // The frame rate comes first and the four menu entries after it, so entry texts start at index
    // 1.
    ASSERT_EQ(5u, app->calls.size());
    EXPECT_EQ("Toggle Fullscreen", app->calls[1].text);
    EXPECT_EQ("Exit", app->calls[4].text);
}

TEST_F(OverlayPassTest, FrameRateSaysVsyncWhileTheDriverWaitsForTheRetrace) {
    press(VK_ESCAPE);
    ShowFPS = true;
    // The false pass comes last, so it also shows that the suffix goes away again once the waiting
    // ends.
    for (bool waiting : {true, false}) {
        vsyncActive = waiting;
        app->calls.clear();
        for (int i = 1; i <= 15; i++) {
            frameTime = 1.0f / (10.0f * i);
            app->drawGUI();
        }
        ASSERT_FALSE(app->calls.empty());
        EXPECT_EQ(waiting ? "80 vsync" : "80", app->calls.back().text);
    }
}

} // namespace
