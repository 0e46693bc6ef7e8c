// SceneApp without a display: start-up refusals, camera collision, the focus
// probe and its easing, the aperture keys, the camera's start and the "View
// size" menu item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/console.h"
#include "framework/error_log.h"
#include "framework/menu.h"
#include "framework/screenshot.h"
#include "framework/settings.h"
#include "level_fixture.h"
#include "platform/scripted/scripted_platform.h"
#include "scene/scene_app.h"

namespace {

vec3 v(float x, float y, float z) {
    return vec3{x, y, z};
}

// One closed room from (0, 0, 0) to (1000, 1000, 1000).
std::string errorLogText() {
    char* text = errorText();
    std::string copy = text;
    free(text);
    return copy;
}

GLModel* roomLevel() {
    GLModel* level = new GLModel;
    fixture::addRoom(*level, v(0, 0, 0), v(1000, 1000, 1000));
    return level;
}

class SceneAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scripted::reset();
        clearErrors();
        frameTime = 0;
    }
    void TearDown() override { frameTime = 0; }
    SceneApp app;
};

TEST_F(SceneAppTest, InitSetsTheDefaultsAndBuildsTheTree) {
    ASSERT_TRUE(app.initWithModel(roomLevel()));
    EXPECT_FLOAT_EQ(200.0f, app.focalDistance);
    EXPECT_FLOAT_EQ(0.15f, app.aperture);
    EXPECT_FLOAT_EQ(800.0f, app.flarePositions[0].x);
    EXPECT_FLOAT_EQ(160.0f, app.flarePositions[1].z);
    EXPECT_FLOAT_EQ(50.0f, app.flareSizes[1]);
    EXPECT_EQ(12u, app.bsp.triangleCount());
    EXPECT_EQ(28u, app.model->batches.items[0]->vertexSize);
    EXPECT_TRUE(scripted::logLines("errorBox").empty());
}

TEST_F(SceneAppTest, InitRefusesLevelsItCannotUse) {
    struct Case {
        const char* what;
        void (*build)(GLModel&);
        const char* reason;
    };
    const Case cases[] = {
        {"atlas overflow",
         [](GLModel& m) {
             for (int i = 0; i < 6; i++)
                 fixture::addRoom(m, v(0, 0, 0), v(2400, 2400, 2400));
         },
         "Lightmap too small for the level "
         "\"../Models/Quarnel/Map.vorn\": its walls do not fit one 256 x 256 lightmap"},
        {"four batches",
         [](GLModel& m) {
             fixture::addRoom(m, v(0, 0, 0), v(100, 100, 100));
             m.batches.add(new GLBatch);
         },
         "The level \"../Models/Quarnel/Map.vorn\" cannot be used: it has 4 "
         "batches"},
    };
    for (const Case& c : cases) {
        scripted::reset();
        clearErrors();
        SceneApp scene;
        GLModel* level = new GLModel;
        c.build(*level);
        EXPECT_FALSE(scene.initWithModel(level)) << c.what;
        // Into the error log, which the entry point shows, or prints in a benchmark.
        EXPECT_TRUE(scripted::logLines("errorBox").empty()) << c.what;
        std::string log = errorLogText();
        EXPECT_EQ(0u, log.find(c.reason)) << "got: " << log;
    }
}

TEST_F(SceneAppTest, AMissingLevelIsAnErrorNamingTheFile) {
    // The working directory of the unit tests has no data tree.
    EXPECT_FALSE(app.init()) << "an empty void is no scene to show";
    EXPECT_EQ("Couldn't load \"../Models/Quarnel/Map.vorn\"\n", errorLogText());
}

// However long one frame's move, the camera ends inside: `setspeed 100000000`
// and a 0.3 s frame ask for 3e7 units, far past the walk's last sub-step.
TEST_F(SceneAppTest, AFastCameraStaysInTheLevel) {
    GLModel* level = new GLModel;
    fixture::addHall(*level);
    ASSERT_TRUE(app.initWithModel(level));
    // The way a user gets there: a fast camera and the forward key for one frame.
    app.resetCamera();
    app.speed = 1e8f;
    frameTime = 0.3f;
    app.viewMatrix = rotateXY(-app.angles.x, -app.angles.y);
    app.keyState[platform::VK_UP] = 1;
    app.movementStep();
    app.keyState[platform::VK_UP] = 0;
    EXPECT_TRUE(fixture::insideTheHall(app.position))
        << app.position.x << ", " << app.position.y << ", " << app.position.z;
}

