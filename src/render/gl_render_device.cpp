// The render device's OpenGL side (see gl_render_device.h): the change operations of the state
// cache, texture uploads, render targets as framebuffer objects, GLSL programs and uniforms.
#include "render/gl_render_device.h"

#include "foundation/string.h"
#include "render/error_report.h"
#include "render/gl_extensions.h"
#include "render/shader_file.h"

#include <cstring>

// Blend factors, blend modes and depth functions travel from the requests into glBlendFunc,
// glBlendEquationEXT and glDepthFunc with no translation, so each constant has to equal GL's own.
// A mismatch stops the build here instead of drawing wrongly.
static_assert(RenderDevice::ZERO == GL_ZERO && RenderDevice::ONE == GL_ONE,
              "blend factors are GL's");
static_assert(RenderDevice::SRC_COLOR == GL_SRC_COLOR &&
                  RenderDevice::ONE_MINUS_SRC_COLOR == GL_ONE_MINUS_SRC_COLOR,
              "blend factors are GL's");
static_assert(RenderDevice::DST_COLOR == GL_DST_COLOR &&
                  RenderDevice::ONE_MINUS_DST_COLOR == GL_ONE_MINUS_DST_COLOR,
              "blend factors are GL's");
static_assert(RenderDevice::SRC_ALPHA == GL_SRC_ALPHA &&
                  RenderDevice::ONE_MINUS_SRC_ALPHA == GL_ONE_MINUS_SRC_ALPHA,
              "blend factors are GL's");
static_assert(RenderDevice::DST_ALPHA == GL_DST_ALPHA &&
                  RenderDevice::ONE_MINUS_DST_ALPHA == GL_ONE_MINUS_DST_ALPHA,
              "blend factors are GL's");
static_assert(RenderDevice::SRC_ALPHA_SATURATE == GL_SRC_ALPHA_SATURATE, "blend factors are GL's");
static_assert(RenderDevice::BLEND_ADD == GL_FUNC_ADD &&
                  RenderDevice::BLEND_SUBTRACT == GL_FUNC_SUBTRACT &&
                  RenderDevice::BLEND_REVERSE_SUBTRACT == GL_FUNC_REVERSE_SUBTRACT &&
                  RenderDevice::BLEND_MIN == GL_MIN && RenderDevice::BLEND_MAX == GL_MAX,
              "blend modes are GL's");
// The value -1 lies outside GL's comparison constants, which lets changeDepthFunc use it for "test
// switched off".
static_assert(RenderDevice::NEVER == GL_NEVER && RenderDevice::LESS == GL_LESS &&
                  RenderDevice::EQUAL == GL_EQUAL && RenderDevice::LEQUAL == GL_LEQUAL &&
                  RenderDevice::GREATER == GL_GREATER && RenderDevice::NOTEQUAL == GL_NOTEQUAL &&
                  RenderDevice::GEQUAL == GL_GEQUAL && RenderDevice::ALWAYS == GL_ALWAYS,
              "depth functions are GL's");

// Maps a pixel format to the internal format GL stores it in. Zero means there is no mapping, and
// createTexture refuses such an image. One-channel formats become intensity, so a sample returns
// the value in alpha as well as in red, green and blue; luminance would return alpha 1.
GLenum textureInternalFormat(int format) {
    switch (format) {
    case L8:
        return GL_INTENSITY8;
    case LA8:
        return GL_LUMINANCE_ALPHA;
    case RGB8:
        return GL_RGB8;
    case RGBA8:
        return GL_RGBA8;
    case L16:
        return GL_INTENSITY16;
    case RGB16:
        return GL_RGB16;
    case RGBA16:
        return GL_RGBA16;
    case L16F:
        return GL_INTENSITY_FLOAT16_ATI;
    case RGB16F:
        return GL_RGB_FLOAT16_ATI;
    case RGBA16F:
        return GL_RGBA_FLOAT16_ATI;
    case L32F:
        return GL_INTENSITY_FLOAT32_ATI;
    case RGB32F:
        return GL_RGB_FLOAT32_ATI;
    case RGBA32F:
        return GL_RGBA_FLOAT32_ATI;
    case DXT1:
        return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    case DXT3:
        return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case DXT5:
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    case ATI2:
        return GL_COMPRESSED_LUMINANCE_ALPHA_3DC_ATI;
    default:
        return 0; // FormatNone, LA16, LA16F, LA32F, RGB565, OneChannel16, OneChannel24
    }
}

// Type 1 is a cube map and type 2 a volume; any other number falls back to 2D. createTexture
// itself accepts just types 0 and 1.
GLenum textureTarget(int type) {
    switch (type) {
    case 1:
        return GL_TEXTURE_CUBE_MAP_ARB;
    case 2:
        return GL_TEXTURE_3D_EXT;
    default:
        return GL_TEXTURE_2D;
    }
}

