// The entry point, the window passes and the window procedure, driven through the
// scripted platform: orders of calls, failure paths, the fullscreen toggle.
#include "framework/main_loop.h"
#include "test_application.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct MainLoop : ::testing::Test {
    TestApplication* app = nullptr;

    void SetUp() override {
        resetFrameworkState();
        app = new TestApplication();
        appInstance = app;
    }
    void TearDown() override {
        // runApplication deletes the application; a test that did not run it does.
        if (appInstance) delete appInstance;
        appInstance = nullptr;
    }

    // Runs the program; the callback is called each time the pump finds the queue empty
    // (a frame follows unless it queued a message) with the count so far, from 1. The
    // window is closed at count closeAfter.
    int run(std::function<void(int)> perFrame = nullptr, int closeAfter = 2) {
        scripted::onIdle([=](int count) {
            if (perFrame) perFrame(count);
            if (count == closeAfter) scripted::queue(MSG_CLOSE);
        });
        int code = runApplication();
        app = nullptr;
        return code;
    }

    std::vector<std::string> log() { return scripted::log(); }
    int index(const std::string& prefix, int from = 0) { return scripted::findLog(prefix, from); }
    int count(const std::string& prefix) { return (int)scripted::logLines(prefix).size(); }
};

TEST_F(MainLoop, StartUpRunsInOrderAndShutsDownCleanly) {
    storeSetting("Width", 1280);
    scripted::setDisplayModes({{1280, 1024, 32, 60, 0}});
    EXPECT_EQ(run(), 0);

    // Settings before init (it sees Width from the store), the clock calibrated before
    // init, then resetCamera, the display modes, buildMenus.
    int init = index("app init ticks=300000 width=1280");
    ASSERT_GE(init, 0) << ::testing::PrintToString(log());
    EXPECT_LT(index("registerWindowClass Demo"), init);
    int reset = index("app resetCamera", init);
    int menus = index("app buildMenus modes=yes", reset);
    int create = index("createWindow Demo \"Title\" overlapped 0,0 800x600", menus);
    EXPECT_GT(reset, init);
    EXPECT_GT(menus, reset);
    ASSERT_GT(create, menus);
    // Inside createWindow: the size message, then the caption becomes the client size.
    int size = index("app onSize 800x600", create);
    EXPECT_EQ(index("setWindowText \"800x600\"", size), size + 1);
    int context = index("app createContext", size);
    int load = index("app load", context);
    int frame = index("app drawFrame", load);
    EXPECT_GT(frame, load);
    // The close: unload, destroyContext, destroy, then exit and the destructor.
    int unload = index("app unload", frame);
    int destroyContext = index("app destroyContext", unload);
    int destroy = index("destroyWindow", destroyContext);
    int exit = index("app exit", destroy);
    EXPECT_GT(unload, frame);
    EXPECT_GT(destroyContext, unload);
    EXPECT_GT(destroy, destroyContext);
    EXPECT_GT(exit, destroy);
    EXPECT_EQ(index("app destroyed", exit), exit + 1);
    EXPECT_EQ(count("app init"), 1);
    EXPECT_EQ(count("app buildMenus"), 1);
    EXPECT_EQ(count("errorBox"), 0);
}

TEST_F(MainLoop, FrameTimeIsElapsedTicksOverCalibratedRate) {
    std::vector<float> times;
    run([&](int) { times.push_back(frameTime); }, 4);
    ASSERT_GE(times.size(), 3u);
    // 3000 stamp ticks per read at 300000 ticks per second: 10 ms per frame once frames
    // run back to back.
    EXPECT_FLOAT_EQ(times[2], 0.01f);
}

TEST_F(MainLoop, FailingLoadShowsEveryErrorLineOnceAndExitsNonZero) {
    app->failLoad = true;
    app->loadError = "Couldn't load a.dds\n\nCouldn't load b.dds";
    int code = run(nullptr, 1000);
    EXPECT_NE(code, 0);
    auto boxes = scripted::logLines("errorBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "errorBox \"Error\" \"Couldn't load a.dds\nCouldn't load b.dds\n\"");
    // The close was queued before the pump started: no frame ran; only what was
    // created is released.
    EXPECT_EQ(count("app drawFrame"), 0);
    EXPECT_EQ(count("app unload"), 0);
    EXPECT_EQ(count("app destroyContext"), 1);
    EXPECT_GT(index("app exit"), index("destroyWindow"));
    EXPECT_TRUE(errorLog.count == 0);
}

