// The scene on real OpenGL (Mesa under a virtual X server): the eight views
// and their average, depth of field measured as a sharpness figure, the flares,
// and frames that allocate nothing.
//
// The level: one long room with a pillar in it. The camera stands 500 units in
// front of the pillar, looking at it along +x; the far wall is 1800 units away,
// on both sides of the pillar.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "framework/error_log.h"
#include "framework/settings.h"
#include "framework/main_loop.h"
#include "level_fixture.h"
#include "render/gl.h"
#include "render/gl_extensions.h"
#include "render/render_device.h"
#include "scene/scene_app.h"
#include "scene_data.h"

// What other drivers do, imposed on this one through the linker (--wrap): the texture unit
// counts it reports can be capped, and the memory of a new render target can start as a
// colour instead of the black this driver happens to give.
namespace driver {
GLint fixedUnits = 0, imageUnits = 0; // 0: as the driver says
bool fillNewTargets = false;
// The width of the last new target's image, and how many new targets were of a width other
// than 512 (the images of render targets are the ones made without pixels).
GLsizei lastTargetWidth = 0;
int otherWidthTargets = 0;
} // namespace driver

extern "C" void __real_glGetIntegerv(GLenum name, GLint* value);
extern "C" void __wrap_glGetIntegerv(GLenum name, GLint* value) {
    __real_glGetIntegerv(name, value);
    if (name == GL_MAX_TEXTURE_UNITS_ARB && driver::fixedUnits > 0)
        *value = std::min(*value, driver::fixedUnits);
    if (name == GL_MAX_TEXTURE_IMAGE_UNITS_ARB && driver::imageUnits > 0)
        *value = std::min(*value, driver::imageUnits);
}

extern "C" void __real_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                    GLsizei height, GLint border, GLenum format, GLenum type,
                                    const void* pixels);
