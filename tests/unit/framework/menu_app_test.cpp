// The application's menus driven by key presses: the tree buildMenus makes, key
// capture, Invert Mouse, the display-mode choice, Exit and Toggle Fullscreen, and
// what the menu draws.
#include "overlay_fixture.h"
#include "framework/overlay.h"

#include "framework/display_modes.h"
#include "framework/gl_application.h"
#include "framework/menu.h"
#include "framework/settings.h"

namespace {

using namespace platform;

std::vector<std::string> labels(const Menu* menu) {
    std::vector<std::string> texts;
    for (unsigned i = 0; i < menu->items.count; i++)
        texts.push_back(menu->items.items[i]->text);
    return texts;
}

class MenuAppTest : public OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        Width = 800;
        Height = 600;
        app->displayModes = new DisplayModeList;
        // Two modes of one size, as a display listing the same mode twice gives.
        for (DisplayMode mode :
             {DisplayMode{640, 480, 32, 60, 0}, DisplayMode{800, 600, 32, 85, 1},
              DisplayMode{800, 600, 32, 85, 2}, DisplayMode{1024, 768, 32, 75, 3}})
            app->displayModes->modes.add(mode);
        VSync = VSYNC_DRIVER_DEFAULT;
        app->buildMenus();
    }
    // From the closed menu to the Controls menu.
    void openControls() {
        press(VK_F1);
        press(VK_DOWN);
        press(VK_RETURN);
        press(VK_DOWN);
        press(VK_RETURN);
        ASSERT_EQ(app->controlsMenu, app->menus->current);
    }
    const char* itemText(const Menu* menu, int i) { return menu->items.items[i]->text; }
};

TEST_F(MenuAppTest, TreeAndLabels) {
    EXPECT_EQ((std::vector<std::string>{"Toggle Fullscreen", "Configure", "Keys", "Exit"}),
              labels(app->menus->root));
    EXPECT_EQ((std::vector<std::string>{"Set Fullscreen mode", "Controls", "VSync: Driver default",
                                        "Screenshot format: TGA"}),
              labels(app->configureMenu));
    EXPECT_EQ((std::vector<std::string>{"640X480", "800X600", "800X600", "1024X768"}),
              labels(app->displayModeMenu));
    EXPECT_EQ(
        (std::vector<std::string>{"Invert Mouse: True", "Forward: Up Arrow", "Backward: Down Arrow",
                                  "Left: Left Arrow", "Right: Right Arrow", "Up: Ctrl",
                                  "Down: Shift", "Reset camera: Enter", "Toggle Fps: Space",
                                  "Menu: F1", "Console: Tab", "Screenshot: F9", "Mouse speed: 5"}),
        labels(app->controlsMenu));
    // Every mode of the current size is marked at the start.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(i == 1 || i == 2, app->displayModeMenu->items.items[i]->marked) << i;
}

TEST_F(MenuAppTest, VSyncStepsThroughItsValuesAndAppliesThemAtOnce) {
    press(VK_F1);
    press(VK_DOWN);
    press(VK_RETURN); // Configure
    press(VK_DOWN);
    press(VK_DOWN);
    ASSERT_EQ(app->configureMenu, app->menus->current);
    const struct {
        unsigned key;
        int value;
        const char* label;
        const char* interval; // the swap interval asked of the platform, if any
    } steps[] = {
        {VK_RETURN, VSYNC_ON, "VSync: On", "setSwapInterval 1"},
        {VK_RIGHT, VSYNC_OFF, "VSync: Off", "setSwapInterval 0"},
        {VK_RIGHT, VSYNC_DRIVER_DEFAULT, "VSync: Driver default", nullptr}, // left alone
        {VK_LEFT, VSYNC_OFF, "VSync: Off", "setSwapInterval 0"},
        {VK_LEFT, VSYNC_ON, "VSync: On", "setSwapInterval 1"},
    };
    for (const auto& step : steps) {
        scripted::log().clear();
        press(step.key);
        EXPECT_EQ(VSync, step.value) << step.label;
        EXPECT_STREQ(itemText(app->configureMenu, 2), step.label);
        EXPECT_EQ(scripted::logLines("setSwapInterval"),
                  step.interval ? std::vector<std::string>{step.interval} : std::vector<std::string>{})
            << step.label;
        // No context here whose swaps could be seen to wait, so never "vsync" (the
        // GL application's test has the cases where it is).
        EXPECT_FALSE(vsyncActive) << step.label;
    }
    EXPECT_TRUE(menuOpen);
}

