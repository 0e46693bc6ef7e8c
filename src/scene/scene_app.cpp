// SceneApp: start-up (init, load, unload, exit), the depth-of-field frame and the
// flares; the camera moves through scene/camera_motion.
#include "render/gl.h"
#include "render/gl_extensions.h"
#include "render/gl_render_device.h"
#include "scene/scene_app.h"
#include "scene/camera_motion.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

#include "framework/console.h"
#include "framework/error_log.h"
#include "framework/screenshot.h"
#include "framework/menu.h"
#include "framework/settings.h"
#include "foundation/tokenizer.h"
#include "platform/platform.h"

namespace {

const float APERTURE_SPEED = 0.3f; // per second
const float APERTURE_MAX = SceneApp::APERTURE_MAX;
const float FOCUS_PROBE_LENGTH = 32768.0f;
const float FOCUS_SMOOTHING = 0.01f; // share of the old distance left after one second
const float FIELD_OF_VIEW = 1.5f;    // horizontal
const float NEAR_PLANE = 0.1f;
const float FAR_PLANE = 6000.0f;
const float VIEW_ANGLE_STEP = 0.7853982f;
const int RENDER_TARGET_SIZE = 512;
// The baker stores the lightmap with the sRGB curve, which an sRGB texture decodes for
// nothing where the driver has one; the lighting shader's own decode stays for drivers
// without. (A lightmap stored with another curve would have to be loaded as it is.)
const bool LIGHTMAP_STORED_SRGB = true;
// Frames of eight points that make the still picture final: 256 points of the disc, past
// which the picture changes by less than a step of 255 from frame to frame.
const int REFINE_FRAMES = 32;
// A focus that eases by less than this share of its distance moves nothing by a visible
// amount: the still picture goes on with it.
const float STILL_FOCUS_TOLERANCE = 0.002f;
// Deep formats for the still picture's running mean, best first.
const PixelFormat STILL_FORMATS[] = {RGBA16F, RGBA16};
// Eight sub-pixel offsets in sixteenths of a texel, each row and each column once (a rook
// pattern), spread so that no two are close.
const int ROOK_OFFSETS[SceneApp::VIEW_COUNT][2] = {{1, -3}, {-1, 3},  {5, 1}, {-3, -5},
                                                   {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};

const char* const BASE_TEXTURE_FILES[SceneApp::BASE_TEXTURE_COUNT] = {
    "../Textures/floor_wood_4.dds", "../Textures/floor_wood_3.dds", "../Textures/floor6.dds"};
const char* const FONT_FILE = "../Textures/Fonts/Future.font";
const char* const FONT_TEXTURE_FILE = "../Textures/Fonts/Future.dds";
const char* const FLARE_TEXTURE_FILE = "../Textures/Particle.tga";
const char* const LIGHTING_SHADER_FILE = "lighting.shd";
const char* const COMBINE_SHADER_FILE = "combine.shd";
const char* const COMBINE_SAMPLERS[SceneApp::VIEW_COUNT] = {"Tex0", "Tex1", "Tex2", "Tex3",
                                                            "Tex4", "Tex5", "Tex6", "Tex7"};

// Into the error log, which the entry point shows (or prints, in a benchmark).
void refuse(const char* text) {
    addError(text);
}

} // namespace

const char* const SCENE_DATA_FILES[] = {SCENE_MODEL_FILE,
                                        SCENE_LIGHTMAP_FILE,
                                        LIGHTING_SHADER_FILE,
                                        COMBINE_SHADER_FILE,
                                        FLARE_TEXTURE_FILE,
                                        "../Textures/floor_wood_4.dds",
                                        "../Textures/floor_wood_3.dds",
                                        "../Textures/floor6.dds",
                                        FONT_FILE,
                                        FONT_TEXTURE_FILE,
                                        nullptr};

SceneApp::SceneApp()
    : focusPoint{0, 0, 0}, focalDistance(200), aperture(0.15f), combineShader(-1), model(nullptr),
      lightmapTexture(-1), flareTexture(-1), viewsDecoded(false), windowEncodes(false),
      meanEncodes(false), lightmapDecoded(false), viewWidth(0), viewHeight(0), viewSizeLimit(0),
      refusedViewWidth(0), refusedViewHeight(0), meanTarget(-1), meanShader(-1), stretchShader(-1),
      foldPassCount(0), stillTarget(-1), accumulateShader(-1), stillShader(-1),
      stillFormats(STILL_FORMATS),
      stillFormatCount((int)(sizeof STILL_FORMATS / sizeof *STILL_FORMATS)), refinedFrames(0),
      refineFrameLimit(REFINE_FRAMES), stillState{}, sampleSet(0) {
    stillState.clientWidth = -1; // no frame drawn yet
    flarePositions[0] = vec3{800, 0, 750};
    flarePositions[1] = vec3{-400, 0, 160};
    flareSizes[0] = flareSizes[1] = 50;
    for (int i = 0; i < VIEW_COUNT; i++)
        lightingShaders[i] = renderTargets[i] = foldShaders[i] = -1;
    for (int i = 0; i < BASE_TEXTURE_COUNT; i++)
        baseTextures[i] = -1;
}

SceneApp::~SceneApp() {
    delete model;
}

// ---- Start-up ----------------------------------------------------------------

bool SceneApp::init() {
    GLModel* level = new GLModel;
    const char* reason = nullptr;
    // A missing or damaged level is refused rather than shown as an empty void, the
    // way a missing texture is.
    if (!level->load(SCENE_MODEL_FILE, &reason)) {
        char text[300];
        if (reason == MODEL_CANNOT_OPEN)
            snprintf(text, sizeof text, "Couldn't load \"%s\"", SCENE_MODEL_FILE);
        else
            snprintf(text, sizeof text, "The level \"%s\" is damaged: %s", SCENE_MODEL_FILE,
                     reason);
        refuse(text);
        delete level;
        return false;
    }
    return initWithModel(level);
}

bool SceneApp::initWithModel(GLModel* level) {
    delete model;
    model = level;
    char reason[200];
    if (!checkLevelModel(*model, reason, sizeof reason)) {
        char text[320];
        snprintf(text, sizeof text, "The level \"%s\" cannot be used: %s", SCENE_MODEL_FILE,
                 reason);
        refuse(text);
        return false;
    }
    addLightmapAttribute(*model);
    if (!layoutLightmap(*model, lightmapLayout)) {
        refuse("Lightmap too small for the level \"" SCENE_MODEL_FILE
               "\": its walls do not fit one 256 x 256 lightmap");
        return false;
    }
    addLevelTriangles(*model, lightmapLayout, bsp);
    if (!bsp.build(3, 1, 2)) {
        refuse("The level's walls cut each other too often to build its collision tree");
        return false;
    }
    flarePositions[0] = vec3{800, 0, 750};
    flarePositions[1] = vec3{-400, 0, 160};
    flareSizes[0] = flareSizes[1] = 50;
    focalDistance = 200;
    aperture = 0.15f;
    return true;
}

bool SceneApp::exit() {
    delete model;
    model = nullptr;
    return true;
}

bool SceneApp::load() {
    if (!(GL_ARB_shader_objects && GL_ARB_vertex_shader && GL_ARB_fragment_shader &&
          GL_ARB_shading_language_100)) {
        addError(
            "Update the graphics driver: OpenGL 2.0 with GLSL is needed, and this one has no "
            "GLSL support (GL_ARB_shader_objects, GL_ARB_vertex_shader, GL_ARB_fragment_shader, "
            "GL_ARB_shading_language_100)\n");
        return false;
    }
    RenderDevice& device = *renderDevice;
    GLint most = RENDER_TARGET_SIZE, mostBuffer = RENDER_TARGET_SIZE;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &mostBuffer);
    viewSizeLimit = mostBuffer < most ? mostBuffer : most;
    // Nothing of an earlier context is left to delete; a new context may make any size.
    viewWidth = viewHeight = 0;
    refusedViewWidth = refusedViewHeight = 0;
    combineShader = meanShader = stretchShader = accumulateShader = stillShader = -1;
    meanTarget = stillTarget = -1;
    refinedFrames = 0;
    stillState.clientWidth = -1;
    foldPassCount = 0;
    for (int i = 0; i < VIEW_COUNT; i++)
        renderTargets[i] = foldShaders[i] = -1;
    if (!fitRenderTargets()) return false;
    loadFont(FONT_FILE, FONT_TEXTURE_FILE);
    flareTexture =
        device.loadTexture(FLARE_TEXTURE_FILE, TEXFLAG_CLAMP_S | TEXFLAG_CLAMP_T | 0x400);
    if (flareTexture < 0) return false;
    for (int i = 0; i < BASE_TEXTURE_COUNT; i++) {
        baseTextures[i] = device.loadTexture(BASE_TEXTURE_FILES[i], 0);
        if (baseTextures[i] < 0) return false;
    }
    lightmapTexture = device.loadTexture(SCENE_LIGHTMAP_FILE,
                                         TEXFLAG_NO_MIPMAPS |
                                             (LIGHTMAP_STORED_SRGB ? (unsigned)TEXFLAG_SRGB : 0u));
    if (lightmapTexture < 0) return false;
    // A lightmap baked for another layout still loads, but its light falls in
    // the wrong places; say so where a developer will see it.
    const TextureRecord* lightmap = device.textureRecord(lightmapTexture);
    if (lightmap && (lightmap->width != (int)lightmapLayout.width ||
                     lightmap->height != (int)lightmapLayout.height))
        fprintf(
            stderr,
            "%s is %dx%d but the level's lightmap atlas is %ux%u: bake it again for this level\n",
            SCENE_LIGHTMAP_FILE, lightmap->width, lightmap->height, lightmapLayout.width,
            lightmapLayout.height);
    lightmapDecoded = lightmap && lightmap->srgb;

