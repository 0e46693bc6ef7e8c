// Screenshots: the first free number shared by both file kinds, the picture read back
// from the TGA file row by row, the PNG kind, the status line's texts for every way a
// screenshot ends, and when the line is drawn (never into the picture).
#include "overlay_fixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "framework/screenshot.h"

namespace {

using namespace platform;

class ScreenshotTest : public OverlayTest {
  protected:
    std::string desktop;
    void SetUp() override {
        OverlayTest::SetUp();
        desktop = scratch + "/Desktop";
        ASSERT_EQ(0, mkdir(desktop.c_str(), 0755));
        scripted::setDesktopFolder(desktop.c_str());
    }
    std::string shot(int n, const char* extension = ".tga") {
        char name[32];
        snprintf(name, sizeof name, "/Screenshot%02d%s", n, extension);
        return desktop + name;
    }
    bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    void touch(const std::string& path) { std::ofstream(path) << "keep"; }
    std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The screenshot key, then the frame's overlay pass that takes the picture.
    void pressF9AndDrawAFrame() {
        press(VK_F9);
        app->drawGUI();
    }
    std::string status() {
        const char* text = statusLineText();
        return text ? text : "(none)";
    }
};

TEST_F(ScreenshotTest, TakesTheFirstFreeNumber) {
    touch(shot(0));
    touch(shot(2));
    press(VK_F9);
    EXPECT_EQ(0, app->captures) << "the key only asks; the frame takes it";
    app->drawGUI();
    EXPECT_EQ(1, app->captures);
    EXPECT_TRUE(exists(shot(1)));
    EXPECT_FALSE(exists(shot(3)));
    EXPECT_EQ("keep", contents(shot(2)));
    app->drawGUI(); // one request, one picture
    EXPECT_EQ(1, app->captures);
    pressF9AndDrawAFrame();
    EXPECT_TRUE(exists(shot(3)));
}

// One number names one picture, whichever kind it was saved as.
TEST_F(ScreenshotTest, NumbersAreSharedByBothKinds) {
    struct Case {
        std::vector<std::string> present;
        int format;
        std::string expected;
    } cases[] = {
        {{}, SCREENSHOT_PNG, "Screenshot00.png"},
        {{"Screenshot00.tga"}, SCREENSHOT_PNG, "Screenshot01.png"},
        {{"Screenshot00.png", "Screenshot01.tga"}, SCREENSHOT_TGA, "Screenshot02.tga"},
        {{"Screenshot01.png"}, SCREENSHOT_TGA, "Screenshot00.tga"},
        {{"Screenshot00.jpg"}, SCREENSHOT_PNG, "Screenshot00.png"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, system(("rm -f '" + desktop + "'/*").c_str()));
        for (const std::string& name : c.present)
            touch(desktop + "/" + name);
        ScreenshotFormat = c.format;
        char path[4096];
        ASSERT_EQ(NAME_FREE,
                  freeScreenshotName(desktop.c_str(), c.format == SCREENSHOT_PNG ? ".png" : ".tga",
                                     path, sizeof path));
        EXPECT_EQ(desktop + "/" + c.expected, path);
        pressF9AndDrawAFrame();
        EXPECT_EQ("Saved " + c.expected + " in " + desktop, status());
        EXPECT_TRUE(exists(desktop + "/" + c.expected));
        for (const std::string& name : c.present)
            EXPECT_EQ("keep", contents(desktop + "/" + name)) << name;
    }
}

TEST_F(ScreenshotTest, ANameThatCannotBeOpenedIsStillTaken) {
    // A link to itself exists but never opens.
    ASSERT_EQ(0, symlink(shot(0).c_str(), shot(0).c_str()));
    ASSERT_EQ(0, symlink(shot(1, ".png").c_str(), shot(1, ".png").c_str()));
    app->takeScreenshot();
    EXPECT_TRUE(exists(shot(2)));
    EXPECT_EQ("Saved Screenshot02.tga in " + desktop, status());
}

TEST_F(ScreenshotTest, PictureReadsBackTopRowFirst) {
    for (int width : {800, 799, 1}) {
        app->captureWidth = width;
        app->captureHeight = 577;
        app->takeScreenshot();
    }
    const int widths[] = {800, 799, 1};
    for (int n = 0; n < 3; n++) {
        Image image;
        ASSERT_TRUE(image.readTGA(shot(n).c_str(), true, false)) << lastImageError();
        ASSERT_EQ(widths[n], image.width);
        ASSERT_EQ(577, image.height);
        ASSERT_EQ(RGB8, image.format);
        int wrong = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const unsigned char* p = image.pixels + (size_t(y) * image.width + x) * 3;
                if (p[0] != (unsigned char)x || p[1] != (unsigned char)y ||
                    p[2] != (unsigned char)(x + y))
                    wrong++;
            }
        EXPECT_EQ(0, wrong) << widths[n];
    }
}

