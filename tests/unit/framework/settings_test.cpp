// Settings persistence over the scripted platform's store: defaults, dirty tracking,
// values of other kinds, names in other letter case.
#include "test_application.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each test starts from resetFrameworkState(), which empties both the scripted store and
// settingsStore and puts the globals at their defaults. A test that expects a default after
// loading therefore has to move the global away from it first, or the load proves nothing.
struct Settings : ::testing::Test {
    void SetUp() override { resetFrameworkState(); }
    // Names come back in the order they were stored, so comparing with allNames() checks the order
    // of creation as well as the set.
    std::vector<std::string> storedNames() {
        std::vector<std::string> names;
        for (auto& v : scripted::storedSettings())
            names.push_back(v.name);
        return names;
    }
};

// The eleven settings, then the ones added beside them.
const char* const elevenNames[] = {"MouseSpeed",    "InvertMouse", "ShowFPS",        "WindowedLeft",
                                   "WindowedRight", "WindowedTop", "WindowedBottom", "Fullscreen",
                                   "Width",         "Height",      "RefreshRate"};
// The order here counts: a save into an empty store must create these after the eleven, in this
// sequence.
const char* const addedNames[] = {"VSync", "ScreenshotFormat", "ViewSize", "RefineWhenStill",
                                  "AntiAliasing", "WindowedMaximized"};

std::vector<std::string> allNames() {
    std::vector<std::string> names(std::begin(elevenNames), std::end(elevenNames));
    names.insert(names.end(), std::begin(addedNames), std::end(addedNames));
    return names;
}

// All seventeen names are expected after the save, the eleven plus the six added ones. MouseSpeed
// and Fullscreen are moved off their defaults first, so their checks show that loading assigns the
// globals even when nothing is stored.
TEST_F(Settings, NoStoreMeansDefaultsAndExitCreatesAllEleven) {
    MouseSpeed = 99;
    Fullscreen = true;
    loadSettings();
    EXPECT_EQ(MouseSpeed, 5);
    EXPECT_TRUE(InvertMouse);
    EXPECT_TRUE(ShowFPS);
    EXPECT_EQ(WindowedLeft, 0);
    EXPECT_EQ(WindowedRight, 800);
    EXPECT_EQ(WindowedTop, 0);
    EXPECT_EQ(WindowedBottom, 600);
    EXPECT_FALSE(Fullscreen);
    EXPECT_EQ(Width, 1024);
    EXPECT_EQ(Height, 768);
    EXPECT_EQ(RefreshRate, 85);
    EXPECT_EQ(VSync, VSYNC_DRIVER_DEFAULT);
    EXPECT_EQ(ScreenshotFormat, SCREENSHOT_TGA);
    EXPECT_EQ(ViewSize, VIEW_SIZE_512);
    EXPECT_EQ(RefineWhenStill, SETTING_ON);
    EXPECT_EQ(AntiAliasing, SETTING_ON);
    EXPECT_FALSE(WindowedMaximized);
    saveSettings();
    EXPECT_EQ(storedNames(), allNames());
    EXPECT_EQ(scripted::storedSettings()[1].value, 1); // InvertMouse true as 1
}

TEST_F(Settings, UnchangedValuesAreNotWritten) {
    // One value for each entry of elevenNames, by position: 3 goes to MouseSpeed, 1280 to Width,
    // 60 to RefreshRate.
    int values[] = {3, 1, 1, 10, 650, 20, 500, 0, 1280, 1024, 60};
    for (int i = 0; i < 11; i++)
        storeSetting(elevenNames[i], values[i]);
    // The added names must be present too, because a setting missing from the store is created on
    // save and would show up in the list of writes.
    for (const char* name : addedNames)
        storeSetting(name, 0);
    loadSettings();
    EXPECT_EQ(Width, 1280);
    saveSettings();
    EXPECT_TRUE(scripted::settingsWrites().empty());
    // ShowFPS was loaded as 1, so this is the one value that differs from the store, and the one
    // write expected.
    ShowFPS = false;
    saveSettings();
    EXPECT_EQ(scripted::settingsWrites(), std::vector<std::string>{"ShowFPS"});
}