    // The shaders are told by a define what the textures and the window already do, so
    // that they spend no power function on it; one file keeps every variant side by side.
    const char* lightingDefines = lightmapDecoded ? "#define LIGHTMAP_DECODED\n" : nullptr;
    for (int i = 0; i < VIEW_COUNT; i++) {
        lightingShaders[i] = device.loadShader(LIGHTING_SHADER_FILE, lightingDefines);
        if (lightingShaders[i] < 0) return false;
    }
    if (!loadCombineShader()) return false;
    if (model) model->uploadAll();
    return true;
}

bool SceneApp::loadCombineShader() {
    RenderDevice& device = *renderDevice;
    device.deleteShader(combineShader);
    windowEncodes = viewsDecoded && framebufferEncodesSRGB();
    const char* defines = !viewsDecoded   ? nullptr
                          : windowEncodes ? "#define VIEWS_DECODED\n#define WINDOW_ENCODES\n"
                                          : "#define VIEWS_DECODED\n";
    combineShader = device.loadShader(COMBINE_SHADER_FILE, defines);
    if (combineShader < 0) return false;
    // The still picture is kept in linear light: the fold writes it as it is, and showing it
    // encodes it as the combine would.
    device.deleteShader(accumulateShader);
    device.deleteShader(stillShader);
    accumulateShader = device.loadShader(
        COMBINE_SHADER_FILE,
        viewsDecoded ? "#define VIEWS_DECODED\n#define WINDOW_ENCODES\n#define ACCUMULATE\n"
                     : "#define WINDOW_ENCODES\n#define ACCUMULATE\n");
    stillShader = device.loadShader(
        COMBINE_SHADER_FILE,
        !viewsDecoded   ? "#define STILL_PICTURE\n"
        : windowEncodes ? "#define VIEWS_DECODED\n#define WINDOW_ENCODES\n#define STILL_PICTURE\n"
                        : "#define VIEWS_DECODED\n#define STILL_PICTURE\n");
    if (accumulateShader < 0 || stillShader < 0) return false;
    device.deleteShader(meanShader);
    device.deleteShader(stretchShader);
    meanShader = stretchShader = -1;
    // The mean target is an sRGB target: with GL_FRAMEBUFFER_SRGB it encodes what is written
    // into it; a driver without that stores what comes, so the shader encodes.
    meanEncodes = viewsDecoded && (GL_EXT_framebuffer_sRGB || GL_ARB_framebuffer_sRGB);
    if (!loadFoldShaders()) return false;
    if (!viewsDecoded) return true;
    meanShader = device.loadShader(COMBINE_SHADER_FILE,
                                   meanEncodes ? "#define VIEWS_DECODED\n#define WINDOW_ENCODES\n"
                                               : "#define VIEWS_DECODED\n");
    stretchShader = device.loadShader(
        COMBINE_SHADER_FILE,
        windowEncodes ? "#define VIEWS_DECODED\n#define WINDOW_ENCODES\n#define ONE_VIEW\n"
                      : "#define VIEWS_DECODED\n#define ONE_VIEW\n");
    return meanShader >= 0 && stretchShader >= 0;
}