extern "C" void __wrap_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                    GLsizei height, GLint border, GLenum format, GLenum type,
                                    const void* pixels) {
    if (!pixels && format == GL_RGBA && type == GL_UNSIGNED_BYTE) {
        driver::lastTargetWidth = width;
        if (width != 512) driver::otherWidthTargets++;
    }
    std::vector<unsigned char> fill;
    if (!pixels && driver::fillNewTargets && format == GL_RGBA && type == GL_UNSIGNED_BYTE) {
        fill.resize((size_t)width * height * 4);
        for (size_t i = 0; i < fill.size(); i += 4) {
            fill[i] = 255; // magenta
            fill[i + 1] = 0;
            fill[i + 2] = 255;
            fill[i + 3] = 255;
        }
        pixels = fill.data();
    }
    __real_glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

namespace {

// A driver that cannot draw into targets of any width but 512 (too little memory for the
// window's size, say), through the device's entry point.
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC realFramebufferStatus = nullptr;
GLenum APIENTRY framebufferStatusOnly512(GLenum target) {
    if (driver::lastTargetWidth != 512) return GL_FRAMEBUFFER_UNSUPPORTED_EXT;
    return realFramebufferStatus(target);
}

vec3 v(float x, float y, float z) {
    return vec3{x, y, z};
}

const int SIZE = 512; // the window, as large as a render target: pixels map one to one

struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    float luminance(int x, int y) const {
        const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
};

Pixels readPixels(int width, int height) {
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgb.resize((size_t)width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

// Mean absolute difference to the right and upper neighbours over a region.
float sharpness(const Pixels& p, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            sum += fabsf(p.luminance(x + 1, y) - p.luminance(x, y)) +
                   fabsf(p.luminance(x, y + 1) - p.luminance(x, y));
            n++;
        }
    return (float)(sum / n);
}

float meanLuminance(const Pixels& p, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++, n++)
            sum += p.luminance(x, y);
    return (float)(sum / n);
}

class SceneGL : public ::testing::Test {
  protected:
    static SceneApp* app;
    static std::string root;

    // The context and the window go with the process; the data tree is removed.
    static void TearDownTestSuite() {
        if (!root.empty()) std::filesystem::remove_all(root);
    }

    static void SetUpTestSuite() {
        char dir[] = "/tmp/scene-gl-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        root = dir;
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        Model level;
        fixture::addRoom(level, v(-800, -300, -1000), v(1200, 300, 1000));
        fixture::addPillar(level, v(-100, -300, -50), v(0, 300, 50));
        ASSERT_TRUE(scenedata::writeDataTree(root, &level));
        ASSERT_EQ(0, chdir((root + "/Dof").c_str()));

        app = new SceneApp;
        appInstance = app;
        ASSERT_TRUE(platform::registerWindowClass("Demo", windowProcedure));
        ASSERT_TRUE(app->init());
        platform::Window window =
            platform::createWindow("Demo", "Title", platform::STYLE_OVERLAPPED, 0, 0, SIZE, SIZE);
        ASSERT_NE(nullptr, window);
        ASSERT_TRUE(app->createContext());
        // ctest runs some of these again on other drivers, naming the one meant.
        const char* meant = getenv("DOF_TEST_RENDERER");
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (meant) {
            ASSERT_NE(nullptr, strstr(renderer ? renderer : "", meant)) << renderer;
        }
        ASSERT_TRUE(app->load()) << errorTextForTest();
    }

    static std::string errorTextForTest() {
        char* text = errorText();
        std::string s = text;
        free(text);
        return s;
    }

    void SetUp() override {
        ASSERT_NE(nullptr, app);
        ASSERT_EQ(SIZE, clientWidth);
        ASSERT_EQ(SIZE, clientHeight);
        // The frame as it always was; the still picture and the views' offsets have their
        // own tests.
        RefineWhenStill = SETTING_OFF;
        AntiAliasing = SETTING_OFF;
        app->position = v(-600, 0, 0);
        app->angles = v(0, -(float)M_PI / 2, 0);
        app->focalDistance = 500;
        app->aperture = 0.15f;
        app->flarePositions[0] = v(800, 0, 750);
        app->flarePositions[1] = v(-400, 0, 160);
        app->flareSizes[0] = app->flareSizes[1] = 50;
        frameTime = 0; // the focus keeps its distance exactly
    }

    static Pixels frame() {
        app->drawFrame();
        glFinish();
        return readPixels(SIZE, SIZE);
    }

    // The out-of-focus flare of the highlight tests, checked against the views.
    static void checkHighlight();

    static Pixels target(int i) {
        TextureRecord* record = app->renderDevice->textureRecord(app->renderTargets[i]);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, record->framebuffer);
        Pixels p = readPixels(SIZE, SIZE);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return p;
    }
};

SceneApp* SceneGL::app = nullptr;
std::string SceneGL::root;

TEST_F(SceneGL, WithoutApertureAllViewsAreOneAndTheirAverageIsIt) {
    app->aperture = 0;
    Pixels combined = frame();
    Pixels first = target(0);
    for (int i = 1; i < SceneApp::VIEW_COUNT; i++)
        EXPECT_TRUE(target(i).rgb == first.rgb) << "view " << i;
    // The window shows the view texel for texel (the linear-light average of
    // eight equal values rounds back to the value, within one step).
    int worst = 0;
    size_t differing = 0;
    for (size_t k = 0; k < first.rgb.size(); k++) {
        int d = abs((int)combined.rgb[k] - (int)first.rgb[k]);
        worst = std::max(worst, d);
        differing += d > 1;
    }
    EXPECT_LE(worst, 2) << differing << " channel values differ by more than 1";
    // The level is drawn: the picture is far from uniform.
    EXPECT_GT(sharpness(combined, 8, 8, SIZE - 9, SIZE - 9), 2.0f);
}

TEST_F(SceneGL, FocusPlaneStaysSharpWhileTheFarWallBlurs) {
    // The pillar's face in the middle; the far wall right and left of it.
    const int pillar[4] = {240, 200, 272, 312};
    const int farLeft[4] = {150, 232, 190, 280}, farRight[4] = {322, 232, 362, 280};
    app->aperture = 0;
    Pixels sharp = frame();
    app->aperture = 0.3f;
    Pixels blurred = frame();
    float pillarRatio = sharpness(blurred, pillar[0], pillar[1], pillar[2], pillar[3]) /
                        sharpness(sharp, pillar[0], pillar[1], pillar[2], pillar[3]);
    float leftRatio = sharpness(blurred, farLeft[0], farLeft[1], farLeft[2], farLeft[3]) /
                      sharpness(sharp, farLeft[0], farLeft[1], farLeft[2], farLeft[3]);
    float rightRatio = sharpness(blurred, farRight[0], farRight[1], farRight[2], farRight[3]) /
                       sharpness(sharp, farRight[0], farRight[1], farRight[2], farRight[3]);
    EXPECT_GT(pillarRatio, 0.8f);
    EXPECT_LT(leftRatio, 0.6f);
    EXPECT_LT(rightRatio, 0.6f);
    RecordProperty("pillarSharpnessKept", std::to_string(pillarRatio));
    RecordProperty("farWallSharpnessKept", std::to_string((leftRatio + rightRatio) / 2));
}

TEST_F(SceneGL, FocusFollowsThePillar) {
    app->focalDistance = 200;
    frameTime = 10; // long enough to settle
    frame();
    EXPECT_NEAR(500.0f, app->focalDistance, 0.5f);
    EXPECT_NEAR(-100.0f, app->focusPoint.x, 0.5f);
}

// The movement keys follow the directions the frame leaves in viewMatrix. Those must be
// the camera's own, not those of a view turned about the focus point: held against a
// flat wall, floor or ceiling, the camera would otherwise creep along it by the turn.
TEST_F(SceneGL, HeldAgainstAFlatFaceTheCameraStaysPut) {
    const struct {
        const char* what;
        int* key;
        vec3 start;
        vec3 settled;
    } cases[] = {
        {"Forward into the wall", &keyForward, v(600, 0, -700), v(600, 0, -952)},
        {"Down into the floor", &keyDown, v(600, 0, -500), v(600, -252, -500)},
        {"Up into the ceiling", &keyUp, v(600, 0, -500), v(600, 252, -500)},
    };
    for (const auto& c : cases) {
        app->position = c.start;
        app->angles = v(0, (float)M_PI, 0); // looking along -z
        app->aperture = 0.15f;
        memset(app->keyState, 0, sizeof app->keyState);
        app->keyState[*c.key] = 1;
        frameTime = 0.1f;
        app->drawFrame();
        for (int i = 0; i < 10; i++) { // a second to reach it
            app->updateFrame();
            app->drawFrame();
        }
        const vec3 reached = app->position;
        EXPECT_NEAR(0.0f, length(reached - c.settled), 1.0f)
            << c.what << ": reached " << reached.x << ", " << reached.y << ", " << reached.z;
        for (int i = 0; i < 100; i++) { // ten seconds held
            app->updateFrame();
            app->drawFrame();
        }
        const float drift = length(app->position - reached);
        EXPECT_LT(drift, 1.0f) << c.what << ": " << drift << " units in ten seconds, to "
                               << app->position.x << ", " << app->position.y << ", "
                               << app->position.z;
        RecordProperty(std::string("drift ") + c.what, std::to_string(drift));
    }
    memset(app->keyState, 0, sizeof app->keyState);
    frameTime = 0;
}

TEST_F(SceneGL, FlaresGlowWhereTheyProject) {
    // Turn towards the flare at (800, 0, 750) and find where it lands.
    vec3 flare = app->flarePositions[0];
    vec3 to = flare - app->position;
    app->angles = v(0, -atan2f(to.x, to.z), 0);
    app->aperture = 0;
    app->focalDistance = length(to);
    app->flareSizes[0] = app->flareSizes[1] = 0;
    Pixels dark = frame();
    app->flareSizes[0] = app->flareSizes[1] = 50;
    Pixels lit = frame();
    // The flare is straight ahead, about 9 pixels in radius: its glow is
    // strongest in the middle of the window and fades outwards.
    float centreBefore = meanLuminance(dark, 254, 254, 258, 258);
    float centreAfter = meanLuminance(lit, 254, 254, 258, 258);
    EXPECT_GT(centreAfter, centreBefore + 50) << centreBefore << " -> " << centreAfter;
    float ringBefore = meanLuminance(dark, 248, 248, 264, 264);
    float ringAfter = meanLuminance(lit, 248, 248, 264, 264);
    EXPECT_GT(ringAfter, ringBefore + 15) << ringBefore << " -> " << ringAfter;
    EXPECT_LT(ringAfter - ringBefore, centreAfter - centreBefore);
    // Far from it nothing changed.
    EXPECT_NEAR(meanLuminance(dark, 10, 10, 40, 40), meanLuminance(lit, 10, 10, 40, 40), 1.0f);
}

// How the eight views are decoded for their average and the mean encoded
// again: the sRGB curve when the targets are sRGB textures, else a gamma of 2.2.
struct Curve {
    bool srgb;
    double decode(double v) const {
        if (!srgb) return pow(v, 2.2);
        return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
    }
    double encode(double v) const {
        if (!srgb) return pow(v, 1 / 2.2);
        return v <= 0.0031308 ? v * 12.92 : 1.055 * pow(v, 1 / 2.4) - 0.055;
    }
};

Curve viewCurve(SceneApp& app) {
    TextureRecord* record = app.renderDevice->textureRecord(app.renderTargets[0]);
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, record->glTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    return Curve{format == GL_SRGB8_ALPHA8_EXT};
}

// Where an image shows the flare: the centroid of what it adds to the same
// image without it.
void flareCentre(const Pixels& lit, const Pixels& dark, float& cx, float& cy) {
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < lit.height; y++)
        for (int x = 0; x < lit.width; x++) {
            double w = lit.luminance(x, y) - dark.luminance(x, y) - 20;
            if (w <= 0) continue;
            sx += w * x;
            sy += w * y;
            sw += w;
        }
    cx = sw > 0 ? (float)(sx / sw) : -1;
    cy = sw > 0 ? (float)(sy / sw) : -1;
}

