// The scene's frame against two loops of plain OpenGL on the same GL objects,
// along the same camera path:
//   scene      as the program does it (SceneApp's updateFrame, drawFrame,
//              drawGUI and endFrame, through the render device and its cache);
//   bare loop  the same drawing with the scene's own shaders and flares, with no
//              framework around it;
//   plain      the floor of the effect: the level drawn eight times into eight
//              plain RGBA8 targets of the views' size with a shader of base x
//              lightmap x 2 (the lightmap a plain texture), then a plain average
//              of the eight views on the window, and nothing else.
// Reports the median, 95th percentile and largest frame time of each, and the
// ratios of the medians. Then the camera stands still at the start: the frames that
// refine the still picture, and the final frames, which only show it, against the
// moving scene frame.
//
//   build/bench/scene/bench_scene_frame [--frames N] [--size WxH] [--view-size 512|window]
//                                       [--no-srgb] [--no-aa] [--no-refine] [--first-frame]
//                                       [--view-sizes]
// --view-size is the menu's "View size"; --no-srgb runs as on a driver without sRGB
// textures and writes, where the shaders decode and encode themselves; --no-aa and
// --no-refine turn "Anti-aliasing" and "Refine when still" off.
// --view-sizes times the moving scene frame in turns of eight frames along the flight: 512 x
// 512 views without anti-aliasing (the old default), 512 x 512 and window-sized views with
// it, and prints each against the first (how the first-run View size was chosen).
// --first-frame is the floor of a start (bench_start times it): it loads what the program
// loads (the level, its textures, the lightmap, the font and the flare), makes the plain
// floor's two programs, draws its first frame, presents it and ends.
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
#include "framework/settings.h"
#include "render/gl.h"
#include "render/gl_extensions.h"
#include "render/render_device.h"
#include "scene/scene_app.h"
#include "scene_data.h"

namespace {

int windowWidth = 800, windowHeight = 600;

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

// A frame as the program's main loop draws one: SceneApp's own steps, in its order.
void programFrame(SceneApp& app) {
    app.updateFrame();
    app.beginFrame();
    app.drawFrame();
    app.drawGUI();
    app.endFrame();
}

double now() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- The loops of plain OpenGL -----------------------------------------------

// The floor's two shaders: base x lightmap x 2, and the plain mean of the views.
const char* const PLAIN_LIGHTING_VERTEX = "varying vec2 baseCoord, lightCoord;\n"
                                          "void main() {\n"
                                          "  gl_Position = ftransform();\n"
                                          "  baseCoord = gl_MultiTexCoord0.xy;\n"
                                          "  lightCoord = gl_MultiTexCoord1.xy;\n"
                                          "}\n";
const char* const PLAIN_LIGHTING_FRAGMENT =
    "uniform sampler2D Base, LightMap;\n"
    "varying vec2 baseCoord, lightCoord;\n"
    "void main() {\n"
    "  gl_FragColor = texture2D(Base, baseCoord) * texture2D(LightMap, lightCoord) * 2.0;\n"
    "}\n";
const char* const PLAIN_COMBINE_VERTEX = "varying vec2 coord;\n"
                                         "void main() {\n"
                                         "  gl_Position = gl_Vertex;\n"
                                         "  coord = gl_Vertex.xy * 0.5 + 0.5;\n"
                                         "}\n";
const char* const PLAIN_COMBINE_FRAGMENT =
    "uniform sampler2D Tex0, Tex1, Tex2, Tex3, Tex4, Tex5, Tex6, Tex7;\n"
    "varying vec2 coord;\n"
    "void main() {\n"
    "  gl_FragColor = (texture2D(Tex0, coord) + texture2D(Tex1, coord) + texture2D(Tex2, coord)\n"
    "    + texture2D(Tex3, coord) + texture2D(Tex4, coord) + texture2D(Tex5, coord)\n"
    "    + texture2D(Tex6, coord) + texture2D(Tex7, coord)) * 0.125;\n"
    "}\n";

GLuint compile(GLenum stage, const char* text) {
    GLuint shader = glCreateShaderObjectARB(stage);
    glShaderSourceARB(shader, 1, &text, nullptr);
    glCompileShaderARB(shader);
    GLint ok = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &ok);
    if (!ok) {
        char log[2048] = "";
        glGetInfoLogARB(shader, sizeof log, nullptr, log);
        fprintf(stderr, "bench_scene_frame: a plain shader does not compile:\n%s\n", log);
        exit(1);
    }
    return shader;
}

