// GLApplication on the scripted platform and the recording GL: the context's creation and its
// failures, the window-system entry points it hands the extension table, the text it draws and
// the frame it reads back.
#include "render_test_support.h"

#include "framework/error_log.h"
#include "framework/gl_application.h"
#include "framework/settings.h"
#include "platform/scripted/scripted_platform.h"
#include "render/gl_extensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Calls = std::vector<std::string>;

class GLApplicationTest : public ::testing::Test {
  protected:
    GLApplication app;

    void SetUp() override {
        scripted::reset();
        installRecordingGL("GL_ARB_multitexture GL_EXT_framebuffer_object");
        recordingGL().integers[GL_MAX_TEXTURE_UNITS_ARB] = 2;
        clearErrors();
        setErrorSink(addError); // as the entry point does
        platform::registerWindowClass("Demo", [](const platform::Message&) {});
        app.window =
            platform::createWindow("Demo", "Title", platform::STYLE_OVERLAPPED, 0, 0, 100, 80);
        scripted::log().clear();
    }
    void TearDown() override {
        if (app.renderDevice) app.destroyContext();
        setErrorSink(nullptr);
        clearErrors();
    }
};

// The box keeps its one line for a texture; why it failed (the image library's reason) is
// on standard error beside it.
TEST_F(GLApplicationTest, AFailedTextureSaysWhyOnStandardError) {
    ASSERT_TRUE(app.createContext());
    const std::string folder = testing::TempDir() + "texture-folder.tga";
    mkdir(folder.c_str(), 0755);
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {"/no/such.tga", std::string("cannot open the file: ") + strerror(ENOENT)},
        {folder, "it is a directory"},
        {std::string(TGA_CORPUS) + "/bad-pixel-depth-40.tga", "unsupported pixel depth 40"},
    };
    for (const auto& c : cases) {
        clearErrors();
        testing::internal::CaptureStderr();
        EXPECT_EQ(app.renderDevice->loadTexture(c.file.c_str(), 0), -1);
        std::string said = testing::internal::GetCapturedStderr();
        const std::string line = "Couldn't load \"" + c.file + "\"";
        ASSERT_EQ(errorLog.count, 1u) << c.file;
        EXPECT_EQ(errorLog.items[0], line);
        EXPECT_EQ(said, line + ": " + c.reason + "\n");
    }
    rmdir(folder.c_str());
}

TEST_F(GLApplicationTest, CreatesTheContextWithTheDefaultRequest) {
    ASSERT_TRUE(app.createContext());
    std::vector<std::string> expected = {"setWindowPixelFormat 8,8,8,8 24 0 0",
                                         "setPixelFormat 8,8,8,8 24 0 0", "createGLContext",
                                         "makeCurrent 1"};
    EXPECT_EQ(scripted::log(), expected);
    ASSERT_NE(app.renderDevice, nullptr);
    EXPECT_EQ(app.renderDevice->unitCount, 2);
    EXPECT_TRUE(GL_EXT_framebuffer_object);
    // The platform's capabilities arrive under the window-system names, and swap control goes to
    // the platform.
    EXPECT_TRUE(WGLExtensionString);
    EXPECT_TRUE(WGL_ARB_pixel_format);
    EXPECT_TRUE(WGL_EXT_swap_control);
    EXPECT_FALSE(WGL_ARB_pbuffer);
    scripted::log().clear();
    app.renderDevice->setSwapInterval(1);
    EXPECT_EQ(scripted::log(), std::vector<std::string>{"setSwapInterval 1"});

    // Loaders report into the framework's error log from now on.
    EXPECT_EQ(app.renderDevice->loadTexture("missing.tga", 0), -1);
    ASSERT_EQ(errorLog.count, 1u);
    EXPECT_STREQ(errorLog.items[0], "Couldn't load \"missing.tga\"");

    scripted::log().clear();
    EXPECT_TRUE(app.destroyContext());
    EXPECT_EQ(app.renderDevice, nullptr);
    EXPECT_EQ(scripted::log(), (std::vector<std::string>{"makeCurrent 0", "deleteGLContext"}));
}