TEST_F(MenuAppTest, CaptureWithWRebindsForward) {
    openControls();
    press(VK_DOWN);
    press(VK_RETURN);
    EXPECT_TRUE(waitingForKey);
    EXPECT_STREQ("Forward: -?-", itemText(app->controlsMenu, 1));
    press('W');
    EXPECT_FALSE(waitingForKey);
    EXPECT_STREQ("Forward: W", itemText(app->controlsMenu, 1));
    EXPECT_EQ('W', keyForward);
    EXPECT_TRUE(menuOpen);

    // With the menu closed, W flies forward along the view's third row.
    press(VK_F1);
    ASSERT_FALSE(menuOpen);
    app->viewMatrix.m[8] = 0;
    app->viewMatrix.m[9] = 0;
    app->viewMatrix.m[10] = 1;
    app->position = {0, 0, 0};
    frameTime = 0.5f;
    press('W');
    app->updateFrame();
    EXPECT_EQ(512, app->position.z);
}

TEST_F(MenuAppTest, CaptureWithEscapeKeepsTheBinding) {
    openControls();
    press(VK_DOWN);
    press(VK_RETURN);
    press(VK_ESCAPE);
    EXPECT_FALSE(waitingForKey);
    EXPECT_STREQ("Forward: Up Arrow", itemText(app->controlsMenu, 1));
    EXPECT_EQ(int(VK_UP), keyForward);
    EXPECT_TRUE(menuOpen); // the Escape went to the capture only
    EXPECT_EQ(app->controlsMenu, app->menus->current);
}

TEST_F(MenuAppTest, InvertMouseTogglesAndReversesThePitch) {
    ASSERT_TRUE(registerWindowClass("Demo", [](const Message&) {}));
    app->window = createWindow("Demo", "Title", STYLE_OVERLAPPED, 0, 0, 800, 600);
    ASSERT_NE(nullptr, app->window);
    mouseCaptured = true;
    windowCenterX = 400;
    windowCenterY = 300;
    auto pitchAfterMouseUp = [&]() {
        app->angles = {0, 0, 0};
        app->onMouseMove(app->window, 400, 280); // 20 pixels up
        app->onMouseMove(app->window, 400, 300); // the re-centring move
        return app->angles.x;
    };
    openControls();
    EXPECT_GT(pitchAfterMouseUp(), 0);
    press(VK_RETURN);
    EXPECT_FALSE(InvertMouse);
    EXPECT_STREQ("Invert Mouse: False", itemText(app->controlsMenu, 0));
    EXPECT_LT(pitchAfterMouseUp(), 0);
    press(VK_LEFT);
    EXPECT_TRUE(InvertMouse);
    press(VK_RIGHT);
    EXPECT_FALSE(InvertMouse);
    EXPECT_STREQ("Invert Mouse: False", itemText(app->controlsMenu, 0));
    press(VK_DOWN);
    press(VK_LEFT); // on a key binding Left does nothing
    EXPECT_STREQ("Forward: Up Arrow", itemText(app->controlsMenu, 1));
    EXPECT_FALSE(InvertMouse);
    mouseCaptured = false;
}

TEST_F(MenuAppTest, SelectionWrapsAround) {
    press(VK_F1);
    Menu* root = app->menus->root;
    press(VK_UP);
    EXPECT_EQ(3, root->selected);
    press(VK_DOWN);
    EXPECT_EQ(0, root->selected);
    for (int i = 0; i < 4; i++)
        press(VK_DOWN);
    EXPECT_EQ(0, root->selected);
}

