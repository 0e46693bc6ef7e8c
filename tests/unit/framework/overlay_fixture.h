// A test application for the overlays: drawText records its calls, captureScreen
// hands out a known picture, the font gives every printable character an advance,
// and the process-wide state the overlays share is reset for every test. The
// platform underneath is the scripted one; each test runs in its own scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/gl_application.h"
#include "framework/screenshot.h"
#include "framework/settings.h"
#include "image/image.h"
#include "platform/scripted/scripted_platform.h"
#include "render/render_device.h"

// Gives overlay tests an application they can drive with keys and characters and then inspect
// through recorded calls. OverlayTest first resets the shared state, then moves into a scratch
// folder, creates the OverlayApp and publishes it as appInstance; TearDown undoes this. The
// helpers press, type and command feed the application's own input handlers, while history and
// lastReply copy the console's lines out. Each drawText becomes one DrawCall, in call order.
// RecordingDevice does the same for render state, as short strings.
struct DrawCall {
    std::string text;
    float x, y, charWidth, charHeight, r, g, b;
};

// A render device that only writes down the state changes apply hands it.
class RecordingDevice : public RenderDevice {
  public:
    // Entries stay in call order, so a test can check the sequence as well as the values, for
    // example "unit 1" before "texture 5".
    std::vector<std::string> changes;
    void note(const std::string& change) { changes.push_back(change); }

    // Nothing is ever created here, so creation reports failure. Methods without a note leave no
    // trace in changes, uniforms included.
    bool createRenderTarget(TextureRecord&) override { return false; }
    bool createTexture(TextureRecord&) override { return false; }
    void releaseTexture(TextureRecord&) override {}
    void unbindAllTextures() override {}
    bool createShader(ShaderRecord&, const char*, const char*) override { return false; }
    void releaseShader(ShaderRecord&) override {}
    void setInitialState() override {}
    // The handle and the size are dropped, so switches to two different targets read the same.
    void changeRenderTarget(TextureHandle, int, int) override { note("renderTarget"); }
    void changeToMainTarget() override { note("mainTarget"); }
    void bindSamplerUniforms() override {}
    void changeActiveUnit(int unit) override { note("unit " + std::to_string(unit)); }
    void changeTexture(TextureHandle t) override { note("texture " + std::to_string(t)); }
    void changeTextureCombine(int c, int a) override {
        note("combine " + std::to_string(c) + " " + std::to_string(a));
    }
    void changeShader(ShaderHandle s) override { note("shader " + std::to_string(s)); }
    void setUniform1f(const char*, float) override {}
    void setUniform2f(const char*, const float*) override {}
    void setUniform3f(const char*, const float*) override {}
    void setUniform4f(const char*, const float*) override {}
    void setUniformMatrix3(const char*, const float*) override {}
    void setUniformMatrix4(const char*, const float*) override {}
    void setUniform3fArray(const char*, const float*, int) override {}
    void setUniform4fArray(const char*, const float*, int) override {}
    void changeBlending(int s, int d, int m) override {
        note("blend " + std::to_string(s) + " " + std::to_string(d) + " " + std::to_string(m));
    }
    void changeDepthFunc(int f) override { note("depth " + std::to_string(f)); }
    void changeMask(int m) override { note("mask " + std::to_string(m)); }
    void setSwapInterval(unsigned char) override {}
    void applyAnisotropy(TextureHandle, bool) override {}
};

class OverlayApp : public Application {
  public:
    std::vector<DrawCall> calls;
    int captureWidth = 4, captureHeight = 3;
    int captures = 0;
    bool captureFails = false;
    size_t callsAtCapture = 0; // drawText calls made before the last capture