// Pixels that the flare brightens by more than a few steps.
int litByFlare(const Pixels& lit, const Pixels& dark) {
    int n = 0;
    for (int y = 0; y < lit.height; y++)
        for (int x = 0; x < lit.width; x++)
            n += lit.luminance(x, y) > dark.luminance(x, y) + 8;
    return n;
}

// The scene's textures, targets and shaders made again, as on a driver that has
// sRGB textures or not, and sRGB writes or not.
void reloadScene(SceneApp& app, bool textures, bool writes) {
    static const bool offered[3] = {GL_EXT_texture_sRGB, GL_EXT_framebuffer_sRGB,
                                    GL_ARB_framebuffer_sRGB};
    GL_EXT_texture_sRGB = textures && offered[0];
    GL_EXT_framebuffer_sRGB = writes && offered[1];
    GL_ARB_framebuffer_sRGB = writes && offered[2];
    app.renderDevice->releaseAll();
    ASSERT_TRUE(app.load());
}

TEST_F(SceneGL, AnOutOfFocusHighlightSpreadsAsTheLinearMeanOfItsEightCopies) {
    // Mesa has sRGB textures and writes; the shaders do the rest where a driver has not.
    const struct {
        const char* what;
        bool textures, writes;
    } drivers[] = {
        {"sRGB views, window encodes", true, true},
        {"sRGB views, the shader encodes", true, false},
        {"the shaders decode and encode", false, false},
    };
    for (const auto& d : drivers) {
        SCOPED_TRACE(d.what);
        reloadScene(*app, d.textures, d.writes);
        EXPECT_EQ(d.textures, app->viewsDecoded);
        EXPECT_EQ(d.textures && d.writes, app->windowEncodes);
        checkHighlight();
    }
    reloadScene(*app, true, true);
}