// The extra pass pays once the window has clearly more pixels than a view: on Mesa's
// software renderer (2 cores) it is dearer at 640 x 480 over 512 x 512 views, cheaper at
// 800 x 600 and far cheaper at 1280 x 1024.
bool SceneApp::combinesInTwoPasses() const {
    const double window = (double)clientWidth * clientHeight;
    const double view = (double)viewWidth * viewHeight;
    return meanTarget >= 0 && meanShader >= 0 && stretchShader >= 0 && window >= 1.5 * view &&
           !foldsCombine();
}

// ---- Combining in passes -------------------------------------------------------

bool SceneApp::foldsCombine() const {
    return renderDevice && renderDevice->samplerUnitCount < VIEW_COUNT;
}

void SceneApp::foldPassViews(int pass, int& first, int& count) const {
    // The guaranteed two units at least: the mean so far and one view.
    int units = renderDevice->samplerUnitCount < 2 ? 2 : renderDevice->samplerUnitCount;
    if (pass == 0) {
        first = 0;
        count = units;
        return;
    }
    first = units + (pass - 1) * (units - 1);
    count = VIEW_COUNT - first < units - 1 ? VIEW_COUNT - first : units - 1;
}

bool SceneApp::loadFoldShaders() {
    RenderDevice& device = *renderDevice;
    for (int k = 0; k < foldPassCount; k++) {
        device.deleteShader(foldShaders[k]);
        foldShaders[k] = -1;
    }
    foldPassCount = 0;
    if (!foldsCombine()) return true;
    int done = 0;
    for (int pass = 0; done < VIEW_COUNT; pass++) {
        int first, count;
        foldPassViews(pass, first, count);
        const int read = pass == 0 ? count : count + 1; // with the mean so far as Tex0
        const int covered = done + count;
        const bool last = covered == VIEW_COUNT;
        // Each view weighs an eighth in the end; the mean so far weighs the views it holds.
        const double firstWeight = pass == 0 ? 1.0 / covered : (double)done / covered;
        const bool encodes = last ? windowEncodes : meanEncodes;
        char defines[200];
        snprintf(defines, sizeof defines,
                 "%s%s#define VIEWS %d\n#define FIRST_WEIGHT %.9f\n#define WEIGHT %.9f\n",
                 viewsDecoded ? "#define VIEWS_DECODED\n" : "",
                 encodes ? "#define WINDOW_ENCODES\n" : "", read, firstWeight, 1.0 / covered);
        foldShaders[pass] = device.loadShader(COMBINE_SHADER_FILE, defines);
        foldPassCount = pass + 1;
        if (foldShaders[pass] < 0) return false;
        done = covered;
    }
    return true;
}