TEST_F(MenuAppTest, ChoosingOneOfTwoEqualModesMarksOnlyIt) {
    press(VK_F1);
    press(VK_DOWN);
    press(VK_RETURN);
    press(VK_RETURN);
    ASSERT_EQ(app->displayModeMenu, app->menus->current);
    press(VK_DOWN);
    press(VK_DOWN);
    press(VK_RETURN);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(i == 2, app->displayModeMenu->items.items[i]->marked);
    EXPECT_EQ(800, Width);
    EXPECT_EQ(85, RefreshRate);
    press(VK_DOWN);
    press(VK_RETURN);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(i == 3, app->displayModeMenu->items.items[i]->marked);
    EXPECT_EQ(1024, Width);
    EXPECT_EQ(768, Height);
    EXPECT_EQ(75, RefreshRate);
    EXPECT_EQ(nullptr, scripted::currentMode()); // the display itself is not switched
}

TEST_F(MenuAppTest, EscapeReturnsToTheParentsRememberedSelection) {
    openControls();
    press(VK_DOWN);
    press(VK_DOWN);
    press(VK_ESCAPE);
    EXPECT_EQ(app->configureMenu, app->menus->current);
    EXPECT_EQ(1, app->configureMenu->selected);
    EXPECT_TRUE(menuOpen);
    press(VK_ESCAPE);
    EXPECT_EQ(app->menus->root, app->menus->current);
    EXPECT_EQ(1, app->menus->root->selected);
    press(VK_ESCAPE);
    EXPECT_FALSE(menuOpen);
    // Reopened, the Controls menu keeps its own selection.
    press(VK_F1);
    press(VK_RETURN);
    press(VK_RETURN);
    EXPECT_EQ(app->controlsMenu, app->menus->current);
    EXPECT_EQ(2, app->controlsMenu->selected);
    press(VK_F1); // the menu key closes it where it stands
    press(VK_F1);
    EXPECT_EQ(app->controlsMenu, app->menus->current);
}

TEST_F(MenuAppTest, ExitAndToggleFullscreenCloseTheWindow) {
    press(VK_F1);
    press(VK_UP);
    press(VK_RETURN); // Exit
    EXPECT_EQ(1u, scripted::logLines("postClose").size());
    EXPECT_FALSE(Fullscreen);
    press(VK_DOWN);
    press(VK_RETURN); // Toggle Fullscreen
    EXPECT_TRUE(Fullscreen);
    EXPECT_TRUE(restartWindow);
    EXPECT_EQ(2u, scripted::logLines("postClose").size());
    EXPECT_TRUE(menuOpen);
    restartWindow = false;
    Fullscreen = false;
}

// Configure's last item steps through TGA and PNG with Enter, Left and Right.
TEST_F(MenuAppTest, ScreenshotFormatChoice) {
    press(VK_F1);
    press(VK_DOWN);
    press(VK_RETURN);
    press(VK_UP); // from the first item to the last
    ASSERT_EQ(app->configureMenu, app->menus->current);
    const char* item = "Screenshot format: TGA";
    ASSERT_STREQ(item, itemText(app->configureMenu, 3));
    struct Step {
        unsigned key;
        int format;
        const char* text;
    } steps[] = {
        {VK_RETURN, SCREENSHOT_PNG, "Screenshot format: PNG"},
        {VK_RETURN, SCREENSHOT_TGA, "Screenshot format: TGA"},
        {VK_LEFT, SCREENSHOT_PNG, "Screenshot format: PNG"},
        {VK_RIGHT, SCREENSHOT_TGA, "Screenshot format: TGA"},
        {VK_RIGHT, SCREENSHOT_PNG, "Screenshot format: PNG"},
        {'W', SCREENSHOT_PNG, "Screenshot format: PNG"},
    };
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_EQ(step.format, ScreenshotFormat) << step.key;
        EXPECT_STREQ(step.text, itemText(app->configureMenu, 3)) << step.key;
    }
    EXPECT_FALSE(waitingForKey);
    EXPECT_TRUE(menuOpen);
}