void SceneGL::checkHighlight() {
    // A flare moved into the dimmest corner of the room, straight ahead and far
    // behind a focus 40 units away, at the widest aperture: each view shows it
    // shifted. Each picture is taken with and without it.
    const int N = SceneApp::VIEW_COUNT;
    app->flarePositions[0] = v(-700, 0, -900);
    vec3 to = app->flarePositions[0] - app->position;
    app->angles = v(0, -atan2f(to.x, to.z), 0);
    app->focalDistance = 40;
    app->aperture = 0.3f;
    app->flareSizes[0] = app->flareSizes[1] = 0;
    Pixels combinedDark = frame();
    Pixels dark[N], views[N];
    for (int i = 0; i < N; i++)
        dark[i] = target(i);
    app->flareSizes[0] = 40;
    Pixels combined = frame();
    for (int i = 0; i < N; i++)
        views[i] = target(i);
    const Curve curve = viewCurve(*app);

    // Eight copies on a circle, each apart from its neighbours.
    float cx[N], cy[N], mx = 0, my = 0;
    for (int i = 0; i < N; i++) {
        flareCentre(views[i], dark[i], cx[i], cy[i]);
        ASSERT_GE(cx[i], 0) << "view " << i << " shows no flare";
        mx += cx[i] / N;
        my += cy[i] / N;
    }
    float radius = 0;
    for (int i = 0; i < N; i++)
        radius += hypotf(cx[i] - mx, cy[i] - my) / N;
    EXPECT_GT(radius, 6.0f) << "the copies hardly move apart";
    for (int i = 0; i < N; i++) {
        EXPECT_NEAR(radius, hypotf(cx[i] - mx, cy[i] - my), radius * 0.25f) << "view " << i;
        int j = (i + 1) % N;
        EXPECT_GT(hypotf(cx[i] - cx[j], cy[i] - cy[j]), radius * 0.5f) << "views " << i << j;
    }

    // Every pixel of the window is the linear-light mean of the eight views.
    int worst = 0, worstX = 0, worstY = 0;
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
            for (int c = 0; c < 3; c++) {
                size_t k = ((size_t)y * SIZE + x) * 3 + c;
                double sum = 0;
                for (const Pixels& view : views)
                    sum += curve.decode(view.rgb[k] / 255.0);
                int expected = (int)lround(curve.encode(sum / N) * 255);
                int d = abs((int)combined.rgb[k] - expected);
                if (d > worst) worst = d, worstX = x, worstY = y;
            }
    EXPECT_LE(worst, 2) << "at (" << worstX << ", " << worstY << ")";

    // Where one copy lies the light keeps much of its strength: well above what
    // an average of the stored values would give, so the check above can tell.
    for (int i = 0; i < N; i++) {
        int x = (int)lroundf(cx[i]), y = (int)lroundf(cy[i]);
        double linear = 0, plain = 0;
        for (const Pixels& view : views) {
            linear += curve.decode(view.luminance(x, y) / 255.0) / N;
            plain += view.luminance(x, y) / N;
        }
        EXPECT_GT(curve.encode(linear) * 255, plain + 12) << "copy " << i;
    }
    // The light spreads over a disc much larger than one copy of it.
    EXPECT_GT(litByFlare(combined, combinedDark), 2 * litByFlare(views[0], dark[0]));
}