TEST_F(Settings, AnyNonZeroIntegerReadsAsTrue) {
    storeSetting("ShowFPS", 3);
    // Zero is the telling case here, since InvertMouse is true by default.
    storeSetting("InvertMouse", 0);
    loadSettings();
    EXPECT_TRUE(ShowFPS);
    EXPECT_FALSE(InvertMouse);
}

TEST_F(Settings, AViewSizeOtherThanTheTwoOfferedReadsAsTheDefault) {
    const struct {
        int stored, read;
    } cases[] = {{0, VIEW_SIZE_512},
                 {1, VIEW_SIZE_WINDOW},
                 {512, VIEW_SIZE_512},
                 {2, VIEW_SIZE_512},
                 {-1, VIEW_SIZE_512}};
    for (const auto& c : cases) {
        // storeSetting() appends without looking for an existing entry, so without this reset the
        // cases would pile up as several ViewSize entries.
        resetFrameworkState();
        storeSetting("ViewSize", c.stored);
        loadSettings();
        EXPECT_EQ(ViewSize, c.read) << "stored " << c.stored;
    }
}

TEST_F(Settings, NothingDirtyOpensNoStore) {
    // Every name has to be stored, or the load would leave missing settings to be created and the
    // save would have something to write.
    for (const std::string& name : allNames())
        storeSetting(name.c_str(), 0);
    scripted::setSettingsWritable(false); // would make save fail if it opened the store
    loadSettings();
    EXPECT_TRUE(settingsStore.save());
}

TEST_F(Settings, StringValueIsIgnoredAndKept) {
    scripted::setSettingsExist(true);
    scripted::storedSettings().push_back({"MouseSpeed", SETTING_OTHER, 0, "fast"});
    scripted::storedSettings().push_back({"Editor", SETTING_INTEGER, 42, ""});
    loadSettings();
    EXPECT_EQ(MouseSpeed, 5);
    saveSettings();
    auto& stored = scripted::storedSettings();
    // Saving may append the settings that were missing, so the size is only bounded from below;
    // the two entries put in first keep positions 0 and 1.
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[0].type, SETTING_OTHER);
    EXPECT_EQ(stored[0].text, "fast");
    // A value that is not one of ours is loaded, never dirtied, never rewritten.
    for (auto& name : scripted::settingsWrites())
        EXPECT_NE(name, "Editor");
    EXPECT_EQ(stored[1].value, 42);
}

// Names match without regard to letter case, and the stored spelling wins on writing. The closing
// loop makes sure no second entry appears under the program's own spelling.
TEST_F(Settings, NameInOtherLetterCaseIsFoundAndWrittenBackAsStored) {
    storeSetting("showfps", 0);
    loadSettings();
    EXPECT_FALSE(ShowFPS);
    ShowFPS = true;
    saveSettings();
    EXPECT_EQ(scripted::settingsWrites()[0], "showfps");
    EXPECT_EQ(scripted::storedSettings()[0].name, "showfps");
    EXPECT_EQ(scripted::storedSettings()[0].value, 1);
    for (auto& v : scripted::storedSettings())
        EXPECT_NE(v.name, "ShowFPS");
}

TEST_F(Settings, UnwritableStoreFailsAndKeepsEntriesDirty) {
    scripted::setSettingsWritable(false);
    settingsStore.setInt("Width", 640);
    EXPECT_FALSE(settingsStore.save());
    scripted::setSettingsWritable(true);
    // No setInt() comes between the two saves, so this one can write Width only if the failed save
    // left it dirty.
    EXPECT_TRUE(settingsStore.save());
    EXPECT_EQ(scripted::settingsWrites(), std::vector<std::string>{"Width"});
}

