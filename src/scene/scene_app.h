// SceneApp: the demo program. It loads one level, lays out its lightmap and
// builds its collision tree at `init` (before any window), creates its render
// targets, shaders and textures at every `load` (one per rendering context),
// and draws each frame eight times from viewpoints spread around a focus
// point, averaging the eight images on the window: depth of field.
//
// The device owns everything `load` creates; `unload` releases nothing and
// the next context starts afresh. The model, its lightmap coordinates and the
// tree survive every window pass until `exit`.
#pragma once

#include "foundation/vector_math.h"
#include "framework/gl_application.h"
#include "render/render_device.h"
#include "scene/bsp_tree.h"
#include "scene/gl_model.h"
#include "scene/lightmap_layout.h"

// Files of the data tree, relative to the working directory (demo/Dof).
#define SCENE_MODEL_FILE "../Models/Quarnel/Map.vorn"
#define SCENE_LIGHTMAP_FILE "LightMap.dds"
// Every file of the data tree the scene reads, ending in a null.
extern const char* const SCENE_DATA_FILES[];

class SceneApp : public GLApplication {
  public:
    enum { VIEW_COUNT = 8, BASE_TEXTURE_COUNT = 3, FLARE_COUNT = 2 };
    static constexpr float APERTURE_MAX = 0.3f;

    // ---- Fields, after those of the base classes, in this order ----
    BspTree bsp;
    vec3 flarePositions[FLARE_COUNT];
    float flareSizes[FLARE_COUNT];
    vec3 focusPoint;
    float focalDistance;
    float aperture;
    ShaderHandle lightingShaders[VIEW_COUNT];
    ShaderHandle combineShader;
    GLModel* model;
    TextureHandle baseTextures[BASE_TEXTURE_COUNT];
    TextureHandle lightmapTexture;
    TextureHandle renderTargets[VIEW_COUNT];
    TextureHandle flareTexture;
    // The quads' lightmap frames; the tree's triangles point into it.
    LightmapLayout lightmapLayout;
    // How this context's frame gets its linear light, found at load: the views are sRGB
    // targets that sampling decodes; the window encodes what the combine writes
    // (GL_FRAMEBUFFER_SRGB); the lightmap is an sRGB texture. Each one that is false is done
    // by the shaders instead.
    bool viewsDecoded;
    bool windowEncodes;
    bool meanEncodes; // meanTarget encodes what is written (GL_FRAMEBUFFER_SRGB there)
    bool lightmapDecoded;
    // The size of the eight targets: 512 x 512, or the window's client size under the
    // "Window" view size.
    int viewWidth, viewHeight;
    int viewSizeLimit; // the driver's largest texture and renderbuffer side
    // The last size the driver could not make the views at, which gave 512 x 512 ones: kept
    // while that is the size wanted, so that no frame tries it again; 0 x 0 for none.
    int refusedViewWidth, refusedViewHeight;
    // Views smaller than the window are averaged at their own size into meanTarget
    // (meanShader: eight fetches a view texel, not a window pixel) and that one image is
    // stretched over the window (stretchShader). Made only where the views are sRGB, so that
    // the mean is kept and filtered in linear light; -1 otherwise.
    TextureHandle meanTarget;
    ShaderHandle meanShader, stretchShader;
    // A driver whose shaders have fewer than eight texture units combines in passes: the first
    // averages as many views as there are units into meanTarget, each next one the mean so far
    // and more views into the other of meanTarget and view 0 (read by then), the last one onto
    // the window. foldShaders[k] draws pass k; foldPassCount is 0 where one pass reads all.
    ShaderHandle foldShaders[VIEW_COUNT];
    int foldPassCount;

    // ---- The still picture ----
    // While nothing that moves the picture changes, each frame draws its eight views at eight
    // new points of the filled aperture disc (and at new sub-pixel offsets) and folds their
    // mean into stillTarget, a linear-light target of more than 8 bits a channel at the
    // views' size; the window shows that running mean. After refineFrameLimit frames it is
    // final and frames only show it. -1 where the driver has no such target: then every
    // frame is the moving one.
    TextureHandle stillTarget;
    ShaderHandle accumulateShader, stillShader;
    // The formats tried for stillTarget, in order, and how many; one is kept only when the
    // driver stores more than 8 bits of it.
    const PixelFormat* stillFormats;
    int stillFormatCount;
    // Frames of points folded into stillTarget so far (0: none, the next frame starts it
    // from the views on the window), and how many make the final picture.
    int refinedFrames;
    int refineFrameLimit;
    // What the still picture was made from; a frame that finds any of it changed is a
    // moving frame and the refinement starts again.
    struct StillState {
        vec3 position, angles;
        float focalDistance, aperture;
        vec3 flarePositions[FLARE_COUNT];
        float flareSizes[FLARE_COUNT];
        int clientWidth, clientHeight, viewWidth, viewHeight, antiAliasing;
    } stillState;
    // The point set the views of the current frame take: 0 the moving frame's circle, k > 0
    // the k-th set of eight points of the filled disc.
    int sampleSet;

