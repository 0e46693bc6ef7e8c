// The scene's frame against a bare loop. Both draw the level eight times into
// the same eight 512 x 512 targets and combine them in an 800 x 600 window,
// along the same camera path: once as the program does it (SceneApp's
// updateFrame, drawFrame, drawGUI and endFrame, through the render device and
// its state cache), once as plain OpenGL calls on the same GL objects with no
// framework around them. Reports the median, 95th percentile and largest frame
// time of each, and the ratio of the medians.
//
//   build/bench/scene/bench_scene_frame [--frames N]
// Runs under its own virtual X server when no display is set. Uses the data
// tree of the build when it exists, else the scene's fixture tree.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/main_loop.h"
#include "render/gl.h"
#include "render/gl_extensions.h"
#include "render/render_device.h"
#include "scene/scene_app.h"
#include "scene_data.h"

namespace {

const int WIDTH = 800, HEIGHT = 600;

struct Stats {
    double median, p95, max;
};

Stats summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    Stats s;
    s.median = ms[ms.size() / 2];
    s.p95 = ms[std::min(ms.size() - 1, (size_t)std::ceil(ms.size() * 0.95) - 1)];
    s.max = ms.back();
    return s;
}

// The fixed flight: from the start, swinging the view and drifting along it.
void cameraAt(SceneApp& app, int frame, vec3 start) {
    float t = (float)frame * 0.05f;
    app.angles = vec3{0.1f * sinf(t * 0.7f), -1.9f + 0.6f * sinf(t * 0.5f), 0};
    vec3 dir = app.viewDirection();
    app.moveCamera(start + (120.0f * sinf(t * 0.3f)) * dir);
}

double now() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- The bare loop ----------------------------------------------------------

struct Bare {
    SceneApp* app;
    GLuint lighting, combine;
    GLuint targetTexture[8], framebuffer[8];
    GLuint base[3], lightmap, flare;

    GLuint texture(TextureHandle h) {
        TextureRecord* r = app->renderDevice->textureRecord(h);
        return r ? r->glTexture : 0;
    }

    void setUp(SceneApp* a) {
        app = a;
        RenderDevice& device = *app->renderDevice;
        lighting = device.shaderRecord(app->lightingShaders[0])->program;
        combine = device.shaderRecord(app->combineShader)->program;
        for (int i = 0; i < 8; i++) {
            TextureRecord* r = device.textureRecord(app->renderTargets[i]);
            targetTexture[i] = r->glTexture;
            framebuffer[i] = r->framebuffer;
        }
        for (int k = 0; k < 3; k++)
            base[k] = texture(app->baseTextures[k]);
        lightmap = texture(app->lightmapTexture);
        flare = texture(app->flareTexture);
        glUseProgramObjectARB(lighting);
        glUniform1iARB(glGetUniformLocationARB(lighting, "Base"), 0);
        glUniform1iARB(glGetUniformLocationARB(lighting, "LightMap"), 1);
        glUseProgramObjectARB(combine);
        const char* names[8] = {"Tex0", "Tex1", "Tex2", "Tex3", "Tex4", "Tex5", "Tex6", "Tex7"};
        for (int i = 0; i < 8; i++)
            glUniform1iARB(glGetUniformLocationARB(combine, names[i]), i);
        glUseProgramObjectARB(0);
    }