// The Keys page lists the bindings as they are now, then the fixed keys; it is read only.
TEST_F(MenuAppTest, KeysPageShowsTheCurrentBindings) {
    openControls();
    press(VK_DOWN);
    press(VK_RETURN);
    press('W'); // Forward: W
    for (int i = 0; i < 10; i++)
        press(VK_DOWN);
    press(VK_RETURN);
    press(VK_F1 + 1); // Screenshot: F2
    press(VK_ESCAPE);
    press(VK_ESCAPE);
    ASSERT_EQ(app->menus->root, app->menus->current);
    press(VK_DOWN);
    press(VK_RETURN);
    ASSERT_EQ(app->keysMenu, app->menus->current);
    std::vector<std::string> expected = {"W: fly forward",
                                         "Down Arrow: fly backward",
                                         "Left Arrow: fly left",
                                         "Right Arrow: fly right",
                                         "Ctrl: fly up",
                                         "Shift: fly down",
                                         "Enter: back to the start",
                                         "Space: frame rate on / off",
                                         "F1: menu on / off",
                                         "Tab: console on / off",
                                         "F2: screenshot",
                                         "Alt+Enter: fullscreen on / off",
                                         "Escape: free the mouse, then quit",
                                         "Mouse: look around (after a click)",
                                         "Up, Down, Enter: in the menu, choose and open",
                                         "Left, Right: in the menu, change a setting",
                                         "Escape: in the menu, back; in the console, close",
                                         "Enter: in the console, run the line",
                                         "Up, Down: in the console, earlier lines",
                                         "Left, Right, Home, End: in the console, move the caret",
                                         "Backspace, Delete: in the console, erase",
                                         "Tab: in the console, complete a command word",
                                         "Ctrl+C, Ctrl+Insert: in the console, copy its lines"};
    EXPECT_EQ(expected, labels(app->keysMenu));

    // Nothing to choose: no line lights up, no key but Escape acts.
    for (unsigned key :
         {unsigned(VK_DOWN), unsigned(VK_UP), unsigned(VK_RETURN), unsigned(VK_LEFT)})
        press(key);
    EXPECT_EQ(-1, app->keysMenu->selected);
    EXPECT_EQ(app->keysMenu, app->menus->current);
    EXPECT_FALSE(waitingForKey);
    // Drawn as a table: each key right-aligned before one column of actions, one letter size.
    app->calls.clear();
    drawMenu(*app, *app->keysMenu);
    ASSERT_EQ(2 * expected.size(), app->calls.size());
    float keyColumn = 0, actionColumn = 0, gap = 1.0f;
    for (const std::string& line : expected) {
        size_t colon = line.find(": ");
        keyColumn = std::max(keyColumn, app->font.textWidth(line.substr(0, colon).c_str(), -1));
        actionColumn = std::max(actionColumn, app->font.textWidth(line.c_str() + colon + 2, -1));
    }
    const DrawCall& first = app->calls[1];
    float cw = first.charWidth;
    float total = keyColumn + gap + actionColumn;
    EXPECT_FLOAT_EQ(std::min(0.04f, 0.96f / total), cw);
    for (size_t i = 0; i < expected.size(); i++) {
        const DrawCall& key = app->calls[2 * i];
        const DrawCall& action = app->calls[2 * i + 1];
        size_t colon = expected[i].find(": ");
        EXPECT_EQ(expected[i].substr(0, colon), key.text);
        EXPECT_EQ(expected[i].substr(colon + 2), action.text);
        EXPECT_FLOAT_EQ(cw, key.charWidth);
        EXPECT_NEAR(first.x, action.x, 1e-5) << action.text;
        EXPECT_NEAR(first.x - cw * gap, key.x + cw * app->font.textWidth(key.text.c_str(), -1), 1e-5)
            << key.text;
        EXPECT_EQ(key.y, action.y);
        EXPECT_EQ(1, action.g * action.b) << "no line is highlighted";
    }
    EXPECT_NEAR(0.5f, first.x - cw * (keyColumn + gap) + cw * total / 2, 1e-5)
        << "the table is centred";
    press(VK_ESCAPE);
    EXPECT_EQ(app->menus->root, app->menus->current);
    EXPECT_EQ(2, app->menus->root->selected);
}