    SceneApp();
    ~SceneApp() override;

    // Reads the level, lays out the lightmap, builds the tree and sets the
    // defaults. A missing level file leaves the scene empty; a damaged one, one
    // that breaks the level rules, or a lightmap that does not fit 256 x 256
    // shows an error box and returns false.
    bool init() override;
    bool exit() override;
    // GPU resources; false at the first one that cannot be made (the reasons are
    // in the error log).
    bool load() override;
    bool unload() override;
    bool drawFrame() override;
    void resetCamera() override;
    // The camera to proposed, kept at the collision radius from the walls and never
    // through one, however long the move (scene/camera_motion.h).
    void moveCamera(const vec3& proposed) override;

    void renderView(int index);
    void drawFlares();

    // Where view index of point set `set` looks through the aperture (disc, a unit disc to
    // be scaled by the spread) and its sub-pixel offset in view texels (offset; zero with
    // anti-aliasing off). Set 0 is the circle of the moving frame, with a rook pattern of
    // offsets; the later sets are stratified over the disc's area, eight rings of equal area
    // a set, and over the texel.
    static void viewSample(int set, int index, bool antiAliased, float disc[2], float offset[2]);
    // Makes stillTarget at the views' size in the first of stillFormats that the driver
    // draws into with more than 8 bits a channel; -1 when none.
    void makeStillTarget(unsigned filterFlags);
    // Folds the mean of the eight views into stillTarget with the share weight (1: it
    // replaces what is there), then counts the frame.
    void foldIntoStill(float weight);
    // The state that the still picture depends on, as it is now.
    StillState currentStillState() const;
    // Whether the frame being drawn refines the still picture (false: the moving frame).
    bool refinesThisFrame();
    // Whether the still picture is final: the level is no longer drawn.
    bool stillPictureFinal() const {
        return stillTarget >= 0 && refinedFrames >= refineFrameLimit;
    }

    // Adds "Refine when still" and "Anti-aliasing" (On or Off) and, last, "View size" (512 or
    // "Window") to the Configure menu; the next frame takes up a change.
    void buildMenus() override;
    // The scene's console commands, "aperture" (shows it) and "setaperture n" (sets it,
    // within 0 to APERTURE_MAX); everything else goes to the base interpreter.
    bool processCommand(String& reply) override;
    // The aperture, as the foot of the window and the console say it: "aperture 0.21".
    void apertureText(String& text) const;
    // The size the targets should have now: 512 x 512, or the client size (at least 1 x 1,
    // at most what the driver can draw into) under the "Window" view size.
    void wantedViewSize(int& width, int& height) const;
    // Makes the eight targets again at the wanted size when theirs differs (a view-size
    // change, a window resized or gone fullscreen); falls back to 512 x 512 when the driver
    // cannot make them that large. False when not even those can be made.
    bool fitRenderTargets();
    // (Re)makes the combine shaders for what the views and the window do in this context.
    bool loadCombineShader();
    // Whether this frame averages the views into meanTarget first (a window of at least
    // 1.5 times a view's pixels).
    bool combinesInTwoPasses() const;
    // Whether the views are combined in passes (fewer than eight sampler units); the views
    // that pass k reads beside the mean so far.
    bool foldsCombine() const;
    void foldPassViews(int pass, int& first, int& count) const;
    bool loadFoldShaders();
    void drawFoldedCombine();
    // One full-window quad with the shader reading textures[0 .. count-1] as Tex0 ...;
    // encode: GL_FRAMEBUFFER_SRGB is on while it is drawn.
    // weight >= 0: the shader's output is blended in with that share (its alpha, from the
    // uniform Weight); 1 replaces what is there.
    void drawCombine(ShaderHandle shader, const TextureHandle* textures, int count, bool encode,
                     float weight = -1);

    // drawFrame's first steps, apart so that they can be checked alone: the
    // aperture keys, the focus probe with its easing, the focus point.
    void updateFocus();
    // Viewing direction of the current angles.
    vec3 viewDirection() const;

    // Same steps as init from a model already in memory (for tests and tools);
    // takes ownership of it.
    bool initWithModel(GLModel* level);
};
