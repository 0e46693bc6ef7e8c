// A whole program run on the SDL backend under a virtual X server: the first window's
// client size and caption, real key presses reaching onKeyDown, Alt+Enter to fullscreen
// and back, Escape closing, and the settings file written at exit.
#include "framework/application.h"
#include "framework/main_loop.h"
#include "framework/settings.h"
#include "platform/settings_document.h"
#include "x_input.h"

#include <GL/gl.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

using namespace platform;

namespace {

// The least OpenGL program: a context from the platform, a cleared window per frame.
// Each frame runs the test's script with the frame number.
struct ClearApplication : Application {
    GLContext context = nullptr;
    int frame = 0;
    std::function<void(ClearApplication&, int)> script;

    bool createContext() override {
        context = createGLContext(window);
        return context && makeCurrent(window, context);
    }
    bool destroyContext() override {
        makeCurrent(nullptr, nullptr);
        deleteGLContext(context);
        context = nullptr;
        return true;
    }
    void beginFrame() override {}
    bool drawFrame() override {
        glClearColor(0.2f, 0.3f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (script) script(*this, ++frame);
        return true;
    }
    void endFrame() override { swapBuffers(window); }
    void onSize(int width, int height) override {
        if (context) glViewport(0, 0, width, height);
    }
    void drawText(const char*, float, float, float, float, float, float, float) override {}
    bool captureScreen(Image&) override { return false; }
};

// Milliseconds since the given moment: the scripts wait for what each input must cause,
// and for real time rather than frames where they let events settle (frames of a cleared
// window are very short).
using Clock = std::chrono::steady_clock;
long long since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scripts close the program after 30 s of getting nowhere; this bounds the case where
// no frame comes to run them.
int runWithinTimeLimit() {
    TimeLimit limit(180, "the program run to end");
    return runApplication();
}

struct SdlApplication : ::testing::Test {
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/dof-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        settingsStore.release(); // each run starts as a first run
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
};

TEST_F(SdlApplication, FirstRunTogglesFullscreenAndSavesTheSettings) {
    ClearApplication* app = new ClearApplication();
    appInstance = app;
    std::vector<std::string> seen;
    bool f1 = false, keyHeld = false, upReleased = false;
    int fullscreenWidth = 0, fullscreenHeight = 0;
    int step = 0;
    Clock::time_point at = Clock::now(), started = Clock::now();
    auto next = [&] {
        step++;
        at = Clock::now();
    };
    app->script = [&](ClearApplication& a, int) {
        if (step == 0) {
            seen.push_back(std::to_string(clientWidth) + "x" + std::to_string(clientHeight));
            EXPECT_TRUE(focusWindow("800x600")) << "caption is the client size";
            xdotool("keydown Up");
            next();
        } else if (step == 1 && a.keyState[VK_UP] != 0) {
            keyHeld = true;
            xdotool("keyup Up key F1");
            next();
        } else if (step == 2 && a.keyState[VK_UP] == 0 && menuOpen) {
            upReleased = true;
            f1 = true;
            xdotool("key F1 alt+Return");
            next();
        } else if (step == 3 && Fullscreen && mouseCaptured && since(at) > 300) {
            fullscreenWidth = clientWidth;
            fullscreenHeight = clientHeight;
            EXPECT_TRUE(focusWindow("1024x768"));
            EXPECT_TRUE(mouseCaptured);
            EXPECT_FALSE(a.cursorVisible);
            xdotool("key alt+Return");
            next();
        } else if (step == 4 && !Fullscreen && since(at) > 300) {
            seen.push_back(std::to_string(clientWidth) + "x" + std::to_string(clientHeight));
            EXPECT_TRUE(a.cursorVisible);
            // Escape: windowed without mouse look closes the program.
            xdotool("key Escape");
            next();
        } else if (since(started) > 30000) {
            ADD_FAILURE() << "the script did not finish at step " << step;
            a.requestClose();
            started = Clock::now();
        }
    };
    int code = runWithinTimeLimit();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(step, 5);
    EXPECT_EQ(seen, (std::vector<std::string>{"800x600", "800x600"}));
    EXPECT_TRUE(keyHeld);
    EXPECT_TRUE(upReleased);
    EXPECT_TRUE(f1);
    // The virtual screen's one mode is 1280 x 1024: the nearest to 1024 x 768, and the
    // desktop's own, so the window keeps the asked size at (0, 0) without a switch.
    EXPECT_EQ(fullscreenWidth, 1024);
    EXPECT_EQ(fullscreenHeight, 768);

    std::string settings = readFile(root + "/config/Ombrix/settings.reg");
    for (const char* name :
         {"MouseSpeed", "InvertMouse", "ShowFPS", "WindowedLeft", "WindowedRight", "WindowedTop",
          "WindowedBottom", "Fullscreen", "Width", "Height", "RefreshRate"})
        EXPECT_NE(settings.find(std::string("\"") + name + "\"=dword:"), std::string::npos)
            << name << " in\n"
            << settings;
    platform::SettingsDocument stored;
    stored.parse(settings.data(), settings.size());
    auto value = [&](const char* name) {
        const platform::SettingsLine* line = stored.findInteger(name);
        return line ? line->value : -12345;
    };
    EXPECT_EQ(value("Fullscreen"), 0);
    // The client area's rectangle (a window manager may have moved it off the corner).
    EXPECT_EQ(value("WindowedRight") - value("WindowedLeft"), 800);
    EXPECT_EQ(value("WindowedBottom") - value("WindowedTop"), 600);
}

TEST_F(SdlApplication, ClickStartsMouseLookAndEscapeEndsIt) {
    ClearApplication* app = new ClearApplication();
    appInstance = app;
    float pitch = 0, yaw = 0;
    bool capturedAfterClick = false, visibleAfterClick = true, releasedByEscape = false;
    int step = 0;
    Clock::time_point at = Clock::now(), started = Clock::now();
    app->script = [&](ClearApplication& a, int frame) {
        if (frame < 3) return;
        if (step == 0) {
            focusWindow("800x600");
            xdotool("mousemove 400 300 click 1");
            step = 1;
            at = Clock::now();
        } else if (step == 1 && (mouseCaptured || since(at) > 10000)) {
            capturedAfterClick = mouseCaptured;
            visibleAfterClick = a.cursorVisible;
            a.angles = vec3{0, 0, 0};
            xdotool("mousemove_relative -- 0 -40");
            step = 2;
            at = Clock::now();
        } else if (step == 2 && since(at) > 200 && (a.angles.x != 0 || since(at) > 10000)) {
            pitch = a.angles.x;
            yaw = a.angles.y;
            xdotool("key Escape");
            step = 3;
            at = Clock::now();
        } else if (step == 3 && (!mouseCaptured || since(at) > 10000)) {
            releasedByEscape = !mouseCaptured && a.cursorVisible;
            xdotool("key Escape");
            step = 4;
        } else if (since(started) > 30000) {
            ADD_FAILURE() << "the script did not finish at step " << step;
            a.requestClose();
            started = Clock::now();
        }
    };
    EXPECT_EQ(runWithinTimeLimit(), 0);
    EXPECT_EQ(step, 4);
    EXPECT_TRUE(capturedAfterClick);
    EXPECT_FALSE(visibleAfterClick);
    // InvertMouse is on by default: moving the mouse up raises the pitch, 40 pixels at
    // MouseSpeed 5 giving 40 x 5 x 0.0005.
    EXPECT_NEAR(pitch, 0.1f, 0.02f);
    EXPECT_NEAR(yaw, 0.0f, 1e-6f);
    EXPECT_TRUE(releasedByEscape);
}

} // namespace