namespace {

// The sRGB form of an internal format, or 0 where there is none.
GLenum srgbInternalFormat(int format) {
    // A zero makes createTexture drop the record's sRGB wish and upload with the plain internal
    // format.
    switch (format) {
    case LA8:
        return GL_SLUMINANCE8_ALPHA8_EXT;
    case RGB8:
        return GL_SRGB8_EXT;
    case RGBA8:
        return GL_SRGB8_ALPHA8_EXT;
    case DXT1:
        return GL_COMPRESSED_SRGB_S3TC_DXT1_EXT;
    case DXT3:
        return GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT;
    case DXT5:
        return GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT;
    default:
        return 0; // intensity and the wider formats have no sRGB form
    }
}

// Describes the layout of the bytes handed to glTexImage2D, not how GL stores them. One-channel
// data goes in as luminance, which GL expands to red, and an intensity texture takes its value
// from red.
GLenum pixelDataFormat(int format) {
    switch (channelCount(format)) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 3:
        return GL_RGB;
    default:
        return GL_RGBA;
    }
}

// Joins the message and the format's name first, so that they reach the error log as one entry.
void reportFormatError(const char* what, int format) {
    String line(what);
    line.append(formatName(format));
    reportError(line.data);
}

} // namespace

// Mesa's software rasteriser (llvmpipe, seen with Mesa 22.3) can spin without end on an
// anisotropic sample at some grazing views: the frame never finishes and the program takes
// no key and no signal from then on. There the filter stays off, as on hardware without it.
static bool isSoftwareRasteriser() {
    // glGetString gives null without a current context, and that counts as not being the software
    // rasteriser. Only the first eight characters are compared, because the renderer string goes
    // on with details of the build and the processor.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer && std::strncmp(renderer, "llvmpipe", 8) == 0;
}

static bool anisotropyHangs() {
    return isSoftwareRasteriser();
}

// Needs the context current and loadExtensions already run: the extension flags and entry points
// are read here to settle the unit count, the anisotropy limit and whether drawing is held.
GLRenderDevice::GLRenderDevice(HDC hdc, HGLRC hglrc) : hdc(hdc), hglrc(hglrc) {
    // Fences are kept on the software rasteriser alone, and only when all three sync functions
    // were found. Elsewhere keepDrawing returns at once and the list stays empty.
    holdsDrawing = isSoftwareRasteriser() && GL_ARB_sync && glFenceSync && glClientWaitSync &&
                   glDeleteSync;
    rgbOrder = true;
    unitCount = 1;
    if (GL_ARB_multitexture) {
        GLint units = 1;
        // The count is clamped to 1..MAX_TEXTURE_UNITS, so loops over the units run at least once
        // and never pass the maximum, whatever the driver answers. Without multitexture the count
        // stays 1.
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        unitCount = units < 1 ? 1 : units > MAX_TEXTURE_UNITS ? MAX_TEXTURE_UNITS : units;
    }
    maxAnisotropy = 1;
    if (GL_EXT_texture_filter_anisotropic && !anisotropyHangs()) {
        // Starting at 1 means that a query which writes nothing leaves a limit of 1, which is
        // plain filtering.
        GLint anisotropy = 1;
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        maxAnisotropy = anisotropy < 1 ? 1 : anisotropy;
    }
    resetCurrentState();
    setInitialState();
}

// The context must still be current, since held fences are waited for and deleted with GL calls.
// With none held, no GL call is made.
GLRenderDevice::~GLRenderDevice() {
    releaseKeptDrawing(true);
}

// ---- Held drawing (see keptDrawing) ---------------------------------------------------------

namespace {

// Longer than any frame; a wait that runs out only lets the syncs go later.
const GLuint64 KEPT_DRAWING_WAIT_NS = 10ull * 1000 * 1000 * 1000;
// A program that never ends a frame still holds no more than this.
const unsigned KEPT_DRAWING_LIMIT = 64;

} // namespace

// Puts a fence behind the commands issued so far and adds it to the list, oldest first;
// releaseKeptDrawing relies on the last item being the newest. A fence the driver fails to create
// is skipped.
void GLRenderDevice::keepDrawing() {
    if (!holdsDrawing) return;
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!sync) return;
    keptDrawing.add(sync);
    if (keptDrawing.count >= KEPT_DRAWING_LIMIT) releaseKeptDrawing(false);
}

// Called at the end of a frame: the new fence covers all of its drawing, and the wait that follows
// blocks until that drawing is complete. After a successful wait one fence is left over for the
// next frame.
void GLRenderDevice::finishFrame() {
    keepDrawing();
    releaseKeptDrawing(false);
}

// Waits for the newest held drawing, then lets the older ones go (all of them with `all`).
// The driver's workers take every drawing in turn, all of them each one, so once the newest
// is complete they have left the fences of the older ones; the newest stays held until a
// later one completes, unless the context is going away (its own teardown waits with the
// fences' locks).
void GLRenderDevice::releaseKeptDrawing(bool all) {
    if (keptDrawing.count == 0) return;
    GLsync newest = keptDrawing.items[keptDrawing.count - 1];
    // The flush bit sends the fence to the driver along with the wait. Without it the fence could
    // sit in an unsent command buffer and the wait would run to its time limit. A timeout or an
    // error leaves the list untouched, except with `all`, which deletes regardless.
    GLenum waited = glClientWaitSync(newest, GL_SYNC_FLUSH_COMMANDS_BIT, KEPT_DRAWING_WAIT_NS);
    if (waited != GL_ALREADY_SIGNALED && waited != GL_CONDITION_SATISFIED && !all) return;
    // With five fences and keep 1, the loop deletes items 0 to 3, the fifth moves to slot 0 and
    // the count becomes 1. With `all`, keep is 0: all five are deleted and the count becomes 0, so
    // what slot 0 holds no longer matters.
    unsigned keep = all ? 0 : 1;
    for (unsigned i = 0; i + keep < keptDrawing.count; i++)
        glDeleteSync(keptDrawing.items[i]);
    keptDrawing.items[0] = newest;
    keptDrawing.count = keep;
}

