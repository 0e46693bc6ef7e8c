// Screenshots of real windows read back from their TGA files, and the overlay pass
// drawing the console with the font's texture on the real driver.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "framework/screenshot.h"
#include "framework/settings.h"
#include "gl_test_window.h"
#include "image/image.h"

namespace {

using namespace gltest;

class OverlayGLApp : public GLApplication {
  public:
    bool drawFrame() override { return true; }
};

// Desktop and configuration folders of the test's own, so screenshots land there.
class OverlayGLTest : public ::testing::Test {
  protected:
    std::string home;
    OverlayGLApp app;

    void SetUp() override {
        char pattern[] = "/tmp/overlay_gl_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        ASSERT_EQ(0, mkdir((home + "/Desktop").c_str(), 0755));
        appInstance = &app;
    }
    void TearDown() override {
        appInstance = nullptr;
        std::string command = "rm -rf '" + home + "'";
        if (system(command.c_str()) != 0) ADD_FAILURE() << command;
    }
    std::string shot(int n) {
        char name[32];
        snprintf(name, sizeof name, "/Desktop/Screenshot%02d.tga", n);
        return home + name;
    }
};

// Rows carry their number in red and green, columns theirs in blue: any flipped,
// shifted or sheared row shows in the file.
void drawPattern(int width, int height) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_FALSE, GL_FALSE);
    for (int y = 0; y < height; y++) {
        int row = height - 1 - y; // scissor rows count from the bottom
        glScissor(0, row, width, 1);
        glClearColor((y & 255) / 255.0f, (y >> 8) * 64 / 255.0f, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glColorMask(GL_FALSE, GL_FALSE, GL_TRUE, GL_FALSE);
    for (int x = 0; x < width; x++) {
        glScissor(x, 0, 1, height);
        glClearColor(0, 0, (x & 255) / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(OverlayGLTest, ScreenshotRowsReadBackTopFirstForAnyWidth) {
    const int widths[] = {800, 799};
    for (int n = 0; n < 2; n++) {
        ASSERT_TRUE(openWindow(app, widths[n], 577));
        drawPattern(widths[n], 577);
        glFinish();
        app.takeScreenshot();
        closeWindow(app);

        Image image;
        ASSERT_TRUE(image.readTGA(shot(n).c_str(), true, false)) << shot(n);
        ASSERT_EQ(widths[n], image.width);
        ASSERT_EQ(577, image.height);
        int wrong = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const unsigned char* p = image.pixels + (size_t(y) * image.width + x) * 3;
                if (p[0] != (y & 255) || p[1] != (y >> 8) * 64 || p[2] != (x & 255)) {
                    if (wrong++ < 5)
                        ADD_FAILURE() << "width " << widths[n] << " pixel " << x << "," << y << ": "
                                      << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
                }
            }
        EXPECT_EQ(0, wrong) << "width " << widths[n];
    }
}

TEST_F(OverlayGLTest, ConsoleInputLineIsDrawnAtTheBottom) {
    ASSERT_TRUE(openWindow(app, 400, 300));
    // A white texture as the font: every glyph is a solid block.
    app.fontTexture =
        app.renderDevice->newTexture(makeRGBA(2, 2, [](int, int) { return 0xFFFFFFFFu; }), 0);
    ASSERT_NE(-1, app.fontTexture);
    for (int c = 32; c < 127; c++)
        app.font.glyphs[c] = Glyph{0, 0, 1, 1, 0.5f};
    ShowFPS = false;
    menuOpen = false;
    consoleOpen = true;
    for (const char* c = "abc"; *c; c++)
        app.onChar((unsigned char)*c);

    clearWindow(0.5f, 0.5f, 0.5f);
    app.drawGUI();
    glFinish();
    // ">abc" at 0.035 x 0.5 per character from x = 0 along the input line (0.9 to 0.95),
    // then the caret, over a dark backdrop the width of the window; nothing above, where
    // no history line exists.
    int x = int(0.035f * 0.5f * 2.5f * 400); // inside the 'b'
    Pixel input = readPixel(x, int(0.925f * 300), 300);
    Pixel above = readPixel(x, int(0.5f * 300), 300);
    Pixel beyond = readPixel(int(0.9f * 400), int(0.925f * 300), 300);
    EXPECT_TRUE(near(input, 255, 255, 255)) << describe(input);
    EXPECT_TRUE(near(above, 128, 128, 128)) << describe(above);
    EXPECT_TRUE(near(beyond, 51, 51, 51)) << describe(beyond) << ": no backdrop";

    consoleOpen = false;
    app.renderDevice->deleteTexture(app.fontTexture);
    app.fontTexture = -1;
    closeWindow(app);
}

// On the real driver: the screenshot key's picture is taken in the overlay pass before the
// status line is drawn, so the line of an earlier screenshot stands on the screen but not
// in the file.
TEST_F(OverlayGLTest, StatusLineIsOnTheScreenNotInThePicture) {
    ASSERT_TRUE(openWindow(app, 400, 300));
    app.fontTexture =
        app.renderDevice->newTexture(makeRGBA(2, 2, [](int, int) { return 0xFFFFFFFFu; }), 0);
    ASSERT_NE(-1, app.fontTexture);
    for (int c = 32; c < 127; c++)
        app.font.glyphs[c] = Glyph{0, 0, 1, 1, 0.5f};
    ShowFPS = false;
    menuOpen = consoleOpen = false;
    frameTime = 0.01f;
    clearStatusLine();
    showStatusLine("Saved Screenshot07.tga"); // as an earlier screenshot left it

    clearWindow(0, 0, 0);
    app.onKeyDown(platform::VK_F9);
    app.drawGUI();
    glFinish();
    // The line's middle character, at the foot (0.93 to 0.98 of the height).
    int footY = int(0.955f * 300);
    Pixel onScreen = readPixel(200, footY, 300);
    EXPECT_TRUE(near(onScreen, 255, 255, 255)) << describe(onScreen);
    closeWindow(app);

    Image image;
    ASSERT_TRUE(image.readTGA(shot(0).c_str(), true, false)) << shot(0);
    ASSERT_EQ(400, image.width);
    int lit = 0;
    for (size_t i = 0; i < size_t(image.width) * image.height * 3; i++)
        if (image.pixels[i] > 8) lit++;
    EXPECT_EQ(0, lit) << "the picture holds something besides the black frame";
    EXPECT_STREQ("Saved Screenshot00.tga in ~/Desktop", statusLineText());
    clearStatusLine();
}

} // namespace