void SceneApp::drawFoldedCombine() {
    RenderDevice& device = *renderDevice;
    // The mean so far goes back and forth between meanTarget and view 0, which the first
    // pass has read.
    TextureHandle store[2] = {meanTarget, renderTargets[0]};
    TextureHandle textures[VIEW_COUNT + 1];
    for (int pass = 0; pass < foldPassCount; pass++) {
        int first, count;
        foldPassViews(pass, first, count);
        int n = 0;
        if (pass > 0) textures[n++] = store[(pass - 1) % 2];
        for (int i = 0; i < count; i++)
            textures[n++] = renderTargets[first + i];
        const bool last = pass == foldPassCount - 1;
        if (last) {
            device.changeToMainTarget();
        } else {
            device.changeRenderTarget(store[pass % 2], -1, 0);
            glDisable(GL_CULL_FACE);
        }
        drawCombine(foldShaders[pass], textures, n, last ? windowEncodes : meanEncodes);
    }
}

void SceneApp::wantedViewSize(int& width, int& height) const {
    width = height = RENDER_TARGET_SIZE;
    if (ViewSize != VIEW_SIZE_WINDOW) return;
    const int most = viewSizeLimit > 0 ? viewSizeLimit : RENDER_TARGET_SIZE;
    width = clientWidth < 1 ? 1 : clientWidth > most ? most : clientWidth;
    height = clientHeight < 1 ? 1 : clientHeight > most ? most : clientHeight;
}

