// Key routing, mouse look and the movement step, called directly on a test application.
#include "test_application.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Calls the key, mouse and movement handlers directly, with no window and no message pump, and
// checks the application's fields, the framework's globals and the scripted platform's log. Key
// events pass through onKeyDown, where a pending binding capture or an open overlay can take them
// before they reach keyState. Mouse moves turn the camera by their distance from the window
// centre. The movement tests build on the same fixture but write keyState themselves, so routing
// plays no part in them.
struct Input : ::testing::Test {
    TestApplication app;
    void SetUp() override {
        resetFrameworkState();
        app.window = nullptr;
    }
};

TEST_F(Input, FreshApplicationHasItsConstructorValues) {
    EXPECT_EQ(app.speed, 1024.0f);
    EXPECT_EQ(app.fontTexture, -1);
    EXPECT_TRUE(app.cursorVisible);
    EXPECT_EQ(app.consoleInput.length, 0u);
    EXPECT_EQ(app.consoleHistory.count, 0u);
    // ASSERT stops at the first bad entry instead of printing up to 65536 failures.
    for (unsigned k = 0; k < 65536; k++)
        ASSERT_EQ(app.keyState[k], 0) << k;
    EXPECT_EQ(app.font.glyph('A').advance, 0.0f);
}

TEST_F(Input, OnKeyUsesTheLow16BitsOfTheCode) {
    // 0x10057 and 0x57 share their low 16 bits, so the plain code releases what the longer one
    // pressed.
    app.onKey(0x10000 + 'W', true);
    EXPECT_EQ(app.keyState['W'], 1);
    app.onKey('W', false);
    EXPECT_EQ(app.keyState['W'], 0);
}

TEST_F(Input, MenuAndConsoleTogglesRefuseWhileTheOtherIsOpen) {
    app.onKeyDown(VK_F1);
    EXPECT_TRUE(menuOpen);
    app.onKeyDown(VK_TAB); // refused: the menu is open
    EXPECT_FALSE(consoleOpen);
    app.onKeyDown(VK_F1);
    EXPECT_FALSE(menuOpen);
    app.onKeyDown(VK_TAB);
    EXPECT_TRUE(consoleOpen);
    app.onKeyDown(VK_F1); // refused: the console is open
    EXPECT_FALSE(menuOpen);
}

TEST_F(Input, OpenOverlayKeepsKeysFromTheCamera) {
    app.onKeyDown(VK_F1);
    app.onKeyDown(VK_UP);
    app.onKeyDown(VK_SPACE);
    EXPECT_EQ(app.keyState[VK_UP], 0);
    EXPECT_TRUE(ShowFPS); // the frame-rate key went to the menu
    // Closing the menu gives the keys back: the same VK_UP that was swallowed above is now
    // recorded.
    app.onKeyDown(VK_F1);
    app.onKeyDown(VK_UP);
    EXPECT_EQ(app.keyState[VK_UP], 1);
}

TEST_F(Input, BindingCaptureTakesEveryKeyOnce) {
    // The capture is one-shot: the first key clears the flag, so the second VK_F1 opens the menu
    // as usual.
    waitingForKey = true;
    app.onKeyDown(VK_F1); // even the menu key is captured
    EXPECT_FALSE(waitingForKey);
    EXPECT_FALSE(menuOpen);
    app.onKeyDown(VK_F1);
    EXPECT_TRUE(menuOpen);
}

TEST_F(Input, FrameRateKeyFlipsShowFpsAndIsNotRecorded) {
    app.onKeyDown(VK_SPACE);
    EXPECT_FALSE(ShowFPS);
    app.onKeyDown(VK_SPACE);
    EXPECT_TRUE(ShowFPS);
    EXPECT_EQ(app.keyState[VK_SPACE], 0);
}

TEST_F(Input, EscapeCases) {
    struct Case {
        bool fullscreen, captured;
        bool closes, capturedAfter;
    } cases[] = {
        {true, true, true, true},    // fullscreen: closes at once
        {false, true, false, false}, // windowed with mouse look: releases the mouse
        {false, false, true, false}, // windowed without: closes
    };
    for (const Case& c : cases) {
        // The log is counted per case, so it has to start empty each round.
        resetFrameworkState();
        Fullscreen = c.fullscreen;
        mouseCaptured = c.captured;
        // showCursor passes on only changes. With the flag left at visible, releasing the mouse
        // would log no "showCursor 1".
        app.cursorVisible = !c.captured;
        app.onKeyDown(VK_ESCAPE);
        EXPECT_EQ(scripted::logLines("postClose").size(), c.closes ? 1u : 0u);
        EXPECT_EQ(mouseCaptured, c.capturedAfter);
        EXPECT_EQ(scripted::logLines("showCursor 1").size(), (!c.closes) ? 1u : 0u);
    }
}

TEST_F(Input, ShowCursorTellsThePlatformOnlyAboutChanges) {
    // The cursor starts visible, so this call and the repeated hide change nothing; one hide and
    // one show reach the platform and its counter ends balanced.
    app.showCursor(true);
    app.showCursor(false);
    app.showCursor(false);
    app.showCursor(true);
    EXPECT_EQ(scripted::logLines("showCursor"),
              (std::vector<std::string>{"showCursor 0", "showCursor 1"}));
    EXPECT_EQ(scripted::cursorCounter(), 0);
}