GLuint program(const char* vertex, const char* fragment) {
    GLuint p = glCreateProgramObjectARB();
    glAttachObjectARB(p, compile(GL_VERTEX_SHADER_ARB, vertex));
    glAttachObjectARB(p, compile(GL_FRAGMENT_SHADER_ARB, fragment));
    glLinkProgramARB(p);
    GLint ok = 0;
    glGetObjectParameterivARB(p, GL_OBJECT_LINK_STATUS_ARB, &ok);
    if (!ok) {
        fprintf(stderr, "bench_scene_frame: a plain shader does not link\n");
        exit(1);
    }
    return p;
}

// The scene's drawing written out as GL calls: with the scene's shaders and its
// flares (the bare loop), or with the floor's shaders and nothing else (plain).
struct Loop {
    SceneApp* app;
    bool plain;
    GLuint lighting, combine;
    // The scene's two-pass combine of views smaller than the window (0: none).
    GLuint meanProgram = 0, stretchProgram = 0, meanTexture = 0, meanFramebuffer = 0;
    GLuint targetTexture[8], framebuffer[8];
    int targetWidth, targetHeight;
    GLuint base[3], lightmap, flare;

    GLuint texture(TextureHandle h) {
        TextureRecord* r = app->renderDevice->textureRecord(h);
        return r ? r->glTexture : 0;
    }

    void setUp(SceneApp* a, bool plainFloor) {
        app = a;
        plain = plainFloor;
        RenderDevice& device = *app->renderDevice;
        if (plain) {
            lighting = program(PLAIN_LIGHTING_VERTEX, PLAIN_LIGHTING_FRAGMENT);
            combine = program(PLAIN_COMBINE_VERTEX, PLAIN_COMBINE_FRAGMENT);
        } else {
            lighting = device.shaderRecord(app->lightingShaders[0])->program;
            combine = device.shaderRecord(app->combineShader)->program;
            if (app->combinesInTwoPasses()) {
                meanProgram = device.shaderRecord(app->meanShader)->program;
                stretchProgram = device.shaderRecord(app->stretchShader)->program;
                meanTexture = device.textureRecord(app->meanTarget)->glTexture;
                meanFramebuffer = device.textureRecord(app->meanTarget)->framebuffer;
            }
        }
        // The floor has targets and a lightmap of its own, of the plain kind: nothing of the
        // scene's sRGB decoding is done for it.
        // (Values, not the record: making textures may move the table.)
        const TextureRecord* views = device.textureRecord(app->renderTargets[0]);
        const int width = views->width, height = views->height;
        const unsigned filter = views->nearestFilter ? (unsigned)TEXFLAG_NEAREST : 0u;
        for (int i = 0; i < 8; i++) {
            TextureHandle h =
                plain ? device.newRenderTarget(width, height, RGBA8, false, false, filter)
                      : app->renderTargets[i];
            TextureRecord* r = device.textureRecord(h);
            targetTexture[i] = r->glTexture;
            framebuffer[i] = r->framebuffer;
            targetWidth = r->width;
            targetHeight = r->height;
        }
        for (int k = 0; k < 3; k++)
            base[k] = texture(app->baseTextures[k]);
        lightmap = plain ? texture(device.loadTexture(SCENE_LIGHTMAP_FILE, TEXFLAG_NO_MIPMAPS))
                         : texture(app->lightmapTexture);
        flare = texture(app->flareTexture);
        glUseProgramObjectARB(lighting);
        glUniform1iARB(glGetUniformLocationARB(lighting, "Base"), 0);
        glUniform1iARB(glGetUniformLocationARB(lighting, "LightMap"), 1);
        const char* names[8] = {"Tex0", "Tex1", "Tex2", "Tex3", "Tex4", "Tex5", "Tex6", "Tex7"};
        for (GLuint p : {combine, meanProgram, stretchProgram}) {
            if (!p) continue;
            glUseProgramObjectARB(p);
            for (int i = 0; i < 8; i++)
                glUniform1iARB(glGetUniformLocationARB(p, names[i]), i);
        }
        glUseProgramObjectARB(0);
    }

    void quad(bool encode) {
        if (encode) glEnable(GL_FRAMEBUFFER_SRGB_EXT);
        glBegin(GL_QUADS);
        glVertex2f(-1, 1);
        glVertex2f(1, 1);
        glVertex2f(1, -1);
        glVertex2f(-1, -1);
        glEnd();
        if (encode) glDisable(GL_FRAMEBUFFER_SRGB_EXT);
    }