TEST_F(MenuAppTest, EmptyMenuOnlyLeavesWithEscape) {
    OverlayApp empty;
    giveTestFont(empty);
    empty.displayModes = new DisplayModeList;
    empty.buildMenus();
    empty.onKeyDown(VK_F1);
    empty.onKeyDown(VK_DOWN);
    empty.onKeyDown(VK_RETURN);
    empty.onKeyDown(VK_RETURN);
    ASSERT_EQ(empty.displayModeMenu, empty.menus->current);
    for (unsigned key : {unsigned(VK_DOWN), unsigned(VK_UP), unsigned(VK_RETURN), unsigned(VK_LEFT),
                         unsigned('W')})
        empty.onKeyDown(key);
    EXPECT_EQ(empty.displayModeMenu, empty.menus->current);
    EXPECT_FALSE(empty.onMenuItem());
    empty.onKeyDown(VK_ESCAPE);
    EXPECT_EQ(empty.configureMenu, empty.menus->current);
    empty.onKeyDown(VK_ESCAPE);
    empty.onKeyDown(VK_ESCAPE);
    EXPECT_FALSE(menuOpen);
}

TEST_F(MenuAppTest, DrawingCentresTheLinesInTheirColours) {
    app->menus->root->items.items[2]->marked = true;
    app->menus->root->selected = 2;
    drawMenu(*app, *app->menus->root);
    ASSERT_EQ(4u, app->calls.size());
    // 4 lines of 0.12 centred: the block starts at 0.26.
    const float ys[] = {0.26f, 0.38f, 0.50f, 0.62f};
    const float widths[] = {8.5f, 4.5f, 2.0f, 2.0f}; // 17, 9, 4 and 4 characters of 0.5
    for (int i = 0; i < 4; i++) {
        const DrawCall& call = app->calls[i];
        EXPECT_EQ(itemText(app->menus->root, i), call.text);
        EXPECT_NEAR(ys[i], call.y, 1e-6);
        EXPECT_FLOAT_EQ(0.12f, call.charHeight);
        float cw = std::min(0.08f * overlayLetterScale(), 0.98f / widths[i]);
        EXPECT_FLOAT_EQ(cw, call.charWidth) << i;
        EXPECT_FLOAT_EQ((1 - cw * widths[i]) * 0.5f, call.x) << i;
    }
    // white, white, marked and selected: red
    EXPECT_EQ(1, app->calls[0].g);
    EXPECT_EQ(1, app->calls[0].b);
    EXPECT_EQ(0, app->calls[2].g);
    EXPECT_EQ(0, app->calls[2].b);
    app->calls.clear();
    app->menus->root->selected = 0;
    drawMenu(*app, *app->menus->root);
    EXPECT_EQ(1, app->calls[0].g); // selected: yellow
    EXPECT_EQ(0, app->calls[0].b);
    EXPECT_EQ(0, app->calls[2].g); // marked: magenta
    EXPECT_EQ(1, app->calls[2].b);

    // Many items shrink the line height to fit.
    app->calls.clear();
    drawMenu(*app, *app->controlsMenu);
    ASSERT_EQ(13u, app->calls.size());
    EXPECT_FLOAT_EQ(0.98f / 13, app->calls[0].charHeight);
    EXPECT_NEAR(0.01f, app->calls[0].y, 1e-6);
}