// Sets what the rest of the device takes for granted. The calls go straight to GL and bypass the
// change operations.
void GLRenderDevice::setInitialState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows of pixel data are tightly packed. An RGB8 row three pixels wide is 9 bytes; under GL's
    // default alignment of 4 it would be read as 12, and each following row would shift.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glFrontFace(GL_CW);
}

// ---- State cache ---------------------------------------------------------------------------

void GLRenderDevice::changeShader(ShaderHandle shader) {
    // Compared twice: first with the handle as given, to avoid the lookup, then again below,
    // because an invalid handle turns into -1 and that may already be current.
    if (shader == currentShader) return;
    ShaderRecord* record = shaderRecord(shader);
    if (!record) shader = -1; // an invalid handle means the fixed-function pipeline
    if (shader == currentShader) return;
    if (glUseProgramObjectARB) glUseProgramObjectARB(record ? record->program : 0);
    currentShader = shader;
}

// Texture bindings, enables and environment settings in GL belong to the active unit, so this must
// run before a change meant for another unit. The unit is recorded even without the entry point,
// when there is just unit 0.
void GLRenderDevice::changeActiveUnit(int unit) {
    if (unit == activeUnit) return;
    activeUnit = unit;
    if (glActiveTextureARB) glActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

// Changes the texture of the active unit. The fixed-function pipeline samples a target only while
// it is enabled, so besides the binding this keeps the enabled target in step with the texture's
// type.
void GLRenderDevice::changeTexture(TextureHandle texture) {
    TextureHandle current = currentTexture[activeUnit];
    if (texture == current) return;
    TextureRecord* next = textureRecord(texture);
    if (!next) texture = -1; // an invalid handle binds nothing
    if (texture == current) return;
    // The recorded texture's type is still in its entry even if the entry was freed since.
    GLenum currentTarget = (current >= 0 && (unsigned)current < textures.count)
                               ? textureTarget(textures.items[current].type)
                               : GL_TEXTURE_2D;
    if (!next) {
        // Something is recorded on this unit here, as -1 over -1 has already returned. Disabling
        // the target is enough: the old GL binding stays but has no effect on fixed-function
        // drawing, and a later request binds anew.
        glDisable(currentTarget);
    } else {
        GLenum nextTarget = textureTarget(next->type);
        if (current == -1) {
            glEnable(nextTarget);
        } else if (currentTarget != nextTarget) {
            // The old target has to go off first. With both enabled, fixed function gives a cube
            // map precedence over a 2D texture, so a 2D texture following a cube map would not
            // show.
            glDisable(currentTarget);
            glEnable(nextTarget);
        }
        glBindTexture(nextTarget, next->glTexture);
    }
    currentTexture[activeUnit] = texture;
}

// Programs one half, colour or alpha, of the active unit's combiner. The settings take effect
// while the unit's environment mode is GL_COMBINE_ARB, which changeTextureCombine sets before
// calling. "Previous" is the result of the unit before, or the primary colour on unit 0.
void GLRenderDevice::configureCombiner(bool alpha, int mode) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA_ARB : GL_COMBINE_RGB_ARB;
    const GLenum source[3] = {alpha ? (GLenum)GL_SOURCE0_ALPHA_ARB : (GLenum)GL_SOURCE0_RGB_ARB,
                              alpha ? (GLenum)GL_SOURCE1_ALPHA_ARB : (GLenum)GL_SOURCE1_RGB_ARB,
                              alpha ? (GLenum)GL_SOURCE2_ALPHA_ARB : (GLenum)GL_SOURCE2_RGB_ARB};
    const GLenum operand[3] = {alpha ? (GLenum)GL_OPERAND0_ALPHA_ARB : (GLenum)GL_OPERAND0_RGB_ARB,
                               alpha ? (GLenum)GL_OPERAND1_ALPHA_ARB : (GLenum)GL_OPERAND1_RGB_ARB,
                               alpha ? (GLenum)GL_OPERAND2_ALPHA_ARB : (GLenum)GL_OPERAND2_RGB_ARB};
    // The default operand for each source: the alpha half can read only alpha, while the colour
    // half reads the colour channels unless a mode below overrides it.
    const GLint op = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;

    GLint function = 0;
    GLint sources[3] = {0, 0, 0};
    GLint operands[3] = {op, op, op};
    int used = 0;
    switch (mode) {
    case COMBINE_MODULATE:
        function = GL_MODULATE;
        sources[0] = GL_PREVIOUS_ARB;
        sources[1] = GL_TEXTURE;
        used = 2;
        break;
    case COMBINE_DOT3:
        // GL_DOT3_RGBA_ARB on the colour half writes the dot product to alpha too and overrides
        // the alpha combiner, so the alpha half has nothing to configure.
        if (alpha) return;
        function = GL_DOT3_RGBA_ARB;
        sources[0] = GL_PREVIOUS_ARB;
        sources[1] = GL_TEXTURE;
        used = 2;
        break;
    case COMBINE_DOT3_NEXT:
        if (alpha) return;
        function = GL_DOT3_RGBA_ARB;
        // Names two units by number instead of using the unit's own texture and the previous
        // result: on unit 0 the dot product is of the textures on units 0 and 1. The next unit
        // must therefore have its texture bound as well.
        sources[0] = GL_TEXTURE0_ARB + activeUnit;
        sources[1] = GL_TEXTURE0_ARB + activeUnit + 1;
        used = 2;
        break;
    case COMBINE_ADD:
        function = GL_ADD;
        sources[0] = GL_PREVIOUS_ARB;
        sources[1] = GL_TEXTURE;
        used = 2;
        break;
    case COMBINE_REPLACE:
        function = GL_REPLACE;
        sources[0] = GL_TEXTURE;
        used = 1;
        break;
    case COMBINE_REPLACE_PREVIOUS:
        function = GL_REPLACE;
        sources[0] = GL_PREVIOUS_ARB;
        used = 1;
        break;
    case COMBINE_LERP_PRIMARY:
        // GL_INTERPOLATE_ARB computes source0 * source2 + source1 * (1 - source2). Here the
        // primary colour is the weight: with texture 0.8, previous 0.4 and primary 0.25 the result
        // is 0.2 + 0.3 = 0.5.
        function = GL_INTERPOLATE_ARB;
        sources[0] = GL_TEXTURE;
        sources[1] = GL_PREVIOUS_ARB;
        sources[2] = GL_PRIMARY_COLOR_ARB;
        used = 3;
        break;
    case COMBINE_LERP_TEXTURE:
        // The texture is the weight here, channel by channel: white gives the primary colour and
        // black keeps the previous result.
        function = GL_INTERPOLATE_ARB;
        sources[0] = GL_PRIMARY_COLOR_ARB;
        sources[1] = GL_PREVIOUS_ARB;
        sources[2] = GL_TEXTURE;
        used = 3;
        break;
    case COMBINE_LERP_TEXTURE_ALPHA:
        function = GL_INTERPOLATE_ARB;
        sources[0] = GL_PREVIOUS_ARB;
        sources[1] = GL_TEXTURE;
        sources[2] = GL_TEXTURE;
        // Makes the weight the texture's alpha in the colour half too. Alpha 1 keeps the previous
        // result and alpha 0 shows the texture, the reverse of ordinary alpha blending.
        operands[2] = GL_SRC_ALPHA;
        used = 3;
        break;
    default:
        return; // COMBINE_KEEP and unknown modes configure nothing
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, function);
    // Writes just the arguments the function reads. A replace sets one source and leaves the other
    // two at older values, which GL ignores for that function.
    for (int i = 0; i < used; i++) {
        glTexEnvi(GL_TEXTURE_ENV, source[i], sources[i]);
        glTexEnvi(GL_TEXTURE_ENV, operand[i], operands[i]);
    }
}

