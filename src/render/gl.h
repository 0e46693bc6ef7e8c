// The one way this program includes OpenGL: the system's <GL/gl.h> and <GL/glext.h>, arranged so
// that the extension table (gl_extensions.h) can hold its flags and entry points under the
// extensions' and functions' own names.
//
// Two clashes are resolved here. <GL/gl.h> declares the GL_ARB_multitexture functions as
// library functions; they are renamed while it is read, so that the table's pointers of the
// same names are the ones called. Both headers define every extension name as a macro of value
// 1; those macros are removed again, so that the names are free for the table's flags.
//
// Include this header before anything else that reads <GL/gl.h> (SDL_opengl.h among them).

#ifndef RENDER_GL_H
#define RENDER_GL_H

#if defined(__gl_h_) || defined(__GL_H__)
#error "render/gl.h must be included before any other OpenGL header"
#endif

#define glActiveTextureARB dof_gl_h_glActiveTextureARB
#define glClientActiveTextureARB dof_gl_h_glClientActiveTextureARB
#define glMultiTexCoord1fARB dof_gl_h_glMultiTexCoord1fARB
#define glMultiTexCoord1fvARB dof_gl_h_glMultiTexCoord1fvARB
#define glMultiTexCoord2fARB dof_gl_h_glMultiTexCoord2fARB
#define glMultiTexCoord2fvARB dof_gl_h_glMultiTexCoord2fvARB
#define glMultiTexCoord3fARB dof_gl_h_glMultiTexCoord3fARB
#define glMultiTexCoord3fvARB dof_gl_h_glMultiTexCoord3fvARB
#define glMultiTexCoord4fARB dof_gl_h_glMultiTexCoord4fARB
#define glMultiTexCoord4fvARB dof_gl_h_glMultiTexCoord4fvARB

// On Windows the headers read <windows.h> unless these two are set; the render layer keeps
// the window system out (HDC below is the platform's opaque handle, not the system's).
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define WINGDIAPI __declspec(dllimport)
#endif

#include <GL/gl.h>
#include <GL/glext.h>

#undef glActiveTextureARB
#undef glClientActiveTextureARB
#undef glMultiTexCoord1fARB
#undef glMultiTexCoord1fvARB
#undef glMultiTexCoord2fARB
#undef glMultiTexCoord2fvARB
#undef glMultiTexCoord3fARB
#undef glMultiTexCoord3fvARB
#undef glMultiTexCoord4fARB
#undef glMultiTexCoord4fvARB

// Free the extension names for the flags of the table.
#undef GL_ARB_depth_texture
#undef GL_ARB_fragment_program
#undef GL_ARB_fragment_shader
#undef GL_ARB_multisample
#undef GL_ARB_multitexture
#undef GL_ARB_occlusion_query
#undef GL_ARB_shader_objects
#undef GL_ARB_shading_language_100
#undef GL_ARB_shadow
#undef GL_ARB_shadow_ambient
#undef GL_ARB_sync
#undef GL_ARB_texture_compression
#undef GL_ARB_texture_cube_map
#undef GL_ARB_texture_env_add
#undef GL_ARB_texture_env_combine
#undef GL_ARB_texture_env_crossbar
#undef GL_ARB_texture_env_dot3
#undef GL_ARB_transpose_matrix
#undef GL_ARB_vertex_blend
#undef GL_ARB_vertex_buffer_object
#undef GL_ARB_vertex_program
#undef GL_ARB_vertex_shader
#undef GL_ATI_envmap_bumpmap
#undef GL_ATI_fragment_shader
#undef GL_ATI_pn_triangles
#undef GL_ATI_texture_compression_3dc
#undef GL_ATI_texture_float
#undef GL_ATI_texture_mirror_once
#undef GL_ATI_vertex_streams
#undef GL_EXT_blend_color
#undef GL_EXT_blend_func_separate
#undef GL_EXT_blend_minmax
#undef GL_EXT_blend_subtract
#undef GL_EXT_draw_range_elements
#undef GL_EXT_fog_coord
#undef GL_EXT_packed_pixels
#undef GL_EXT_polygon_offset
#undef GL_EXT_separate_specular_color
#undef GL_EXT_stencil_wrap
#undef GL_EXT_texture3D
#undef GL_EXT_texture_compression_s3tc
#undef GL_EXT_texture_edge_clamp
#undef GL_SGIS_texture_edge_clamp
#undef GL_EXT_texture_filter_anisotropic
#undef GL_EXT_texture_lod_bias
#undef GL_EXT_texture_rectangle
#undef GL_HP_occlusion_test
#undef GL_NV_blend_square
#undef GL_NV_occlusion_query
#undef GL_NV_register_combiners
#undef GL_NV_texture_env_combine4
#undef GL_SGIS_generate_mipmap
#undef GL_EXT_framebuffer_object
#undef GL_EXT_texture_sRGB
#undef GL_EXT_framebuffer_sRGB
#undef GL_ARB_framebuffer_sRGB

