// The level of the build's data tree, drawn by the program: from the camera's
// start and from points along the hall, in every direction, the closed level
// covers the views (no holes, no walls culled away), and the focus probe finds
// a wall in every direction. Skipped when the build has no data tree.
//
// A few single pixels may stay uncovered where an edge of one quad meets the
// middle of another's (a T-junction leaves rasterisation cracks); a hole or a
// wall culled away leaves thousands.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "built_level.h"
#include "framework/error_log.h"
#include "framework/main_loop.h"
#include "render/gl.h"
#include "render/gl_extensions.h"
#include "render/render_device.h"
#include "scene/scene_app.h"

namespace {

const int SIZE = 512;
const int CRACK_PIXELS = 16; // of 262144

class LevelCover : public ::testing::Test {
  protected:
    static SceneApp* app;
    static bool ready;
    static BuiltLevel level;

    static void TearDownTestSuite() { level.removeScratch(); }

    static void SetUpTestSuite() {
        level.open("cover", SIZE, SIZE);
        app = level.app;
        ready = app != nullptr;
    }

    void SetUp() override {
        if (!ready) GTEST_SKIP() << "no data tree in " << SCENE_DEMO_ROOT;
    }

    // Fills every view with a colour the level does not have, draws one frame
    // and counts the pixels of view 0 still showing it.
    static int uncovered() {
        for (int i = 0; i < SceneApp::VIEW_COUNT; i++) {
            TextureRecord* r = app->renderDevice->textureRecord(app->renderTargets[i]);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->framebuffer);
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        app->drawFrame();
        TextureRecord* r = app->renderDevice->textureRecord(app->renderTargets[0]);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->framebuffer);
        std::vector<unsigned char> rgb((size_t)SIZE * SIZE * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        int count = 0;
        for (size_t p = 0; p < rgb.size(); p += 3)
            count += rgb[p] == 255 && rgb[p + 1] == 0 && rgb[p + 2] == 255;
        return count;
    }
};

SceneApp* LevelCover::app = nullptr;
bool LevelCover::ready = false;
BuiltLevel LevelCover::level;

TEST_F(LevelCover, EveryDirectionShowsWallsAndFindsAFocus) {
    app->resetCamera();
    const vec3 start = app->position;
    const vec3 along = app->viewDirection();
    app->aperture = 0;
    frameTime = 10; // the focus settles at once
    int worst = 0;
    for (float forward : {0.0f, 400.0f, 800.0f}) {
        app->position = start;
        app->moveCamera(start + forward * along);
        for (int turn = 0; turn < 8; turn++)
            for (float pitch : {-0.7f, 0.0f, 0.7f}) {
                app->angles = vec3{pitch, -1.9f + (float)turn * 0.7853982f, 0};
                app->focalDistance = -1;
                int open = uncovered();
                worst = std::max(worst, open);
                EXPECT_LE(open, CRACK_PIXELS)
                    << "at " << forward << " along the hall, turn " << turn << ", pitch " << pitch;
                EXPECT_GT(app->focalDistance, 0) << "nothing in focus at " << forward << ", turn "
                                                 << turn << ", pitch " << pitch;
            }
    }
    RecordProperty("mostUncoveredPixels", worst);
}

} // namespace

namespace {

// Inside the closed level every way out first meets a wall from its front.
bool insideTheLevel(const BspTree& tree, const vec3& p) {
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dz = -1; dz <= 1; dz++) {
                vec3 dir = vec3{(float)dx, (float)dy + 0.01f, (float)dz};
                dir = normalize(dir);
                vec3 hit, normal;
                if (!tree.intersect(p, p + dir * 32768.0f, &hit, false, nullptr, &normal) ||
                    dot(normal, dir) >= 0)
                    return false;
            }
    return true;
}

} // namespace

// `setspeed 100000000` and one frame of a key asks for a move of some 3e7 units: in
// the level itself, in every direction from points along the hall, the camera ends
// inside, whatever the length of the move.
TEST_F(LevelCover, HugeMovesStayInTheLevel) {
    app->resetCamera();
    const vec3 start = app->position;
    const vec3 hall = app->viewDirection();
    for (float forward : {0.0f, 400.0f, 800.0f}) {
        const vec3 from = start + forward * hall;
        ASSERT_TRUE(insideTheLevel(app->bsp, from));
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                for (int dz = -1; dz <= 1; dz++) {
                    if (!dx && !dy && !dz) continue;
                    const vec3 dir = normalize(vec3{(float)dx, (float)dy, (float)dz + 0.21f});
                    for (float along : {1e4f, 3e7f, 1e20f}) {
                        app->position = from;
                        app->moveCamera(from + along * dir);
                        const vec3 p = app->position;
                        EXPECT_TRUE(insideTheLevel(app->bsp, p))
                            << "from " << forward << " along the hall, by " << along << " along "
                            << dir.x << ", " << dir.y << ", " << dir.z << ": ended at " << p.x
                            << ", " << p.y << ", " << p.z;
                    }
                }
    }
}