void GLRenderDevice::changeTextureCombine(int colorMode, int alphaMode) {
    // References into the active unit's entries, so the assignments at the end update the cache
    // itself. The unit must have been selected through changeActiveUnit.
    int& currentColor = currentColorCombine[activeUnit];
    int& currentAlpha = currentAlphaCombine[activeUnit];
    if (colorMode == currentColor && alphaMode == currentAlpha) return;
    // When both halves modulate, add or replace alike, one of GL's classic environment modes does
    // the work in a single call, without the combiner.
    if (colorMode == alphaMode && (colorMode == COMBINE_MODULATE || colorMode == COMBINE_ADD ||
                                   colorMode == COMBINE_REPLACE)) {
        GLint envMode = colorMode == COMBINE_MODULATE ? GL_MODULATE
                        : colorMode == COMBINE_ADD    ? GL_ADD
                                                      : GL_REPLACE;
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
        if (colorMode != currentColor) configureCombiner(false, colorMode);
        if (alphaMode != currentAlpha) configureCombiner(true, alphaMode);
    }
    currentColor = colorMode;
    currentAlpha = alphaMode;
}

// A source factor of -1 means blending off, and the other two arguments are then ignored. The
// destination factor and mode stay cached across the off period. On switching back on, the source
// differs from the recorded -1, so glBlendFunc is sent again.
void GLRenderDevice::changeBlending(int srcFactor, int dstFactor, int mode) {
    if (srcFactor == -1) {
        if (currentSrcFactor != -1) {
            glDisable(GL_BLEND);
            currentSrcFactor = -1;
        }
        return;
    }
    if (currentSrcFactor == -1) glEnable(GL_BLEND);
    if (srcFactor != currentSrcFactor || dstFactor != currentDstFactor) {
        currentSrcFactor = srcFactor;
        currentDstFactor = dstFactor;
        glBlendFunc(srcFactor, dstFactor);
    }
    if (mode != currentBlendMode) {
        currentBlendMode = mode;
        // Without blend_minmax or blend_subtract the equation stays GL's default, addition.
        if (glBlendEquationEXT) glBlendEquationEXT(mode);
    }
}