TEST_F(SceneAppTest, FocusEasesTowardsWhatTheCameraLooksAt) {
    ASSERT_TRUE(app.initWithModel(roomLevel()));
    // Looking along +x at the wall x = 1000, 300 away.
    app.position = v(700, 500, 500);
    app.angles = v(0, -(float)M_PI / 2, 0);
    app.focalDistance = 200;
    frameTime = 0.5f;
    app.updateFocus();
    EXPECT_NEAR(290.0f, app.focalDistance, 1e-3f);
    EXPECT_NEAR(700.0f + 290.0f, app.focusPoint.x, 1e-2f);
    EXPECT_NEAR(500.0f, app.focusPoint.z, 1e-2f);
    // Independent of the frame rate: ten frames of 0.05 s end where one of 0.5 s does.
    app.focalDistance = 200;
    frameTime = 0.05f;
    for (int i = 0; i < 10; i++)
        app.updateFocus();
    EXPECT_NEAR(290.0f, app.focalDistance, 1e-2f);
}

TEST_F(SceneAppTest, FocusStaysWhenNothingIsHit) {
    // A closed box seen from inside: every face looks away from the camera, so
    // the probe crosses only backs of triangles and then empty space.
    GLModel* level = new GLModel;
    fixture::addPillar(*level, v(0, 0, 0), v(1000, 1000, 1000));
    ASSERT_TRUE(app.initWithModel(level));
    frameTime = 0.5f;
    app.position = v(500, 500, 500);
    for (float yaw : {0.0f, 1.0f, -(float)M_PI / 2}) {
        app.angles = v(0.3f, yaw, 0);
        app.focalDistance = 123;
        app.updateFocus();
        EXPECT_FLOAT_EQ(123.0f, app.focalDistance) << yaw;
    }
    // The same box with the camera outside it, looking at it: a front is hit.
    app.position = v(-500, 500, 500);
    app.angles = v(0, -(float)M_PI / 2, 0);
    app.updateFocus();
    EXPECT_NEAR(500.0f + (123.0f - 500.0f) * 0.1f, app.focalDistance, 1e-2f);
}

TEST_F(SceneAppTest, ApertureKeysClampToTheirRange) {
    ASSERT_TRUE(app.initWithModel(roomLevel()));
    app.position = v(500, 500, 500);
    app.angles = v(0, 0, 0);
    app.keyState[platform::VK_ADD] = 1;
    frameTime = 2;
    app.aperture = 0.15f;
    app.updateFocus();
    EXPECT_FLOAT_EQ(0.3f, app.aperture);
    app.keyState[platform::VK_ADD] = 0;
    app.keyState[platform::VK_SUBTRACT] = 1;
    frameTime = 0.2f;
    app.updateFocus();
    EXPECT_NEAR(0.24f, app.aperture, 1e-6f);
    frameTime = 5;
    app.updateFocus();
    EXPECT_EQ(0.0f, app.aperture);
    // Both held: add first, then subtract.
    app.keyState[platform::VK_ADD] = 1;
    app.aperture = 0.29f;
    frameTime = 0.1f;
    app.updateFocus();
    EXPECT_NEAR(0.27f, app.aperture, 1e-6f);
}

TEST_F(SceneAppTest, ApertureKeyTappedWithinAFrameCountsForThatFrame) {
    ASSERT_TRUE(app.initWithModel(roomLevel()));
    app.position = v(500, 500, 500);
    app.angles = v(0, 0, 0);
    // Frames of a slow driver: the key went down and up again before the frame read it.
    const struct {
        unsigned key;
        float after;
    } taps[] = {{platform::VK_ADD, 0.21f}, {platform::VK_SUBTRACT, 0.09f}};
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.key);
        app.aperture = 0.15f;
        frameTime = 0.2f;
        app.onKey(tap.key, true);
        app.onKey(tap.key, false);
        app.updateFocus();
        EXPECT_NEAR(tap.after, app.aperture, 1e-6f);
        app.keysReadByFrame();
        app.updateFocus(); // the next frame: released
        EXPECT_NEAR(tap.after, app.aperture, 1e-6f);
    }
}

