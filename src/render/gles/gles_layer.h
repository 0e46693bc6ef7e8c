// The GL ES layer of the web build: WebGL 2 is OpenGL ES 3.0, which has none of the fixed
// function pipeline, immediate mode, client arrays, matrix stacks, attribute stacks or ARB
// shader objects that the render layer, the scene and the framework call. This layer gives
// them those calls on top of buffers, vertex attributes, uniforms and programs of its own:
//
// - Immediate mode (glBegin ... glEnd) collects vertices and draws them from a stream buffer;
//   quads become triangles.
// - The matrix stacks live here and reach the shaders as uniforms; a shader's gl_Vertex,
//   gl_MultiTexCoordN, ftransform() and gl_FragColor are GLSL ES names of this layer, given
//   by a prelude of defines in front of the program's own text (GLSL ES 3.00).
// - Drawing without a program uses a program of this layer that does what the fixed
//   pipeline did with one texture unit (the colour, or the texture modulated by it).
// - glPushAttrib / glPopAttrib keep the state this layer tracks (enables, blending, depth,
//   masks, viewport, clear colour, texture units).
// - Texture formats WebGL lacks (intensity, sRGB luminance) are expanded to RGBA.
//
// Only the web build compiles this; render/gl.h includes this header there, after the
// system's GL headers, so the names below reach the layer instead of WebGL. The desktop
// builds never see it and keep their own code paths.
#pragma once

#if defined(__EMSCRIPTEN__)

// The extension table's lookup on the web: the layer's stand-ins for the ARB and EXT entry
// points (shader objects, buffers, framebuffers, multitexture), null for everything else.
void* glesProcAddress(const char* name);

#ifndef DOF_GLES_LAYER_IMPLEMENTATION

void dofGlesEnable(GLenum cap);
void dofGlesDisable(GLenum cap);
void dofGlesBegin(GLenum mode);
void dofGlesEnd();
void dofGlesVertex2f(GLfloat x, GLfloat y);
void dofGlesVertex3f(GLfloat x, GLfloat y, GLfloat z);
void dofGlesVertex3fv(const GLfloat* v);
void dofGlesTexCoord2f(GLfloat s, GLfloat t);
void dofGlesColor3f(GLfloat r, GLfloat g, GLfloat b);
void dofGlesColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void dofGlesMatrixMode(GLenum mode);
void dofGlesLoadMatrixf(const GLfloat* m);
void dofGlesLoadIdentity();
void dofGlesPushMatrix();
void dofGlesPopMatrix();
void dofGlesOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f);
void dofGlesPushAttrib(GLbitfield mask);
void dofGlesPopAttrib();
void dofGlesTexEnvi(GLenum target, GLenum name, GLint value);
void dofGlesVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void dofGlesNormalPointer(GLenum type, GLsizei stride, const void* pointer);
void dofGlesTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void dofGlesColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void dofGlesEnableClientState(GLenum array);
void dofGlesDisableClientState(GLenum array);
void dofGlesDrawArrays(GLenum mode, GLint first, GLsizei count);
void dofGlesDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void dofGlesTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const void* pixels);
void dofGlesBindTexture(GLenum target, GLuint texture);
void dofGlesTexParameteri(GLenum target, GLenum name, GLint value);
void dofGlesGetTexLevelParameteriv(GLenum target, GLint level, GLenum name, GLint* value);
const GLubyte* dofGlesGetString(GLenum name);
void dofGlesGetIntegerv(GLenum name, GLint* values);
void dofGlesReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                       void* pixels);
void dofGlesViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void dofGlesBlendFunc(GLenum src, GLenum dst);
void dofGlesDepthFunc(GLenum func);
void dofGlesDepthMask(GLboolean flag);
void dofGlesColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
void dofGlesClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void dofGlesFrontFace(GLenum mode);
void dofGlesCullFace(GLenum mode);

#define glEnable dofGlesEnable
#define glDisable dofGlesDisable
#define glBegin dofGlesBegin
#define glEnd dofGlesEnd
#define glVertex2f dofGlesVertex2f
#define glVertex3f dofGlesVertex3f
#define glVertex3fv dofGlesVertex3fv
#define glTexCoord2f dofGlesTexCoord2f
#define glColor3f dofGlesColor3f
#define glColor4f dofGlesColor4f
#define glMatrixMode dofGlesMatrixMode
#define glLoadMatrixf dofGlesLoadMatrixf
#define glLoadIdentity dofGlesLoadIdentity
#define glPushMatrix dofGlesPushMatrix
#define glPopMatrix dofGlesPopMatrix
#define glOrtho dofGlesOrtho
#define glPushAttrib dofGlesPushAttrib
#define glPopAttrib dofGlesPopAttrib
#define glTexEnvi dofGlesTexEnvi
#define glVertexPointer dofGlesVertexPointer
#define glNormalPointer dofGlesNormalPointer
#define glTexCoordPointer dofGlesTexCoordPointer
#define glColorPointer dofGlesColorPointer
#define glEnableClientState dofGlesEnableClientState
#define glDisableClientState dofGlesDisableClientState
#define glDrawArrays dofGlesDrawArrays
#define glDrawElements dofGlesDrawElements
#define glTexImage2D dofGlesTexImage2D
#define glBindTexture dofGlesBindTexture
#define glTexParameteri dofGlesTexParameteri
#define glGetTexLevelParameteriv dofGlesGetTexLevelParameteriv
#define glGetString dofGlesGetString
#define glGetIntegerv dofGlesGetIntegerv
#define glReadPixels dofGlesReadPixels
#define glViewport dofGlesViewport
#define glBlendFunc dofGlesBlendFunc
#define glDepthFunc dofGlesDepthFunc
#define glDepthMask dofGlesDepthMask
#define glColorMask dofGlesColorMask
#define glClearColor dofGlesClearColor
#define glFrontFace dofGlesFrontFace
#define glCullFace dofGlesCullFace

#endif
#endif