bool SceneApp::fitRenderTargets() {
    int width, height;
    wantedViewSize(width, height);
    if (width == viewWidth && height == viewHeight) return true;
    if (width == refusedViewWidth && height == refusedViewHeight && viewWidth > 0) return true;
    refusedViewWidth = refusedViewHeight = 0;
    RenderDevice& device = *renderDevice;
    for (int attempt = 0; attempt < 2; attempt++) {
        for (int i = 0; i < VIEW_COUNT; i++) {
            device.deleteTexture(renderTargets[i]);
            renderTargets[i] = -1;
        }
        device.deleteTexture(meanTarget);
        device.deleteTexture(stillTarget);
        meanTarget = stillTarget = -1;
        refinedFrames = 0;
        // Targets of the window's own size are read at their texel centres: filtering would
        // only cost.
        const unsigned filter =
            width == clientWidth && height == clientHeight ? (unsigned)TEXFLAG_NEAREST : 0u;
        bool made = true;
        for (int i = 0; i < VIEW_COUNT && made; i++) {
            renderTargets[i] =
                device.newRenderTarget(width, height, RGBA8, false, false, TEXFLAG_SRGB | filter);
            made = renderTargets[i] >= 0;
        }
        if (made) {
            viewWidth = width;
            viewHeight = height;
            // All eight come from one driver with one format: they agree. Should a new size
            // have come out otherwise, the combine must follow (at load it is made next).
            const bool decoded = device.textureRecord(renderTargets[0])->srgb;
            const bool changed = decoded != viewsDecoded;
            viewsDecoded = decoded;
            // Without it the views are combined straight onto the window, unless the combine
            // needs it to go in passes.
            if (decoded || foldsCombine()) {
                meanTarget = device.newRenderTarget(width, height, RGBA8, false, false,
                                                    decoded ? (unsigned)TEXFLAG_SRGB : 0u);
                const TextureRecord* mean = device.textureRecord(meanTarget);
                if (mean && !mean->srgb && decoded) {
                    device.deleteTexture(meanTarget);
                    meanTarget = -1;
                }
            }
            makeStillTarget(filter);
            return !changed || combineShader < 0 || loadCombineShader();
        }
        if (width == RENDER_TARGET_SIZE && height == RENDER_TARGET_SIZE) break;
        fprintf(stderr, "The %dx%d views could not be made; the views stay 512x512\n", width,
                height);
        refusedViewWidth = width;
        refusedViewHeight = height;
        width = height = RENDER_TARGET_SIZE;
    }
    viewWidth = viewHeight = 0;
    return false;
}

void SceneApp::makeStillTarget(unsigned filterFlags) {
    RenderDevice& device = *renderDevice;
    for (int f = 0; f < stillFormatCount && stillTarget < 0; f++) {
        stillTarget = device.newRenderTarget(viewWidth, viewHeight, stillFormats[f], false, false,
                                             filterFlags);
        const TextureRecord* record = device.textureRecord(stillTarget);
        if (!record) continue;
        // A driver may store a format it does not have with fewer bits; 8 bits would band
        // the running mean, and then the moving frame is all there is.
        GLint bits = 0;
        glPushAttrib(GL_TEXTURE_BIT);
        glBindTexture(GL_TEXTURE_2D, record->glTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &bits);
        glPopAttrib();
        if (bits > 8) break;
        device.deleteTexture(stillTarget);
        stillTarget = -1;
    }
    refinedFrames = 0;
}

bool SceneApp::unload() {
    return true;
}

// ---- Camera ------------------------------------------------------------------

void SceneApp::resetCamera() {
    position = vec3{-390, -120, 390};
    angles = vec3{0, -1.9f, 0};
}

void SceneApp::moveCamera(const vec3& proposed) {
    position = moveThroughWalls(bsp, position, proposed);
}

vec3 SceneApp::viewDirection() const {
    const float pitch = angles.x, yaw = angles.y;
    return vec3{-sinf(yaw) * cosf(pitch), -sinf(pitch), cosf(pitch) * cosf(yaw)};
}

// ---- Frame -------------------------------------------------------------------

void SceneApp::updateFocus() {
    const bool wider = keyHeld(platform::VK_ADD), narrower = keyHeld(platform::VK_SUBTRACT);
    if (wider) {
        aperture += frameTime * APERTURE_SPEED;
        if (aperture > APERTURE_MAX) aperture = APERTURE_MAX;
    }
    if (narrower) {
        aperture -= frameTime * APERTURE_SPEED;
        if (aperture < 0) aperture = 0;
    }
    // The foot of the window says it while it changes and for the status line's time after.
    if (wider || narrower) {
        String text;
        apertureText(text);
        showStatusLine(text.data);
    }
    const vec3 dir = viewDirection();
    vec3 hit;
    if (bsp.intersect(position, position + FOCUS_PROBE_LENGTH * dir, &hit, true, nullptr)) {
        const float d = length(position - hit);
        const float keep = (float)pow((double)FOCUS_SMOOTHING, (double)frameTime);
        focalDistance = lerp(d, focalDistance, keep);
    }
    focusPoint = position + focalDistance * dir;
}