    void drawFlares(const mat4& view) {
        // Fixed-function texturing: unit 0 alone, modulating the colour.
        for (int i = 7; i >= 1; i--) {
            glActiveTextureARB(GL_TEXTURE0_ARB + i);
            glDisable(GL_TEXTURE_2D);
        }
        glActiveTextureARB(GL_TEXTURE0_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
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
    }

    void frame() {
        const float pitch = app->angles.x, yaw = app->angles.y;
        const vec3 dir = app->viewDirection();
        const float focal = app->focalDistance;
        const vec3 focus = app->position + focal * dir;
        const mat4 projection = transpose(
            perspectiveMatrix(1.5f, (float)windowHeight / (float)windowWidth, 0.1f, 6000));
        // Every state the loop relies on is set here, whatever the loop before it left.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_FRAMEBUFFER_SRGB_EXT);
        glFrontFace(GL_CW);
        for (int i = 0; i < 8; i++) {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer[i]);
            glViewport(0, 0, targetWidth, targetHeight);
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
            if (!plain) drawFlares(view);
            glDisable(GL_CULL_FACE);
        }
        glDisable(GL_DEPTH_TEST);
        for (int i = 7; i >= 0; i--) {
            glActiveTextureARB(GL_TEXTURE0_ARB + i);
            glBindTexture(GL_TEXTURE_2D, targetTexture[i]);
        }
        if (meanProgram) {
            // The mean at the views' size into the sRGB target, then stretched.
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, meanFramebuffer);
            glUseProgramObjectARB(meanProgram);
            quad(true);
            glActiveTextureARB(GL_TEXTURE0_ARB);
            glBindTexture(GL_TEXTURE_2D, meanTexture);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            glViewport(0, 0, windowWidth, windowHeight);
            glUseProgramObjectARB(stretchProgram);
            quad(app->windowEncodes);
        } else {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            glViewport(0, 0, windowWidth, windowHeight);
            glUseProgramObjectARB(combine);
            quad(!plain && app->windowEncodes);
        }
        glUseProgramObjectARB(0);
        for (int i = 7; i >= 0; i--) {
            glActiveTextureARB(GL_TEXTURE0_ARB + i);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        platform::swapBuffers(app->window);
    }
};

// The floor of a start: the program's data, the floor's own two programs, one frame.
// The scratch folder goes before the frame: bench_start ends the program at its first swap.
int drawFloorFirstFrame(SceneApp* app, const char* scratch) {
    static const char* const baseFiles[3] = {
        "../Textures/floor_wood_4.dds", "../Textures/floor_wood_3.dds", "../Textures/floor6.dds"};
    RenderDevice& device = *app->renderDevice;
    app->renderTargets[0] = device.newRenderTarget(512, 512, RGBA8, false, false, TEXFLAG_SRGB);
    app->loadFont("../Textures/Fonts/Future.font", "../Textures/Fonts/Future.dds");
    app->flareTexture =
        device.loadTexture("../Textures/Particle.tga", TEXFLAG_CLAMP_S | TEXFLAG_CLAMP_T);
    for (int k = 0; k < 3; k++)
        app->baseTextures[k] = device.loadTexture(baseFiles[k], 0);
    if (app->renderTargets[0] < 0 || app->flareTexture < 0 || app->baseTextures[0] < 0 ||
        app->baseTextures[1] < 0 || app->baseTextures[2] < 0 || !app->model) {
        fprintf(stderr, "bench_scene_frame: the floor's data did not load\n");
        return 1;
    }
    app->model->uploadAll();
    Loop plain;
    plain.setUp(app, true);
    std::filesystem::remove_all(scratch);
    plain.frame();
    glFinish();
    return 0;
}

// The GL state the render device's cache holds after resetCurrentState: the scene's frame
// relies on it, and the loops of plain calls change it behind the cache's back.
void putBackDeviceState(RenderDevice& device) {
    glUseProgramObjectARB(0);
    for (int unit = device.unitCount - 1; unit >= 0; unit--) {
        glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP_ARB);
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glDisable(GL_BLEND);
    glBlendEquationEXT(GL_FUNC_ADD);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_FRAMEBUFFER_SRGB_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    device.resetCurrentState();
    device.setInitialState();
}