// A function of -1 switches the test off, and GL then writes no depth either, whatever the depth
// mask says.
void GLRenderDevice::changeDepthFunc(int func) {
    if (func == currentDepthFunc) return;
    if (func == -1) {
        glDisable(GL_DEPTH_TEST);
    } else {
        // The cache holds -1 while the test is off and so has forgotten the last function.
        // Switching back on therefore sends both the enable and the function.
        if (currentDepthFunc == -1) glEnable(GL_DEPTH_TEST);
        glDepthFunc(func);
    }
    currentDepthFunc = func;
}

void GLRenderDevice::changeMask(int mask) {
    if (mask == currentMask) return;
    // The exclusive or leaves the bits that differ. A change of the depth bit alone sends
    // glDepthMask and skips glColorMask; a change in any colour bit resends all four channels, as
    // GL takes them together.
    if ((mask ^ currentMask) & MASK_DEPTH) glDepthMask((mask & MASK_DEPTH) ? GL_TRUE : GL_FALSE);
    if ((mask ^ currentMask) & MASK_COLOR)
        glColorMask(
            (mask & MASK_RED) ? GL_TRUE : GL_FALSE, (mask & MASK_GREEN) ? GL_TRUE : GL_FALSE,
            (mask & MASK_BLUE) ? GL_TRUE : GL_FALSE, (mask & MASK_ALPHA) ? GL_TRUE : GL_FALSE);
    currentMask = mask;
}

// Moves drawing between the window (-1) and a texture's framebuffer. The order matters: the old
// destination's state is reset and its drawing fenced while it is still bound, its mip chain is
// refreshed, and then the binding moves. The two size arguments are not used; the size comes from
// the record.
void GLRenderDevice::changeRenderTarget(TextureHandle target, int, int) {
    if (target == currentRenderTarget) return;
    TextureRecord* next = nullptr;
    if (target != -1) {
        next = textureRecord(target);
        if (!next || !next->isRenderTarget || !glBindFramebufferEXT)
            return; // not a render target: drawing stays where it is
    }
    // The target being left goes back to the default state.
    resetRequests();
    // Runs ahead of both the push and the pop below, so the state saved for the window and the
    // state cached at its restoration are both the defaults.
    apply();
    keepDrawing();

    TextureRecord* leaving = textureRecord(currentRenderTarget);
    // Drawing reached level 0 alone, the level attached to the framebuffer. The smaller levels are
    // rebuilt from it now, or a minified view would show an earlier picture.
    if (leaving && leaving->mipmapped && glGenerateMipmapEXT) {
        glBindTexture(GL_TEXTURE_2D, leaving->glTexture);
        glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
    if (currentRenderTarget == -1) {
        // Leaving the window: keep its state, so that nothing a view sets reaches it.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // glPushAttrib does not cover the matrices, so each goes on its own stack. The attributes
        // are pushed first so that they hold the window's matrix mode.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    // With the window current, -1 has already returned at the top, so this branch is entered only
    // from a render target. Going from one target to another neither pushes nor pops, which keeps
    // exactly one saved state to restore here.
    if (!next) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // Comes after the matrix pops, because it also brings back the matrix mode, along with the
        // window's viewport.
        glPopAttrib();
        // The restored unit selection is the one of the push; the cache's is the one the last
        // apply left, which is where the next walk continues from.
        if (unitCount > 1 && glActiveTextureARB) glActiveTextureARB(GL_TEXTURE0_ARB + activeUnit);
    } else {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, next->framebuffer);
        // The viewport follows the target's size. The window's own one was saved by the push and
        // needs no recording here.
        glViewport(0, 0, next->width, next->height);
    }
    currentRenderTarget = target;
}

void GLRenderDevice::changeToMainTarget() {
    changeRenderTarget(-1, -1, 0);
}

// Walks the units through changeActiveUnit, so the cached unit follows and the last one is left
// active. Volume and cube targets are touched only where the extension exists, since GL would
// reject the names otherwise.
void GLRenderDevice::unbindAllTextures() {
    for (int unit = 0; unit < unitCount; unit++) {
        changeActiveUnit(unit);
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (GL_EXT_texture3D) glBindTexture(GL_TEXTURE_3D_EXT, 0);
        if (GL_ARB_texture_cube_map) glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
    }
}

// The interval counts display refreshes per buffer swap, and 0 means no waiting. Without swap
// control the request is dropped silently.
void GLRenderDevice::setSwapInterval(unsigned char interval) {
    if (WGL_EXT_swap_control && wglSwapIntervalEXT) wglSwapIntervalEXT(interval);
}

// ---- Textures ------------------------------------------------------------------------------