TEST_F(GLApplicationTest, ContextTakesTheVSyncSettingAndTheRendererName) {
    // "vsync" is said only where the driver reports the interval in force and its swaps are
    // seen to wait: some drivers accept the wait and report it without waiting.
    const uint64_t retrace = 16666667, noWait = 1000000; // nanoseconds between swaps
    const struct {
        int vsync;
        int reported; // what the driver reports, -1: the interval set
        uint64_t swapPeriod;
        std::vector<std::string> intervals;
        bool active;
    } cases[] = {
        {VSYNC_DRIVER_DEFAULT, -1, retrace, {}, false}, // the driver's own interval is left alone
        {VSYNC_ON, -1, retrace, {"setSwapInterval 1"}, true},
        {VSYNC_ON, 0, retrace, {"setSwapInterval 1"}, false}, // the driver says no wait
        {VSYNC_ON, -1, noWait, {"setSwapInterval 1"}, false}, // accepted, never waits
        {VSYNC_ON, -1, 4166667, {"setSwapInterval 1"}, true}, // a 240 Hz display
        {VSYNC_OFF, -1, retrace, {"setSwapInterval 0"}, false},
    };
    recordingGL().renderer = "Recording GL 1.1";
    for (const auto& c : cases) {
        scripted::setReportedSwapInterval(c.reported);
        scripted::setPerformanceClock(1000000000, 0, c.swapPeriod);
        VSync = c.vsync;
        vsyncActive = !c.active;
        scripted::log().clear();
        ASSERT_TRUE(app.createContext());
        EXPECT_EQ(scripted::logLines("setSwapInterval"), c.intervals) << c.vsync;
        EXPECT_EQ(vsyncActive, c.active) << c.vsync;
        EXPECT_STREQ(glRendererName.data, "Recording GL 1.1");
        app.destroyContext();
    }
    VSync = VSYNC_DRIVER_DEFAULT;
    vsyncActive = false;
    scripted::setReportedSwapInterval(-1);
}

class MultisampledApplication : public GLApplication {
  public:
    void selectPixelFormat(PixelFormatRequest& request) override { request.samples = 4; }
};

TEST_F(GLApplicationTest, MultisamplingIsEnabledOnlyWhenGranted) {
    MultisampledApplication multi;
    multi.window = app.window;
    ASSERT_TRUE(multi.createContext());
    EXPECT_EQ(scripted::log().front(), "setWindowPixelFormat 8,8,8,8 24 0 4");
    // The scripted platform grants no samples, so GL_MULTISAMPLE stays off.
    for (const std::string& call : recordingGL().calls)
        EXPECT_NE(call, "glEnable(GL_MULTISAMPLE)");
    multi.destroyContext();
}

TEST_F(GLApplicationTest, NoPixelFormatOrNoContextIsAFailureWithItsReason) {
    scripted::setPixelFormatFails(true);
    EXPECT_FALSE(app.createContext());
    EXPECT_EQ(scripted::logLines("setWindowPixelFormat").size(), 3u); // request, fallback, defaults
    ASSERT_EQ(errorLog.count, 1u);
    EXPECT_STREQ(errorLog.items[0], "Update the graphics driver: OpenGL 2.0 with GLSL is needed, "
                                    "and the window has no OpenGL pixel format");
    EXPECT_EQ(app.renderDevice, nullptr);

    scripted::setPixelFormatFails(false);
    scripted::setContextFails(true);
    clearErrors();
    EXPECT_FALSE(app.createContext());
    ASSERT_EQ(errorLog.count, 1u);
    EXPECT_STREQ(errorLog.items[0], "Update the graphics driver: OpenGL 2.0 with GLSL is needed, "
                                    "and no OpenGL context could be made for the window");
    EXPECT_EQ(app.renderDevice, nullptr);
    scripted::setContextFails(false);
}

TEST_F(GLApplicationTest, FramesAndViewport) {
    ASSERT_TRUE(app.createContext());
    app.beginFrame();
    EXPECT_FALSE(app.drawFrame());
    clearCalls();
    scripted::log().clear();
    app.endFrame();
    app.onSize(640, 480);
    EXPECT_EQ(scripted::log(), std::vector<std::string>{"swapBuffers"});
    EXPECT_EQ(recordingGL().calls, std::vector<std::string>{"glViewport(0, 0, 640, 480)"});
}

