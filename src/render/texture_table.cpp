// The render device's texture table on OpenGL (see gl_render_device.h): texture uploads from
// images, render targets as framebuffer objects, and the formats each is made in.
#include "render/gl_render_device.h"

#include "foundation/string.h"
#include "foundation/error_sink.h"
#include "render/gl_extensions.h"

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

void reportFormatError(const char* what, int format) {
    String line(what);
    line.append(formatName(format));
    reportError(line.data);
}

} // namespace

bool GLRenderDevice::createTexture(TextureRecord& record) {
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
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, record.nearestFilter ? GL_NEAREST : GL_LINEAR);
    GLint minFilter = record.images[0]->mipCount > 1 ? GL_LINEAR_MIPMAP_LINEAR
                      : record.nearestFilter         ? GL_NEAREST
                                                     : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);

    for (int i = 0; i < faces; i++) {
        Image* image = record.images[i];
        GLenum uploadTarget = record.type == 0 ? (GLenum)GL_TEXTURE_2D
                                               : (GLenum)(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i);
        GLenum internalFormat =
            record.srgb ? srgbInternalFormat(image->format) : textureInternalFormat(image->format);
        for (int level = 0; image->levelPointer(level); level++) {
            const unsigned char* data = image->levelPointer(level);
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
    if (bound) glBindTexture(textureTarget(bound->type), bound->glTexture);
}

bool GLRenderDevice::createRenderTarget(TextureRecord& record) {
    int format = record.format;
    if (format == DXT1 || format == DXT3 || format == DXT5 || format == ATI2) return false;
    if (!GL_EXT_framebuffer_object || !glGenFramebuffersEXT || !glBindFramebufferEXT ||
        !glFramebufferTexture2DEXT || !glGenRenderbuffersEXT || !glBindRenderbufferEXT ||
        !glRenderbufferStorageEXT || !glFramebufferRenderbufferEXT ||
        !glCheckFramebufferStatusEXT || !glDeleteFramebuffersEXT || !glDeleteRenderbuffersEXT)
        return false;
    if (record.width <= 0 || record.height <= 0) return false;
    // The target's image is always sampled as RGBA; the format says how many bits and of which
    // kind each channel has.
    GLenum internalFormat;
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
    if (record.srgb && attachRenderTarget(record, GL_SRGB8_ALPHA8_EXT)) return true;
    // A driver that cannot draw into an sRGB texture still has the plain one.
    record.srgb = false;
    return attachRenderTarget(record, internalFormat);
}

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
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)internalFormat, record.width, record.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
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
    GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) {
        // New memory holds whatever the driver left in it: a view that the level does not
        // cover (a camera outside it) would show that. Black, once.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
        // The clear is a drawing handed over at the change of destination below: held like
        // every other one where the driver needs it (see holdsDrawing).
        keepDrawing();
    }
    // Whatever is being drawn into stays the destination.
    TextureRecord* current = textureRecord(currentRenderTarget);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, current ? current->framebuffer : 0);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        // The driver cannot draw into this format, as a missing pixel format would say.
        record.isRenderTarget = true;
        releaseTexture(record);
        record.glTexture = 0;
        restoreBinding();
        return false;
    }
    return true;
}

bool framebufferEncodesSRGB() {
    if (!GL_EXT_framebuffer_sRGB && !GL_ARB_framebuffer_sRGB) return false;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_FRAMEBUFFER_SRGB_EXT);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Linear 0.2 is 124 encoded; stored as it is, 51.
    return pixel[0] > 100;
}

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