    bool createContext() override { return true; }
    bool destroyContext() override { return true; }
    void beginFrame() override {}
    bool drawFrame() override { return false; }
    void endFrame() override {}
    void onSize(int, int) override {}
    void drawText(const char* text, float x, float y, float charWidth, float charHeight, float r,
                  float g, float b) override {
        // The text is copied into a std::string, so the record stays valid after the caller reuses
        // its buffer.
        calls.push_back({text, x, y, charWidth, charHeight, r, g, b});
    }
    // Pixel (x, y) is (x, y, x + y) modulo 256, so any swapped or shifted row shows.
    bool captureScreen(Image& image) override {
        // Counted before the failure check, so a failed attempt still shows in captures and
        // callsAtCapture.
        captures++;
        callsAtCapture = calls.size();
        if (captureFails) return false;
        // Three bytes a pixel and no padding between rows: the default 4 x 3 picture takes 36
        // bytes. The cast makes the whole product a size_t.
        size_t size = size_t(captureWidth) * captureHeight * 3;
        unsigned char* pixels = static_cast<unsigned char*>(malloc(size));
        for (int y = 0; y < captureHeight; y++)
            for (int x = 0; x < captureWidth; x++) {
                // In a picture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 3 = 27 and holds
                // 1, 2, 3.
                unsigned char* p = pixels + (size_t(y) * captureWidth + x) * 3;
                p[0] = (unsigned char)x;
                p[1] = (unsigned char)y;
                p[2] = (unsigned char)(x + y);
            }
        image.setPixels(pixels, captureWidth, captureHeight, RGB8, true, false);
        return true;
    }
};

// Every character from space to '~' is 0.5 wide, except 'W' (1.0) and '_' (0.25);
// control characters have no advance.
inline void giveTestFont(Application& app) {
    // Clearing comes first: it gives every glyph outside the loop's range a zero advance.
    memset(&app.font, 0, sizeof app.font);
    for (int c = 32; c < 127; c++)
        app.font.glyphs[c].advance = 0.5f;
    // These two must follow the loop, which also covers them. Uneven widths make a text's width
    // depend on its characters: "ab" is 1.0 wide, "W_" is 1.25.
    app.font.glyphs['W'].advance = 1.0f;
    app.font.glyphs['_'].advance = 0.25f;
}

class OverlayTest : public ::testing::Test {
  protected:
    OverlayApp* app = nullptr;
    char oldDir[4096] = {};
    std::string scratch;

    void SetUp() override {
        scripted::reset();
        setDefaultKeyBindings();
        // These variables belong to the process, not to the application, so a value left by an
        // earlier test would carry over.
        menuOpen = consoleOpen = waitingForKey = false;
        screenshotRequested = false;
        clearStatusLine();
        ScreenshotFormat = SCREENSHOT_TGA;
        InvertMouse = true;
        ShowFPS = false;
        Fullscreen = false;
        Width = 1024;
        Height = 768;
        RefreshRate = 85;
        VSync = VSYNC_DRIVER_DEFAULT;
        vsyncActive = false;
        // The client area differs from Width and Height above, so a layout computed from the wrong
        // pair gives different numbers.
        clientWidth = 800;
        clientHeight = 577;
        frameTime = 0.01f;
        // A failed ASSERT leaves SetUp before app exists. TearDown still runs, and deleting a null
        // app does nothing.
        ASSERT_NE(nullptr, getcwd(oldDir, sizeof oldDir));
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/overlay_test_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        scratch = pattern;
        ASSERT_EQ(0, chdir(scratch.c_str()));
        app = new OverlayApp;
        appInstance = app;
        app->resetCamera();
        memset(&app->viewMatrix, 0, sizeof app->viewMatrix);
        giveTestFont(*app);
    }

    void TearDown() override {
        delete app;
        appInstance = nullptr;
        // Leaves the scratch folder before it is removed, so the next test does not start in a
        // deleted folder.
        if (chdir(oldDir) != 0) ADD_FAILURE() << "cannot return to " << oldDir;
        std::string command = "rm -rf '" + scratch + "'";
        if (system(command.c_str()) != 0) ADD_FAILURE() << command;
    }

    void press(unsigned key) { app->onKeyDown(key); }
    void type(const char* text) {
        for (const char* c = text; *c; c++)
            app->onChar((unsigned char)*c);
    }
    // Types a command into the open console and presses Enter.
    void command(const char* line) {
        type(line);
        press(platform::VK_RETURN);
    }
    std::vector<std::string> history() const {
        std::vector<std::string> lines;
        for (HistoryLine* line = app->consoleHistory.first; line; line = line->next)
            lines.push_back(line->text.data);
        return lines;
    }
    // An empty history has no last line and gives an empty string.
    std::string lastReply() const {
        HistoryLine* line = app->consoleHistory.last;
        return line ? line->text.data : "";
    }
};