// The aperture is said at the foot of the window while it changes, and the console shows
// and sets it within its range; help and the Keys page list what changes it.
TEST_F(SceneAppTest, TheApertureIsShownAndSetFromTheConsole) {
    ASSERT_TRUE(app.initWithModel(roomLevel()));
    app.position = v(500, 500, 500);
    clearStatusLine();
    frameTime = 0.2f;
    app.updateFocus();
    EXPECT_EQ(nullptr, statusLineText()) << "nothing changed, nothing said";
    app.keyState[platform::VK_ADD] = 1;
    app.updateFocus();
    app.keyState[platform::VK_ADD] = 0;
    ASSERT_NE(nullptr, statusLineText());
    EXPECT_STREQ("aperture 0.21", statusLineText());
    ageStatusLine(1.9f);
    EXPECT_STREQ("aperture 0.21", statusLineText()) << "two seconds after the change";
    ageStatusLine(0.2f);
    EXPECT_EQ(nullptr, statusLineText());

    const struct {
        const char* line;
        bool ok;
        const char* reply;
        float aperture;
    } cases[] = {
        {"aperture", true, "aperture 0.21", 0.21f},
        {"setaperture 0.1", true, "aperture 0.10", 0.1f},
        {"SetAperture 5", true, "aperture 0.30", 0.3f},
        {"setaperture -1", true, "aperture 0.00", 0.0f}, // a word or a sign reads as 0
        {"setaperture", false, "Too few arguments", 0.0f},
        {"setaperture 0.25", true, "aperture 0.25", 0.25f},
    };
    for (const auto& c : cases) {
        app.consoleInput.assign(c.line);
        String reply;
        EXPECT_EQ(c.ok, app.processCommand(reply)) << c.line;
        EXPECT_STREQ(c.reply, reply.data) << c.line;
        EXPECT_NEAR(c.aperture, app.aperture, 1e-6f) << c.line;
    }
    app.consoleInput.assign("pos"); // the base commands still answer
    String reply;
    EXPECT_TRUE(app.processCommand(reply));
    EXPECT_STREQ("500, 500, 500", reply.data);

    app.buildMenus();
    consoleHelpText(reply);
    const std::string help = reply.data;
    EXPECT_NE(help.find("\naperture: "), std::string::npos) << help;
    EXPECT_NE(help.find("\nsetaperture n: "), std::string::npos) << help;
    EXPECT_EQ(help.rfind("help: this list"), help.size() - strlen("help: this list")) << help;
    std::vector<std::string> page;
    for (unsigned i = 0; i < app.keysMenu->items.count; i++)
        page.push_back(app.keysMenu->items.items[i]->text);
    EXPECT_NE(std::find(page.begin(), page.end(), "Numpad +: wider aperture, more blur"),
              page.end());
    EXPECT_NE(std::find(page.begin(), page.end(), "Numpad -: narrower aperture, less blur"),
              page.end());
    clearStatusLine();
}

TEST_F(SceneAppTest, CameraStartsInTheHallLookingAlongX) {
    app.resetCamera();
    EXPECT_FLOAT_EQ(-390.0f, app.position.x);
    EXPECT_FLOAT_EQ(-120.0f, app.position.y);
    EXPECT_FLOAT_EQ(390.0f, app.position.z);
    vec3 dir = app.viewDirection();
    EXPECT_NEAR(sinf(1.9f), dir.x, 1e-6f);
    EXPECT_NEAR(0.0f, dir.y, 1e-6f);
    EXPECT_NEAR(cosf(1.9f), dir.z, 1e-6f);
    EXPECT_NEAR(0.946f, dir.x, 1e-3f);
    EXPECT_NEAR(-0.323f, dir.z, 1e-3f);
    // The same direction as row 2 of the view rotation.
    mat4 view = rotateXY(-app.angles.x, -app.angles.y);
    EXPECT_NEAR(view.m[8], dir.x, 1e-6f);
    EXPECT_NEAR(view.m[10], dir.z, 1e-6f);
}