TEST_F(Settings, OverlongNameIsSkippedAndTheRestLoads) {
    storeSetting(std::string(300, 'x').c_str(), 1);
    storeSetting("Width", 640);
    EXPECT_TRUE(settingsStore.load());
    // The 300-character name is dropped without failing the load, which leaves Width as the single
    // entry.
    EXPECT_EQ(settingsStore.count, 1u);
    EXPECT_EQ(settingsStore.getInt("Width", 0), 640);
}

TEST_F(Settings, StoreGrowsFromEightByDoubling) {
    EXPECT_EQ(settingsStore.capacity, 0u);
    for (int i = 0; i < 9; i++)
        settingsStore.setInt(("v" + std::to_string(i)).c_str(), i);
    // Eight entries fill the first allocation and the ninth, v8, doubles it to 16. Reading it back
    // as V8 shows the entry survived the growth and that lookup ignores case; -1 would mean not
    // found.
    EXPECT_EQ(settingsStore.capacity, 16u);
    EXPECT_EQ(settingsStore.getInt("V8", -1), 8);
}

TEST_F(Settings, VSyncReadsItsThreeValuesAndTakesTheDefaultForAnyOther) {
    const int cases[][2] = {{0, VSYNC_DRIVER_DEFAULT},
                            {1, VSYNC_ON},
                            {2, VSYNC_OFF},
                            {3, VSYNC_DRIVER_DEFAULT},
                            {-1, VSYNC_DRIVER_DEFAULT}};
    for (const auto& c : cases) {
        resetFrameworkState();
        storeSetting("VSync", c[0]);
        loadSettings();
        EXPECT_EQ(VSync, c[1]) << c[0];
    }
}

TEST_F(Settings, FirstRunValuesIgnoreTheStoreButKeepItsNames) {
    storeSetting("mousespeed", 9);
    storeSetting("Width", 1280);
    // With true, the stored 9 and 1280 are passed over for the defaults 5 and 1024, yet the
    // entries stay known, so the save overwrites them in place under their stored spelling.
    loadSettings(true);
    EXPECT_EQ(MouseSpeed, 5);
    EXPECT_EQ(Width, 1024);
    saveSettings();
    EXPECT_EQ(scripted::storedSettings()[0].name, "mousespeed");
    EXPECT_EQ(scripted::storedSettings()[0].value, 5);
    EXPECT_EQ(scripted::storedSettings()[1].value, 1024);
}

TEST_F(Settings, LoadingResetsOverlaysAndKeyBindings) {
    menuOpen = consoleOpen = true;
    // The fixture has already bound the default keys, so this changed binding is what shows that
    // loading sets them again.
    keyForward = 'W';
    loadSettings();
    EXPECT_FALSE(menuOpen);
    EXPECT_FALSE(consoleOpen);
    int expected[] = {38, 40, 37, 39, 17, 16, 13, 32, 112, 9, 120};
    // Same order as expected[], so a failing index names the key: 0 is keyForward, 10 is
    // keyScreenshot.
    int actual[] = {keyForward,     keyBackward,  keyLeft, keyRight,   keyUp,        keyDown,
                    keyResetCamera, keyToggleFps, keyMenu, keyConsole, keyScreenshot};
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(actual[i], expected[i]) << i;
}

TEST_F(Settings, ScreenshotFormatReadsTgaForAnythingButOne) {
    const int cases[][2] = {
        {0, SCREENSHOT_TGA}, {1, SCREENSHOT_PNG}, {2, SCREENSHOT_TGA}, {-1, SCREENSHOT_TGA}};
    for (const auto& c : cases) {
        resetFrameworkState();
        storeSetting("screenshotformat", c[0]);
        loadSettings();
        EXPECT_EQ(ScreenshotFormat, c[1]) << c[0];
    }
    // Set away from the default so that the TGA expected below has to come from the load.
    ScreenshotFormat = SCREENSHOT_PNG;
    loadSettings(true); // as on a first run
    EXPECT_EQ(ScreenshotFormat, SCREENSHOT_TGA);
}

} // namespace