TEST_F(MainLoop, FailingContextReleasesNothingAndSkipsLoad) {
    app->failContext = true;
    EXPECT_NE(run(nullptr, 1000), 0);
    EXPECT_EQ(count("app load"), 0);
    EXPECT_EQ(count("app destroyContext"), 0);
    EXPECT_EQ(count("errorBox"), 1);
    EXPECT_EQ(count("destroyWindow"), 1);
}

TEST_F(MainLoop, FailingInitCreatesNoWindowAndExitsNonZero) {
    app->failInit = true;
    EXPECT_NE(run(), 0);
    EXPECT_EQ(count("createWindow"), 0);
    EXPECT_EQ(count("errorBox"), 0);
    // A failed start saves nothing.
    EXPECT_FALSE(scripted::settingsExist());
    delete appInstance; // not deleted by a start that ended before the windows
    appInstance = nullptr;
}

TEST_F(MainLoop, WindowThatCannotBeCreatedIsReportedAndExitsNonZero) {
    scripted::setCreateFails(true);
    EXPECT_NE(run(), 0);
    auto boxes = scripted::logLines("errorBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "errorBox \"Error\" \"Could not create the window\"");
    EXPECT_EQ(count("app createContext"), 0);
    EXPECT_EQ(count("app exit"), 1);
}

TEST_F(MainLoop, MissingApplicationObjectExitsNonZero) {
    delete appInstance;
    appInstance = nullptr;
    EXPECT_NE(runApplication(), 0);
    EXPECT_EQ(count("errorBox"), 1);
}

TEST_F(MainLoop, UnsettableDisplayModeFallsBackToWindowed) {
    storeSetting("Fullscreen", 1);
    scripted::setDisplayModes({{1024, 768, 32, 60, 0}});
    scripted::setModeChangesFail(true);
    EXPECT_EQ(run(), 0);
    auto boxes = scripted::logLines("errorBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "errorBox \"Error\" \"Could not set display mode\"");
    EXPECT_GT(index("createWindow Demo \"Title\" overlapped 0,0 800x600"), index("errorBox"));
    EXPECT_EQ(count("showCursor"), 0);
    EXPECT_EQ(settingsStore.getInt("Fullscreen", -1), 0);
}

TEST_F(MainLoop, NoListedModeMeansWindowed) {
    storeSetting("Fullscreen", 1);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(count("errorBox \"Error\" \"Could not set display mode\""), 1);
    EXPECT_EQ(count("changeDisplayMode"), 0);
}

TEST_F(MainLoop, AltEnterRecreatesTheWindowFullscreenAndBack) {
    storeSetting("WindowedLeft", 10);
    storeSetting("WindowedTop", 20);
    storeSetting("WindowedRight", 650);
    storeSetting("WindowedBottom", 500);
    scripted::setDisplayModes({{800, 600, 32, 60, 0}, {1024, 768, 32, 85, 1}});
    std::vector<bool> captured;
    run(
        [&](int frame) {
            if (frame == 2 || frame == 5) scripted::queueSysKey(VK_RETURN, true);
            if (frame == 4) captured.push_back(mouseCaptured);
        },
        8);

    int first = index("createWindow Demo \"Title\" overlapped 10,20 640x480");
    ASSERT_GE(first, 0) << ::testing::PrintToString(log());
    // Toggle: the ordinary close path, then a fullscreen pass at (0, 0) in the nearest mode
    // with the cursor hidden and moved to the centre before the window exists.
    int unload = index("app unload", first);
    int destroy = index("destroyWindow", unload);
    int mode = index("changeDisplayMode 1024x768 32@85", destroy);
    int hide = index("showCursor 0", mode);
    int centre = index("setCursorPos 512,384", hide);
    int popup = index("createWindow Demo \"Title\" popup 0,0 1024x768", centre);
    ASSERT_GT(popup, 0) << ::testing::PrintToString(log());
    EXPECT_GE(index("setWindowText \"1024x768\"", popup), 0);
    EXPECT_EQ(captured, std::vector<bool>{true});
    // And back: the desktop mode restored and the cursor shown by the toggle, the close
    // restores again; the window returns to the last windowed rectangle.
    int restore = index("restoreDisplayMode", popup);
    int show = index("showCursor 1", restore);
    int back = index("createWindow Demo \"Title\" overlapped 10,20 640x480", show);
    EXPECT_GT(back, show) << ::testing::PrintToString(log());
    EXPECT_EQ(count("app init"), 1);
    EXPECT_EQ(count("app buildMenus"), 1);
    EXPECT_EQ(count("app createContext"), 3);
    EXPECT_EQ(count("app load"), 3);
    EXPECT_EQ(scripted::cursorCounter(), 0);
    EXPECT_EQ(settingsStore.getInt("Fullscreen", -1), 0);
    EXPECT_EQ(settingsStore.getInt("WindowedRight", -1), 650);
}