bool GLRenderDevice::createTexture(TextureRecord& record) {
    // Every check that can fail comes before glGenTextures, so a false return leaves no GL object
    // behind. Images may still have been decompressed in place by then. A cube map needs all six
    // images.
    if (record.type != 0 && record.type != 1) return false;
    int faces = record.type == 1 ? 6 : 1;
    for (int i = 0; i < faces; i++)
        if (!record.images[i]) return false;

    // Decompress first where the driver cannot take the blocks, so that the format check below
    // sees what will be uploaded.
    bool s3tc =
        GL_ARB_texture_compression && GL_EXT_texture_compression_s3tc && glCompressedTexImage2DARB;
    bool threeDc =
        GL_ARB_texture_compression && GL_ATI_texture_compression_3dc && glCompressedTexImage2DARB;
    for (int i = 0; i < faces; i++) {
        Image* image = record.images[i];
        int format = image->format;
        if (((format == DXT1 || format == DXT3 || format == DXT5) && !s3tc) ||
            (format == ATI2 && !threeDc))
            image->decompress(true);
        // Only the 8-bit and the compressed formats have a working upload: the others would be
        // handed over as bytes and come out as garbage.
        format = image->format;
        // The two ranges rely on the order of the format constants: L8 to RGBA8 and DXT1 to ATI2
        // must stay contiguous. This runs after decompression, so a DXT image on a driver without
        // S3TC is judged by its new format.
        bool uploadable = (format >= L8 && format <= RGBA8) || (format >= DXT1 && format <= ATI2);
        if (!uploadable || textureInternalFormat(format) == 0) {
            reportFormatError("Can't make a texture of pixel format ", format);
            return false;
        }
    }
    record.format = record.images[0]->format;
    // Every face has the format of the first, so one answer holds for all of them.
    record.srgb = record.srgb && GL_EXT_texture_sRGB && srgbInternalFormat(record.format) != 0;

    GLenum target = textureTarget(record.type);
    glGenTextures(1, &record.glTexture);
    glBindTexture(target, record.glTexture);
    if (record.type == 0) {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, record.clampS ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, record.clampT ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    } else {
        // A cube map clamps whatever the record asks, as repeating would blend texels from the
        // opposite edge of the same face into its border.
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, record.nearestFilter ? GL_NEAREST : GL_LINEAR);
    // A mip chain takes precedence over nearestFilter, which then affects magnification only.
    // Without a chain a mipmap filter must not be chosen: GL would treat the texture as
    // incomplete.
    GLint minFilter = record.images[0]->mipCount > 1 ? GL_LINEAR_MIPMAP_LINEAR
                      : record.nearestFilter         ? GL_NEAREST
                                                     : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);

    for (int i = 0; i < faces; i++) {
        Image* image = record.images[i];
        // GL numbers the cube faces consecutively as +X, -X, +Y, -Y, +Z, -Z, so image 3 becomes
        // -Y. The images have to be stored in that order.
        GLenum uploadTarget = record.type == 0 ? (GLenum)GL_TEXTURE_2D
                                               : (GLenum)(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i);
        GLenum internalFormat =
            record.srgb ? srgbInternalFormat(image->format) : textureInternalFormat(image->format);
        // A null level pointer ends the chain. No maximum level is set, so a texture with the
        // mipmap filter needs its levels to continue down to 1x1 to be complete.
        for (int level = 0; image->levelPointer(level); level++) {
            const unsigned char* data = image->levelPointer(level);
            // After the check above only 8-bit and compressed formats remain, and the compressed
            // ones sort after RGBA32F. GL rejects a compressed level whose byte size does not fit
            // its dimensions: a 16x16 DXT1 level is 16 blocks of 8 bytes, or 128.
            if (image->format > RGBA32F)
                glCompressedTexImage2DARB(uploadTarget, level, internalFormat,
                                          image->levelWidth(level), image->levelHeight(level), 0,
                                          image->byteSize(level, 1), data);
            else
                glTexImage2D(uploadTarget, level, internalFormat, image->levelWidth(level),
                             image->levelHeight(level), 0, pixelDataFormat(image->format),
                             GL_UNSIGNED_BYTE, data);
        }
    }
    return true;
}

// Anisotropy picks and blends mip levels along the footprint: a texture without a chain
// (a render target, the lightmap) keeps the plain filter.
void GLRenderDevice::applyAnisotropy(TextureHandle texture, bool) {
    TextureRecord* record = textureRecord(texture);
    // On the software rasteriser maxAnisotropy is 1, so the parameter is still set but changes
    // nothing.
    if (GL_EXT_texture_filter_anisotropic && record && record->type == 0 && record->mipmapped) {
        glBindTexture(GL_TEXTURE_2D, record->glTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy);
    }
    restoreBinding();
}

void GLRenderDevice::restoreBinding() {
    // Creating a texture binds it on the active unit behind the cache's back; put back what
    // the cache says is bound there, so that the next request of it is not skipped wrongly.
    TextureRecord* bound = textureRecord(currentTexture[activeUnit]);
    // With nothing recorded the stray binding can stay: changeTexture binds whenever it goes from
    // -1 to a valid texture.
    if (bound) glBindTexture(textureTarget(bound->type), bound->glTexture);
}