TEST_F(GLApplicationTest, DrawTextEmitsOneQuadPerCharacter) {
    memset(&app.font, 0, sizeof app.font);
    app.font.glyphs['A'] = Glyph{0.25f, 0.5f, 0.5f, 0.75f, 0.5f};
    app.font.glyphs[200] = Glyph{0, 0, 1, 1, 1.0f};
    const Calls header = {"glMatrixMode(GL_MODELVIEW)", "glLoadIdentity()",
                          "glMatrixMode(GL_PROJECTION)", "glLoadIdentity()",
                          "glOrtho(0, 1, 1, 0, -1, 1)"};
    struct {
        const char* text;
        Calls body;
    } cases[] = {
        {"", {}},
        {"A",
         {"glTexCoord2f(0.25, 0.5)", "glVertex2f(0.1, 0.2)", "glTexCoord2f(0.5, 0.5)",
          "glVertex2f(0.15, 0.2)", "glTexCoord2f(0.5, 0.75)", "glVertex2f(0.15, 0.3)",
          "glTexCoord2f(0.25, 0.75)", "glVertex2f(0.1, 0.3)"}},
        // A line feed starts the next line at x; a glyph without advance is a quad of no width.
        {"\nB",
         {"glTexCoord2f(0, 0)", "glVertex2f(0.1, 0.3)", "glTexCoord2f(0, 0)",
          "glVertex2f(0.1, 0.3)", "glTexCoord2f(0, 0)", "glVertex2f(0.1, 0.4)",
          "glTexCoord2f(0, 0)", "glVertex2f(0.1, 0.4)"}},
        // A byte above 127 uses its own glyph.
        {"\xC8",
         {"glTexCoord2f(0, 0)", "glVertex2f(0.1, 0.2)", "glTexCoord2f(1, 0)",
          "glVertex2f(0.2, 0.2)", "glTexCoord2f(1, 1)", "glVertex2f(0.2, 0.3)",
          "glTexCoord2f(0, 1)", "glVertex2f(0.1, 0.3)"}},
    };
    for (const auto& c : cases) {
        clearCalls();
        app.drawText(c.text, 0.1f, 0.2f, 0.1f, 0.1f, 1, 0.5f, 0);
        Calls expected = header;
        expected.push_back("glColor3f(1, 0.5, 0)");
        expected.push_back("glBegin(GL_QUADS)");
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        expected.push_back("glEnd()");
        EXPECT_EQ(recordingGL().calls, expected) << '"' << c.text << '"';
    }
}

TEST_F(GLApplicationTest, CaptureScreenDeliversTheTopRowFirst) {
    clientWidth = 5; // a row of 15 bytes: no multiple of 4
    clientHeight = 3;
    Image image;
    ASSERT_TRUE(app.captureScreen(image));
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.format, RGB8);
    EXPECT_EQ(image.mipCount, 1);
    EXPECT_EQ(image.pixels[0], 2); // the top row is GL's last
    EXPECT_EQ(image.pixels[14], 2);
    EXPECT_EQ(image.pixels[15], 1);
    EXPECT_EQ(image.pixels[3 * 15 - 1], 0);
    EXPECT_EQ(recordingGL().calls.back(), "glReadPixels(0, 0, 5, 3, GL_RGB, GL_UNSIGNED_BYTE)");
}

TEST_F(GLApplicationTest, LoadFontNeedsBothFiles) {
    ASSERT_TRUE(app.createContext());
    char folder[] = "/tmp/dof_font_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string fontPath = std::string(folder) + "/Test.font";
    FILE* file = fopen(fontPath.c_str(), "wb");
    std::vector<unsigned char> bytes(FONT_FILE_SIZE, 0);
    bytes[4 + 20 * 65 + 16 + 3] = 0x3F; // glyph 65's advance: 0.5
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);

    EXPECT_FALSE(app.loadFont("/no/such.font", "/no/such.dds"));
    EXPECT_EQ(app.fontTexture, -1);
    EXPECT_EQ(errorLog.count, 0u); // a missing font file is not reported

    EXPECT_FALSE(app.loadFont(fontPath.c_str(), "/no/such.dds"));
    EXPECT_EQ(app.fontTexture, -1);
    EXPECT_FLOAT_EQ(app.font.textWidth("A", -1), 0.5f);
    ASSERT_EQ(errorLog.count, 1u);
    EXPECT_STREQ(errorLog.items[0], "Couldn't load \"/no/such.dds\"");
    remove(fontPath.c_str());
    rmdir(folder);
}

TEST_F(GLApplicationTest, TimedToFinishEachFrameEndsAfterTheSwapWhenTheDriverHasFinished) {
    // The scripted platform gives no sync objects: the device falls back to glFinish (its
    // fences are the render tests' concern).
    ASSERT_TRUE(app.createContext());
    clearCalls();
    framesTimedToFinish = false;
    app.endFrame();
    const Calls plain = recordingGL().calls;
    clearCalls();
    framesTimedToFinish = true;
    app.endFrame();
    framesTimedToFinish = false;
    Calls timed = recordingGL().calls;
    // The same frame end, then the wait after the swap.
    ASSERT_GE(timed.size(), plain.size());
    EXPECT_EQ(Calls(timed.begin() + (long)plain.size(), timed.end()), Calls{"glFinish()"});
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "glFinish()"), 0);
}

} // namespace
