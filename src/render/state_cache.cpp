// The render device's state cache on OpenGL (see gl_render_device.h): the device's start, the
// change operations that turn the cache's requests into GL calls, the switch between the window
// and render targets, and the drawing it holds on a software rasteriser.
#include "render/gl_render_device.h"
#include "render/renderer_kind.h"

#include "render/gl_extensions.h"

#include <cstdlib>
#include <cstring>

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
static_assert(RenderDevice::NEVER == GL_NEVER && RenderDevice::LESS == GL_LESS &&
                  RenderDevice::EQUAL == GL_EQUAL && RenderDevice::LEQUAL == GL_LEQUAL &&
                  RenderDevice::GREATER == GL_GREATER && RenderDevice::NOTEQUAL == GL_NOTEQUAL &&
                  RenderDevice::GEQUAL == GL_GEQUAL && RenderDevice::ALWAYS == GL_ALWAYS,
              "depth functions are GL's");

namespace {

int unitLimit(GLint units) {
    return units < 1 ? 1 : units > MAX_TEXTURE_UNITS ? MAX_TEXTURE_UNITS : units;
}

} // namespace

GLRenderDevice::GLRenderDevice(HDC hdc, HGLRC hglrc) : hdc(hdc), hglrc(hglrc) {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    holdsDrawing =
        drawnByLlvmpipe(renderer) && GL_ARB_sync && glFenceSync && glClientWaitSync && glDeleteSync;
    rgbOrder = true;
    unitCount = 1;
    if (GL_ARB_multitexture) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        unitCount = unitLimit(units);
    }
    // GL 2 and 3 drivers may keep 4 or even 2 fixed-function units beside 16 or more for
    // shaders.
    samplerUnitCount = unitCount;
    if (GL_ARB_fragment_shader) {
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &units);
        if (units > 0) samplerUnitCount = unitLimit(units);
    }
    boundUnitEnd = 0;
    // Mesa's software rasterisers (llvmpipe, seen with Mesa 22.3, also under zink) can spin
    // without end on an anisotropic sample at some grazing views: the frame never finishes
    // and the program takes no key and no signal from then on. On a processor the filter is
    // dear anyway: on every software renderer it stays off, as on hardware without it.
    maxAnisotropy = 1;
    if (GL_EXT_texture_filter_anisotropic && !isSoftwareRenderer(renderer)) {
        GLint anisotropy = 1;
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        maxAnisotropy = anisotropy < 1 ? 1 : anisotropy;
    }
    resetCurrentState();
    setInitialState();
}

GLRenderDevice::~GLRenderDevice() {
    releaseKeptDrawing(true);
    for (unsigned i = 0; i < programs.count; i++) {
        std::free(programs.items[i].vertexText);
        std::free(programs.items[i].fragmentText);
    }
}

// ---- Held drawing (see keptDrawing) ---------------------------------------------------------

namespace {

// Longer than any frame; a wait that runs out only lets the syncs go later.
const GLuint64 KEPT_DRAWING_WAIT_NS = 10ull * 1000 * 1000 * 1000;
// A program that never ends a frame still holds no more than this.
const unsigned KEPT_DRAWING_LIMIT = 64;
// Longer than any frame a benchmark times; softpipe takes seconds.
const GLuint64 PRESENTED_FRAME_WAIT_NS = 60ull * 1000 * 1000 * 1000;

} // namespace

void GLRenderDevice::keepDrawing() {
    if (!holdsDrawing) return;
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (!sync) return;
    if (keptDrawing.capacity == 0) {
        // Room for the most it holds at once, taken with the first: frames allocate nothing.
        for (unsigned i = 0; i < KEPT_DRAWING_LIMIT; i++)
            keptDrawing.add(nullptr);
        keptDrawing.count = 0;
    }
    keptDrawing.add(sync);
    if (keptDrawing.count >= KEPT_DRAWING_LIMIT) releaseKeptDrawing(false);
}

void GLRenderDevice::finishFrame() {
    keepDrawing();
    releaseKeptDrawing(false);
}