// Checks what the driver offers, picks the storage format and leaves the building to
// attachRenderTarget. The record's mipmapped and srgb fields are requests on entry and say what
// was obtained on a true return.
bool GLRenderDevice::createRenderTarget(TextureRecord& record) {
    int format = record.format;
    if (format == DXT1 || format == DXT3 || format == DXT5 || format == ATI2) return false;
    // Checked once here so that attachRenderTarget can call these functions without testing each
    // pointer.
    if (!GL_EXT_framebuffer_object || !glGenFramebuffersEXT || !glBindFramebufferEXT ||
        !glFramebufferTexture2DEXT || !glGenRenderbuffersEXT || !glBindRenderbufferEXT ||
        !glRenderbufferStorageEXT || !glFramebufferRenderbufferEXT ||
        !glCheckFramebufferStatusEXT || !glDeleteFramebuffersEXT || !glDeleteRenderbuffersEXT)
        return false;
    if (record.width <= 0 || record.height <= 0) return false;
    // The target's image is always sampled as RGBA; the format says how many bits and of which
    // kind each channel has.
    GLenum internalFormat;
    // Relies on each group of formats being contiguous, as createTexture does. An L8 request gets
    // RGBA8 storage and an RGB16F one gets RGBA16F.
    if (format >= L8 && format <= RGBA8)
        internalFormat = GL_RGBA8;
    else if (format >= L16 && format <= RGBA16)
        internalFormat = GL_RGBA16;
    else if (format >= L16F && format <= RGBA16F)
        internalFormat = GL_RGBA16F_ARB;
    else if (format >= L32F && format <= RGBA32F)
        internalFormat = GL_RGBA32F_ARB;
    else
        return false;
    bool mip = record.mipmapped && GL_SGIS_generate_mipmap && glGenerateMipmapEXT;
    record.mipmapped = mip;
    record.srgb = record.srgb && GL_EXT_texture_sRGB && internalFormat == GL_RGBA8;
    // A failed attempt deletes everything it created, so the second one below starts afresh with
    // the plain format.
    if (record.srgb && attachRenderTarget(record, GL_SRGB8_ALPHA8_EXT)) return true;
    // A driver that cannot draw into an sRGB texture still has the plain one.
    record.srgb = false;
    return attachRenderTarget(record, internalFormat);
}

// Builds the colour texture, a depth renderbuffer of the same size and the framebuffer joining
// them, then asks the driver whether it can draw into the combination. Expects positive dimensions
// and the entry points checked by createRenderTarget.
bool GLRenderDevice::attachRenderTarget(TextureRecord& record, unsigned internalFormat) {
    const bool mip = record.mipmapped;
    glGenTextures(1, &record.glTexture);
    glBindTexture(GL_TEXTURE_2D, record.glTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    record.nearestFilter ? GL_NEAREST : GL_LINEAR);
    GLint minFilter = record.nearestFilter ? (mip ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST)
                                           : (mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    // A null pointer reserves storage without filling it, so the contents are undefined until
    // something is drawn or cleared.
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)internalFormat, record.width, record.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // Creates the smaller levels now, since the mipmap filter needs a complete chain. Their real
    // contents come when changeRenderTarget leaves the target.
    if (mip) glGenerateMipmapEXT(GL_TEXTURE_2D);

    glGenRenderbuffersEXT(1, &record.depthBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, record.depthBuffer);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, record.width,
                             record.height);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    glGenFramebuffersEXT(1, &record.framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, record.framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                              record.glTexture, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 record.depthBuffer);
    // Reports on the framebuffer bound at this moment, so it has to come before the previous
    // destination is bound again.
    GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    // Whatever is being drawn into stays the destination.
    TextureRecord* current = textureRecord(currentRenderTarget);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, current ? current->framebuffer : 0);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        // The driver cannot draw into this format, as a missing pixel format would say.
        record.isRenderTarget = true;
        // releaseTexture deletes the framebuffer and depth buffer only when isRenderTarget is set,
        // which is why the flag is raised first. It leaves the texture name in the record, so that
        // is cleared afterwards.
        releaseTexture(record);
        record.glTexture = 0;
        restoreBinding();
        return false;
    }
    return true;
}

// Finds out by experiment: clears the current framebuffer to a known grey with sRGB encoding on
// and reads one pixel back. It overwrites the whole colour buffer, so call it before anything
// worth keeping is drawn.
bool framebufferEncodesSRGB() {
    if (!GL_EXT_framebuffer_sRGB && !GL_ARB_framebuffer_sRGB) return false;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    // The scissor box and the colour mask both limit glClear. Either could keep the grey from the
    // pixel read below, so both are opened up until the pop.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_FRAMEBUFFER_SRGB_EXT);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    // Starts at zero, so a read that delivers nothing yields false.
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Linear 0.2 is 124 encoded; stored as it is, 51.
    return pixel[0] > 100;
}

// The framebuffer goes before the images attached to it. Its name and the depth buffer's are
// zeroed, which makes a second release skip them; GL ignores a texture name of 0.
void GLRenderDevice::releaseTexture(TextureRecord& record) {
    if (record.isRenderTarget) {
        if (record.framebuffer && glDeleteFramebuffersEXT)
            glDeleteFramebuffersEXT(1, &record.framebuffer);
        if (record.depthBuffer && glDeleteRenderbuffersEXT)
            glDeleteRenderbuffersEXT(1, &record.depthBuffer);
        record.framebuffer = 0;
        record.depthBuffer = 0;
    }
    glDeleteTextures(1, &record.glTexture);
}

// ---- Shaders -------------------------------------------------------------------------------

namespace {

// Compiles one stage; adds the failure message and then the driver's log to the error log.
bool compileStage(GLhandleARB shader, const char* text, const char* failureMessage) {
    // GL joins the prelude and the stage's text into one source. Null lengths mean that both
    // strings end at their terminator, and a null text compiles as the prelude alone.
    const GLcharARB* strings[2] = {SHADER_PRELUDE, text ? text : ""};
    glShaderSourceARB(shader, 2, strings, nullptr);
    glCompileShaderARB(shader);
    GLint compiled = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (!compiled) reportError(failureMessage);
    // Static to keep 4 KB off the stack, so this relies on the single-thread rule. Longer logs are
    // cut at the buffer's end.
    static GLcharARB log[4096];
    log[0] = '\0';
    GLsizei length = 0;
    glGetInfoLogARB(shader, sizeof log, &length, log);
    log[sizeof log - 1] = '\0';
    // Reported after a successful compile too, since drivers may put warnings there.
    reportError(log);
    return compiled != 0;
}

} // namespace

