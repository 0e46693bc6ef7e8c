// The shared part of the render device: requests and apply, the texture and shader tables and
// the loaders that fill them. The OpenGL side is in state_cache.cpp, texture_table.cpp and
// shader_table.cpp.
#include "render/render_device.h"

#include "foundation/native_path.h"
#include "foundation/string.h"
#include "foundation/error_sink.h"
#include "foundation/whole_file.h"
#include "render/shader_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Draw requests pile up in the requested fields until apply hands them to the virtual change
// operations in a fixed order and sets them back to defaults. Textures and shaders live in two
// tables whose indices are the handles. Loaders fill a local record, let a virtual create
// operation make the driver's objects, and insert the record only on success. Deleting an entry
// first takes it out of the cached current state, then releases it and zeroes its object name,
// which frees the index for the next insertion.
RenderDevice::RenderDevice()
    : unitCount(1), activeUnit(0), maxAnisotropy(1), samplerCount(0), currentShader(-1),
      requestedShader(-1), currentRenderTarget(-1), rgbOrder(true), anisotropyHint(false),
      spareFlag(false), samplerUnitCount(1), boundUnitEnd(0) {
    resetCurrentState();
}

// Only the table blocks go here. The derived part of the object is already destroyed by now, so
// the virtual release operations can no longer be reached; that is why releaseAll has to run
// earlier.
RenderDevice::~RenderDevice() {
    textures.release();
    shaders.release();
}

void RenderDevice::setTexture(const char* samplerName, TextureHandle texture) {
    // The next slot would lie past the end of both arrays, so a request beyond the last one is
    // dropped without a message.
    if (samplerCount >= MAX_TEXTURE_UNITS) return;
    samplerNames[samplerCount] = samplerName;
    // The unnamed setTexture also writes slot 0 but leaves samplerCount alone, so a first named
    // request after it replaces its texture.
    requestedTexture[samplerCount] = texture;
    samplerCount++;
}

void RenderDevice::setBlending(int srcFactor, int dstFactor, int mode) {
    requestedSrcFactor = srcFactor;
    requestedDstFactor = dstFactor;
    requestedBlendMode = mode;
}

void RenderDevice::apply() {
    // The shader goes first because bindSamplerUniforms looks up names in currentShader and sets
    // them on the program in use.
    changeShader(requestedShader);
    bindSamplerUniforms();
    // Units that an earlier draw used must be visited too, or their textures would stay bound.
    // With unitCount 4 and samplerUnitCount 16, a draw with 6 textures walks units 0 to 5 and
    // leaves boundUnitEnd at 6; a following draw with 1 texture still walks 6, and units 4 and 5
    // get their default request of -1.
    int walked = samplerCount < samplerUnitCount ? samplerCount : samplerUnitCount;
    if (walked < unitCount) walked = unitCount;
    if (walked < boundUnitEnd) walked = boundUnitEnd;
    // Rebuilt by the loop: units are visited in rising order, so the last one that still has a
    // texture decides the value.
    boundUnitEnd = 0;
    for (int unit = 0; unit < walked; unit++) {
        changeActiveUnit(unit);
        changeTexture(requestedTexture[unit]);
        if (unit < unitCount)
            changeTextureCombine(requestedColorCombine[unit], requestedAlphaCombine[unit]);
        if (currentTexture[unit] >= 0) boundUnitEnd = unit + 1;
    }
    changeBlending(requestedSrcFactor, requestedDstFactor, requestedBlendMode);
    changeDepthFunc(requestedDepthFunc);
    changeMask(requestedMask);
    resetRequests();
}

void RenderDevice::resetRequests() {
    for (int unit = 0; unit < MAX_TEXTURE_UNITS; unit++) {
        requestedTexture[unit] = -1;
        requestedColorCombine[unit] = COMBINE_KEEP;
        requestedAlphaCombine[unit] = COMBINE_KEEP;
        samplerNames[unit] = nullptr;
    }
    samplerCount = 0;
    requestedShader = -1;
    requestedSrcFactor = -1;
    requestedDstFactor = -1;
    requestedBlendMode = BLEND_ADD;
    requestedDepthFunc = LEQUAL;
    requestedMask = MASK_ALL;
}

