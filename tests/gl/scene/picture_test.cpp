// The picture of the build's level as a user judges it, on a small window: the still
// picture's blur against the moving frame's copies and against many more aperture points,
// the anti-aliased edges against a supersampled view, and the light of six places. Skipped
// when the build has no data tree.
//
// DOF_PICTURES=folder keeps the pictures it measures there as PNG files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "built_level.h"
#include "framework/main_loop.h"
#include "framework/settings.h"
#include "image/image.h"
#include "render/gl.h"
#include "render/gl_extensions.h"
#include "render/render_device.h"
#include "scene/scene_app.h"

namespace {

const int WIDTH = 400, HEIGHT = 300;

// Luminance of a picture read back from GL (bottom row first).
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    float at(int x, int y) const {
        const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
};

struct Region {
    int x0, y0, x1, y1;
};

Picture readWindow() {
    Picture p;
    p.width = WIDTH;
    p.height = HEIGHT;
    p.rgb.resize((size_t)WIDTH * HEIGHT * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

void keep(const Picture& p, const char* name) {
    const char* folder = getenv("DOF_PICTURES");
    if (!folder) return;
    Image image;
    unsigned char* pixels = (unsigned char*)malloc(p.rgb.size());
    const size_t row = (size_t)p.width * 3;
    for (int y = 0; y < p.height; y++)
        memcpy(pixels + (size_t)(p.height - 1 - y) * row, &p.rgb[(size_t)y * row], row);
    image.setPixels(pixels, p.width, p.height, RGB8, true, false);
    image.writePNG((std::string(folder) + "/" + name + ".png").c_str(), true);
}

// Mean absolute Laplacian of the luminance: how much fine detail (or how many copies'
// edges) a region holds.
float laplacian(const Picture& p, Region r) {
    double sum = 0;
    int n = 0;
    for (int y = std::max(r.y0, 1); y < std::min(r.y1, p.height - 1); y++)
        for (int x = std::max(r.x0, 1); x < std::min(r.x1, p.width - 1); x++, n++)
            sum += fabsf(4 * p.at(x, y) - p.at(x - 1, y) - p.at(x + 1, y) - p.at(x, y - 1) -
                         p.at(x, y + 1));
    return n ? (float)(sum / n) : 0;
}

float meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (size_t k = 0; k < a.rgb.size(); k++)
        sum += abs((int)a.rgb[k] - (int)b.rgb[k]);
    return (float)(sum / (double)a.rgb.size());
}

class Picture_ : public ::testing::Test {
  protected:
    static SceneApp* app;
    static bool ready;
    static BuiltLevel level;

    static void TearDownTestSuite() { level.removeScratch(); }

    static void SetUpTestSuite() {
        level.open("picture", WIDTH, HEIGHT);
        app = level.app;
        ready = app != nullptr;
    }

    void SetUp() override {
        if (!ready) GTEST_SKIP() << "no data tree in " << SCENE_DEMO_ROOT;
        ASSERT_EQ(WIDTH, clientWidth);
        ASSERT_EQ(HEIGHT, clientHeight);
        ViewSize = VIEW_SIZE_WINDOW;
        RefineWhenStill = SETTING_OFF;
        AntiAliasing = SETTING_OFF;
        app->refineFrameLimit = 32;
        app->resetCamera();
        frameTime = 10; // the focus settles on the first frame
        app->drawFrame();
        frameTime = 0;
    }

    // The moving frame: the state is new, so nothing of a still picture is shown.
    static Picture moving() {
        app->stillState.clientWidth = -1;
        app->drawFrame();
        return readWindow();
    }

    // The still picture after `frames` frames (the moving one first).
    static Picture still(int frames) {
        Picture p = moving();
        for (int i = 1; i < frames; i++)
            app->drawFrame();
        return readWindow();
    }
};

SceneApp* Picture_::app = nullptr;
bool Picture_::ready = false;
BuiltLevel Picture_::level;

// Regions of the start view, in window pixels from the lower left: the far end of the
// nave where the focus lies, and the near pillar and floor well in front of it.
const Region IN_FOCUS = {180, 140, 220, 180};
const Region NEAR_PILLAR = {245, 70, 310, 250};
const Region NEAR_FLOOR = {20, 5, 380, 60};

// The moving frame at the widest aperture shows the eight copies; the still picture spreads
// them into a blur as smooth as many more points give, and what is in focus stays as sharp
// as the moving frame has it (with the same offsets, or none).
TEST_F(Picture_, TheStillPictureIsASmoothBlurThatKeepsTheFocus) {
    app->aperture = 0.3f;
    RefineWhenStill = SETTING_ON;
    for (int antiAliasing : {SETTING_ON, SETTING_OFF}) {
        SCOPED_TRACE(antiAliasing == SETTING_ON ? "anti-aliased" : "without anti-aliasing");
        AntiAliasing = antiAliasing;
        app->refineFrameLimit = 32;
        Picture today = moving();
        Picture refined = still(app->refineFrameLimit);
        app->refineFrameLimit = 128;
        Picture reference = still(128);
        const bool aa = antiAliasing == SETTING_ON;
        keep(today, aa ? "start-030-moving-aa" : "start-030-moving");
        keep(refined, aa ? "start-030-refined-aa" : "start-030-refined");
        for (Region r : {NEAR_PILLAR, NEAR_FLOOR}) {
            const float before = laplacian(today, r), after = laplacian(refined, r);
            printf("%s: out of focus (%d, %d)-(%d, %d): mean absolute Laplacian %.2f moving, "
                   "%.2f refined\n",
                   aa ? "AA on" : "AA off", r.x0, r.y0, r.x1, r.y1, before, after);
            EXPECT_LE(after, 0.5f * before) << "the copies still show at " << r.x0 << ", " << r.y0;
        }
        const float focusBefore = laplacian(today, IN_FOCUS);
        const float focusAfter = laplacian(refined, IN_FOCUS);
        printf("%s: in focus: mean absolute Laplacian %.2f moving, %.2f refined\n",
               aa ? "AA on" : "AA off", focusBefore, focusAfter);
        EXPECT_NEAR(focusBefore, focusAfter, 0.1f * focusBefore);
        const float off = meanDifference(refined, reference);
        printf("%s: refined against 1024 points: %.3f of 255 (the moving frame %.3f)\n",
               aa ? "AA on" : "AA off", off, meanDifference(today, reference));
        EXPECT_LE(off, 2.0f);
    }
}

// The first view's colour and depth, read from its target.
void readView(SceneApp& app, Picture& colour, std::vector<float>& depth) {
    TextureRecord* record = app.renderDevice->textureRecord(app.renderTargets[0]);
    colour.width = record->width;
    colour.height = record->height;
    colour.rgb.resize((size_t)colour.width * colour.height * 3);
    depth.resize((size_t)colour.width * colour.height);
    glFinish();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, record->framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, colour.width, colour.height, GL_RGB, GL_UNSIGNED_BYTE, colour.rgb.data());
    glReadPixels(0, 0, colour.width, colour.height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

double srgbDecode(double v) {
    return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
}

double srgbEncode(double v) {
    return v <= 0.0031308 ? v * 12.92 : 1.055 * pow(v, 1 / 2.4) - 0.055;
}

// Eye distance of a depth-buffer value under the scene's projection.
double eyeDistance(float depth) {
    const double n = 0.1, f = 6000, z = 2.0 * depth - 1.0;
    return 2 * n * f / (f + n - z * (f - n));
}

// The start view with the aperture closed, drawn with the anti-aliasing of the moving frame
// and of the still picture, against the same view drawn at four times the size each way and
// averaged over each pixel's 16 samples in linear light. Edge pixels are those whose 16
// samples see surfaces at clearly different distances: the outlines of the arches, pillars
// and beams.
TEST_F(Picture_, AntiAliasedEdgesComeCloseToSixteenSamplesAPixel) {
    app->aperture = 0;
    const int S = 4;
    clientWidth = WIDTH * S;
    clientHeight = HEIGHT * S;
    Picture big;
    std::vector<float> depth;
    moving();
    readView(*app, big, depth);
    clientWidth = WIDTH;
    clientHeight = HEIGHT;
    ASSERT_EQ(WIDTH * S, big.width) << "the driver cannot draw views that large";
    Picture reference;
    reference.width = WIDTH;
    reference.height = HEIGHT;
    reference.rgb.resize((size_t)WIDTH * HEIGHT * 3);
    std::vector<bool> edge((size_t)WIDTH * HEIGHT);
    int edges = 0;
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++) {
            double sum[3] = {0, 0, 0}, nearest = 1e30, farthest = 0;
            for (int j = 0; j < S; j++)
                for (int i = 0; i < S; i++) {
                    const size_t k = (size_t)(y * S + j) * big.width + (x * S + i);
                    for (int c = 0; c < 3; c++)
                        sum[c] += srgbDecode(big.rgb[k * 3 + c] / 255.0);
                    const double d = eyeDistance(depth[k]);
                    nearest = std::min(nearest, d);
                    farthest = std::max(farthest, d);
                }
            for (int c = 0; c < 3; c++)
                reference.rgb[((size_t)y * WIDTH + x) * 3 + c] =
                    (unsigned char)lround(srgbEncode(sum[c] / (S * S)) * 255);
            const bool outline = farthest > nearest * 1.1;
            edge[(size_t)y * WIDTH + x] = outline;
            edges += outline;
        }
    ASSERT_GT(edges, 500) << "the start view shows no outlines";
    auto edgeDifference = [&](const Picture& p) {
        double sum = 0;
        for (size_t k = 0; k < edge.size(); k++)
            if (edge[k])
                for (int c = 0; c < 3; c++)
                    sum += abs((int)p.rgb[k * 3 + c] - (int)reference.rgb[k * 3 + c]);
        return sum / (edges * 3.0);
    };
    Picture today = moving();
    AntiAliasing = SETTING_ON;
    Picture smoothed = moving();
    RefineWhenStill = SETTING_ON;
    Picture refined = still(app->refineFrameLimit);
    keep(reference, "start-000-16-samples");
    keep(today, "start-000-without-aa");
    keep(smoothed, "start-000-moving-aa");
    keep(refined, "start-000-refined-aa");
    const double before = edgeDifference(today), moved = edgeDifference(smoothed),
                 after = edgeDifference(refined);
    printf("%d edge pixels differ from 16 samples a pixel by %.2f without anti-aliasing, %.2f "
           "moving (eight offsets), %.2f still (%d frames)\n",
           edges, before, moved, after, app->refineFrameLimit);
    EXPECT_LE(after, before / 3);
    EXPECT_LE(moved, before * 0.4);
}

// The six places of the light's contact sheets (docs/contrast-*.jpg): position, then
// pitch and yaw.
const struct Place {
    const char* name;
    vec3 position;
    float pitch, yaw;
} PLACES[] = {
    {"start", {-390, -120, 390}, 0, -1.9f},
    {"nave-west", {1400, -100, 420}, 0.05f, 1.5708f},
    {"south-arcade", {-900, -80, 150}, -0.1f, -1.5708f},
    {"north-aisle", {-850, -100, 880}, 0.05f, -1.5708f},
    {"dais", {1300, -100, 300}, 0, -1.5708f},
    {"ceiling", {300, -100, 300}, -1.1f, -1.5708f},
};

// Luminance percentiles of a picture, in 0..255.
float percentile(const Picture& p, double share) {
    std::vector<float> values;
    values.reserve((size_t)p.width * p.height);
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            values.push_back(p.at(x, y));
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, (size_t)(share * (double)values.size()))];
}