TEST_F(Input, MouseLookSignFollowsInvertMouse) {
    // The window's client origin lies at (0, 0) of the screen in the scripted platform
    // without a window, so client and screen coordinates agree.
    struct Case {
        bool invert;
        float pitchSign;
    } cases[] = {{true, 1.0f}, {false, -1.0f}};
    for (const Case& c : cases) {
        resetFrameworkState();
        // The application lives through both rounds, so the first round's turn must be cleared by
        // hand.
        app.angles = vec3{0, 0, 0};
        InvertMouse = c.invert;
        mouseCaptured = true;
        windowCenterX = 400;
        windowCenterY = 300;
        app.onMouseMove(nullptr, 390, 280); // up and to the left
        // The pointer is 20 above the centre: 20 * 5 * 0.0005 = 0.05, with the sign set by
        // InvertMouse.
        EXPECT_FLOAT_EQ(app.angles.x, c.pitchSign * 20 * 5 * 0.0005f);
        // Ten to the left gives +0.025 in both cases; inverting touches only the pitch.
        EXPECT_FLOAT_EQ(app.angles.y, 10 * 5 * 0.0005f);
    }
}

TEST_F(Input, MouseLookRecentresEveryOtherMove) {
    mouseCaptured = true;
    windowCenterX = 400;
    windowCenterY = 300;
    app.onMouseMove(nullptr, 410, 300);
    // Moving the cursor causes a move message of its own. Re-centring on that one as well would
    // never end, so it is passed over.
    app.onMouseMove(nullptr, 400, 300); // the answer to the re-centring
    app.onMouseMove(nullptr, 405, 300);
    EXPECT_EQ(scripted::logLines("setCursorPos"),
              (std::vector<std::string>{"setCursorPos 400,300", "setCursorPos 400,300"}));
    // The two real moves add up: 10 and then 5 to the right, -0.0375 in all.
    EXPECT_FLOAT_EQ(app.angles.y, -15 * 5 * 0.0005f);
}

TEST_F(Input, MouseSpeedZeroStillRecentres) {
    MouseSpeed = 0;
    mouseCaptured = true;
    app.onMouseMove(nullptr, 10, 10);
    EXPECT_EQ(app.angles.x, 0.0f);
    EXPECT_EQ(app.angles.y, 0.0f);
    // Re-centring does not depend on the camera having turned.
    EXPECT_EQ(scripted::logLines("setCursorPos").size(), 1u);
}

TEST_F(Input, MouseIgnoredWhenNotCaptured) {
    app.onMouseMove(nullptr, 10, 10);
    EXPECT_EQ(app.angles.y, 0.0f);
    EXPECT_TRUE(scripted::logLines("setCursorPos").empty());
}

struct Movement : Input {
    void SetUp() override {
        // The base goes first, so that nothing it resets can undo the values set below.
        Input::SetUp();
        // Camera axes: right = x, up = y, forward = z.
        std::memset(app.viewMatrix.m, 0, sizeof app.viewMatrix.m);
        app.viewMatrix.m[0] = app.viewMatrix.m[5] = app.viewMatrix.m[10] = app.viewMatrix.m[15] = 1;
        app.position = vec3{0, 0, 0};
        frameTime = 0.5f;
        // With a frame of 0.5 seconds, one step covers 50 units.
        app.speed = 100;
    }
    // The key stays down until keyState is cleared; no step releases it.
    void hold(int key) { app.keyState[key] = 1; }
};

TEST_F(Movement, DiagonalIsAsFastAsStraight) {
    hold(keyForward);
    hold(keyRight);
    app.movementStep();
    // The direction is normalised: each axis gets about 35.36. Adding two full steps would give a
    // length of about 70.7.
    EXPECT_NEAR(length(app.position), 50.0f, 1e-4f);
    EXPECT_NEAR(app.position.x, 50.0f / std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(app.position.z, 50.0f / std::sqrt(2.0f), 1e-4f);
}

TEST_F(Movement, KeysMoveAlongTheCameraAxesAndOppositesCancel) {
    struct Case {
        // Pointers, because the bindings are variables; each is read when its key is held.
        std::vector<int*> keys;
        vec3 expected;
    } cases[] = {
        {{&keyForward}, {0, 0, 50}},
        {{&keyBackward}, {0, 0, -50}},
        {{&keyLeft}, {-50, 0, 0}},
        {{&keyRight}, {50, 0, 0}},
        {{&keyUp}, {0, 50, 0}},
        {{&keyDown}, {0, -50, 0}},
        {{&keyLeft, &keyRight}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::memset(app.keyState, 0, sizeof app.keyState);
        app.position = vec3{0, 0, 0};
        for (int* key : c.keys)
            hold(*key);
        app.movementStep();
        // Opposite keys leave a direction of zero length. Normalising it blindly would give NaN,
        // which fails these comparisons.
        EXPECT_NEAR(app.position.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(app.position.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(app.position.z, c.expected.z, 1e-4f);
    }
}

TEST_F(Movement, ResetKeyHoldsTheCameraAtItsStart) {
    app.position = vec3{7, 8, 9};
    hold(keyResetCamera);
    app.movementStep();
    EXPECT_EQ(app.position.x, 0.0f);
    // The reset key is still down, so this step first returns to the start and then moves, ending
    // at 50 however often it is repeated.
    hold(keyForward);
    app.movementStep();
    EXPECT_NEAR(app.position.z, 50.0f, 1e-4f); // read after the reset
}

TEST_F(Movement, UpdateFrameMovesOnlyWithoutPlayback) {
    // Held through both updates, so only demoPlaying can explain the difference.
    hold(keyForward);
    app.demoPlaying = true;
    app.updateFrame();
    EXPECT_EQ(app.position.z, 0.0f);
    app.demoPlaying = false;
    app.updateFrame();
    EXPECT_NEAR(app.position.z, 50.0f, 1e-4f);
}

} // namespace