// False, with the view named, when one of the eight views has (nearly) nothing drawn: a loop
// that leaves out a state it needs draws black, and a black view is quickly drawn.
bool viewsLit(const char* loop, const GLuint* framebuffers, int width, int height) {
    std::vector<unsigned char> pixels((size_t)width * height * 4);
    bool lit = true;
    for (int i = 0; i < 8; i++) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffers[i]);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        size_t bright = 0;
        for (size_t p = 0; p < pixels.size(); p += 4)
            bright += pixels[p] > 8 || pixels[p + 1] > 8 || pixels[p + 2] > 8;
        if (bright * 20 < (size_t)width * height) {
            fprintf(stderr,
                    "bench_scene_frame: view %d of the %s is black (%zu of %d pixels lit)\n", i,
                    loop, bright, width * height);
            lit = false;
        }
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return lit;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 60;
    bool withoutSrgb = false, firstFrame = false, viewSizes = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--no-srgb"))
            withoutSrgb = true;
        else if (!strcmp(argv[i], "--no-aa"))
            AntiAliasing = SETTING_OFF;
        else if (!strcmp(argv[i], "--no-refine"))
            RefineWhenStill = SETTING_OFF;
        else if (!strcmp(argv[i], "--first-frame"))
            firstFrame = true;
        else if (!strcmp(argv[i], "--view-sizes"))
            viewSizes = true;
    }
    for (int i = 1; i + 1 < argc; i++) {
        if (!strcmp(argv[i], "--frames")) frames = atoi(argv[i + 1]);
        if (!strcmp(argv[i], "--view-size")) {
            if (strcmp(argv[i + 1], "512") && strcmp(argv[i + 1], "window")) {
                fprintf(stderr, "bench_scene_frame: --view-size takes 512 or window\n");
                return 2;
            }
            ViewSize = strcmp(argv[i + 1], "window") ? VIEW_SIZE_512 : VIEW_SIZE_WINDOW;
        }
        if (!strcmp(argv[i], "--size") &&
            (sscanf(argv[i + 1], "%dx%d", &windowWidth, &windowHeight) != 2 || windowWidth < 64 ||
             windowHeight < 64)) {
            fprintf(stderr, "bench_scene_frame: --size takes WxH, at least 64x64\n");
            return 2;
        }
    }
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
    if (!platform::createWindow("Demo", "Title", platform::STYLE_OVERLAPPED, 0, 0, windowWidth,
                                windowHeight) ||
        !app->createContext()) {
        fprintf(stderr, "bench_scene_frame: no window or no GL context\n");
        return 1;
    }
    // As on a driver without sRGB textures and writes: the shaders do all the decoding.
    if (withoutSrgb)
        GL_EXT_texture_sRGB = GL_EXT_framebuffer_sRGB = GL_ARB_framebuffer_sRGB = false;
    if (firstFrame) {
        int status = drawFloorFirstFrame(app, scratch);
        app->destroyContext();
        std::filesystem::remove_all(scratch);
        return status;
    }
    if (!app->load()) {
        fprintf(stderr, "bench_scene_frame: the scene did not load\n");
        return 1;
    }
    const vec3 start = app->position;
    windowWidth = clientWidth;
    windowHeight = clientHeight;
    const TextureRecord* view = app->renderDevice->textureRecord(app->renderTargets[0]);
    printf("Scene frame against a bare loop and the plain floor: %d frames each, %dx%d window, "
           "%dx%d views, %s, %s\n",
           frames, clientWidth, clientHeight, view->width, view->height, source,
           (const char*)glGetString(GL_RENDERER));
    printf("anti-aliasing %s, refine when still %s (%s)\n",
           AntiAliasing == SETTING_ON ? "on" : "off", RefineWhenStill == SETTING_ON ? "on" : "off",
           app->stillTarget >= 0 ? "a deep target" : "no deep target: refinement off");
    printf("linear light: views %s, window %s, lightmap %s\n",
           app->viewsDecoded ? "sRGB textures" : "decoded by the shader",
           app->windowEncodes ? "encodes (GL_FRAMEBUFFER_SRGB)" : "encoded by the shader",
           app->lightmapDecoded ? "an sRGB texture" : "decoded by the shader");

    if (viewSizes) {
        const struct {
            const char* name;
            int viewSize, antiAliasing;
        } choices[] = {{"512, no AA", VIEW_SIZE_512, SETTING_OFF},
                       {"512, AA", VIEW_SIZE_512, SETTING_ON},
                       {"window, AA", VIEW_SIZE_WINDOW, SETTING_ON}};
        const int count = 3, turn = 8, skipped = 2; // the first frames of a turn make targets
        std::vector<double> times[count];
        for (int i = 0, frame = 0; (int)times[count - 1].size() < frames; i++) {
            const int c = (i / turn) % count;
            ViewSize = choices[c].viewSize;
            AntiAliasing = choices[c].antiAliasing;
            cameraAt(*app, frame++, start);
            frameTime = 0.016f;
            double t0 = now();
            programFrame(*app);
            glFinish();
            if (i % turn >= skipped) times[c].push_back(now() - t0);
        }
        printf("moving frame by view size, %d frames each in turns of %d:\n", frames,
               turn - skipped);
        const double base = summarise(times[0]).median;
        for (int c = 0; c < count; c++) {
            Stats st = summarise(times[c]);
            printf("%-12s median %8.2f ms  p95 %8.2f ms  x first %6.3f\n", choices[c].name,
                   st.median, st.p95, st.median / base);
        }
        app->destroyContext();
        std::filesystem::remove_all(scratch);
        return 0;
    }

    // Warm-up: the first frames also compile and upload on some drivers.
    for (int i = 0; i < 3; i++) {
        cameraAt(*app, i, start);
        app->drawFrame();
        app->endFrame();
    }
    std::vector<double> sceneTimes, bareTimes, plainTimes;
    Loop bare, plain;
    bare.setUp(app, false);
    plain.setUp(app, true);
    // Interleaved, so that all three see the same machine load.
    for (int i = 0; i < frames; i++) {
        cameraAt(*app, i, start);
        frameTime = 0.016f;
        putBackDeviceState(*app->renderDevice);
        double t0 = now();
        programFrame(*app);
        glFinish();
        double t1 = now();
        bare.frame();
        glFinish();
        double t2 = now();
        plain.frame();
        glFinish();
        double t3 = now();
        sceneTimes.push_back(t1 - t0);
        bareTimes.push_back(t2 - t1);
        plainTimes.push_back(t3 - t2);
    }
    // One more frame of each, untimed, with its views checked before the next loop draws.
    GLuint sceneViews[8];
    for (int i = 0; i < 8; i++)
        sceneViews[i] = app->renderDevice->textureRecord(app->renderTargets[i])->framebuffer;
    putBackDeviceState(*app->renderDevice);
    programFrame(*app);
    bool lit = viewsLit("scene", sceneViews, bare.targetWidth, bare.targetHeight);
    bare.frame();
    lit = viewsLit("bare loop", bare.framebuffer, bare.targetWidth, bare.targetHeight) && lit;
    plain.frame();
    lit = viewsLit("plain floor", plain.framebuffer, plain.targetWidth, plain.targetHeight) && lit;
    if (!lit) {
        fprintf(stderr, "bench_scene_frame: a loop drew black views; its times mean nothing\n");
        return 1;
    }
    Stats a = summarise(sceneTimes), b = summarise(bareTimes), c = summarise(plainTimes);
    printf("%-10s %10s %10s %10s %14s\n", "", "median ms", "p95 ms", "max ms", "x plain floor");
    printf("%-10s %10.2f %10.2f %10.2f %14.3f\n", "scene", a.median, a.p95, a.max,
           a.median / c.median);
    printf("%-10s %10.2f %10.2f %10.2f %14.3f\n", "bare loop", b.median, b.p95, b.max,
           b.median / c.median);
    printf("%-10s %10.2f %10.2f %10.2f %14.3f\n", "plain", c.median, c.p95, c.max, 1.0);
    printf("median ratio scene / bare loop: %.3f (goal: at most 1.10)\n", a.median / b.median);
    printf("median ratio scene / plain floor: %.3f (goal: at most 1.15)\n", a.median / c.median);

    // The camera stands still: the frames that refine, then the final ones.
    if (RefineWhenStill == SETTING_ON && app->stillTarget >= 0) {
        cameraAt(*app, frames, start);
        std::vector<double> refining, still;
        for (int i = 0; (int)still.size() < frames; i++) {
            const bool final = app->stillPictureFinal();
            frameTime = 0.016f;
            double t0 = now();
            programFrame(*app);
            glFinish();
            (final ? still : refining).push_back(now() - t0);
        }
        Stats r = summarise(refining), f = summarise(still);
        printf("%-10s %10.2f %10.2f %10.2f %14.3f  (%zu frames, the first one moving)\n",
               "refining", r.median, r.p95, r.max, r.median / c.median, refining.size());
        printf("%-10s %10.2f %10.2f %10.2f %14.3f  (%zu frames)\n", "still", f.median, f.p95, f.max,
               f.median / c.median, still.size());
        printf("median ratio still / scene: %.3f (goal: at most 0.25)\n", f.median / a.median);
    }
    app->destroyContext();
    std::filesystem::remove_all(scratch);
    return 0;
}