TEST_F(SceneGL, UnderTheWindowViewSizeTheTargetsFollowTheClientSize) {
    // As the size messages of a resized window, or of a new fullscreen mode, leave it.
    struct Step {
        int viewSize, clientWidth, clientHeight, targetWidth, targetHeight;
    } steps[] = {
        {VIEW_SIZE_512, SIZE, SIZE, 512, 512},
        {VIEW_SIZE_WINDOW, SIZE, SIZE, SIZE, SIZE},
        {VIEW_SIZE_WINDOW, 320, 200, 320, 200},
        {VIEW_SIZE_WINDOW, 640, 480, 640, 480},
        {VIEW_SIZE_WINDOW, 0, 0, 1, 1},
        {VIEW_SIZE_512, 640, 480, 512, 512},
        {VIEW_SIZE_WINDOW, SIZE, SIZE, SIZE, SIZE},
        {VIEW_SIZE_512, SIZE, SIZE, 512, 512},
    };
    RenderDevice& device = *app->renderDevice;
    const unsigned entries = device.textures.count;
    for (const Step& step : steps) {
        ViewSize = step.viewSize;
        clientWidth = step.clientWidth;
        clientHeight = step.clientHeight;
        app->drawFrame();
        for (int i = 0; i < SceneApp::VIEW_COUNT; i++) {
            TextureRecord* record = device.textureRecord(app->renderTargets[i]);
            ASSERT_NE(nullptr, record) << "view " << i;
            EXPECT_TRUE(record->isRenderTarget);
            EXPECT_EQ(step.targetWidth, record->width) << "client " << step.clientWidth;
            EXPECT_EQ(step.targetHeight, record->height) << "client " << step.clientHeight;
        }
        EXPECT_EQ(step.targetWidth, app->viewWidth);
        // The old targets' entries are handed out again: nothing piles up.
        EXPECT_EQ(entries, device.textures.count);
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    }
    ViewSize = VIEW_SIZE_512;
    clientWidth = clientHeight = SIZE;
    // Targets the size of the window show it texel for texel: with the aperture closed the
    // window is the view.
    ViewSize = VIEW_SIZE_WINDOW;
    app->aperture = 0;
    Pixels combined = frame();
    Pixels first = target(0);
    int worst = 0;
    for (size_t k = 0; k < first.rgb.size(); k++)
        worst = std::max(worst, abs((int)combined.rgb[k] - (int)first.rgb[k]));
    EXPECT_LE(worst, 2);
    ViewSize = VIEW_SIZE_512;
    frame();
}

TEST_F(SceneGL, ViewsSmallerThanTheWindowAreAveragedAtTheirSizeThenStretched) {
    // The size messages of an 800 x 600 window, the picture still drawn over this one: the
    // 512 x 512 views are averaged into one image of their size, and that is stretched.
    clientWidth = 800;
    clientHeight = 600;
    app->aperture = 0.3f;
    app->drawFrame(); // the targets follow the new size first
    ASSERT_TRUE(app->combinesInTwoPasses());
    TextureRecord* mean = app->renderDevice->textureRecord(app->meanTarget);
    ASSERT_NE(nullptr, mean);
    EXPECT_EQ(512, mean->width);
    EXPECT_TRUE(mean->srgb);
    while (glGetError() != GL_NO_ERROR) {
    }
    Pixels twoPasses = frame();
    // A driver without framebuffer sRGB has no GL_FRAMEBUFFER_SRGB to enable.
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    // The same frame combined straight onto the window, as without a mean target.
    const TextureHandle kept = app->meanTarget;
    app->meanTarget = -1;
    Pixels onePass = frame();
    app->meanTarget = kept;
    clientWidth = clientHeight = SIZE;
    int worst = 0;
    for (size_t k = 0; k < onePass.rgb.size(); k++)
        worst = std::max(worst, abs((int)onePass.rgb[k] - (int)twoPasses.rgb[k]));
    // The mean is stored once more with 8 bits: a step of rounding at most.
    EXPECT_LE(worst, 2);
    EXPECT_GT(sharpness(twoPasses, 8, 8, SIZE - 9, SIZE - 9), 1.0f);
}