float meanLuminance(const Picture& p) {
    double sum = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            sum += p.at(x, y);
    return (float)(sum / ((double)p.width * p.height));
}

// Every place has its light and its dark, and none is a dim murk: the mean luminance is at
// least 50 of 255 and the 5th to 95th percentiles span at least 120 (the flat lighting of
// before had places of a mean of 42 and a span of 38). The figures are printed for the
// record.
TEST_F(Picture_, EveryPlaceHasLightAndDark) {
    app->aperture = 0;
    AntiAliasing = SETTING_ON;
    for (const Place& place : PLACES) {
        SCOPED_TRACE(place.name);
        app->position = place.position;
        app->angles = vec3{place.pitch, place.yaw, 0};
        frameTime = 10;
        app->drawFrame();
        frameTime = 0;
        Picture p = moving();
        keep(p, (std::string("place-") + place.name).c_str());
        const float low = percentile(p, 0.05), high = percentile(p, 0.95), mean = meanLuminance(p);
        printf("%-13s luminance mean %5.1f, 5th percentile %5.1f, 95th %5.1f, spread %5.1f\n",
               place.name, mean, low, high, high - low);
        EXPECT_GE(high - low, 120.0f);
        EXPECT_GE(mean, 50.0f);
    }
}

} // namespace
