// Shared fixture pieces of the render unit tests: a device on the recording GL and an error
// collector standing in for the application's error log.
#pragma once

#include "recording_gl.h"
#include "foundation/error_sink.h"
#include "render/gl_render_device.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline std::vector<std::string>& collectedErrors() {
    static std::vector<std::string> errors;
    return errors;
}

inline void collectError(const char* text) {
    collectedErrors().push_back(text);
}

// The extensions a typical driver of this program offers.
inline const char* typicalExtensions() {
    return "GL_ARB_multitexture GL_ARB_texture_cube_map GL_EXT_texture3D GL_EXT_blend_minmax "
           "GL_EXT_blend_subtract GL_ARB_shader_objects GL_ARB_texture_compression "
           "GL_EXT_texture_compression_s3tc GL_EXT_framebuffer_object GL_SGIS_generate_mipmap";
}

// A device with `units` texture units on the recording GL; its construction calls are dropped.
inline GLRenderDevice* makeRecordingDevice(int units, const char* extensions = typicalExtensions(),
                                           const char* windowSystem = "") {
    installRecordingGL(extensions, windowSystem);
    recordingGL().integers[GL_MAX_TEXTURE_UNITS_ARB] = units;
    recordingGL().integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 8;
    collectedErrors().clear();
    setErrorSink(collectError);
    GLRenderDevice* device = new GLRenderDevice(nullptr, nullptr);
    clearCalls();
    return device;
}

// A one-level image of the format, filled with `fill`, owning a malloc'ed buffer.
inline Image* makeImage(int width, int height, PixelFormat format, bool withMipmaps = false,
                        unsigned char fill = 0) {
    Image* image = new Image;
    image->setPixels(nullptr, width, height, format, true, withMipmaps);
    int size = image->byteSize(0, withMipmaps ? AllLevels : 1);
    unsigned char* pixels = (unsigned char*)malloc(size > 0 ? size : 1);
    memset(pixels, fill, size > 0 ? size : 1);
    image->setPixels(pixels, width, height, format, true, withMipmaps);
    return image;
}