// Fills the eight views with a colour the level does not have.
void paintViews(SceneApp& app) {
    for (int i = 0; i < SceneApp::VIEW_COUNT; i++) {
        TextureRecord* r = app.renderDevice->textureRecord(app.renderTargets[i]);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->framebuffer);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

bool painted(const Pixels& p) {
    for (size_t k = 0; k < p.rgb.size(); k += 3)
        if (p.rgb[k] != 255 || p.rgb[k + 1] != 0 || p.rgb[k + 2] != 255) return false;
    return true;
}

int worstDifference(const Pixels& a, const Pixels& b) {
    int worst = 0;
    for (size_t k = 0; k < a.rgb.size(); k++)
        worst = std::max(worst, abs((int)a.rgb[k] - (int)b.rgb[k]));
    return worst;
}

TEST_F(SceneGL, AStillCameraRefinesThePictureUntilItIsFinalThenOnlyShowsIt) {
    app->aperture = 0.3f;
    app->refineFrameLimit = 6;
    RefineWhenStill = SETTING_ON;
    ASSERT_GE(app->stillTarget, 0) << "Mesa has targets of more than 8 bits a channel";
    // The first frame of a new camera is the moving frame, as without refinement.
    app->position.x += 1;
    app->drawFrame();
    app->position.x -= 1;
    Pixels first = frame();
    RefineWhenStill = SETTING_OFF;
    app->position.x += 1;
    app->drawFrame();
    app->position.x -= 1;
    Pixels today = frame();
    EXPECT_TRUE(first.rgb == today.rgb)
        << "the first frame differs by up to " << worstDifference(first, today);
    // Each still frame changes the picture (new points of the disc) until it is final.
    RefineWhenStill = SETTING_ON;
    Pixels shown = frame(); // still since the frame before: the first refined one
    EXPECT_EQ(2, app->refinedFrames);
    for (int n = 3; n <= app->refineFrameLimit; n++) {
        Pixels next = frame();
        EXPECT_EQ(n, app->refinedFrames);
        EXPECT_GT(worstDifference(next, shown), 0) << "frame " << n << " added nothing";
        shown = next;
    }
    ASSERT_TRUE(app->stillPictureFinal());
    // Then the level is not drawn any more, and the window keeps showing the same picture.
    paintViews(*app);
    for (int k = 0; k < 3; k++) {
        Pixels again = frame();
        EXPECT_TRUE(again.rgb == shown.rgb) << "final frame " << k;
    }
    EXPECT_TRUE(painted(target(0))) << "a final frame drew the views";
    EXPECT_TRUE(painted(target(7))) << "a final frame drew the views";
    // The refined blur is smoother than the eight copies where the far wall is.
    const int farLeft[4] = {150, 232, 190, 280};
    EXPECT_LT(sharpness(shown, farLeft[0], farLeft[1], farLeft[2], farLeft[3]),
              sharpness(today, farLeft[0], farLeft[1], farLeft[2], farLeft[3]));
    app->refineFrameLimit = 32;
}

TEST_F(SceneGL, AnyChangeStartsTheStillPictureAgainFromTheMovingFrame) {
    // Each change, made to a final still picture: the next frame is the moving frame of the
    // new state, exactly as the program without refinement draws it.
    const struct {
        const char* what;
        void (*change)(SceneApp&);
    } changes[] = {
        {"position", [](SceneApp& a) { a.position.z += 0.5f; }},
        {"angles", [](SceneApp& a) { a.angles.y += 0.001f; }},
        {"aperture", [](SceneApp& a) { a.aperture -= 0.01f; }},
        {"focal distance", [](SceneApp& a) { a.focalDistance *= 1.01f; }},
        {"flare", [](SceneApp& a) { a.flareSizes[1] = 45; }},
        {"anti-aliasing", [](SceneApp&) { AntiAliasing = SETTING_ON; }},
    };
    app->aperture = 0.3f;
    app->refineFrameLimit = 3;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        RefineWhenStill = SETTING_ON;
        for (int k = 0; k < 4; k++)
            app->drawFrame();
        ASSERT_TRUE(app->stillPictureFinal());
        c.change(*app);
        Pixels restarted = frame();
        EXPECT_EQ(0, app->refinedFrames);
        RefineWhenStill = SETTING_OFF;
        app->drawFrame(); // the same state: the moving frame again, refinement off
        EXPECT_TRUE(restarted.rgb == frame().rgb);
        AntiAliasing = SETTING_OFF;
        app->flareSizes[1] = 50;
    }
    // A focus that eases by a hair moves nothing visible: the picture goes on refining.
    RefineWhenStill = SETTING_ON;
    for (int k = 0; k < 2; k++)
        app->drawFrame();
    EXPECT_EQ(2, app->refinedFrames);
    app->focalDistance *= 1.0005f;
    app->drawFrame();
    EXPECT_EQ(3, app->refinedFrames);
    app->refineFrameLimit = 32;
}

TEST_F(SceneGL, WithoutATargetOfMoreThanEightBitsEveryFrameIsTheMovingFrame) {
    // As on a driver whose deep formats come out with 8 bits a channel.
    static const PixelFormat shallow[] = {RGBA8};
    app->stillFormats = shallow;
    app->stillFormatCount = 1;
    app->renderDevice->releaseAll();
    ASSERT_TRUE(app->load());
    EXPECT_EQ(-1, app->stillTarget);
    app->aperture = 0.3f;
    RefineWhenStill = SETTING_ON;
    Pixels first = frame();
    for (int k = 0; k < 3; k++)
        EXPECT_TRUE(frame().rgb == first.rgb) << "frame " << k;
    EXPECT_FALSE(painted(target(0)));
    app->stillFormats = nullptr; // the scene's own list again
    SceneApp fresh;
    app->stillFormats = fresh.stillFormats;
    app->stillFormatCount = fresh.stillFormatCount;
    app->renderDevice->releaseAll();
    ASSERT_TRUE(app->load());
    EXPECT_GE(app->stillTarget, 0);
}