// Writes the cache without touching OpenGL, so it fits only a context that really is in this
// state; otherwise the change operations would skip calls that are needed. It calls no virtual
// operation, which lets the constructor use it.
void RenderDevice::resetCurrentState() {
    for (int unit = 0; unit < MAX_TEXTURE_UNITS; unit++) {
        currentTexture[unit] = -1;
        // OpenGL's initial texture environment is modulate.
        currentColorCombine[unit] = COMBINE_MODULATE;
        currentAlphaCombine[unit] = COMBINE_MODULATE;
    }
    activeUnit = 0;
    currentShader = -1;
    currentRenderTarget = -1;
    currentSrcFactor = -1;
    currentDstFactor = -1;
    currentBlendMode = BLEND_ADD;
    currentDepthFunc = LEQUAL;
    currentMask = MASK_ALL;
    resetRequests();
}

void RenderDevice::releaseAll() {
    // A render target's drawing ends first, so that the window's state is the one left.
    changeToMainTarget();
    // Requests still pending are dropped first; otherwise this apply would make their shader and
    // textures current just before they are deleted.
    resetRequests();
    apply();
    unbindAllTextures();
    // Deleting frees an entry but never shrinks the table, so the count holds during the walk, and
    // entries already free are passed over.
    for (int i = (int)textures.count - 1; i >= 0; i--)
        deleteTexture(i);
    for (int i = (int)shaders.count - 1; i >= 0; i--)
        deleteShader(i);
}

// ---- Textures ----------------------------------------------------------------------------

TextureRecord* RenderDevice::textureRecord(TextureHandle texture) {
    // Covers -1, indices past the table and freed entries alike. The result points into the
    // table's block, so it should not be kept across an insertion, which may move the block.
    if (texture < 0 || (unsigned)texture >= textures.count ||
        textures.items[texture].glTexture == 0)
        return nullptr;
    return &textures.items[texture];
}

TextureHandle RenderDevice::insertTexture(const TextureRecord& record) {
    TextureHandle id = -1;
    // The lowest free index is taken. After texture 1 of 0 to 3 is deleted, the next texture gets
    // handle 1, so an old copy of that handle then names the new texture.
    for (unsigned i = 0; i < textures.count; i++) {
        if (textures.items[i].glTexture == 0) {
            textures.items[i] = record;
            id = (TextureHandle)i;
            break;
        }
    }
    if (id < 0) id = (TextureHandle)textures.add(record);
    // Takes a handle, not a record, so it has to wait until the entry is in the table.
    applyAnisotropy(id, anisotropyHint);
    return id;
}

TextureHandle RenderDevice::newTexture(Image* image, unsigned flags) {
    if (!image) return -1;
    if (flags & TEXFLAG_NORMAL_MAP) {
        // The normals are derived from a single grey channel, so a colour image is reduced to L8
        // first. The smaller levels are made last, from the finished normals and not from the
        // heights.
        if (image->format != L8) image->toGreyscale(rgbOrder, false);
        image->toNormalMap(rgbOrder, (flags & TEXFLAG_HEIGHT_IN_ALPHA) != 0);
        image->generateMipmaps();
    }
    TextureRecord record;
    // Zeroing leaves the five unused image slots null and the framebuffer names 0.
    memset(&record, 0, sizeof record);
    record.type = 0;
    record.width = image->width;
    record.height = image->height;
    record.format = image->format;
    record.images[0] = image;
    record.clampS = (flags & TEXFLAG_CLAMP_S) != 0;
    record.clampT = (flags & TEXFLAG_CLAMP_T) != 0;
    record.mipmapped = image->mipCount > 1;
    record.nearestFilter = (flags & TEXFLAG_NEAREST) != 0;
    record.isRenderTarget = false;
    record.srgb = (flags & TEXFLAG_SRGB) != 0;
    if (!createTexture(record)) {
        // The image is consumed on this path as well, so a caller must not use or delete it after
        // the call, whatever the result.
        delete image;
        return -1;
    }
    return insertTexture(record);
}

// The user's line, "Couldn't load "<name>"", goes to the error sink; the reason beside it,
// to standard error only.
static void reportLoadFailure(const char* fileName, const char* reason) {
    String line("Couldn't load \"");
    line.append(fileName ? fileName : "");
    line.append("\"");
    reportError(line.data);
    // The same string grows into the detailed line, so the short one has to be reported before
    // this.
    line.append(": ");
    line.append(reason);
    reportDetail(line.data);
}

TextureHandle RenderDevice::loadTexture(const char* fileName, unsigned flags) {
    Image* image = new Image;
    // A normal map keeps the levels as loaded because newTexture makes its own after the
    // conversion. TEXFLAG_NO_MIPMAPS is tested first and wins when both flags are set.
    int mipMode = (flags & TEXFLAG_NO_MIPMAPS)   ? MipNone
                  : (flags & TEXFLAG_NORMAL_MAP) ? MipKeep
                                                 : MipGenerate;
    if (!image->load(fileName, rgbOrder, mipMode)) {
        reportLoadFailure(fileName, lastImageError());
        delete image;
        return -1;
    }
    return newTexture(image, flags);
}