void GLRenderDevice::waitForPresentedFrame() {
    if (holdsDrawing) {
        keepDrawing();
        releaseKeptDrawing(false);
        return;
    }
    if (GL_ARB_sync && glFenceSync && glClientWaitSync && glDeleteSync) {
        GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        if (sync) {
            glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, PRESENTED_FRAME_WAIT_NS);
            glDeleteSync(sync);
            return;
        }
    }
    glFinish();
}

// Waits for the newest held drawing, then lets the older ones go (all of them with `all`).
// The driver's workers take every drawing in turn, all of them each one, so once the newest
// is complete they have left the fences of the older ones; the newest stays held until a
// later one completes, unless the context is going away (its own teardown waits with the
// fences' locks).
void GLRenderDevice::releaseKeptDrawing(bool all) {
    if (keptDrawing.count == 0) return;
    GLsync newest = keptDrawing.items[keptDrawing.count - 1];
    GLenum waited = glClientWaitSync(newest, GL_SYNC_FLUSH_COMMANDS_BIT, KEPT_DRAWING_WAIT_NS);
    if (waited != GL_ALREADY_SIGNALED && waited != GL_CONDITION_SATISFIED && !all) return;
    unsigned keep = all ? 0 : 1;
    for (unsigned i = 0; i + keep < keptDrawing.count; i++)
        glDeleteSync(keptDrawing.items[i]);
    keptDrawing.items[0] = newest;
    keptDrawing.count = keep;
}

void GLRenderDevice::setInitialState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glFrontFace(GL_CW);
}

// ---- State cache ---------------------------------------------------------------------------

void GLRenderDevice::changeShader(ShaderHandle shader) {
    if (shader == currentShader) return;
    ShaderRecord* record = shaderRecord(shader);
    if (!record) shader = -1; // an invalid handle means the fixed-function pipeline
    if (shader == currentShader) return;
    if (glUseProgramObjectARB) glUseProgramObjectARB(record ? record->program : 0);
    currentShader = shader;
    SharedProgram* shared = record ? sharedProgram(record->program) : nullptr;
    if (shared && shared->valuesOf != shader) switchUniformValues(*shared, shader);
}

void GLRenderDevice::changeActiveUnit(int unit) {
    if (unit == activeUnit) return;
    activeUnit = unit;
    if (glActiveTextureARB) glActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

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
    if (activeUnit >= unitCount) {
        // A unit only shaders read: no enable, and nothing to disable.
        glBindTexture(next ? textureTarget(next->type) : currentTarget, next ? next->glTexture : 0);
    } else if (!next) {
        glDisable(currentTarget);
    } else {
        GLenum nextTarget = textureTarget(next->type);
        if (current == -1) {
            glEnable(nextTarget);
        } else if (currentTarget != nextTarget) {
            glDisable(currentTarget);
            glEnable(nextTarget);
        }
        glBindTexture(nextTarget, next->glTexture);
    }
    currentTexture[activeUnit] = texture;
}