TEST_F(SceneGL, AntiAliasingShiftsEachViewByItsOwnSubTexelOffsetInTheProjection) {
    // With the aperture closed the eight views differ only by their offsets: the projection
    // each view loads is the plain one moved by its offset in clip space, the view matrix is
    // the plain one, and every view's picture is its own.
    app->aperture = 0;
    AntiAliasing = SETTING_OFF;
    frame();
    Pixels plain = target(0);
    AntiAliasing = SETTING_ON;
    frame();
    Pixels views[SceneApp::VIEW_COUNT];
    for (int i = 0; i < SceneApp::VIEW_COUNT; i++) {
        views[i] = target(i);
        EXPECT_FALSE(views[i].rgb == plain.rgb) << "view " << i << " is not shifted";
        for (int j = 0; j < i; j++)
            EXPECT_FALSE(views[i].rgb == views[j].rgb) << "views " << j << " and " << i;
    }
    for (int i = 0; i < SceneApp::VIEW_COUNT; i++) {
        for (int aa : {SETTING_OFF, SETTING_ON}) {
            AntiAliasing = aa;
            app->renderView(i);
            float projection[16], modelview[16];
            glGetFloatv(GL_PROJECTION_MATRIX, projection); // column after column
            glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
            app->renderDevice->changeToMainTarget();
            float disc[2], offset[2];
            SceneApp::viewSample(0, i, aa == SETTING_ON, disc, offset);
            const mat4& p = app->projectionMatrix;
            for (int row = 0; row < 4; row++)
                for (int col = 0; col < 4; col++) {
                    float expected = p(row, col);
                    if (row == 0) expected += 2 * offset[0] / (float)app->viewWidth * p(3, col);
                    if (row == 1) expected += 2 * offset[1] / (float)app->viewHeight * p(3, col);
                    EXPECT_FLOAT_EQ(expected, projection[col * 4 + row])
                        << "view " << i << ", row " << row << ", column " << col;
                    EXPECT_FLOAT_EQ(app->viewMatrix(row, col), modelview[col * 4 + row]);
                }
        }
    }
    AntiAliasing = SETTING_OFF;
}

// One quad over the whole window, position and an unsigned-byte colour per
// vertex, drawn through GLBatch in each index form, with and without buffer
// objects.
GLBatch* colouredQuad(uint32_t indexSize, bool indexed, const unsigned char rgba[4]) {
    GLBatch* batch = new GLBatch;
    batch->vertexSize = 16;
    batch->vertexCount = 4;
    batch->attributes.add(VertexAttribute{ATTRIBUTE_POSITION, COMPONENT_FLOAT, 3, 0, 0});
    batch->attributes.add(VertexAttribute{ATTRIBUTE_COLOR, COMPONENT_UNSIGNED_BYTE, 4, 12, 0});
    batch->vertices = (uint8_t*)malloc(64);
    const float corners[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    for (int v = 0; v < 4; v++) {
        memcpy(batch->vertices + v * 16, corners[v], 12);
        memcpy(batch->vertices + v * 16 + 12, rgba, 4);
    }
    if (indexed) {
        const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
        batch->indexCount = 6;
        batch->indexSize = indexSize;
        batch->indices = (uint8_t*)malloc(6 * indexSize);
        for (int i = 0; i < 6; i++) {
            if (indexSize == 2) {
                uint16_t v = (uint16_t)order[i];
                memcpy(batch->indices + 2 * i, &v, 2);
            } else {
                memcpy(batch->indices + 4 * i, &order[i], 4);
            }
        }
        batch->primitiveType = PRIMITIVE_TRIANGLES;
    } else {
        batch->primitiveType = PRIMITIVE_QUADS;
    }
    return batch;
}

TEST_F(SceneGL, BatchesDrawInEveryIndexFormWithAndWithoutBufferObjects) {
    const struct {
        const char* what;
        uint32_t indexSize;
        bool indexed;
        bool buffers;
    } cases[] = {
        {"16-bit indices", 2, true, true},         {"32-bit indices", 4, true, true},
        {"unindexed quads", 0, false, true},       {"16-bit, memory copies", 2, true, false},
        {"32-bit, memory copies", 4, true, false}, {"unindexed, memory copies", 0, false, false},
    };
    const bool hadBuffers = GL_ARB_vertex_buffer_object;
    ASSERT_TRUE(hadBuffers) << "Mesa offers vertex buffer objects";
    RenderDevice& device = *app->renderDevice;
    int n = 0;
    for (const auto& c : cases) {
        unsigned char rgba[4] = {(unsigned char)(40 * n + 20), (unsigned char)(200 - 30 * n), 90,
                                 255};
        n++;
        GL_ARB_vertex_buffer_object = c.buffers;
        GLBatch* batch = colouredQuad(c.indexSize, c.indexed, rgba);
        EXPECT_TRUE(batch->upload());
        EXPECT_EQ(c.buffers, batch->vertexBuffer != 0) << c.what;
        EXPECT_EQ(c.buffers && c.indexed, batch->indexBuffer != 0) << c.what;
        device.changeToMainTarget();
        device.setDepthFunc(RenderDevice::OFF);
        device.apply();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        batch->draw();
        Pixels p = readPixels(SIZE, SIZE);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(rgba[k], p.rgb[((size_t)256 * SIZE + 256) * 3 + k]) << c.what;
            EXPECT_EQ(rgba[k], p.rgb[((size_t)5 * SIZE + 500) * 3 + k]) << c.what;
        }
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << c.what;
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY)) << c.what;
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
        EXPECT_EQ(0, bound) << c.what;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound);
        EXPECT_EQ(0, bound) << c.what;
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError()) << c.what;
        delete batch;
    }
    GL_ARB_vertex_buffer_object = hadBuffers;
}