// The PNG kind: a PNG file of the captured size, as 8-bit RGB (its pixels are checked
// against libpng with the writer's own tests).
TEST_F(ScreenshotTest, PngChosenWritesAPng) {
    ScreenshotFormat = SCREENSHOT_PNG;
    app->captureWidth = 799;
    app->captureHeight = 577;
    pressF9AndDrawAFrame();
    std::string file = contents(shot(0, ".png"));
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), file.substr(0, 8));
    EXPECT_EQ(std::string("\0\0\x03\x1f\0\0\x02\x41\x08\x02", 10), file.substr(16, 10));
    EXPECT_FALSE(exists(shot(0)));
}

// Every way a screenshot ends, as the status line says it.
TEST_F(ScreenshotTest, StatusLineTexts) {
    struct Case {
        const char* situation;
        std::function<void()> arrange;
        std::string expected;
        int captures;
    } cases[] = {
        {"saved as TGA", [] {}, "Saved Screenshot00.tga in " + desktop, 1},
        {"saved as PNG", [] { ScreenshotFormat = SCREENSHOT_PNG; },
         "Saved Screenshot00.png in " + desktop, 1},
        {"a named pipe in the way", [this] { ASSERT_EQ(0, mkfifo(shot(0).c_str(), 0644)); },
         "Saved Screenshot01.tga in " + desktop, 1},
        {"no desktop folder known", [] { scripted::setDesktopFolder(nullptr); },
         "No desktop folder", 0},
        {"desktop folder missing",
         [this] { scripted::setDesktopFolder((scratch + "/NoSuchFolder").c_str()); },
         "No desktop folder", 0},
        {"desktop is a file",
         [this] {
             touch(scratch + "/plain");
             scripted::setDesktopFolder((scratch + "/plain").c_str());
         },
         "No desktop folder", 0},
        {"all hundred taken",
         [this] {
             for (int n = 0; n < 100; n++)
                 touch(shot(n, n % 2 ? ".png" : ".tga"));
         },
         "All 100 names are taken", 0},
        {"folder path too long",
         [this] {
             // Fits the platform's path, but not with the name after it.
             std::string deep = desktop;
             while (deep.size() < PATH_CAPACITY - 11)
                 deep += "/" +
                         std::string(std::min<size_t>(200, PATH_CAPACITY - 12 - deep.size()), 'd');
             scripted::setDesktopFolder(deep.c_str());
             (void)system(("mkdir -p '" + deep + "'").c_str());
         },
         "The desktop folder's path is too long", 0},
        {"frame not read", [this] { app->captureFails = true; }, "Could not read the frame", 1},
        {"name taken by a dangling link",
         [this] { ASSERT_EQ(0, symlink((scratch + "/elsewhere").c_str(), shot(0).c_str())); },
         "Cannot write Screenshot00.tga: File exists", 1},
        {"picture the writer refuses",
         [this] {
             app->captureWidth = 70000;
             app->captureHeight = 1;
         },
         "Cannot write Screenshot00.tga: image too large for TGA", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        ASSERT_EQ(0, system(("rm -rf '" + desktop + "' && mkdir '" + desktop + "'").c_str()));
        scripted::setDesktopFolder(desktop.c_str());
        ScreenshotFormat = SCREENSHOT_TGA;
        app->captureFails = false;
        app->captureWidth = 4;
        app->captureHeight = 3;
        app->captures = 0;
        clearStatusLine();
        c.arrange();
        pressF9AndDrawAFrame();
        EXPECT_EQ(c.expected, status());
        EXPECT_EQ(c.captures, app->captures);
    }
    // A link that led elsewhere was not written through, and a failed write leaves no file.
    EXPECT_FALSE(exists(scratch + "/elsewhere"));
    EXPECT_FALSE(exists(shot(0)));
}

TEST_F(ScreenshotTest, StatusTextFormatting) {
    struct Case {
        ScreenshotResult result;
        const char* name;
        const char* reason;
        const char* text;
    } cases[] = {
        {SCREENSHOT_SAVED, "Screenshot03.png", "", "Saved Screenshot03.png in /srv/shots"},
        {SCREENSHOT_NO_DESKTOP, "", "", "No desktop folder"},
        {SCREENSHOT_ALL_TAKEN, "", "", "All 100 names are taken"},
        {SCREENSHOT_PATH_TOO_LONG, "", "", "The desktop folder's path is too long"},
        {SCREENSHOT_NO_FRAME, "Screenshot00.tga", "", "Could not read the frame"},
        {SCREENSHOT_WRITE_FAILED, "Screenshot07.tga", "No space left on device",
         "Cannot write Screenshot07.tga: No space left on device"},
        {SCREENSHOT_WRITE_FAILED, "Screenshot07.tga", nullptr,
         "Cannot write Screenshot07.tga: unknown error"},
    };
    for (const Case& c : cases) {
        String text;
        screenshotStatusText(c.result, c.name, "/srv/shots", c.reason, text);
        EXPECT_STREQ(c.text, text.data);
    }
}

TEST(ShortFolderName, HomeIsATildeAndALongFolderKeepsItsEnd) {
    const char* home = getenv("HOME");
    const std::string saved = home ? home : "";
    setenv("HOME", "/home/ann/", 1);
    const struct {
        const char* folder;
        const char* shown;
    } cases[] = {
        {"/home/ann/Desktop", "~/Desktop"},
        {"/home/ann", "~"},
        {"/home/anna/Desktop", "/home/anna/Desktop"},
        {"/srv/shots", "/srv/shots"},
        {"/home/ann/a very long folder name/of pictures/taken/Desktop",
         ".../of pictures/taken/Desktop"},
        {"/mnt/x0123456789012345678901234567890123456789",
         "...3456789012345678901234567890123456789"},
        // The overlay's font is Latin-1: a UTF-8 name is shown in it, a letter it lacks as '?',
        // and it is shortened by the characters shown, not by its bytes (51 here).
        {"/home/ann/\xC3\x81rea de trabalho", "~/\xC1rea de trabalho"},
        {"/home/ann/Micha\xC5\x82/Desktop", "~/Micha?/Desktop"},
        {"/srv/\xD0\xA0\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x87\xD0\xB8\xD0\xB9 "
         "\xD1\x81\xD1\x82\xD0\xBE\xD0\xBB/and a long folder name",
         "/srv/??????? ???\?/and a long folder name"},
    };
    for (const auto& c : cases) {
        String text;
        shortFolderName(c.folder, text);
        EXPECT_STREQ(c.shown, text.data) << c.folder;
        EXPECT_LE(text.length, 40u) << c.folder;
    }
    if (home)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(ScreenshotTest, WriteFailuresSayWhyAndLeaveNoFile) {
    String reason;
    const unsigned char bytes[4] = {1, 2, 3, 4};
    // A file size limit of 2 bytes: the open succeeds, the write stops half way.
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 2;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    bool written = writeScreenshotFile((scratch + "/big.tga").c_str(), bytes, 4, reason);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_STREQ("File too large", reason.data);
    EXPECT_FALSE(exists(scratch + "/big.tga"));
    // Never written through what is there.
    touch(scratch + "/there.tga");
    EXPECT_FALSE(writeScreenshotFile((scratch + "/there.tga").c_str(), bytes, 4, reason));
    EXPECT_STREQ("File exists", reason.data);
    EXPECT_EQ("keep", contents(scratch + "/there.tga"));
    EXPECT_FALSE(
        writeScreenshotFile((scratch + "/no/such/folder/a.tga").c_str(), bytes, 4, reason));
    EXPECT_STREQ("No such file or directory", reason.data);
    EXPECT_TRUE(writeScreenshotFile((scratch + "/a.tga").c_str(), bytes, 4, reason));
    EXPECT_EQ(std::string("\1\2\3\4", 4), contents(scratch + "/a.tga"));
}

TEST_F(ScreenshotTest, NamesThatDoNotFit) {
    char path[64];
    EXPECT_EQ(NAME_TOO_LONG, freeScreenshotName("/tmp/long/folder", ".tga", path, 20));
    EXPECT_EQ(NAME_TOO_LONG, freeScreenshotName(scratch.c_str(), ".tga", path, 0));
    // Exactly enough room: folder, "/Screenshot00.tga" and the terminator.
    EXPECT_EQ(NAME_FREE, freeScreenshotName("/tmp", ".png", path, 4 + 17 + 1));
    EXPECT_EQ(NAME_TOO_LONG, freeScreenshotName("/tmp", ".png", path, 4 + 17));
    // Longer than any path the platform takes, and a name longer than a folder entry.
    for (size_t length : {5000, 4090, 300}) {
        scripted::setDesktopFolder(("/tmp/" + std::string(length, 'd')).c_str());
        app->takeScreenshot();
    }
    EXPECT_EQ(0, app->captures);
}

// The line stands at the foot of the screen for two seconds; the picture is taken before
// it is drawn, so a second screenshot within the two seconds does not hold the first's line.
class StatusLineTest : public ScreenshotTest {
  protected:
    RecordingDevice device;
    void SetUp() override {
        ScreenshotTest::SetUp();
        app->renderDevice = &device;
        app->fontTexture = 3;
    }
    void TearDown() override {
        app->renderDevice = nullptr;
        ScreenshotTest::TearDown();
    }
    std::vector<std::string> frameTexts() {
        app->calls.clear();
        app->drawGUI();
        std::vector<std::string> texts;
        for (const DrawCall& call : app->calls)
            texts.push_back(call.text);
        return texts;
    }
};

TEST_F(StatusLineTest, ShownForTwoSecondsAfterThePictureWasTaken) {
    frameTime = 0.5f;
    EXPECT_TRUE(frameTexts().empty());
    EXPECT_TRUE(device.changes.empty()) << "nothing shown: no render state";

    press(VK_F9);
    EXPECT_EQ(std::vector<std::string>{"Saved Screenshot00.tga in " + desktop}, frameTexts());
    EXPECT_EQ(0u, app->callsAtCapture) << "the line was drawn before the picture was taken";
    EXPECT_FALSE(device.changes.empty()) << "the line alone applies the overlay state";
    const DrawCall& line = app->calls[0];
    EXPECT_FLOAT_EQ(0.93f, line.y);
    EXPECT_FLOAT_EQ(0.05f, line.charHeight);
    EXPECT_NEAR(0.5f, line.x + line.charWidth * app->font.textWidth(line.text.c_str(), -1) / 2,
                1e-5); // centred

    // A second screenshot while the first's line stands: taken before any line is drawn.
    ShowFPS = true;
    press(VK_F9);
    std::vector<std::string> texts = frameTexts();
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(1u, app->callsAtCapture) << "only the frame rate was in the picture";
    EXPECT_EQ("Saved Screenshot01.tga in " + desktop, texts[1]);
    ShowFPS = false;

    // Two seconds from the second: three more frames of 0.5 s show it, then it is gone.
    for (int frame = 0; frame < 3; frame++)
        EXPECT_EQ(std::vector<std::string>{"Saved Screenshot01.tga in " + desktop}, frameTexts()) << frame;
    EXPECT_TRUE(frameTexts().empty());
}

TEST_F(StatusLineTest, HiddenByTheConsoleAndLongLinesFitTheWidth) {
    frameTime = 0.1f;
    app->takeScreenshot();
    press(VK_TAB);
    for (const std::string& text : frameTexts())
        EXPECT_NE("Saved Screenshot00.tga in " + desktop, text);
    press(VK_ESCAPE);
    EXPECT_EQ(std::vector<std::string>{"Saved Screenshot00.tga in " + desktop}, frameTexts());

    showStatusLine(std::string(200, 'x').c_str());
    frameTexts();
    const DrawCall& line = app->calls[0];
    EXPECT_NEAR(0.96f, line.charWidth * 0.5f * 200, 1e-4);
    EXPECT_NEAR(0.02f, line.x, 1e-5);
}

} // namespace
