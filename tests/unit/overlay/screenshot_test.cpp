// Screenshots: the first free name on the desktop, the picture read back from
// the TGA file row by row, and desktops where nothing can be saved.
#include "overlay_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "framework/screenshot.h"

namespace {

using namespace platform;

// Gives each test an empty desktop folder inside the scratch folder, so numbering starts at 00 and
// no real desktop is touched.
class ScreenshotTest : public OverlayTest {
  protected:
    std::string desktop;
    void SetUp() override {
        OverlayTest::SetUp();
        desktop = scratch + "/Desktop";
        ASSERT_EQ(0, mkdir(desktop.c_str(), 0755));
        scripted::setDesktopFolder(desktop.c_str());
    }
    std::string shot(int n) {
        char name[32];
        snprintf(name, sizeof name, "/Screenshot%02d.tga", n);
        return desktop + name;
    }
    bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    // The known content lets a test see whether a screenshot has overwritten the file.
    void touch(const std::string& path) { std::ofstream(path) << "keep"; }
};

// With 00 and 02 taken, the first picture fills the gap at 01 and the next one must step over 02
// to 03. Counting on from the last number used would fail here.
TEST_F(ScreenshotTest, TakesTheFirstFreeNumber) {
    touch(shot(0));
    touch(shot(2));
    press(VK_F9);
    EXPECT_EQ(1, app->captures);
    EXPECT_TRUE(exists(shot(1)));
    EXPECT_FALSE(exists(shot(3)));
    std::ifstream kept(shot(2));
    EXPECT_EQ("keep", std::string(std::istreambuf_iterator<char>(kept), {}));
    press(VK_F9);
    EXPECT_TRUE(exists(shot(3)));
}

TEST_F(ScreenshotTest, ANameThatCannotBeOpenedIsStillTaken) {
    // A link to itself exists but never opens.
    ASSERT_EQ(0, symlink(shot(0).c_str(), shot(0).c_str()));
    app->takeScreenshot();
    // A name counts as taken because it exists, not because it can be opened, so 00 is passed
    // over.
    EXPECT_TRUE(exists(shot(1)));
}

TEST_F(ScreenshotTest, PictureReadsBackTopRowFirst) {
    // Rows of 2400, 2397 and 3 bytes: only the first is a multiple of four, so row padding left in
    // the file would shift the others.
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
        // Counts the wrong pixels and reports once per picture; a check per pixel could print
        // 461,600 failures.
        int wrong = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const unsigned char* p = image.pixels + (size_t(y) * image.width + x) * 3;
                // The expected colour is x, y and x + y, each cut to a byte: x 300 and y 2 give
                // 44, 2, 46. Row 0 must be the top one.
                if (p[0] != (unsigned char)x || p[1] != (unsigned char)y ||
                    p[2] != (unsigned char)(x + y))
                    wrong++;
            }
        EXPECT_EQ(0, wrong) << widths[n];
    }
}

TEST_F(ScreenshotTest, NothingSavedWhereNothingCanBe) {
    for (int n = 0; n < 100; n++)
        touch(shot(n));
    app->takeScreenshot();
    // With 00 to 99 all taken, the search for a name fails before any picture is captured.
    EXPECT_EQ(0, app->captures);

    // Longer than any path the platform takes, and a name longer than a folder
    // entry may be.
    for (size_t length : {5000, 4090, 300}) {
        scripted::setDesktopFolder(("/tmp/" + std::string(length, 'd')).c_str());
        app->takeScreenshot();
    }
    scripted::setDesktopFolder(nullptr);
    app->takeScreenshot();
    EXPECT_EQ(0, app->captures);

    char path[64];
    // The folder, the 17 characters of the name and the final zero need 34 bytes, so 20 are
    // refused, as are 0.
    EXPECT_FALSE(freeScreenshotName("/tmp/long/folder", path, 20));
    EXPECT_FALSE(freeScreenshotName(scratch.c_str(), path, 0));
}

TEST_F(ScreenshotTest, MissingDesktopFolderSavesNothing) {
    scripted::setDesktopFolder((scratch + "/NoSuchFolder").c_str());
    app->takeScreenshot();
    // A missing desktop is not created for the sake of a picture.
    EXPECT_FALSE(exists(scratch + "/NoSuchFolder"));
}

} // namespace