TEST_F(MainLoop, WindowedRectangleFollowsMovesOnlyWhenWindowedAndNotRestarting) {
    scripted::setDisplayModes({{1024, 768, 32, 85, 0}});
    std::vector<int> rect;
    run(
        [&](int frame) {
            if (frame == 1) {
                scripted::moveWindow(100, 50, 700, 500); // a user resize: stored
                rect = {WindowedLeft, WindowedTop, WindowedRight, WindowedBottom};
                restartWindow = true;
                scripted::moveWindow(1, 2, 3, 4); // while a toggle closes: not stored
                restartWindow = false;
                EXPECT_EQ(WindowedLeft, 100);
                Fullscreen = true;
                scripted::moveWindow(0, 0, 1024, 768); // fullscreen: not stored
                Fullscreen = false;
            }
        },
        2);
    EXPECT_EQ(rect, (std::vector<int>{100, 50, 800, 550}));
    EXPECT_EQ(settingsStore.getInt("WindowedLeft", -1), 100);
    EXPECT_EQ(settingsStore.getInt("WindowedBottom", -1), 550);
    // The size path ran for the resize: client size, onSize and caption.
    EXPECT_GE(index("setWindowText \"700x500\""), 0);
}

TEST_F(MainLoop, ImpossibleStoredSizesFallBackToUsableWindows) {
    struct Case {
        std::vector<std::pair<const char*, int>> stored;
        const char* window;
    } cases[] = {
        {{{"WindowedLeft", 500}, {"WindowedRight", 100}}, "overlapped 500,0 800x600"},
        {{{"WindowedTop", 0}, {"WindowedBottom", 0}}, "overlapped 0,0 800x600"},
        {{{"Fullscreen", 1}, {"Width", 0}, {"Height", -5}}, "popup 0,0 1024x768"},
        {{{"WindowedLeft", -2147483647 - 1}, {"WindowedRight", 2147483647}},
         "overlapped 0,0 800x600"},
        {{{"WindowedLeft", 2000000000}, {"WindowedRight", 2000000640}}, "overlapped 0,0 640x600"},
    };
    for (const Case& c : cases) {
        resetFrameworkState();
        scripted::setDisplayModes({{1024, 768, 32, 85, 0}});
        for (auto& v : c.stored)
            storeSetting(v.first, v.second);
        delete appInstance; // the fixture's, on the first round
        app = new TestApplication();
        appInstance = app;
        run();
        EXPECT_EQ(count(std::string("createWindow Demo \"Title\" ") + c.window), 1)
            << ::testing::PrintToString(scripted::logLines("createWindow"));
    }
}

// A saved place that no display shows (a display since unplugged, a smaller desktop) opens
// the window in the middle of the primary display's work area instead, with its size when
// that fits there; one that a display shows well enough to reach stays where it was.
TEST_F(MainLoop, APlaceOffEveryDisplayMovesOntoThePrimaryOne) {
    const std::vector<scripted::Area> one = {{0, 0, 1280, 1024}};
    const std::vector<scripted::Area> two = {{0, 0, 1280, 1024}, {1280, -200, 1920, 1080}};
    struct Case {
        const char* what;
        std::vector<scripted::Area> areas;
        int left, top, width, height;
        const char* window;
    } cases[] = {
        {"far right and below", one, 3000, 2000, 800, 600, "overlapped 240,212 800x600"},
        {"far left and above", one, -5000, -4000, 640, 480, "overlapped 320,272 640x480"},
        {"on the display", one, 100, 100, 800, 600, "overlapped 100,100 800x600"},
        {"mostly off, enough left to grab", one, 1100, 900, 800, 600, "overlapped 1100,900 800x600"},
        {"a sliver at the right edge", one, 1200, 100, 800, 600, "overlapped 240,212 800x600"},
        {"a sliver at the bottom", one, 100, 1000, 800, 600, "overlapped 240,212 800x600"},
        {"title bar above the display", one, 100, -300, 800, 600, "overlapped 240,212 800x600"},
        {"larger than the display", one, 3000, 0, 2000, 1500, "overlapped 240,212 800x600"},
        {"on the second display", two, 2000, 100, 800, 600, "overlapped 2000,100 800x600"},
        {"off both", two, 4000, 100, 800, 600, "overlapped 240,212 800x600"},
        {"no display known", {}, 3000, 2000, 800, 600, "overlapped 3000,2000 800x600"},
    };
    for (const Case& c : cases) {
        resetFrameworkState();
        scripted::setDesktopAreas(c.areas);
        storeSetting("WindowedLeft", c.left);
        storeSetting("WindowedTop", c.top);
        storeSetting("WindowedRight", c.left + c.width);
        storeSetting("WindowedBottom", c.top + c.height);
        delete appInstance; // the fixture's, on the first round
        app = new TestApplication();
        appInstance = app;
        run();
        EXPECT_EQ(count(std::string("createWindow Demo \"Title\" ") + c.window), 1)
            << c.what << ": " << ::testing::PrintToString(scripted::logLines("createWindow"));
    }
    // The place the window got is what the next start finds.
    EXPECT_EQ(settingsStore.getInt("WindowedLeft", -1), 3000);
}