SceneApp::StillState SceneApp::currentStillState() const {
    StillState now;
    now.position = position;
    now.angles = angles;
    now.focalDistance = focalDistance;
    now.aperture = aperture;
    for (int f = 0; f < FLARE_COUNT; f++) {
        now.flarePositions[f] = flarePositions[f];
        now.flareSizes[f] = flareSizes[f];
    }
    now.clientWidth = clientWidth;
    now.clientHeight = clientHeight;
    now.viewWidth = viewWidth;
    now.viewHeight = viewHeight;
    now.antiAliasing = AntiAliasing;
    return now;
}

namespace {

bool same(const vec3& a, const vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

bool SceneApp::refinesThisFrame() {
    const StillState now = currentStillState();
    const StillState& was = stillState;
    // The fold reads all eight views in one pass; where the driver cannot, the combine's own
    // passes keep their mean in view 0, and every frame stays the moving one.
    bool still = RefineWhenStill == SETTING_ON && stillTarget >= 0 && accumulateShader >= 0 &&
                 stillShader >= 0 && foldPassCount == 0 && same(now.position, was.position) &&
                 same(now.angles, was.angles) && now.aperture == was.aperture &&
                 fabsf(now.focalDistance - was.focalDistance) <=
                     STILL_FOCUS_TOLERANCE * fabsf(was.focalDistance) &&
                 now.clientWidth == was.clientWidth && now.clientHeight == was.clientHeight &&
                 now.viewWidth == was.viewWidth && now.viewHeight == was.viewHeight &&
                 now.antiAliasing == was.antiAliasing;
    for (int f = 0; f < FLARE_COUNT && still; f++)
        still = same(now.flarePositions[f], was.flarePositions[f]) &&
                now.flareSizes[f] == was.flareSizes[f];
    if (still) return true;
    stillState = now;
    refinedFrames = 0;
    return false;
}

namespace {

// The digits of n in the base, mirrored behind the point: consecutive n fill [0, 1) evenly,
// and each aligned run of base^k of them puts one in each k-th of it.
float radicalInverse(unsigned n, unsigned base) {
    double scale = 1.0 / base, value = 0;
    for (double digit = scale; n; n /= base, digit *= scale)
        value += digit * (n % base);
    return (float)value;
}

} // namespace

void SceneApp::viewSample(int set, int index, bool antiAliased, float disc[2], float offset[2]) {
    offset[0] = offset[1] = 0;
    if (set == 0) {
        const float angle = (float)index * VIEW_ANGLE_STEP;
        disc[0] = cosf(angle);
        disc[1] = sinf(angle);
        if (antiAliased) {
            offset[0] = ROOK_OFFSETS[index][0] / 16.0f;
            offset[1] = ROOK_OFFSETS[index][1] / 16.0f;
        }
        return;
    }
    // The n-th point of one sequence over all sets: its base-2 digit picks the ring (the
    // eight of a set take the eight rings of equal area, one each), base 3 the angle, and
    // bases 5 and 7 the place in the texel; every set fills what the earlier ones left.
    const unsigned n = (unsigned)set * VIEW_COUNT + (unsigned)index;
    const float radius = sqrtf(radicalInverse(n, 2));
    const float angle = 6.2831853f * radicalInverse(n, 3);
    disc[0] = radius * cosf(angle);
    disc[1] = radius * sinf(angle);
    if (antiAliased) {
        offset[0] = radicalInverse(n, 5) - 0.5f;
        offset[1] = radicalInverse(n, 7) - 0.5f;
    }
}

void SceneApp::foldIntoStill(float weight) {
    RenderDevice& device = *renderDevice;
    device.changeRenderTarget(stillTarget, -1, 0);
    glDisable(GL_CULL_FACE);
    drawCombine(accumulateShader, renderTargets, VIEW_COUNT, false, weight);
    refinedFrames++;
}

bool SceneApp::drawFrame() {
    updateFocus();
    // The targets follow a view-size change or a resized window here, between frames.
    fitRenderTargets();
    RenderDevice& device = *renderDevice;
    if (refinesThisFrame()) {
        if (!stillPictureFinal()) {
            // The first still frame starts from the views of the frame before, which the
            // window shows now and which nothing has changed since.
            if (refinedFrames == 0) foldIntoStill(1);
            sampleSet = refinedFrames;
            for (int i = 0; i < VIEW_COUNT; i++)
                renderView(i);
            sampleSet = 0;
            foldIntoStill(1.0f / (float)(refinedFrames + 1));
        }
        viewMatrix = cameraView(position, angles); // as below
        device.changeToMainTarget();
        drawCombine(stillShader, &stillTarget, 1, windowEncodes);
        return true;
    }

    for (int i = 0; i < VIEW_COUNT; i++)
        renderView(i);
    // The movement of the next frame reads its directions here: each view is turned
    // about the focus point, and flying along a turned view's axes creeps along any wall
    // the camera is pushed against.
    viewMatrix = cameraView(position, angles);
    if (foldPassCount > 0 && meanTarget >= 0) {
        drawFoldedCombine();
    } else if (combinesInTwoPasses()) {
        device.changeRenderTarget(meanTarget, -1, 0);
        glDisable(GL_CULL_FACE);
        drawCombine(meanShader, renderTargets, VIEW_COUNT, meanEncodes);
        device.changeToMainTarget();
        drawCombine(stretchShader, &meanTarget, 1, windowEncodes);
    } else {
        device.changeToMainTarget();
        drawCombine(combineShader, renderTargets, VIEW_COUNT, windowEncodes);
    }
    return true;
}

void SceneApp::drawCombine(ShaderHandle shader, const TextureHandle* textures, int count,
                           bool encode, float weight) {
    RenderDevice& device = *renderDevice;
    device.setShader(shader);
    for (int i = 0; i < count; i++)
        device.setTexture(COMBINE_SAMPLERS[i], textures[i]);
    device.setDepthFunc(RenderDevice::OFF);
    if (weight >= 0 && weight < 1)
        device.setBlending(RenderDevice::SRC_ALPHA, RenderDevice::ONE_MINUS_SRC_ALPHA,
                           RenderDevice::BLEND_ADD);
    device.apply();
    if (weight >= 0) device.setUniform1f("Weight", weight);
    // Only the combine's mean is linear light to be encoded; the overlay drawn after it is not.
    if (encode) glEnable(GL_FRAMEBUFFER_SRGB_EXT);
    glBegin(GL_QUADS);
    glVertex2f(-1, 1);
    glVertex2f(1, 1);
    glVertex2f(1, -1);
    glVertex2f(-1, -1);
    glEnd();
    if (encode) glDisable(GL_FRAMEBUFFER_SRGB_EXT);
}

// ---- The View size item --------------------------------------------------------

void SceneApp::apertureText(String& text) const {
    char line[32];
    snprintf(line, sizeof line, "aperture %.2f", double(aperture));
    text.assign(line);
}

bool SceneApp::processCommand(String& reply) {
    // The command word and its value, read as the base interpreter reads its own.
    Tokenizer tokens(1);
    tokens.setText(consoleInput.data);
    const char* word = tokens.nextToken(isWordChar);
    if (word && strcasecmp(word, "aperture") == 0) {
        apertureText(reply);
        return true;
    }
    if (word && strcasecmp(word, "setaperture") == 0) {
        const char* value = tokens.nextToken(isWordChar);
        if (!value) {
            reply.assign("Too few arguments");
            return false;
        }
        const float wanted = decimalValue(value);
        aperture = wanted > APERTURE_MAX ? APERTURE_MAX : wanted < 0 ? 0 : wanted;
        apertureText(reply);
        showStatusLine(reply.data);
        return true;
    }
    return GLApplication::processCommand(reply);
}

void SceneApp::buildMenus() {
    // Read as held keys by updateFocus; the Keys page lists them and marks a binding on them.
    addProgramKey(platform::VK_ADD, "Numpad +", "Aperture wider", "wider aperture, more blur");
    addProgramKey(platform::VK_SUBTRACT, "Numpad -", "Aperture narrower",
                  "narrower aperture, less blur");
    addConsoleCommand("aperture", "aperture: the aperture (0 to 0.3, the blur)");
    addConsoleCommand("setaperture", "setaperture n: set the aperture, within 0 to 0.3");
    GLApplication::buildMenus();
    // In the order of the stored values (VIEW_SIZE_512, VIEW_SIZE_WINDOW); the next frame
    // makes the targets at the size chosen.
    static const char* const viewSizeNames[] = {"512", "Window"};
    // SETTING_OFF, SETTING_ON.
    static const char* const switchNames[] = {"Off", "On"};
    if (!configureMenu) return;
    configureMenu->addChoiceItem("Refine when still: ", &RefineWhenStill, switchNames, 2);
    configureMenu->addChoiceItem("Anti-aliasing: ", &AntiAliasing, switchNames, 2);
    configureMenu->addChoiceItem("View size: ", &ViewSize, viewSizeNames, 2);
}

void SceneApp::renderView(int index) {
    RenderDevice& device = *renderDevice;
    device.changeRenderTarget(renderTargets[index], -1, 0);
    glEnable(GL_CULL_FACE);

    glMatrixMode(GL_PROJECTION);
    // The ratio of the window, not of the square target: the combined image is
    // stretched back over the window.
    const float ratio = clientWidth > 0 ? (float)clientHeight / (float)clientWidth : 1.0f;
    projectionMatrix = perspectiveMatrix(FIELD_OF_VIEW, ratio, NEAR_PLANE, FAR_PLANE);
    mat4 loaded = transpose(projectionMatrix);
    glLoadMatrixf(loaded.m);
    glClear(GL_DEPTH_BUFFER_BIT); // the closed level covers every pixel: no colour clear

    float disc[2], offset[2];
    viewSample(sampleSet, index, AntiAliasing == SETTING_ON, disc, offset);
    if (offset[0] != 0 || offset[1] != 0) {
        // A shift of the clip position by that share of a texel, as the projection's
        // own last step: the views' average then covers each texel's area.
        const float shiftX = 2 * offset[0] / (float)(viewWidth > 0 ? viewWidth : 1);
        const float shiftY = 2 * offset[1] / (float)(viewHeight > 0 ? viewHeight : 1);
        mat4 shifted = projectionMatrix;
        for (int c = 0; c < 4; c++) {
            shifted.m[c] += shiftX * projectionMatrix.m[12 + c];
            shifted.m[4 + c] += shiftY * projectionMatrix.m[12 + c];
        }
        loaded = transpose(shifted);
        glLoadMatrixf(loaded.m);
    }

    // A focus closer than a unit would spread the views by more than the
    // aperture's own angle; it can only come from a probe that grazes a wall.
    const float s = aperture / sqrtf(focalDistance > 1 ? focalDistance : 1);
    const float jx = disc[0] * s, jy = disc[1] * s;
    viewMatrix = translate(vec3{0, 0, focalDistance}) * rotateXY(jx - angles.x, jy - angles.y) *
                 translate(-focusPoint);
    glMatrixMode(GL_MODELVIEW);
    loaded = transpose(viewMatrix);
    glLoadMatrixf(loaded.m);

    if (model) {
        const unsigned most = BASE_TEXTURE_COUNT;
        const unsigned batches = model->batches.count < most ? model->batches.count : most;
        for (unsigned k = 0; k < batches; k++) {
            device.setShader(lightingShaders[index]);
            device.setTexture("Base", baseTextures[k]);
            device.setTexture("LightMap", lightmapTexture);
            device.apply();
            static_cast<const GLBatch*>(model->batches.items[k])->draw();
        }
    }
    drawFlares();
}

void SceneApp::drawFlares() {
    RenderDevice& device = *renderDevice;
    glColor3f(1, 1, 1);
    device.setBlending(RenderDevice::ONE, RenderDevice::ONE, RenderDevice::BLEND_ADD);
    device.setTexture(flareTexture);
    device.setMask(RenderDevice::MASK_COLOR);
    device.apply();
    const vec3 right = vec3{viewMatrix.m[0], viewMatrix.m[1], viewMatrix.m[2]};
    const vec3 up = vec3{viewMatrix.m[4], viewMatrix.m[5], viewMatrix.m[6]};
    for (int f = 0; f < FLARE_COUNT; f++) {
        const vec3 p = flarePositions[f];
        const float r = flareSizes[f];
        const vec3 corners[4] = {p + r * (up - right), p + r * (right + up), p + r * (right - up),
                                 p - r * (right + up)};
        const float coords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glBegin(GL_QUADS);
        for (int c = 0; c < 4; c++) {
            glTexCoord2f(coords[c][0], coords[c][1]);
            glVertex3fv(&corners[c].x);
        }
        glEnd();
    }
}
