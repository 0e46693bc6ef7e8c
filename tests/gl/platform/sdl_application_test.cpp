// A whole program run on the SDL backend under a virtual X server: the first window's
// client size and caption, real key presses reaching onKeyDown, Alt+Enter to fullscreen
// and back, Escape closing, and the settings file written at exit.
#include "framework/application.h"
#include "framework/main_loop.h"
#include "framework/settings.h"
#include "x_input.h"

#include <GL/gl.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

using namespace platform;

namespace {

// The least OpenGL program: a context from the platform, a cleared window per frame.
// Each frame runs the test's script step for that frame number.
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

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SdlApplication : ::testing::Test {
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/dof-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
};

TEST_F(SdlApplication, FirstRunTogglesFullscreenAndSavesTheSettings) {
    ClearApplication* app = new ClearApplication();
    appInstance = app;
    std::vector<std::string> seen;
    bool f1 = false, keyHeld = false, upReleased = false;
    int fullscreenWidth = 0;
    int toggledAt = 0, backAt = 0;
    app->script = [&](ClearApplication& a, int frame) {
        if (frame == 1) {
            seen.push_back(std::to_string(clientWidth) + "x" + std::to_string(clientHeight));
            EXPECT_TRUE(focusWindow("800x600")) << "caption is the client size";
            xdotool("keydown Up");
        } else if (frame == 20) {
            keyHeld = a.keyState[VK_UP] != 0;
            xdotool("keyup Up key F1");
        } else if (frame == 40) {
            upReleased = a.keyState[VK_UP] == 0;
            f1 = menuOpen;
            xdotool("key F1 alt+Return");
            toggledAt = frame;
        } else if (toggledAt && !backAt && Fullscreen && frame > toggledAt + 30) {
            fullscreenWidth = clientWidth;
            EXPECT_TRUE(mouseCaptured);
            EXPECT_FALSE(a.cursorVisible);
            xdotool("key alt+Return");
            backAt = frame;
        } else if (backAt && !Fullscreen && frame > backAt + 30) {
            seen.push_back(std::to_string(clientWidth) + "x" + std::to_string(clientHeight));
            EXPECT_TRUE(a.cursorVisible);
            // Escape: windowed without mouse look closes the program.
            xdotool("key Escape");
            backAt = 1 << 30;
        } else if (frame > 5000) {
            ADD_FAILURE() << "the script did not finish";
            a.requestClose();
        }
    };
    int code = runApplication();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"800x600", "800x600"}));
    EXPECT_TRUE(keyHeld);
    EXPECT_TRUE(upReleased);
    EXPECT_TRUE(f1);
    EXPECT_GT(fullscreenWidth, 0);

    std::string settings = readFile(root + "/config/Ombrix/settings.reg");
    for (const char* name : {"MouseSpeed", "InvertMouse", "ShowFPS", "WindowedLeft",
                             "WindowedRight", "WindowedTop", "WindowedBottom", "Fullscreen",
                             "Width", "Height", "RefreshRate"})
        EXPECT_NE(settings.find(std::string("\"") + name + "\"=dword:"), std::string::npos)
            << name << " in\n" << settings;
    EXPECT_NE(settings.find("\"Fullscreen\"=dword:00000000"), std::string::npos);
    EXPECT_NE(settings.find("\"WindowedRight\"=dword:00000320"), std::string::npos);
}

} // namespace