// Two controls on one key: both items say so, and the Keys page says which acts (the
// order of onKeyDown: the menu and console keys, the frame-rate and screenshot keys, then
// the held ones, which act together).
TEST_F(MenuAppTest, ASharedKeyIsMarkedAndTheKeysPageSaysWhichActs) {
    openControls();
    press(VK_DOWN);
    press(VK_RETURN);
    press(VK_SPACE); // Forward: Space, as Toggle Fps
    EXPECT_STREQ("Forward: Space (also Toggle Fps)", itemText(app->controlsMenu, 1));
    EXPECT_STREQ("Toggle Fps: Space (also Forward)", itemText(app->controlsMenu, 8));
    press(VK_DOWN);
    press(VK_RETURN);
    press(VK_SPACE); // Backward: Space too
    EXPECT_STREQ("Forward: Space (also Backward, Toggle Fps)", itemText(app->controlsMenu, 1));
    EXPECT_STREQ("Backward: Space (also Forward, Toggle Fps)", itemText(app->controlsMenu, 2));
    press(VK_RETURN);
    press(VK_UP); // Backward back to Down Arrow: the marks follow
    EXPECT_STREQ("Backward: Up Arrow", itemText(app->controlsMenu, 2));
    EXPECT_STREQ("Forward: Space (also Toggle Fps)", itemText(app->controlsMenu, 1));
    press(VK_ESCAPE);
    press(VK_ESCAPE);
    press(VK_DOWN);
    press(VK_RETURN);
    ASSERT_EQ(app->keysMenu, app->menus->current);
    std::vector<std::string> page = labels(app->keysMenu);
    EXPECT_EQ("Space: fly forward, never: Toggle Fps takes the key first", page[0]);
    EXPECT_EQ("Up Arrow: fly backward", page[1]);
    EXPECT_EQ("Space: frame rate on / off, before the others on it", page[7]);
    press(VK_ESCAPE);
    press(VK_ESCAPE);
    // As the page says: Space toggles the frame rate and the camera stays.
    const bool shown = ShowFPS;
    app->position = {0, 0, 0};
    app->viewMatrix.m[10] = 1;
    frameTime = 0.5f;
    press(VK_SPACE);
    app->updateFrame();
    EXPECT_NE(shown, ShowFPS);
    EXPECT_EQ(0, app->position.z);
}

// A key the program reads besides the bindings (the scene's aperture keys) is on the
// page, and a binding on it is marked; two held controls on one key act together.
TEST_F(MenuAppTest, ProgramKeysAreListedAndShareLikeTheHeldOnes) {
    addProgramKey(VK_ADD, "Numpad +", "Aperture wider", "more blur");
    refreshKeysPage(*app->keysMenu);
    std::vector<std::string> page = labels(app->keysMenu);
    ASSERT_GT(page.size(), 11u);
    EXPECT_EQ("Numpad +: more blur", page[11]);
    keyForward = VK_ADD;
    refreshKeyItems(*app->controlsMenu);
    refreshKeysPage(*app->keysMenu);
    EXPECT_STREQ("Forward: + (also Aperture wider)", itemText(app->controlsMenu, 1));
    EXPECT_EQ("+: fly forward, with the others on it", labels(app->keysMenu)[0]);
    EXPECT_EQ("Numpad +: more blur, with the others on it", labels(app->keysMenu)[11]);
    clearProgramKeys();
}

// Mouse speed, 1 to 20: Left and Right step it and stop at the ends, Enter goes up and
// round; the setting is what the mouse look reads.
TEST_F(MenuAppTest, MouseSpeedStepsWithinOneToTwenty) {
    openControls();
    const int item = int(app->controlsMenu->items.count) - 1;
    while (app->controlsMenu->selected != item)
        press(VK_UP);
    EXPECT_STREQ("Mouse speed: 5", itemText(app->controlsMenu, item));
    const struct {
        unsigned key;
        int times;
        int value;
    } steps[] = {{VK_RIGHT, 1, 6}, {VK_LEFT, 3, 3}, {VK_LEFT, 5, 1},
                 {VK_RIGHT, 30, 20}, {VK_RETURN, 1, 1}, {VK_RETURN, 2, 3}};
    for (const auto& step : steps) {
        for (int i = 0; i < step.times; i++)
            press(step.key);
        EXPECT_EQ(step.value, MouseSpeed) << step.key << " x" << step.times;
        EXPECT_EQ("Mouse speed: " + std::to_string(step.value),
                  std::string(itemText(app->controlsMenu, item)));
    }
    EXPECT_FALSE(waitingForKey);
    EXPECT_TRUE(menuOpen);
}

} // namespace