// Quitting while maximised keeps the normal place (the one to restore to) and the word that
// the window was maximised; the next start opens it there and maximises it again.
TEST_F(MainLoop, QuittingMaximisedSavesTheNormalPlaceAndComesBackMaximised) {
    scripted::setDesktopAreas({{0, 0, 1280, 1024}});
    storeSetting("WindowedLeft", 100);
    storeSetting("WindowedTop", 80);
    storeSetting("WindowedRight", 900);
    storeSetting("WindowedBottom", 680);
    run([](int frame) {
        if (frame == 1) scripted::moveWindow(0, 20, 1280, 1004, true);
    });
    EXPECT_EQ(scripted::logLines("maximizeWindow").size(), 0u);
    const std::vector<std::pair<const char*, int>> saved = {{"WindowedLeft", 100},
                                                            {"WindowedTop", 80},
                                                            {"WindowedRight", 900},
                                                            {"WindowedBottom", 680},
                                                            {"WindowedMaximized", 1}};
    for (const auto& v : saved)
        EXPECT_EQ(settingsStore.getInt(v.first, -1), v.second) << v.first;

    settingsStore.release();
    app = new TestApplication();
    appInstance = app;
    scripted::log().clear();
    run([](int frame) {
        // Restored by the user: the normal place again, and no longer maximised.
        if (frame == 1) scripted::moveWindow(100, 80, 800, 600, false);
    });
    int create = index("createWindow Demo \"Title\" overlapped 100,80 800x600");
    ASSERT_GE(create, 0) << ::testing::PrintToString(log());
    EXPECT_GT(index("maximizeWindow", create), create);
    EXPECT_EQ(settingsStore.getInt("WindowedMaximized", -1), 0);
}

TEST_F(MainLoop, FirstRunSavesAllSettings) {
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(scripted::settingsExist());
    std::vector<std::string> names;
    for (auto& v : scripted::storedSettings())
        names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "MouseSpeed", "InvertMouse", "ShowFPS", "WindowedLeft", "WindowedRight",
                         "WindowedTop", "WindowedBottom", "Fullscreen", "Width", "Height",
                         "RefreshRate", "VSync", "ScreenshotFormat", "ViewSize",
                         "RefineWhenStill", "AntiAliasing", "WindowedMaximized"}));
}

TEST_F(MainLoop, EscapeInFullscreenClosesAtOnce) {
    storeSetting("Fullscreen", 1);
    scripted::setDisplayModes({{1024, 768, 32, 85, 0}});
    run(
        [](int frame) {
            if (frame == 2) scripted::queue(MSG_KEY_DOWN, VK_ESCAPE);
        },
        1000);
    EXPECT_EQ(count("postClose"), 1);
    EXPECT_EQ(count("restoreDisplayMode"), 1);
    EXPECT_GT(index("destroyWindow"), index("restoreDisplayMode"));
}

TEST_F(MainLoop, EscapeReleasesTheMouseFirstThenCloses) {
    std::vector<bool> states;
    run(
        [&](int frame) {
            if (frame == 1) scripted::queue(MSG_LBUTTON_DOWN);
            if (frame == 3) {
                states.push_back(mouseCaptured);
                scripted::queue(MSG_KEY_DOWN, VK_ESCAPE);
            }
            if (frame == 4) {
                states.push_back(mouseCaptured);
                scripted::queue(MSG_KEY_DOWN, VK_ESCAPE);
            }
        },
        1000);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_EQ(count("postClose"), 1);
    EXPECT_EQ(scripted::logLines("showCursor"),
              (std::vector<std::string>{"showCursor 0", "showCursor 1"}));
}

