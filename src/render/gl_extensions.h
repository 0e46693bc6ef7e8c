// The extension table: one flag per OpenGL or window-system extension this program knows, true
// when the current context offers it, and one entry point per extension function, under the
// function's own name and with its <GL/glext.h> type. Everything newer than OpenGL 1.1 is
// called through these pointers; callers test the flag before they use a feature.
//
// The window-system names (WGL_*) keep their flags. There is no WGL here: the application hands
// loadExtensions a lookup function that answers the window-system entry points with its
// platform's own, and the platform's capabilities arrive as the window-system extension string
// (pixel-format choice, multisample, swap control). Render targets are framebuffer objects, so
// the table also knows GL_EXT_framebuffer_object.
//
// All flags are false and all pointers null until the first loadExtensions; the values of the
// last call stay until the process ends. Single thread only.
#pragma once

#include "render/gl.h"

#define GL_EXTENSION(flag) extern bool flag;
#define WGL_EXTENSION(flag) extern bool flag;
#define GL_ENTRY(condition, type, name) extern type name;
#include "render/gl_extension_list.h"
#undef GL_EXTENSION
#undef WGL_EXTENSION
#undef GL_ENTRY

// True when an entry point for reading the window-system extension string was found.
extern bool WGLExtensionString;
// The one slot of the extension-string function: wglGetExtensionsStringARB, or the
// argument-less wglGetExtensionsStringEXT when only that one exists.
extern PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB;

// Looks an entry point up by its exact name; null when there is none.
typedef void* (*GLProcAddressFunction)(const char* name);

// True when `name` occurs in `extensions` followed by a space or the end of the string. The
// character before an occurrence is not examined, so a name that is only the tail of a longer
// one counts as present. A null `extensions` gives false.
bool hasExtension(const char* extensions, const char* name);

// Re-evaluates every flag for the context current on this thread and fetches the entry points
// of the extensions found (a flag that stays false leaves its pointers as they were). `dc` is
// handed to wglGetExtensionsStringARB.
void loadExtensions(HDC dc, GLProcAddressFunction getProcAddress);

// Number of flags and entry points in the table, for tests and diagnostics.
int extensionFlagCount();
int extensionEntryPointCount();