// The Configure menu's item whose label starts with "View size: ", or -1.
int viewSizeIndex(const Menu* menu) {
    for (unsigned i = 0; i < menu->items.count; i++)
        if (std::string(menu->items.items[i]->text).rfind("View size: ", 0) == 0) return (int)i;
    return -1;
}

TEST_F(SceneAppTest, ViewSizeItemSwitchesBetween512AndTheWindowAndIsSaved) {
    const struct {
        int stored;
        const char* shown;
        const char* afterEnter;
        int saved;
    } cases[] = {
        {VIEW_SIZE_512, "View size: 512", "View size: Window", VIEW_SIZE_WINDOW},
        {VIEW_SIZE_WINDOW, "View size: Window", "View size: 512", VIEW_SIZE_512},
    };
    for (const auto& c : cases) {
        scripted::reset();
        scripted::storedSettings().push_back({"ViewSize", platform::SETTING_INTEGER, c.stored, ""});
        scripted::setSettingsExist(true);
        loadSettings();
        SceneApp scene;
        scene.buildMenus();
        int item = viewSizeIndex(scene.configureMenu);
        ASSERT_GE(item, 0) << "no View size item under Configure";
        EXPECT_STREQ(c.shown, scene.configureMenu->items.items[item]->text);

        // F1, down to Configure, into it, up to the last item (View size), Enter.
        for (unsigned key : {(unsigned)platform::VK_F1, (unsigned)platform::VK_DOWN,
                             (unsigned)platform::VK_RETURN})
            scene.onKeyDown(key);
        ASSERT_EQ(scene.configureMenu, scene.menus->current);
        while (scene.configureMenu->selected != item)
            scene.onKeyDown(platform::VK_UP);
        scene.onKeyDown(platform::VK_RETURN);
        EXPECT_STREQ(c.afterEnter, scene.configureMenu->items.items[item]->text);
        EXPECT_EQ(c.saved, ViewSize);
        EXPECT_TRUE(menuOpen) << "the menu stays open on its item";
        EXPECT_EQ(scene.configureMenu, scene.menus->current);

        saveSettings();
        int stored = -1;
        for (const auto& setting : scripted::storedSettings())
            if (setting.name == "ViewSize") stored = setting.value;
        EXPECT_EQ(c.saved, stored);
        // Left and Right step it too, as the other choices of the menu.
        scene.onKeyDown(platform::VK_RIGHT);
        EXPECT_STREQ(c.shown, scene.configureMenu->items.items[item]->text);
        EXPECT_EQ(c.stored, ViewSize);
        scene.onKeyDown(platform::VK_LEFT);
        EXPECT_EQ(c.saved, ViewSize);
        // The other Configure items still do what they did.
        scene.configureMenu->selected = 0;
        scene.onKeyDown(platform::VK_RETURN);
        EXPECT_EQ(scene.displayModeMenu, scene.menus->current);
        menuOpen = false;
    }
}

// The Configure menu's item whose label starts with label, or -1.
int itemIndex(const Menu* menu, const char* label) {
    for (unsigned i = 0; i < menu->items.count; i++)
        if (std::string(menu->items.items[i]->text).rfind(label, 0) == 0) return (int)i;
    return -1;
}

TEST_F(SceneAppTest, RefineAndAntiAliasingItemsAreOnAtFirstAndSavedWhenSwitched) {
    const struct {
        const char* name;
        const char* label;
        int* setting;
    } items[] = {
        {"RefineWhenStill", "Refine when still: ", &RefineWhenStill},
        {"AntiAliasing", "Anti-aliasing: ", &AntiAliasing},
    };
    for (const auto& it : items) {
        SCOPED_TRACE(it.name);
        // A first run: nothing stored.
        scripted::reset();
        settingsStore.release();
        loadSettings();
        EXPECT_EQ(SETTING_ON, *it.setting);
        SceneApp scene;
        scene.buildMenus();
        int item = itemIndex(scene.configureMenu, it.label);
        ASSERT_GE(item, 0) << "no item under Configure";
        EXPECT_EQ(std::string(it.label) + "On", scene.configureMenu->items.items[item]->text);
        scene.onKeyDown(platform::VK_F1);
        scene.menus->current = scene.configureMenu;
        scene.configureMenu->selected = item;
        scene.onKeyDown(platform::VK_RETURN);
        EXPECT_EQ(std::string(it.label) + "Off", scene.configureMenu->items.items[item]->text);
        EXPECT_EQ(SETTING_OFF, *it.setting);
        saveSettings();
        int stored = -1;
        for (const auto& setting : scripted::storedSettings())
            if (setting.name == it.name) stored = setting.value;
        EXPECT_EQ(SETTING_OFF, stored);
        // The next run reads it back; a value that is neither reads as On.
        for (int value : {(int)SETTING_OFF, 7}) {
            scripted::reset();
            scripted::storedSettings().push_back({it.name, platform::SETTING_INTEGER, value, ""});
            scripted::setSettingsExist(true);
            settingsStore.release(); // the store of the run before
            loadSettings();
            EXPECT_EQ(value == SETTING_OFF ? SETTING_OFF : SETTING_ON, *it.setting) << value;
        }
        menuOpen = false;
    }
    RefineWhenStill = AntiAliasing = SETTING_ON;
}