    void frame() {
        const float pitch = app->angles.x, yaw = app->angles.y;
        const vec3 dir = app->viewDirection();
        const float focal = app->focalDistance;
        const vec3 focus = app->position + focal * dir;
        const mat4 projection =
            transpose(perspectiveMatrix(1.5f, (float)HEIGHT / WIDTH, 0.1f, 6000));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glFrontFace(GL_CW);
        for (int i = 0; i < 8; i++) {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer[i]);
            glViewport(0, 0, 512, 512);
            glEnable(GL_CULL_FACE);
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(projection.m);
            glClear(GL_DEPTH_BUFFER_BIT);
            float angle = (float)i * 0.7853982f, s = app->aperture / sqrtf(focal);
            mat4 view = transpose(translate(vec3{0, 0, focal}) *
                                  rotateXY(cosf(angle) * s - pitch, sinf(angle) * s - yaw) *
                                  translate(-focus));
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(view.m);
            glUseProgramObjectARB(lighting);
            glActiveTextureARB(GL_TEXTURE1_ARB);
            glBindTexture(GL_TEXTURE_2D, lightmap);
            for (unsigned k = 0; k < app->model->batches.count && k < 3; k++) {
                glActiveTextureARB(GL_TEXTURE0_ARB);
                glBindTexture(GL_TEXTURE_2D, base[k]);
                static_cast<GLBatch*>(app->model->batches.items[k])->draw();
            }
            glUseProgramObjectARB(0);
            glActiveTextureARB(GL_TEXTURE0_ARB);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, flare);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glDepthMask(GL_FALSE);
            glColor3f(1, 1, 1);
            vec3 right = vec3{view.m[0], view.m[4], view.m[8]},
                 up = vec3{view.m[1], view.m[5], view.m[9]};
            for (int f = 0; f < 2; f++) {
                vec3 p = app->flarePositions[f];
                float r = app->flareSizes[f];
                vec3 c[4] = {p + r * (up - right), p + r * (right + up), p + r * (right - up),
                             p - r * (right + up)};
                glBegin(GL_QUADS);
                glTexCoord2f(0, 0);
                glVertex3fv(&c[0].x);
                glTexCoord2f(1, 0);
                glVertex3fv(&c[1].x);
                glTexCoord2f(1, 1);
                glVertex3fv(&c[2].x);
                glTexCoord2f(0, 1);
                glVertex3fv(&c[3].x);
                glEnd();
            }
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_CULL_FACE);
        }
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, WIDTH, HEIGHT);
        glDisable(GL_DEPTH_TEST);
        glUseProgramObjectARB(combine);
        for (int i = 7; i >= 0; i--) {
            glActiveTextureARB(GL_TEXTURE0_ARB + i);
            glBindTexture(GL_TEXTURE_2D, targetTexture[i]);
        }
        glBegin(GL_QUADS);
        glVertex2f(-1, 1);
        glVertex2f(1, 1);
        glVertex2f(1, -1);
        glVertex2f(-1, -1);
        glEnd();
        glUseProgramObjectARB(0);
        for (int i = 7; i >= 0; i--) {
            glActiveTextureARB(GL_TEXTURE0_ARB + i);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        platform::swapBuffers(app->window);
    }
};

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 60;
    for (int i = 1; i + 1 < argc; i++)
        if (!strcmp(argv[i], "--frames")) frames = atoi(argv[i + 1]);
    if (frames < 5) frames = 5;
    if (!getenv("DISPLAY") && !getenv("SCENE_BENCH_NESTED")) {
        setenv("SCENE_BENCH_NESTED", "1", 1);
        std::vector<char*> args = {(char*)SCENE_WITH_XVFB, argv[0]};
        for (int i = 1; i < argc; i++)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(SCENE_WITH_XVFB, args.data());
        perror("bench_scene_frame: cannot start the virtual X server");
        return 1;
    }

    char scratch[] = "/tmp/scene-bench-XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    std::string root = SCENE_DEMO_ROOT;
    const char* source = "the build's data tree";
    if (!exists(root + "/Models/Quarnel/Map.vorn") || !exists(root + "/Dof/LightMap.dds")) {
        root = std::string(scratch) + "/demo";
        if (!scenedata::writeDataTree(root)) return 1;
        source = "the fixture data tree";
    }
    setenv("XDG_CONFIG_HOME", scratch, 1);
    if (chdir((root + "/Dof").c_str()) != 0) return 1;

    SceneApp* app = new SceneApp;
    appInstance = app;
    if (!platform::registerWindowClass("Demo", windowProcedure) || !app->init()) return 1;
    app->resetCamera();
    if (!platform::createWindow("Demo", "Title", platform::STYLE_OVERLAPPED, 0, 0, WIDTH, HEIGHT) ||
        !app->createContext() || !app->load()) {
        fprintf(stderr, "bench_scene_frame: the scene did not load\n");
        return 1;
    }
    const vec3 start = app->position;
    printf("Scene frame against a bare loop: %d frames each, %dx%d window, %s, %s\n", frames,
           clientWidth, clientHeight, source, (const char*)glGetString(GL_RENDERER));

    // Warm-up: the first frames also compile and upload on some drivers.
    for (int i = 0; i < 3; i++) {
        cameraAt(*app, i, start);
        app->drawFrame();
        app->endFrame();
    }
    std::vector<double> sceneTimes, bareTimes;
    Bare bare;
    bare.setUp(app);
    // Interleaved, so that both see the same machine load.
    for (int i = 0; i < frames; i++) {
        cameraAt(*app, i, start);
        frameTime = 0.016f;
        double t0 = now();
        app->updateFrame();
        app->beginFrame();
        app->drawFrame();
        app->drawGUI();
        app->endFrame();
        glFinish();
        double t1 = now();
        bare.frame();
        glFinish();
        double t2 = now();
        sceneTimes.push_back(t1 - t0);
        bareTimes.push_back(t2 - t1);
    }
    Stats a = summarise(sceneTimes), b = summarise(bareTimes);
    printf("%-10s %10s %10s %10s\n", "", "median ms", "p95 ms", "max ms");
    printf("%-10s %10.2f %10.2f %10.2f\n", "scene", a.median, a.p95, a.max);
    printf("%-10s %10.2f %10.2f %10.2f\n", "bare loop", b.median, b.p95, b.max);
    printf("median ratio scene / bare loop: %.3f (goal: at most 1.10)\n", a.median / b.median);
    app->destroyContext();
    std::filesystem::remove_all(scratch);
    return 0;
}