TextureHandle RenderDevice::newRenderTarget(int width, int height, PixelFormat format,
                                            bool mipmapped, bool, unsigned flags) {
    TextureRecord record;
    memset(&record, 0, sizeof record);
    record.type = 0;
    record.width = width;
    record.height = height;
    record.format = format;
    record.clampS = true;
    record.clampT = true;
    record.mipmapped = mipmapped;
    record.nearestFilter = (flags & TEXFLAG_NEAREST) != 0;
    record.isRenderTarget = true;
    record.srgb = (flags & TEXFLAG_SRGB) != 0;
    if (!createRenderTarget(record)) return -1;
    return insertTexture(record);
}

void RenderDevice::deleteTexture(TextureHandle texture) {
    TextureRecord* record = textureRecord(texture);
    if (!record) return;
    // The cache must not go on believing the texture bound or drawn into: its handle is about
    // to be handed out again, and a request of the new texture would then be skipped.
    if (currentRenderTarget == texture) changeToMainTarget();
    // Unbinding moves the active unit, so the selected one is remembered and selected again
    // afterwards.
    int selected = activeUnit;
    // Sampler units past the fixed-function ones can hold the texture too, up to boundUnitEnd.
    const int units = boundUnitEnd > unitCount ? boundUnitEnd : unitCount;
    for (int unit = 0; unit < units; unit++) {
        if (currentTexture[unit] == texture) {
            changeActiveUnit(unit);
            changeTexture(-1);
        }
    }
    changeActiveUnit(selected);
    record = textureRecord(texture);
    releaseTexture(*record);
    if (!record->isRenderTarget) {
        // A cube map owns six images, a two-dimensional texture one.
        int faces = record->type == 1 ? 6 : 1;
        for (int i = 0; i < faces; i++) {
            delete record->images[i];
            record->images[i] = nullptr;
        }
    }
    // Comes last, since textureRecord returns null for the entry from here on; a second delete of
    // the handle then does nothing.
    record->glTexture = 0;
}

// ---- Shaders -----------------------------------------------------------------------------

ShaderRecord* RenderDevice::shaderRecord(ShaderHandle shader) {
    if (shader < 0 || (unsigned)shader >= shaders.count || shaders.items[shader].program == 0)
        return nullptr;
    return &shaders.items[shader];
}

ShaderHandle RenderDevice::insertShader(const ShaderRecord& record) {
    for (unsigned i = 0; i < shaders.count; i++) {
        if (shaders.items[i].program == 0) {
            shaders.items[i] = record;
            return (ShaderHandle)i;
        }
    }
    return (ShaderHandle)shaders.add(record);
}

ShaderHandle RenderDevice::loadShader(const char* fileName, const char* extraDefines) {
    WholeFile file;
    // The size limit passed is 16 << 20, or 16777216 bytes.
    if (!readWholeFile(fileName, 16 << 20, file)) {
        reportLoadFailure(fileName, file.reason());
        return -1;
    }

    ShaderFileSections sections;
    splitShaderFile((const char*)file.data(), file.size(), extraDefines, sections);
    // Without a marker there is no text for that stage; compiling nothing would only give a
    // driver-dependent message, so the file is refused here with the reason.
    if (!sections.hasVertex || !sections.hasFragment) {
        String line("Shader file \"");
        line.append(fileName);
        line.append("\" has no ");
        // When both markers are missing, the vertex marker is the one named.
        line.append(sections.hasVertex ? FRAGMENT_SHADER_MARKER : VERTEX_SHADER_MARKER);
        line.append(" section");
        reportError(line.data);
        return -1;
    }

    ShaderRecord record = {0, 0, 0};
    if (!createShader(record, sections.vertexSource.data, sections.fragmentSource.data)) {
        // The driver's words name lines, not the file they are in.
        String line("Shader file \"");
        line.append(fileName);
        line.append("\" could not be built (the reason is above)");
        reportError(line.data);
        return -1;
    }
    return insertShader(record);
}

void RenderDevice::deleteShader(ShaderHandle shader) {
    ShaderRecord* record = shaderRecord(shader);
    if (!record) return;
    // The program must not be in use when its objects are deleted, so drawing falls back to the
    // fixed-function pipeline first.
    if (currentShader == shader) changeShader(-1);
    record = shaderRecord(shader);
    // The table entry itself is passed, not a copy: releaseShader works out the handle from its
    // address and finds the shared program by its number, so the number is cleared only
    // afterwards.
    releaseShader(*record);
    record->program = 0;
}