// Enumerants of extensions that the system's headers no longer carry.
#ifndef GL_COMPRESSED_LUMINANCE_ALPHA_3DC_ATI
#define GL_COMPRESSED_LUMINANCE_ALPHA_3DC_ATI 0x8837
#endif

// The window-system side. There is no WGL here: these handles are opaque values that the
// platform layer gives out (a window, its GL context), and the entry points of the WGL names are
// whatever the application's loader answers for them (see gl_extensions.h).
typedef struct DofWindowDeviceContext* HDC;
typedef struct DofWindowRenderContext* HGLRC;
typedef struct DofWindowPbuffer* HPBUFFERARB;

typedef const char*(APIENTRYP PFNWGLGETEXTENSIONSSTRINGARBPROC)(HDC hdc);
typedef const char*(APIENTRYP PFNWGLGETEXTENSIONSSTRINGEXTPROC)(void);
typedef HPBUFFERARB(APIENTRYP PFNWGLCREATEPBUFFERARBPROC)(HDC hDC, int iPixelFormat, int iWidth,
                                                          int iHeight, const int* piAttribList);
typedef HDC(APIENTRYP PFNWGLGETPBUFFERDCARBPROC)(HPBUFFERARB hPbuffer);
typedef int(APIENTRYP PFNWGLRELEASEPBUFFERDCARBPROC)(HPBUFFERARB hPbuffer, HDC hDC);
typedef int(APIENTRYP PFNWGLDESTROYPBUFFERARBPROC)(HPBUFFERARB hPbuffer);
typedef int(APIENTRYP PFNWGLQUERYPBUFFERARBPROC)(HPBUFFERARB hPbuffer, int iAttribute,
                                                 int* piValue);
typedef int(APIENTRYP PFNWGLGETPIXELFORMATATTRIBIVARBPROC)(HDC hdc, int iPixelFormat,
                                                           int iLayerPlane, unsigned nAttributes,
                                                           const int* piAttributes, int* piValues);
typedef int(APIENTRYP PFNWGLGETPIXELFORMATATTRIBFVARBPROC)(HDC hdc, int iPixelFormat,
                                                           int iLayerPlane, unsigned nAttributes,
                                                           const int* piAttributes,
                                                           float* pfValues);
typedef int(APIENTRYP PFNWGLCHOOSEPIXELFORMATARBPROC)(HDC hdc, const int* piAttribIList,
                                                      const float* pfAttribFList,
                                                      unsigned nMaxFormats, int* piFormats,
                                                      unsigned* nNumFormats);
typedef int(APIENTRYP PFNWGLMAKECONTEXTCURRENTARBPROC)(HDC hDrawDC, HDC hReadDC, HGLRC hglrc);
typedef HDC(APIENTRYP PFNWGLGETCURRENTREADDCARBPROC)(void);
typedef int(APIENTRYP PFNWGLBINDTEXIMAGEARBPROC)(HPBUFFERARB hPbuffer, int iBuffer);
typedef int(APIENTRYP PFNWGLRELEASETEXIMAGEARBPROC)(HPBUFFERARB hPbuffer, int iBuffer);
typedef int(APIENTRYP PFNWGLSETPBUFFERATTRIBARBPROC)(HPBUFFERARB hPbuffer, const int* piAttribList);
typedef int(APIENTRYP PFNWGLSWAPINTERVALEXTPROC)(int interval);

// WebGL 2 lacks much of the above: the web build draws through a layer of its own.
#if defined(__EMSCRIPTEN__)
#include "render/gles/gles_layer.h"
#endif

#endif