// Compiles both stages even if the first fails, so one attempt logs the errors of both. Linking
// happens only when both compiled. On failure the objects are deleted and the program handle is
// zeroed.
bool GLRenderDevice::createShader(ShaderRecord& record, const char* vertexText,
                                  const char* fragmentText) {
    if (!GL_ARB_shader_objects || !glCreateProgramObjectARB || !glCreateShaderObjectARB ||
        !glShaderSourceARB || !glCompileShaderARB || !glGetObjectParameterivARB ||
        !glGetInfoLogARB || !glAttachObjectARB || !glLinkProgramARB || !glDeleteObjectARB) {
        reportError("This OpenGL driver has no GLSL programs (GL_ARB_shader_objects)");
        return false;
    }
    record.program = glCreateProgramObjectARB();
    record.vertexShader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    bool vertexCompiled = compileStage(record.vertexShader, vertexText, "Vertex shader error:\n");
    if (vertexCompiled) glAttachObjectARB(record.program, record.vertexShader);
    record.fragmentShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    bool fragmentCompiled =
        compileStage(record.fragmentShader, fragmentText, "Fragment shader error:\n");
    if (fragmentCompiled) glAttachObjectARB(record.program, record.fragmentShader);

    if (vertexCompiled && fragmentCompiled) {
        glLinkProgramARB(record.program);
        GLint linked = 0;
        glGetObjectParameterivARB(record.program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        static GLcharARB log[4096];
        log[0] = '\0';
        GLsizei length = 0;
        glGetInfoLogARB(record.program, sizeof log, &length, log);
        log[sizeof log - 1] = '\0';
        reportError(log);
        if (linked) return true;
    }
    releaseShader(record);
    record.program = 0;
    return false;
}

// GL merely marks a shader for deletion while it is attached, and frees it when the program
// holding it goes. Deleting the shaders before the program is therefore in order.
void GLRenderDevice::releaseShader(ShaderRecord& record) {
    if (!glDeleteObjectARB) return;
    glDeleteObjectARB(record.vertexShader);
    glDeleteObjectARB(record.fragmentShader);
    glDeleteObjectARB(record.program);
}

// Ties sampler name i to texture unit i, so the name in slot 2 reads unit 2. glUniform1iARB writes
// to the program in use, so changeShader must have selected the shader first.
void GLRenderDevice::bindSamplerUniforms() {
    ShaderRecord* record = shaderRecord(currentShader);
    if (!record || !glGetUniformLocationARB || !glUniform1iARB) return;
    for (int i = 0; i < samplerCount; i++) {
        if (!samplerNames[i]) continue;
        GLint location = glGetUniformLocationARB(record->program, samplerNames[i]);
        // The location is -1 when the program lacks the name or the linker dropped it as unused.
        // Such samplers are skipped.
        if (location >= 0) glUniform1iARB(location, i);
    }
}

// Looks the name up in the current shader on each call, with nothing cached. The setters below
// treat -1 as "ignore", so setting a uniform the shader does not use has no effect. Their values
// go to the program in use, which changeShader keeps equal to currentShader.
int GLRenderDevice::uniformLocation(const char* name) {
    ShaderRecord* record = shaderRecord(currentShader);
    if (!record || !name || !glGetUniformLocationARB) return -1;
    return glGetUniformLocationARB(record->program, name);
}

void GLRenderDevice::setUniform1f(const char* name, float value) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform1fARB) glUniform1fARB(location, value);
}

void GLRenderDevice::setUniform2f(const char* name, const float* value) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform2fvARB) glUniform2fvARB(location, 1, value);
}

void GLRenderDevice::setUniform3f(const char* name, const float* value) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform3fvARB) glUniform3fvARB(location, 1, value);
}

void GLRenderDevice::setUniform4f(const char* name, const float* value) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform4fvARB) glUniform4fvARB(location, 1, value);
}

// GL_TRUE has GL transpose on upload: the nine floats are read row by row, whereas GL's own order
// is by columns.
void GLRenderDevice::setUniformMatrix3(const char* name, const float* matrix) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniformMatrix3fvARB) glUniformMatrix3fvARB(location, 1, GL_TRUE, matrix);
}

// Rows come first here as well, so for column vectors the translation sits in elements 3, 7 and
// 11, not in 12 to 14.
void GLRenderDevice::setUniformMatrix4(const char* name, const float* matrix) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniformMatrix4fvARB) glUniformMatrix4fvARB(location, 1, GL_TRUE, matrix);
}

// The count is in vectors, not floats: a count of 4 reads 12 floats from `values`. The array's
// plain name addresses its first element.
void GLRenderDevice::setUniform3fArray(const char* name, const float* values, int count) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform3fvARB) glUniform3fvARB(location, count, values);
}

// Each element takes four floats, so a count of 4 reads 16.
void GLRenderDevice::setUniform4fArray(const char* name, const float* values, int count) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform4fvARB) glUniform4fvARB(location, count, values);
}
