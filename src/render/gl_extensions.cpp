// The extension table's storage and its loader (see gl_extensions.h). The lists of names and
// types live in gl_extension_list.h, expanded here three times: storage, flag tests and fetches.
#include "render/gl_extensions.h"

#include <cstring>

#define GL_EXTENSION(flag) bool flag = false;
#define WGL_EXTENSION(flag) bool flag = false;
#define GL_ENTRY(condition, type, name) type name = nullptr;
#include "render/gl_extension_list.h"
#undef GL_EXTENSION
#undef WGL_EXTENSION
#undef GL_ENTRY

bool WGLExtensionString = false;
PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB = nullptr;

namespace {

// The three groups of entry points shared by two extensions.
#define DOF_PROGRAM_GROUP (GL_ARB_vertex_program || GL_ARB_fragment_program)
#define DOF_VERTEX_ATTRIB_GROUP (GL_ARB_vertex_program || GL_ARB_vertex_shader)
#define DOF_BLEND_EQUATION_GROUP (GL_EXT_blend_minmax || GL_EXT_blend_subtract)

} // namespace

bool hasExtension(const char* extensions, const char* name) {
    if (!extensions || !name || !*name) return false;
    size_t length = strlen(name);
    const char* found = strstr(extensions, name);
    while (found) {
        char after = found[length];
        if (after == ' ' || after == '\0') return true;
        found = strstr(found + 1, name);
    }
    return false;
}

void loadExtensions(HDC dc, GLProcAddressFunction getProcAddress) {
    // 1. The window-system extension string, through whichever reader exists.
    const char* wglString = nullptr;
    void* reader = getProcAddress("wglGetExtensionsStringARB");
    bool readerTakesDC = reader != nullptr;
    if (!reader) reader = getProcAddress("wglGetExtensionsStringEXT");
    WGLExtensionString = reader != nullptr;
    if (reader) {
        wglGetExtensionsStringARB = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(reader);
        if (readerTakesDC)
            wglString = wglGetExtensionsStringARB(dc);
        else
            wglString = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGEXTPROC>(reader)();
    }

    // 2. The GL extension string (null without a current context).
    const char* glString = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));

    // 3-5. Every flag in checking order, each followed by its entry points.
#define GL_EXTENSION(flag) flag = hasExtension(glString, #flag);
#define WGL_EXTENSION(flag) flag = hasExtension(wglString, #flag) || hasExtension(glString, #flag);
#define GL_ENTRY(condition, type, name)                                                            \
    if (condition) name = reinterpret_cast<type>(getProcAddress(#name));
#include "render/gl_extension_list.h"
#undef GL_EXTENSION
#undef WGL_EXTENSION
#undef GL_ENTRY

    // Two names share one flag; neither has entry points, so testing the second one last is
    // the same as testing both in place.
    GL_EXT_texture_edge_clamp =
        GL_EXT_texture_edge_clamp || hasExtension(glString, "GL_SGIS_texture_edge_clamp");
}

int extensionFlagCount() {
    int count = 1; // WGLExtensionString
#define GL_EXTENSION(flag) ++count;
#define WGL_EXTENSION(flag) ++count;
#define GL_ENTRY(condition, type, name)
#include "render/gl_extension_list.h"
#undef GL_EXTENSION
#undef WGL_EXTENSION
#undef GL_ENTRY
    return count;
}

int extensionEntryPointCount() {
    int count = 1; // the extension-string slot
#define GL_EXTENSION(flag)
#define WGL_EXTENSION(flag)
#define GL_ENTRY(condition, type, name) ++count;
#include "render/gl_extension_list.h"
#undef GL_EXTENSION
#undef WGL_EXTENSION
#undef GL_ENTRY
    return count;
}