// The points a frame's views look through and their sub-texel offsets.
TEST_F(SceneAppTest, ViewSamplesSpreadOverTheDiscAndTheTexel) {
    const int N = SceneApp::VIEW_COUNT;
    float disc[2], offset[2];
    // The moving frame: the circle of the eight views, shifted by a rook pattern (each
    // sixteenth of a row and of a column at most once, inside the texel), or not at all.
    bool rows[16] = {}, columns[16] = {};
    for (int i = 0; i < N; i++) {
        SceneApp::viewSample(0, i, false, disc, offset);
        EXPECT_FLOAT_EQ(cosf((float)i * 0.7853982f), disc[0]);
        EXPECT_FLOAT_EQ(sinf((float)i * 0.7853982f), disc[1]);
        EXPECT_EQ(0.0f, offset[0]);
        EXPECT_EQ(0.0f, offset[1]);
        SceneApp::viewSample(0, i, true, disc, offset);
        ASSERT_LT(fabsf(offset[0]), 0.5f);
        ASSERT_LT(fabsf(offset[1]), 0.5f);
        const int column = (int)floorf((offset[0] + 0.5f) * 16), row = (int)floorf((offset[1] + 0.5f) * 16);
        EXPECT_FALSE(columns[column]) << "view " << i;
        EXPECT_FALSE(rows[row]) << "view " << i;
        columns[column] = rows[row] = true;
        for (int j = 0; j < i; j++) {
            float other[2], otherOffset[2];
            SceneApp::viewSample(0, j, true, other, otherOffset);
            EXPECT_GT(hypotf(offset[0] - otherOffset[0], offset[1] - otherOffset[1]), 0.2f)
                << "views " << j << " and " << i;
        }
    }
    // The still frames: each set puts one point in each of eight rings of equal area, and
    // the 31 sets together cover the disc and the texel evenly (their means near the centre,
    // each quarter of the disc with its share).
    double mean[2] = {0, 0}, meanOffset[2] = {0, 0};
    int quarters[4] = {0, 0, 0, 0};
    const int sets = 31;
    for (int set = 1; set <= sets; set++) {
        bool rings[N] = {};
        for (int i = 0; i < N; i++) {
            SceneApp::viewSample(set, i, true, disc, offset);
            const float r2 = disc[0] * disc[0] + disc[1] * disc[1];
            ASSERT_LE(r2, 1.0f);
            ASSERT_LE(fabsf(offset[0]), 0.5f);
            ASSERT_LE(fabsf(offset[1]), 0.5f);
            const int ring = std::min(N - 1, (int)(r2 * N));
            EXPECT_FALSE(rings[ring]) << "set " << set << " has two points in ring " << ring;
            rings[ring] = true;
            mean[0] += disc[0];
            mean[1] += disc[1];
            meanOffset[0] += offset[0];
            meanOffset[1] += offset[1];
            quarters[(disc[0] >= 0) + 2 * (disc[1] >= 0)]++;
        }
    }
    const double count = sets * N;
    EXPECT_LT(hypot(mean[0] / count, mean[1] / count), 0.05);
    EXPECT_LT(hypot(meanOffset[0] / count, meanOffset[1] / count), 0.03);
    for (int q = 0; q < 4; q++)
        EXPECT_NEAR(count / 4, quarters[q], count * 0.04) << "quarter " << q;
}

} // namespace