TEST_F(MainLoop, SystemKeysOtherThanAltEnterAreConsumed) {
    run(
        [&](int frame) {
            if (frame == 1) {
                scripted::queueSysKey(VK_F10, false);
                scripted::queueSysKey(VK_F1 + 3, true); // Alt+F4
                scripted::queueSysKey(VK_RETURN, false);
                scripted::queueSysKey('X', true);
            }
        },
        3);
    EXPECT_EQ(count("createWindow"), 1);
    EXPECT_EQ(count("postClose"), 0);
    EXPECT_FALSE(menuOpen);
}

TEST_F(MainLoop, KeyReleasesReachKeyStateWhateverIsOpen) {
    bool held = false, released = true;
    run(
        [&](int frame) {
            if (frame == 1) scripted::queue(MSG_KEY_DOWN, VK_UP);
            if (frame == 2) {
                held = appInstance->keyState[VK_UP] != 0;
                scripted::queue(MSG_KEY_DOWN, VK_F1); // the menu opens
                scripted::queue(MSG_KEY_UP, VK_UP);
            }
            if (frame == 3) released = appInstance->keyState[VK_UP] != 0;
        },
        4);
    EXPECT_TRUE(held);
    EXPECT_FALSE(released);
}

TEST_F(MainLoop, AKeyPressedAndReleasedBetweenTwoFramesCountsAsHeldForOneFrame) {
    // A tap shorter than a frame: both messages come in one pump. The reset key shows it.
    std::vector<bool> heldInFrame;
    run(
        [&](int count) {
            if (count == 1) {
                scripted::queue(MSG_KEY_DOWN, VK_RETURN);
                scripted::queue(MSG_KEY_UP, VK_RETURN);
            }
            if (count >= 2) heldInFrame.push_back(appInstance->keyHeld(VK_RETURN));
        },
        4);
    EXPECT_EQ(count("app resetCamera"), 2); // at start-up, then for the one frame
    ASSERT_GE(heldInFrame.size(), 2u);
    EXPECT_TRUE(heldInFrame[0]);
    EXPECT_FALSE(heldInFrame[1]);
}

TEST_F(MainLoop, WindowProcedureTable) {
    auto send = [](MessageType type, int x = 0, int y = 0, unsigned key = 0) {
        Message m{};
        m.type = type;
        m.x = x;
        m.y = y;
        m.width = x;
        m.height = y;
        m.key = key;
        windowProcedure(m);
    };
    windowCenterX = 400;
    windowCenterY = 300;
    send(MSG_MOUSE_MOVE, 12, 34); // not captured: stored, no turn
    EXPECT_EQ(app->mouseX, 12);
    EXPECT_EQ(app->mouseY, 34);
    EXPECT_EQ(app->angles.y, 0.0f);

    send(MSG_LBUTTON_DOWN);
    EXPECT_EQ(scripted::log(), (std::vector<std::string>{"setCursorPos 400,300", "showCursor 0"}));
    EXPECT_TRUE(mouseCaptured);
    EXPECT_TRUE(app->leftButton);
    send(MSG_LBUTTON_DOWN); // already captured: no second warp or hide
    EXPECT_EQ(scripted::log().size(), 2u);
    send(MSG_LBUTTON_UP);
    send(MSG_RBUTTON_DOWN);
    EXPECT_FALSE(app->leftButton);
    EXPECT_TRUE(app->rightButton);
    send(MSG_RBUTTON_UP);
    EXPECT_FALSE(app->rightButton);

    send(MSG_SIZE, 640, 360);
    EXPECT_EQ(clientWidth, 640);
    EXPECT_EQ(clientHeight, 360);
    EXPECT_EQ(scripted::log().back(), "setWindowText \"640x360\"");

    send(MSG_KEY_DOWN, 0, 0, 'W');
    EXPECT_EQ(app->keyState['W'], 1);
    send(MSG_KEY_UP, 0, 0, 'W');
    EXPECT_EQ(app->keyState['W'], 0);
    send(MSG_DESTROY);
    EXPECT_EQ(scripted::log().back(), "postQuit 0");
}

} // namespace