TEST_F(SceneGL, NewTargetsStartBlackWhereTheLevelDoesNotCoverThem) {
    // Above the closed room, looking up and away from it: nothing is drawn into
    // the views. The targets are made anew over memory that holds magenta.
    driver::fillNewTargets = true;
    reloadScene(*app, true, true);
    driver::fillNewTargets = false;
    app->position = v(0, 3000, 0);
    app->angles = v(-(float)M_PI / 2, 0, 0);
    app->flareSizes[0] = app->flareSizes[1] = 0;
    const Pixels combined = frame();
    int brightest = 0;
    for (unsigned char c : combined.rgb)
        brightest = std::max(brightest, (int)c);
    EXPECT_LE(brightest, 1);
    const Pixels view = target(3);
    EXPECT_EQ(0, view.rgb[0] + view.rgb[1] + view.rgb[2]);
    reloadScene(*app, true, true);
}

TEST_F(SceneGL, DriversWithFewTextureUnitsStillAverageAllEightViews) {
    app->aperture = 0.3f; // eight views that differ
    app->focalDistance = 200;
    const Pixels reference = frame();
    const struct {
        const char* what;
        GLint fixedUnits, imageUnits;
        int passes;
    } drivers[] = {
        {"4 fixed-function units, 16 for shaders", 4, 16, 0},
        {"2 and 4", 2, 4, 3},
        {"2 and 3", 2, 3, 4},
        {"2 and 2", 2, 2, 7},
    };
    for (const auto& d : drivers) {
        SCOPED_TRACE(d.what);
        driver::fixedUnits = d.fixedUnits;
        driver::imageUnits = d.imageUnits;
        app->destroyContext();
        ASSERT_TRUE(app->createContext());
        ASSERT_TRUE(app->load()) << errorTextForTest();
        EXPECT_EQ(d.fixedUnits, app->renderDevice->unitCount);
        EXPECT_EQ(d.imageUnits, app->renderDevice->samplerUnitCount);
        EXPECT_EQ(d.passes, app->foldPassCount);
        while (glGetError() != GL_NO_ERROR) {
        }
        const Pixels combined = frame();
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        int worst = 0;
        double sum = 0;
        for (size_t k = 0; k < reference.rgb.size(); k++) {
            const int d = (int)combined.rgb[k] - (int)reference.rgb[k];
            worst = std::max(worst, abs(d));
            sum += d;
        }
        // Each pass stores its mean once more with 8 bits.
        EXPECT_LE(worst, 3);
        EXPECT_LT(fabs(sum / reference.rgb.size()), 0.5);
    }
    driver::fixedUnits = driver::imageUnits = 0;
    app->destroyContext();
    ASSERT_TRUE(app->createContext());
    ASSERT_TRUE(app->load()) << errorTextForTest();
}

TEST_F(SceneGL, FramesAllocateNothing) {
    // Moving frames, and still ones (refining, then final) with both settings on.
    for (int settings : {(int)SETTING_OFF, (int)SETTING_ON}) {
        RefineWhenStill = AntiAliasing = settings;
        app->aperture = 0.2f;
        frameTime = 0.016f;
        // Long enough for the device's list of drawings in flight to reach its size.
        app->refineFrameLimit = 1000;
        for (int i = 0; i < 12; i++)
            app->drawFrame();
        app->refineFrameLimit = app->refinedFrames + 5;
        allocation_counter::start();
        for (int i = 0; i < 10; i++) {
            app->updateFrame();
            app->drawFrame();
        }
        long counted = allocation_counter::stop();
        glFinish();
        EXPECT_EQ(0, counted) << (settings == SETTING_ON ? "refining" : "moving");
    }
    app->refineFrameLimit = 32;
}

// Under the Window view size, a size the driver cannot draw into gives 512 x 512 views; the
// frames after that keep them instead of trying that size again and making the 512 ones
// anew, every frame. A new client size is tried.
TEST_F(SceneGL, AViewSizeTheDriverRefusesIsTriedOnceNotEveryFrame) {
    realFramebufferStatus = glCheckFramebufferStatusEXT;
    glCheckFramebufferStatusEXT = framebufferStatusOnly512;
    ViewSize = VIEW_SIZE_WINDOW;
    clientWidth = 640;
    clientHeight = 480;
    app->drawFrame();
    EXPECT_EQ(512, app->viewWidth);
    EXPECT_GT(driver::otherWidthTargets, 0);
    const TextureHandle first = app->renderTargets[0];
    driver::otherWidthTargets = 0;
    for (int i = 0; i < 5; i++)
        app->drawFrame();
    EXPECT_EQ(0, driver::otherWidthTargets) << "640 x 480 tried again";
    EXPECT_EQ(first, app->renderTargets[0]);
    EXPECT_EQ(512, app->viewWidth);
    clientWidth = 800;
    clientHeight = 600;
    app->drawFrame();
    EXPECT_GT(driver::otherWidthTargets, 0) << "a new size is tried";
    EXPECT_EQ(512, app->viewWidth);
    glCheckFramebufferStatusEXT = realFramebufferStatus;
    clientWidth = 640;
    clientHeight = 480;
    app->drawFrame();
    EXPECT_EQ(640, app->viewWidth);
    ViewSize = VIEW_SIZE_512;
    clientWidth = clientHeight = SIZE;
    app->drawFrame();
    EXPECT_EQ(512, app->viewWidth);
}

} // namespace