void GLRenderDevice::configureCombiner(bool alpha, int mode) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA_ARB : GL_COMBINE_RGB_ARB;
    const GLenum source[3] = {alpha ? (GLenum)GL_SOURCE0_ALPHA_ARB : (GLenum)GL_SOURCE0_RGB_ARB,
                              alpha ? (GLenum)GL_SOURCE1_ALPHA_ARB : (GLenum)GL_SOURCE1_RGB_ARB,
                              alpha ? (GLenum)GL_SOURCE2_ALPHA_ARB : (GLenum)GL_SOURCE2_RGB_ARB};
    const GLenum operand[3] = {alpha ? (GLenum)GL_OPERAND0_ALPHA_ARB : (GLenum)GL_OPERAND0_RGB_ARB,
                               alpha ? (GLenum)GL_OPERAND1_ALPHA_ARB : (GLenum)GL_OPERAND1_RGB_ARB,
                               alpha ? (GLenum)GL_OPERAND2_ALPHA_ARB : (GLenum)GL_OPERAND2_RGB_ARB};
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
        if (alpha) return;
        function = GL_DOT3_RGBA_ARB;
        sources[0] = GL_PREVIOUS_ARB;
        sources[1] = GL_TEXTURE;
        used = 2;
        break;
    case COMBINE_DOT3_NEXT:
        if (alpha) return;
        function = GL_DOT3_RGBA_ARB;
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
        function = GL_INTERPOLATE_ARB;
        sources[0] = GL_TEXTURE;
        sources[1] = GL_PREVIOUS_ARB;
        sources[2] = GL_PRIMARY_COLOR_ARB;
        used = 3;
        break;
    case COMBINE_LERP_TEXTURE:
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
        operands[2] = GL_SRC_ALPHA;
        used = 3;
        break;
    default:
        return; // COMBINE_KEEP and unknown modes configure nothing
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, function);
    for (int i = 0; i < used; i++) {
        glTexEnvi(GL_TEXTURE_ENV, source[i], sources[i]);
        glTexEnvi(GL_TEXTURE_ENV, operand[i], operands[i]);
    }
}

void GLRenderDevice::changeTextureCombine(int colorMode, int alphaMode) {
    int& currentColor = currentColorCombine[activeUnit];
    int& currentAlpha = currentAlphaCombine[activeUnit];
    if (colorMode == currentColor && alphaMode == currentAlpha) return;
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

void GLRenderDevice::changeDepthFunc(int func) {
    if (func == currentDepthFunc) return;
    if (func == -1) {
        glDisable(GL_DEPTH_TEST);
    } else {
        if (currentDepthFunc == -1) glEnable(GL_DEPTH_TEST);
        glDepthFunc(func);
    }
    currentDepthFunc = func;
}

void GLRenderDevice::changeMask(int mask) {
    if (mask == currentMask) return;
    if ((mask ^ currentMask) & MASK_DEPTH) glDepthMask((mask & MASK_DEPTH) ? GL_TRUE : GL_FALSE);
    if ((mask ^ currentMask) & MASK_COLOR)
        glColorMask(
            (mask & MASK_RED) ? GL_TRUE : GL_FALSE, (mask & MASK_GREEN) ? GL_TRUE : GL_FALSE,
            (mask & MASK_BLUE) ? GL_TRUE : GL_FALSE, (mask & MASK_ALPHA) ? GL_TRUE : GL_FALSE);
    currentMask = mask;
}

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
    apply();
    keepDrawing();

    TextureRecord* leaving = textureRecord(currentRenderTarget);
    if (leaving && leaving->mipmapped && glGenerateMipmapEXT) {
        glBindTexture(GL_TEXTURE_2D, leaving->glTexture);
        glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
    if (currentRenderTarget == -1) {
        // Leaving the window: keep its state, so that nothing a view sets reaches it.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    if (!next) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        // The restored unit selection is the one of the push; the cache's is the one the last
        // apply left, which is where the next walk continues from.
        if ((unitCount > 1 || samplerUnitCount > 1) && glActiveTextureARB)
            glActiveTextureARB(GL_TEXTURE0_ARB + activeUnit);
    } else {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, next->framebuffer);
        glViewport(0, 0, next->width, next->height);
    }
    currentRenderTarget = target;
}

void GLRenderDevice::changeToMainTarget() {
    changeRenderTarget(-1, -1, 0);
}

void GLRenderDevice::unbindAllTextures() {
    const int units = boundUnitEnd > unitCount ? boundUnitEnd : unitCount;
    for (int unit = 0; unit < units; unit++) {
        changeActiveUnit(unit);
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (GL_EXT_texture3D) glBindTexture(GL_TEXTURE_3D_EXT, 0);
        if (GL_ARB_texture_cube_map) glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
    }
}

void GLRenderDevice::setSwapInterval(unsigned char interval) {
    if (WGL_EXT_swap_control && wglSwapIntervalEXT) wglSwapIntervalEXT(interval);
}
