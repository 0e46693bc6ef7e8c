// The GL ES layer of the web build (see gles_layer.h): the desktop calls of the render layer,
// the scene and the framework on WebGL 2's buffers, vertex attributes, uniforms and programs.
// Talks to WebGL through emscripten's GL ES 3.0 functions; single thread, one context.
#define DOF_GLES_LAYER_IMPLEMENTATION
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <emscripten/html5.h>

#include "render/gles/gles_layer.h"
#include "render/gles/glsl_es.h"

// The desktop names of the ARB shader-object types, as <GL/glext.h> has them.
typedef unsigned int GLhandleARB;
typedef char GLcharARB;
#ifndef APIENTRY
#define APIENTRY
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- Desktop enumerants that GL ES does not define ---------------------------------------
const GLenum DESKTOP_QUADS = 0x0007;
const GLenum DESKTOP_MODELVIEW = 0x1700;
const GLenum DESKTOP_PROJECTION = 0x1701;
const GLenum DESKTOP_TEXTURE = 0x1702;
const GLenum DESKTOP_VERTEX_ARRAY = 0x8074;
const GLenum DESKTOP_NORMAL_ARRAY = 0x8075;
const GLenum DESKTOP_COLOR_ARRAY = 0x8076;
const GLenum DESKTOP_TEXTURE_COORD_ARRAY = 0x8078;
const GLenum DESKTOP_TEXTURE_1D = 0x0DE0;
const GLenum DESKTOP_TEXTURE_ENV = 0x2300;
const GLenum DESKTOP_TEXTURE_ENV_MODE = 0x2200;
const GLenum DESKTOP_REPLACE = 0x1E01;
const GLenum DESKTOP_INTENSITY8 = 0x804B;
const GLenum DESKTOP_SLUMINANCE8_ALPHA8 = 0x8C45;
const GLenum DESKTOP_RGB16 = 0x8054;
const GLenum DESKTOP_RGBA16 = 0x805B;
const GLenum DESKTOP_MAX_TEXTURE_UNITS = 0x84E2;
const GLenum DESKTOP_CLAMP = 0x2900;
const GLenum DESKTOP_FRAMEBUFFER_SRGB = 0x8DB9;

// UNITS bounds the per-unit arrays of AttribState, and ensureReady clamps the context's unit count
// to it. TEXCOORD_SETS is the number of texture coordinate inputs, so it has to agree with
// ATTR_COUNT: three fixed inputs plus four sets make seven.
enum { UNITS = 16, TEXCOORD_SETS = 4 };
// Attribute locations of the layer's vertex inputs, bound in every program before linking.
enum { ATTR_VERTEX = 0, ATTR_NORMAL = 1, ATTR_COLOR = 2, ATTR_TEXCOORD0 = 3, ATTR_COUNT = 7 };
// Indexed by attribute location, so the order must follow the ATTR_ constants. The shader texts
// have to declare their inputs under exactly these names, since bindAttributes ties name to
// location by them.
const char* const ATTRIBUTE_NAMES[ATTR_COUNT] = {
    "dof_Vertex",         "dof_Normal",         "dof_Color",         "dof_MultiTexCoord0",
    "dof_MultiTexCoord1", "dof_MultiTexCoord2", "dof_MultiTexCoord3"};

// ---- Matrices ---------------------------------------------------------------------------
// Column after column, as GL keeps them.
struct Matrix {
    // The element at a row and column is m[column * 4 + row], so a translation sits in m[12],
    // m[13] and m[14].
    float m[16];
};

Matrix identity() {
    Matrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
}

// Gives a times b, which applied to a vertex acts with b first and a second. The result is built
// in a matrix of its own, so a caller may assign it back to one of the operands, as dofGlesOrtho
// does.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            for (int k = 0; k < 4; k++)
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            r.m[column * 4 + row] = sum;
        }
    return r;
}

// ---- Tracked state ------------------------------------------------------------------------
// What glPushAttrib keeps. The layer is the only writer of these, so it can put them back.
struct AttribState {
    // The defaults are GL's own initial values. applyAttribState makes a GL call only where the
    // saved and the tracked value differ, so a default that disagreed with the context would make
    // it skip a call that is needed. The viewport starts at the size of the drawing surface, which
    // is why ensureReady reads it from the context.
    bool blend = false, depthTest = false, cullFace = false, scissor = false;
    bool texture2D[UNITS] = {};
    // Only GL_TEXTURE_2D bindings are tracked. They serve glPopAttrib, and they also tell
    // dofGlesTexImage2D and dofGlesGetTexLevelParameteriv which texture a call on the active unit
    // is about.
    GLuint binding2D[UNITS] = {};
    GLint envMode[UNITS];
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO, blendEquation = GL_FUNC_ADD;
    GLenum depthFunc = GL_LESS;
    bool depthMask = true;
    bool colorMask[4] = {true, true, true, true};
    GLint viewport[4] = {0, 0, 0, 0};
    float clearColor[4] = {0, 0, 0, 0};
    GLenum frontFace = GL_CCW, cullMode = GL_BACK;
    int activeUnit = 0;
    float color[4] = {1, 1, 1, 1};
    AttribState() {
        for (int i = 0; i < UNITS; i++)
            envMode[i] = 0x2100; // GL_MODULATE
    }
};

// Where one vertex input comes from, as the last gl...Pointer call gave it. The layer keeps it
// because an array in client memory can only be handed to GL at the draw, when the number of
// vertices is known.
struct ClientArray {
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    bool normalized = false;
    GLsizei stride = 0;
    // An address when buffer is 0, otherwise a byte offset into that buffer. Null is therefore an
    // ordinary offset for a buffer, but means there is nothing to copy for client memory.
    const void* pointer = nullptr;
    GLuint buffer = 0; // the array buffer bound when the pointer was given; 0: client memory
};

// What a desktop shader-object handle stands for. The ARB interface has one handle space for
// stages and programs while GL ES has two kinds of names, so the handle is an index into
// Layer::objects and kind says which GL calls apply.
struct ShaderObject {
    int kind = 0; // 0 free, 1 shader stage, 2 program
    GLuint name = 0;
    GLenum stage = 0;
    // Programs: where the layer's matrices go.
    GLint modelView = -1, projection = -1, modelViewProjection = -1;
    GLint decodeOutput = -1;
};

// One vertex of a glBegin/glEnd run, uploaded as it lies in memory. With twelve floats the stride
// is 48 bytes, the colour starts at byte 16 and the texture coordinates at byte 32; dofGlesEnd
// derives its offsets from this struct.
struct ImmediateVertex {
    float position[4];
    float color[4];
    float texcoord[4];
};

// All state of the layer for one context. The GL names in it mean something only in that context,
// so ensureReady replaces the whole struct when another context becomes current.
struct Layer {
    bool ready = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    AttribState state;
    std::vector<AttribState> attribStack;
    GLenum matrixMode = DESKTOP_MODELVIEW;
    // Each stack keeps at least one matrix: it starts with the identity and dofGlesPopMatrix never
    // removes the last. top and currentStack's callers rely on that when they take back()
    // unchecked.
    std::vector<Matrix> modelView{identity()}, projection{identity()}, texture{identity()};
    float texcoord[TEXCOORD_SETS][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    ClientArray arrays[ATTR_COUNT];
    int clientUnit = 0;
    GLuint arrayBuffer = 0;
    std::vector<ShaderObject> objects{ShaderObject()}; // handle 0 is none
    GLuint currentProgram = 0;                         // handle; 0 is the fixed pipeline
    // This is a GL name, whereas currentProgram is a handle, and the two can disagree: after the
    // application selects program 0 the last WebGL program stays in use until prepareDraw puts a
    // fixed one there. Every glUseProgram must update this field, or a later draw would skip a
    // switch it needs.
    GLuint boundProgram = 0;                           // the WebGL program in use
    GLuint fixedPrograms[2] = {0, 0};                  // untextured, textured
    GLint fixedMatrix[2] = {-1, -1};
    GLint fixedReplace[2] = {-1, -1};
    GLint fixedDecode[2] = {-1, -1};
    // arrayVao is the one bound between draws and holds the application's vertex arrays.
    // immediateVao is bound only within dofGlesEnd, so glBegin drawing leaves the array set-up as
    // it was.
    GLuint arrayVao = 0, immediateVao = 0;
    GLuint streamBuffer = 0, streamIndexBuffer = 0;
    GLuint clientBuffers[ATTR_COUNT] = {};
    GLenum immediateMode = 0;
    std::vector<ImmediateVertex> immediate;
    std::string extensions;
    int unitCount = 8;
    // GL ES always encodes what is drawn into an sRGB texture; the desktop stores it as it
    // comes unless GL_FRAMEBUFFER_SRGB is on. Drawing into one with the switch off, the
    // programs decode their output first, so that the encoding gives back what they wrote.
    bool srgbWrites = false;
    GLuint framebuffer = 0;
    // Textures whose level 0 was last given in an sRGB format, by GL name. Together with
    // colorAttachments this lets decodesOutput tell whether the bound framebuffer encodes on
    // writing.
    std::set<GLuint> srgbTextures;
    // Level 0 of each 2D texture as last given, for glGetTexLevelParameteriv, which GL ES
    // lacks: the internal format (as GL ES has it), the width and the height.
    struct Level {
        GLint format, width, height;
    };
    std::map<GLuint, Level> levels;
    std::map<GLuint, GLuint> colorAttachments; // framebuffer -> texture
};

Layer& layer() {
    static Layer l;
    return l;
}

// True when the shader has to undo the encoding that GL ES will apply: the switch is off, a
// framebuffer object is bound, and its colour texture is sRGB. It is asked at each draw, since the
// framebuffer, its attachment and the texture's format can all change between draws with the same
// program.
bool decodesOutput() {
    Layer& l = layer();
    if (l.srgbWrites || l.framebuffer == 0) return false;
    auto found = l.colorAttachments.find(l.framebuffer);
    return found != l.colorAttachments.end() && l.srgbTextures.count(found->second) != 0;
}

Matrix& top(std::vector<Matrix>& stack) {
    return stack.back();
}

// A mode other than projection or texture selects the modelview stack. The reference is into the
// layer, so it must not be kept across a call that can replace the layer.
std::vector<Matrix>& currentStack() {
    Layer& l = layer();
    if (l.matrixMode == DESKTOP_PROJECTION) return l.projection;
    if (l.matrixMode == DESKTOP_TEXTURE) return l.texture;
    return l.modelView;
}

// ---- The fixed pipeline's stand-in --------------------------------------------------------
const char* const FIXED_VERTEX = R"(#version 300 es
precision highp float;
in vec4 dof_Vertex;
in vec4 dof_Color;
in vec4 dof_MultiTexCoord0;
uniform mat4 dof_ModelViewProjectionMatrix;
out vec4 color;
out vec2 coord;
void main() {
    gl_Position = dof_ModelViewProjectionMatrix * dof_Vertex;
    color = dof_Color;
    coord = dof_MultiTexCoord0.xy;
}
)";

// Defines dof_main and no main of its own: fixedProgram appends GLSL_ES_FRAGMENT_EPILOGUE before
// compiling, and looks up dof_DecodeOutput, which this text does not declare, in the linked
// result.
const char* const FIXED_FRAGMENT_PLAIN = R"(#version 300 es
precision highp float;
in vec4 color;
in vec2 coord;
out vec4 dof_FragColor;
void dof_main() {
    dof_FragColor = color;
}
)";

// The texture times the colour (GL_MODULATE), or the texture alone (GL_REPLACE).
const char* const FIXED_FRAGMENT_TEXTURED = R"(#version 300 es
precision highp float;
precision highp sampler2D;
uniform sampler2D dof_Texture0;
uniform bool dof_Replace;
in vec4 color;
in vec2 coord;
out vec4 dof_FragColor;
void dof_main() {
    vec4 texel = texture(dof_Texture0, coord);
    dof_FragColor = dof_Replace ? texel : texel * color;
}
)";

// glShaderSource copies the text, so the string need only live through the call. The caller owns
// the shader name that is returned.
GLuint compile(GLenum stage, const std::string& text) {
    GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Attribute bindings take effect at the next link, so this must run before glLinkProgram. With the
// same locations in every program, the arrays set up in arrayVao stay valid when the program
// changes.
void bindAttributes(GLuint program) {
    for (int i = 0; i < ATTR_COUNT; i++)
        glBindAttribLocation(program, (GLuint)i, ATTRIBUTE_NAMES[i]);
}

GLuint fixedProgram(bool textured) {
    Layer& l = layer();
    // A reference to the cache slot, so that assigning the new program below also stores it. Each
    // variant is built at its first draw and then reused for as long as the context lasts.
    GLuint& program = l.fixedPrograms[textured ? 1 : 0];
    if (program) return program;
    program = glCreateProgram();
    GLuint vs = compile(GL_VERTEX_SHADER, FIXED_VERTEX);
    GLuint fs = compile(GL_FRAGMENT_SHADER,
                        std::string(textured ? FIXED_FRAGMENT_TEXTURED : FIXED_FRAGMENT_PLAIN) +
                            GLSL_ES_FRAGMENT_EPILOGUE);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    bindAttributes(program);
    glLinkProgram(program);
    // A shader still attached to a program is only marked for deletion; GL frees it together with
    // the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    l.fixedMatrix[textured ? 1 : 0] =
        glGetUniformLocation(program, "dof_ModelViewProjectionMatrix");
    l.fixedDecode[textured ? 1 : 0] = glGetUniformLocation(program, "dof_DecodeOutput");
    if (textured) {
        l.fixedReplace[1] = glGetUniformLocation(program, "dof_Replace");
        // glUniform acts on the program in use, so this one has to be made current before its
        // sampler is set to unit 0. boundProgram is updated with it, to keep prepareDraw's
        // comparison true.
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "dof_Texture0"), 0);
        l.boundProgram = program;
    }
    return program;
}

// False without a current context (WebGL has no calls then); a new context starts the
// layer afresh, since nothing of the last one's objects is left.
bool ensureReady() {
    // The current context is asked for on every call, because it can be lost or replaced between
    // two calls and there is no notification here. A handle of 0 or below means there is none.
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE current = emscripten_webgl_get_current_context();
    if (current <= 0) return false;
    Layer& l = layer();
    if (l.ready && l.context == current) return true;
    // Assigning a fresh Layer drops the tracked state, matrix stacks, shader handles and cached
    // programs at once. The old GL names are not deleted: they belonged to the earlier context,
    // and in the new one the same numbers could name other objects.
    l = Layer();
    l.ready = true;
    l.context = current;
    glGenVertexArrays(1, &l.arrayVao);
    glGenVertexArrays(1, &l.immediateVao);
    glGenBuffers(1, &l.streamBuffer);
    glGenBuffers(1, &l.streamIndexBuffer);
    glGenBuffers(ATTR_COUNT, l.clientBuffers);
    glBindVertexArray(l.arrayVao);
    GLint units = 8;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    // Kept within 1 and UNITS, since the per-unit arrays have UNITS entries: a context reporting
    // 32 units counts as 16 here, one reporting 8 stays at 8.
    l.unitCount = units < 1 ? 1 : units > UNITS ? UNITS : units;
    glGetIntegerv(GL_VIEWPORT, l.state.viewport);
    return true;
}

// Brings the program, its matrices and the constant attributes up to date before a draw.
void prepareDraw(bool immediate) {
    Layer& l = layer();
    // Projection times modelview, so a vertex goes through the modelview matrix first.
    const Matrix mvp = multiply(top(l.projection), top(l.modelView));
    GLuint program;
    if (l.currentProgram) {
        const ShaderObject& object = l.objects[l.currentProgram];
        program = object.name;
        if (l.boundProgram != program) glUseProgram(program);
        l.boundProgram = program;
        // Uniform values belong to the program object, not to the context. A program that has just
        // been made current may still hold the matrices of its last draw, so they are sent before
        // every draw without comparing.
        if (object.modelView >= 0)
            glUniformMatrix4fv(object.modelView, 1, GL_FALSE, top(l.modelView).m);
        if (object.projection >= 0)
            glUniformMatrix4fv(object.projection, 1, GL_FALSE, top(l.projection).m);
        if (object.modelViewProjection >= 0)
            glUniformMatrix4fv(object.modelViewProjection, 1, GL_FALSE, mvp.m);
        if (object.decodeOutput >= 0) glUniform1i(object.decodeOutput, decodesOutput());
    } else {
        // Without a program only unit 0 counts: its texturing switch picks one of the two fixed
        // programs, and its environment mode decides between replacing and modulating. Any mode
        // other than GL_REPLACE modulates.
        const bool textured = l.state.texture2D[0];
        program = fixedProgram(textured);
        if (l.boundProgram != program) glUseProgram(program);
        l.boundProgram = program;
        const int k = textured ? 1 : 0;
        glUniformMatrix4fv(l.fixedMatrix[k], 1, GL_FALSE, mvp.m);
        glUniform1i(l.fixedDecode[k], decodesOutput());
        if (textured) glUniform1i(l.fixedReplace[1], l.state.envMode[0] == (GLint)DESKTOP_REPLACE);
    }
    // In a glBegin run colour and the first coordinate set come from the vertices themselves, and
    // dofGlesEnd supplies the other sets.
    if (immediate) return;
    // Inputs without an array take the current value, as on the desktop.
    if (!l.arrays[ATTR_COLOR].enabled) glVertexAttrib4fv(ATTR_COLOR, l.state.color);
    for (int set = 0; set < TEXCOORD_SETS; set++)
        if (!l.arrays[ATTR_TEXCOORD0 + set].enabled)
            glVertexAttrib4fv(ATTR_TEXCOORD0 + set, l.texcoord[set]);
}

GLsizei componentBytes(GLenum type) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return 1;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
        return 2;
    default:
        return 4;
    }
}

// Arrays in client memory are copied into buffers of the layer for the vertices a draw
// reads (0 to vertexCount - 1).
void uploadClientArrays(GLsizei vertexCount) {
    Layer& l = layer();
    for (int i = 0; i < ATTR_COUNT; i++) {
        ClientArray& a = l.arrays[i];
        // Left alone are disabled inputs, those read from a buffer object, which setArray has
        // already given to GL, and those without an address.
        if (!a.enabled || a.buffer != 0 || !a.pointer) continue;
        const GLsizei element = a.size * componentBytes(a.type);
        // A stride of 0 means tightly packed. The real distance is needed here because the size of
        // the copy is computed from it.
        const GLsizei stride = a.stride ? a.stride : element;
        // The last vertex counts with its element only, not a full stride, so the copy does not
        // read past the end of interleaved client data. Three floats at a stride of 32 for 4
        // vertices give 32 * 3 + 12 = 108 bytes, not 128.
        const GLsizei bytes = vertexCount > 0 ? stride * (vertexCount - 1) + element : 0;
        glBindBuffer(GL_ARRAY_BUFFER, l.clientBuffers[i]);
        glBufferData(GL_ARRAY_BUFFER, bytes, a.pointer, GL_STREAM_DRAW);
        // The copy begins at the client pointer, so the attribute starts at offset 0 of its
        // buffer. The call takes the buffer bound at this moment, which is why each input is
        // bound, filled and pointed in turn.
        glVertexAttribPointer((GLuint)i, a.size, a.type, a.normalized, stride, nullptr);
    }
    // Puts the application's own binding back, since its next buffer upload or pointer call refers
    // to it.
    glBindBuffer(GL_ARRAY_BUFFER, l.arrayBuffer);
}

void setArray(int index, GLint size, GLenum type, bool normalized, GLsizei stride,
              const void* pointer) {
    if (!ensureReady()) return;
    Layer& l = layer();
    ClientArray& a = l.arrays[index];
    a.size = size;
    a.type = type;
    a.normalized = normalized;
    a.stride = stride;
    a.pointer = pointer;
    // As in GL, the buffer bound now is the one the array keeps; binding another later does not
    // change it.
    a.buffer = l.arrayBuffer;
    // With no buffer bound the pointer is a client address, which WebGL cannot read from. Such an
    // array is only recorded here, and uploadClientArrays copies it at the draw.
    if (a.buffer) glVertexAttribPointer((GLuint)index, size, type, normalized, stride, pointer);
}

int arrayIndex(GLenum array) {
    switch (array) {
    case DESKTOP_VERTEX_ARRAY:
        return ATTR_VERTEX;
    case DESKTOP_NORMAL_ARRAY:
        return ATTR_NORMAL;
    case DESKTOP_COLOR_ARRAY:
        return ATTR_COLOR;
    case DESKTOP_TEXTURE_COORD_ARRAY:
        // Units past the last set fall back to set 0, the same rule as in dofGlesTexCoordPointer,
        // so that enabling and pointing reach the same input.
        return ATTR_TEXCOORD0 + (layer().clientUnit < TEXCOORD_SETS ? layer().clientUnit : 0);
    default:
        // Callers take -1 as an array the layer does not know, and do nothing.
        return -1;
    }
}

// Quads as two triangles each, for a run of `count` vertices from `first`.
std::vector<GLuint> quadIndices(GLint first, GLsizei count) {
    std::vector<GLuint> indices;
    indices.reserve((size_t)(count / 4) * 6);
    for (GLsizei q = 0; q + 3 < count; q += 4) {
        const GLuint v = (GLuint)(first + q);
        const GLuint corners[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        indices.insert(indices.end(), corners, corners + 6);
    }
    return indices;
}

void setCap(GLenum cap, bool on) {
    Layer& l = layer();
    AttribState& s = l.state;
    switch (cap) {
    // GL ES has no switch for texturing, as the shader decides. The flag is only remembered for
    // the active unit and read by prepareDraw; returning here keeps the enumerant from reaching
    // glEnable, which would raise an error.
    case GL_TEXTURE_2D:
        s.texture2D[s.activeUnit] = on;
        return;
    case GL_BLEND:
        s.blend = on;
        break;
    case GL_DEPTH_TEST:
        s.depthTest = on;
        break;
    case GL_CULL_FACE:
        s.cullFace = on;
        break;
    case GL_SCISSOR_TEST:
        s.scissor = on;
        break;
    // Not part of AttribState, so glPushAttrib and glPopAttrib leave it as it is. It has its
    // effect through decodesOutput at the next draw.
    case DESKTOP_FRAMEBUFFER_SRGB:
        l.srgbWrites = on;
        return;
    // These go straight to GL without being tracked, so glPopAttrib does not put them back.
    case GL_POLYGON_OFFSET_FILL:
    case GL_DITHER:
    case GL_SAMPLE_ALPHA_TO_COVERAGE:
    case GL_SAMPLE_COVERAGE:
        break;
    default:
        // Desktop-only switches (sRGB writes, multisampling, cube and 3D texturing, fog...)
        // have no WebGL counterpart.
        return;
    }
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// Moves the context from the tracked state to the given one, calling GL only for what differs. The
// argument must not refer to the tracked state itself, because setCap writes to that along the
// way.
void applyAttribState(const AttribState& to) {
    Layer& l = layer();
    AttribState& s = l.state;
    if (to.blend != s.blend) setCap(GL_BLEND, to.blend);
    if (to.depthTest != s.depthTest) setCap(GL_DEPTH_TEST, to.depthTest);
    if (to.cullFace != s.cullFace) setCap(GL_CULL_FACE, to.cullFace);
    if (to.scissor != s.scissor) setCap(GL_SCISSOR_TEST, to.scissor);
    if (to.blendSrc != s.blendSrc || to.blendDst != s.blendDst)
        glBlendFunc(to.blendSrc, to.blendDst);
    if (to.blendEquation != s.blendEquation) glBlendEquation(to.blendEquation);
    if (to.depthFunc != s.depthFunc) glDepthFunc(to.depthFunc);
    if (to.depthMask != s.depthMask) glDepthMask(to.depthMask);
    if (memcmp(to.colorMask, s.colorMask, sizeof s.colorMask) != 0)
        glColorMask(to.colorMask[0], to.colorMask[1], to.colorMask[2], to.colorMask[3]);
    if (memcmp(to.viewport, s.viewport, sizeof s.viewport) != 0)
        glViewport(to.viewport[0], to.viewport[1], to.viewport[2], to.viewport[3]);
    if (memcmp(to.clearColor, s.clearColor, sizeof s.clearColor) != 0)
        glClearColor(to.clearColor[0], to.clearColor[1], to.clearColor[2], to.clearColor[3]);
    if (to.frontFace != s.frontFace) glFrontFace(to.frontFace);
    if (to.cullMode != s.cullMode) glCullFace(to.cullMode);
    // Goes up to unitCount rather than UNITS, since selecting a unit the context does not have is
    // an error. Rebinding moves the active unit, so the saved one has to be selected after the
    // loop, whether or not it changed.
    for (int unit = 0; unit < l.unitCount; unit++)
        if (to.binding2D[unit] != s.binding2D[unit]) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, to.binding2D[unit]);
        }
    glActiveTexture(GL_TEXTURE0 + to.activeUnit);
    // Also carries over the values that have no GL call of their own: the texturing flags, the
    // environment modes and the current colour. They are read at the next draw.
    s = to;
}

// ---- Shader objects ---------------------------------------------------------------------

GLuint newObject(int kind, GLuint name, GLenum stage) {
    Layer& l = layer();
    ShaderObject object;
    object.kind = kind;
    object.name = name;
    object.stage = stage;
    // The search starts at 1, so handle 0 keeps meaning none. Freed slots are used again, so a
    // deleted handle can come back for a new object; when none is free, the vector grows, which
    // invalidates pointers obtained from object().
    for (size_t i = 1; i < l.objects.size(); i++)
        if (l.objects[i].kind == 0) {
            l.objects[i] = object;
            return (GLuint)i;
        }
    l.objects.push_back(object);
    return (GLuint)(l.objects.size() - 1);
}

// Null for handle 0, for one out of range and for one already deleted, so the entry points can
// ignore a bad handle by testing the result. The pointer holds only until newObject next grows the
// list.
ShaderObject* object(GLuint handle) {
    Layer& l = layer();
    if (handle == 0 || handle >= l.objects.size() || l.objects[handle].kind == 0) return nullptr;
    return &l.objects[handle];
}

GLhandleARB APIENTRY createProgramObject() {
    if (!ensureReady()) return 0;
    return newObject(2, glCreateProgram(), 0);
}

GLhandleARB APIENTRY createShaderObject(GLenum stage) {
    if (!ensureReady()) return 0;
    return newObject(1, glCreateShader(stage), stage);
}

void APIENTRY shaderSource(GLhandleARB handle, GLsizei count, const GLcharARB** strings,
                           const GLint* lengths) {
    if (!ensureReady()) return;
    ShaderObject* o = object(handle);
    if (!o || o->kind != 1) return;
    std::string text;
    for (GLsizei i = 0; i < count; i++) {
        if (!strings[i]) continue;
        // GL's convention: without a length array, or with a negative length, the string ends at
        // its terminating zero; otherwise exactly that many characters are taken.
        if (lengths && lengths[i] >= 0)
            text.append(strings[i], (size_t)lengths[i]);
        else
            text.append(strings[i]);
    }
    const bool vertex = o->stage == GL_VERTEX_SHADER;
    // The pieces are joined first because the conversion to GLSL ES works on the text of the whole
    // stage. The stage kind was stored when the shader object was created.
    const std::string full = glslEsStage(text, vertex);
    const char* source = full.c_str();
    glShaderSource(o->name, 1, &source, nullptr);
}

void APIENTRY compileShader(GLhandleARB handle) {
    if (!ensureReady()) return;
    ShaderObject* o = object(handle);
    if (o && o->kind == 1) glCompileShader(o->name);
}

void APIENTRY attachObject(GLhandleARB program, GLhandleARB shader) {
    if (!ensureReady()) return;
    ShaderObject* p = object(program);
    ShaderObject* s = object(shader);
    if (p && s && p->kind == 2 && s->kind == 1) glAttachShader(p->name, s->name);
}

void APIENTRY linkProgram(GLhandleARB handle) {
    if (!ensureReady()) return;
    ShaderObject* o = object(handle);
    if (!o || o->kind != 2) return;
    // Has to come before the link, which is what fixes the attribute locations.
    bindAttributes(o->name);
    glLinkProgram(o->name);
    GLint linked = 0;
    glGetProgramiv(o->name, GL_LINK_STATUS, &linked);
    if (!linked) return;
    // Every link may assign new uniform locations, so they are read again after each successful
    // one. They can only be asked of a linked program, hence the return above.
    o->modelView = glGetUniformLocation(o->name, "dof_ModelViewMatrix");
    o->projection = glGetUniformLocation(o->name, "dof_ProjectionMatrix");
    o->modelViewProjection = glGetUniformLocation(o->name, "dof_ModelViewProjectionMatrix");
    o->decodeOutput = glGetUniformLocation(o->name, "dof_DecodeOutput");
}

void APIENTRY getObjectParameteriv(GLhandleARB handle, GLenum name, GLint* value) {
    if (!ensureReady()) return;
    ShaderObject* o = object(handle);
    if (!o) return;
    // The query name is passed on as it is: the ARB names for compile status, link status and log
    // length have the same values as the GL ES ones.
    if (o->kind == 1)
        glGetShaderiv(o->name, name, value);
    else
        glGetProgramiv(o->name, name, value);
}

void APIENTRY getInfoLog(GLhandleARB handle, GLsizei capacity, GLsizei* length, GLcharARB* log) {
    ShaderObject* o = object(handle);
    // An unknown handle gives an empty log. With a capacity of 0 there is no room even for the
    // terminator, so the log is not touched.
    if (!o) {
        if (capacity > 0) log[0] = '\0';
        if (length) *length = 0;
        return;
    }
    if (o->kind == 1)
        glGetShaderInfoLog(o->name, capacity, length, log);
    else
        glGetProgramInfoLog(o->name, capacity, length, log);
}

void APIENTRY deleteObject(GLhandleARB handle) {
    if (!ensureReady()) return;
    ShaderObject* o = object(handle);
    if (!o) return;
    Layer& l = layer();
    if (o->kind == 1) {
        glDeleteShader(o->name);
    } else {
        // GL may give the freed name to the next program created. If boundProgram still held it,
        // prepareDraw would take the new program for the one in use and skip glUseProgram.
        if (l.boundProgram == o->name) {
            glUseProgram(0);
            l.boundProgram = 0;
        }
        // Drawing falls back to the fixed pipeline, since prepareDraw would otherwise index a slot
        // that has been cleared.
        if (l.currentProgram == handle) l.currentProgram = 0;
        glDeleteProgram(o->name);
    }
    *o = ShaderObject();
}

void APIENTRY useProgramObject(GLhandleARB handle) {
    if (!ensureReady()) return;
    Layer& l = layer();
    ShaderObject* o = object(handle);
    // Handle 0, an unknown handle and a shader stage all select the fixed pipeline. Nothing is
    // unbound here; prepareDraw brings in the fixed program at the next draw.
    l.currentProgram = o && o->kind == 2 ? handle : 0;
    // The uniforms set next act on the program in use.
    if (o && o->kind == 2 && l.boundProgram != o->name) {
        glUseProgram(o->name);
        l.boundProgram = o->name;
    }
}

GLint APIENTRY getUniformLocation(GLhandleARB handle, const GLcharARB* name) {
    if (!ensureReady()) return -1;
    ShaderObject* o = object(handle);
    if (!o || o->kind != 2) return -1;
    // The location is the program's own, not translated, which is why the glUniform entries of the
    // table can be GL's functions directly.
    return glGetUniformLocation(o->name, name);
}

void APIENTRY validateProgram(GLhandleARB handle) {
    if (!ensureReady()) return;
    ShaderObject* o = object(handle);
    if (o && o->kind == 2) glValidateProgram(o->name);
}

// ---- Entry points whose desktop form differs ----------------------------------------------

void APIENTRY activeTexture(GLenum unit) {
    if (!ensureReady()) return;
    Layer& l = layer();
    l.state.activeUnit = (int)(unit - GL_TEXTURE0);
    glActiveTexture(unit);
}

void APIENTRY clientActiveTexture(GLenum unit) {
    layer().clientUnit = (int)(unit - GL_TEXTURE0);
}

void APIENTRY multiTexCoord2f(GLenum unit, GLfloat s, GLfloat t) {
    const int set = (int)(unit - GL_TEXTURE0);
    // Coordinates for sets the layer has no input for are ignored. The last two components are
    // filled in as the desktop does for a two-component call: 0 and 1.
    if (set < 0 || set >= TEXCOORD_SETS) return;
    float* c = layer().texcoord[set];
    c[0] = s;
    c[1] = t;
    c[2] = 0;
    c[3] = 1;
}

void APIENTRY multiTexCoord2fv(GLenum unit, const GLfloat* v) {
    multiTexCoord2f(unit, v[0], v[1]);
}

void APIENTRY bindBuffer(GLenum target, GLuint buffer) {
    if (!ensureReady()) return;
    // Only the array buffer is tracked, for setArray and for putting it back after an upload. The
    // element buffer binding is part of the bound vertex array object, and dofGlesDrawElements
    // asks GL for it.
    if (target == GL_ARRAY_BUFFER) layer().arrayBuffer = buffer;
    glBindBuffer(target, buffer);
}

void APIENTRY deleteBuffers(GLsizei count, const GLuint* buffers) {
    if (!ensureReady()) return;
    Layer& l = layer();
    for (GLsizei i = 0; i < count; i++)
        if (buffers[i] == l.arrayBuffer) l.arrayBuffer = 0;
    glDeleteBuffers(count, buffers);
}

void APIENTRY blendEquation(GLenum mode) {
    if (!ensureReady()) return;
    layer().state.blendEquation = mode;
    glBlendEquation(mode);
}

void APIENTRY bindFramebuffer(GLenum target, GLuint framebuffer) {
    if (!ensureReady()) return;
    layer().framebuffer = framebuffer;
    glBindFramebuffer(target, framebuffer);
}

void APIENTRY framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget,
                                   GLuint texture, GLint level) {
    if (!ensureReady()) return;
    Layer& l = layer();
    // Recorded under the framebuffer bound at this moment, so bindFramebuffer has to come first.
    // Only colour attachment 0 matters to decodesOutput.
    if (attachment == GL_COLOR_ATTACHMENT0) l.colorAttachments[l.framebuffer] = texture;
    glFramebufferTexture2D(target, attachment, textureTarget, texture, level);
}

struct Entry {
    const char* name;
    void* function;
};

#define ENTRY(name, function)                                                                      \
    { name, (void*)(function) }
// Functions whose GL ES form is the same are listed directly, the others through the wrappers
// above, which keep the tracked state in step. A caller must cast the pointer back to the exact
// signature, because WebAssembly traps an indirect call whose type does not match.
const Entry ENTRIES[] = {
    ENTRY("glActiveTextureARB", activeTexture),
    ENTRY("glClientActiveTextureARB", clientActiveTexture),
    ENTRY("glMultiTexCoord2fARB", multiTexCoord2f),
    ENTRY("glMultiTexCoord2fvARB", multiTexCoord2fv),
    ENTRY("glCreateProgramObjectARB", createProgramObject),
    ENTRY("glCreateShaderObjectARB", createShaderObject),
    ENTRY("glShaderSourceARB", shaderSource),
    ENTRY("glCompileShaderARB", compileShader),
    ENTRY("glAttachObjectARB", attachObject),
    ENTRY("glLinkProgramARB", linkProgram),
    ENTRY("glGetObjectParameterivARB", getObjectParameteriv),
    ENTRY("glGetInfoLogARB", getInfoLog),
    ENTRY("glDeleteObjectARB", deleteObject),
    ENTRY("glUseProgramObjectARB", useProgramObject),
    ENTRY("glGetUniformLocationARB", getUniformLocation),
    ENTRY("glValidateProgramARB", validateProgram),
    ENTRY("glUniform1fARB", glUniform1f),
    ENTRY("glUniform2fARB", glUniform2f),
    ENTRY("glUniform3fARB", glUniform3f),
    ENTRY("glUniform4fARB", glUniform4f),
    ENTRY("glUniform1iARB", glUniform1i),
    ENTRY("glUniform2iARB", glUniform2i),
    ENTRY("glUniform3iARB", glUniform3i),
    ENTRY("glUniform4iARB", glUniform4i),
    ENTRY("glUniform1fvARB", glUniform1fv),
    ENTRY("glUniform2fvARB", glUniform2fv),
    ENTRY("glUniform3fvARB", glUniform3fv),
    ENTRY("glUniform4fvARB", glUniform4fv),
    ENTRY("glUniform1ivARB", glUniform1iv),
    ENTRY("glUniform2ivARB", glUniform2iv),
    ENTRY("glUniform3ivARB", glUniform3iv),
    ENTRY("glUniform4ivARB", glUniform4iv),
    ENTRY("glUniformMatrix2fvARB", glUniformMatrix2fv),
    ENTRY("glUniformMatrix3fvARB", glUniformMatrix3fv),
    ENTRY("glUniformMatrix4fvARB", glUniformMatrix4fv),
    ENTRY("glGenBuffersARB", glGenBuffers),
    ENTRY("glBindBufferARB", bindBuffer),
    ENTRY("glBufferDataARB", glBufferData),
    ENTRY("glBufferSubDataARB", glBufferSubData),
    ENTRY("glDeleteBuffersARB", deleteBuffers),
    ENTRY("glIsBufferARB", glIsBuffer),
    ENTRY("glGenFramebuffersEXT", glGenFramebuffers),
    ENTRY("glBindFramebufferEXT", bindFramebuffer),
    ENTRY("glDeleteFramebuffersEXT", glDeleteFramebuffers),
    ENTRY("glIsFramebufferEXT", glIsFramebuffer),
    ENTRY("glFramebufferTexture2DEXT", framebufferTexture2D),
    ENTRY("glFramebufferRenderbufferEXT", glFramebufferRenderbuffer),
    ENTRY("glCheckFramebufferStatusEXT", glCheckFramebufferStatus),
    ENTRY("glGenRenderbuffersEXT", glGenRenderbuffers),
    ENTRY("glBindRenderbufferEXT", glBindRenderbuffer),
    ENTRY("glDeleteRenderbuffersEXT", glDeleteRenderbuffers),
    ENTRY("glIsRenderbufferEXT", glIsRenderbuffer),
    ENTRY("glRenderbufferStorageEXT", glRenderbufferStorage),
    ENTRY("glGetRenderbufferParameterivEXT", glGetRenderbufferParameteriv),
    ENTRY("glGetFramebufferAttachmentParameterivEXT", glGetFramebufferAttachmentParameteriv),
    ENTRY("glGenerateMipmapEXT", glGenerateMipmap),
    ENTRY("glBlendEquationEXT", blendEquation),
    ENTRY("glBlendColorEXT", glBlendColor),
    ENTRY("glCompressedTexImage2DARB", glCompressedTexImage2D),
    ENTRY("glCompressedTexSubImage2DARB", glCompressedTexSubImage2D),
};
#undef ENTRY

bool webglHas(const char* list, const char* name) {
    const size_t length = strlen(name);
    // Accepts whole words only: looking for EXT_texture in a list that holds EXT_texture_sRGB
    // finds the letters but goes on, as an underscore follows instead of a space or the end. A
    // null list gives false.
    for (const char* p = list ? strstr(list, name) : nullptr; p; p = strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
    return false;
}

} // namespace

// ---- The lookup ---------------------------------------------------------------------------

void* glesProcAddress(const char* name) {
    for (const Entry& e : ENTRIES)
        if (strcmp(e.name, name) == 0) return e.function;
    // Null tells the caller that the layer does not offer the function.
    return nullptr;
}

// ---- The desktop calls ---------------------------------------------------------------------

void dofGlesEnable(GLenum cap) {
    if (!ensureReady()) return;
    setCap(cap, true);
}

void dofGlesDisable(GLenum cap) {
    if (!ensureReady()) return;
    setCap(cap, false);
}

void dofGlesBegin(GLenum mode) {
    if (!ensureReady()) return;
    Layer& l = layer();
    l.immediateMode = mode;
    l.immediate.clear();
}

void dofGlesVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    Layer& l = layer();
    ImmediateVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1;
    // The vertex takes the colour and the first coordinate set as they are now, so those calls
    // have to come before the vertex they are meant for. This is what allows them to differ from
    // vertex to vertex within a run.
    memcpy(v.color, l.state.color, sizeof v.color);
    memcpy(v.texcoord, l.texcoord[0], sizeof v.texcoord);
    l.immediate.push_back(v);
}

void dofGlesVertex2f(GLfloat x, GLfloat y) {
    dofGlesVertex3f(x, y, 0);
}

void dofGlesVertex3fv(const GLfloat* v) {
    dofGlesVertex3f(v[0], v[1], v[2]);
}

void dofGlesTexCoord2f(GLfloat s, GLfloat t) {
    multiTexCoord2f(GL_TEXTURE0, s, t);
}

void dofGlesColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    float* c = layer().state.color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void dofGlesColor3f(GLfloat r, GLfloat g, GLfloat b) {
    dofGlesColor4f(r, g, b, 1);
}

void dofGlesEnd() {
    if (!ensureReady()) return;
    Layer& l = layer();
    if (l.immediate.empty()) return;
    GLenum mode = l.immediateMode;
    std::vector<GLuint> indices;
    if (mode == DESKTOP_QUADS) {
        // The indices count from 0 because the run is uploaded from its first vertex.
        indices = quadIndices(0, (GLsizei)l.immediate.size());
        mode = GL_TRIANGLES;
    } else if (mode == 0x0009) { // GL_POLYGON: a fan, as the desktop draws a convex one
        mode = GL_TRIANGLE_FAN;
    }
    prepareDraw(true);
    // Bound before the attribute and element buffer calls below, since both are recorded in the
    // bound vertex array object and would otherwise overwrite the application's arrays in
    // arrayVao.
    glBindVertexArray(l.immediateVao);
    glBindBuffer(GL_ARRAY_BUFFER, l.streamBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(l.immediate.size() * sizeof(ImmediateVertex)),
                 l.immediate.data(), GL_STREAM_DRAW);
    const GLsizei stride = sizeof(ImmediateVertex);
    glEnableVertexAttribArray(ATTR_VERTEX);
    glVertexAttribPointer(ATTR_VERTEX, 4, GL_FLOAT, GL_FALSE, stride, (const void*)0);
    glEnableVertexAttribArray(ATTR_COLOR);
    glVertexAttribPointer(ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, stride,
                          (const void*)offsetof(ImmediateVertex, color));
    glEnableVertexAttribArray(ATTR_TEXCOORD0);
    glVertexAttribPointer(ATTR_TEXCOORD0, 4, GL_FLOAT, GL_FALSE, stride,
                          (const void*)offsetof(ImmediateVertex, texcoord));
    // The vertices carry only the first coordinate set, so the others are constant over the run
    // and take the value they have at glEnd.
    for (int set = 1; set < TEXCOORD_SETS; set++)
        glVertexAttrib4fv(ATTR_TEXCOORD0 + set, l.texcoord[set]);
    if (!indices.empty()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.streamIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STREAM_DRAW);
        glDrawElements(mode, (GLsizei)indices.size(), GL_UNSIGNED_INT, nullptr);
    } else if (l.immediateMode != DESKTOP_QUADS) {
        // Reached only by modes drawn without indices. A quad run of fewer than four vertices has
        // no indices either, and the condition above makes it draw nothing.
        glDrawArrays(mode, 0, (GLsizei)l.immediate.size());
    }
    // Back to the resting state that the array functions assume. The run is emptied but keeps its
    // memory for the next one.
    glBindVertexArray(l.arrayVao);
    glBindBuffer(GL_ARRAY_BUFFER, l.arrayBuffer);
    l.immediate.clear();
}

void dofGlesMatrixMode(GLenum mode) {
    layer().matrixMode = mode;
}

void dofGlesLoadMatrixf(const GLfloat* m) {
    memcpy(top(currentStack()).m, m, sizeof(float) * 16);
}

void dofGlesLoadIdentity() {
    top(currentStack()) = identity();
}

void dofGlesPushMatrix() {
    std::vector<Matrix>& stack = currentStack();
    // The argument refers into the vector that may be reallocated; push_back is required to cope
    // with that, so no copy is taken first.
    stack.push_back(stack.back());
}

void dofGlesPopMatrix() {
    std::vector<Matrix>& stack = currentStack();
    // A pop on the last matrix is ignored, which keeps the stack from ever being empty.
    if (stack.size() > 1) stack.pop_back();
}

void dofGlesOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    Matrix o = identity();
    o.m[0] = (float)(2 / (r - l));
    o.m[5] = (float)(2 / (t - b));
    o.m[10] = (float)(-2 / (f - n));
    // Together with the scale this maps the range to -1 to 1. For l = 0 and r = 800 the scale is
    // 0.0025 and the offset -1, so x = 0 lands on -1 and x = 800 on 1. Each pair of bounds must
    // differ, as their difference is the divisor.
    o.m[12] = (float)(-(r + l) / (r - l));
    o.m[13] = (float)(-(t + b) / (t - b));
    o.m[14] = (float)(-(f + n) / (f - n));
    Matrix& m = top(currentStack());
    // Multiplied onto the current matrix, as glOrtho does, so a caller wanting the projection
    // alone loads the identity first.
    m = multiply(m, o);
}

void dofGlesPushAttrib(GLbitfield) {
    if (!ensureReady()) return;
    Layer& l = layer();
    // The mask is not looked at: the whole tracked state is saved whichever groups are asked for,
    // and the matching pop puts all of it back.
    l.attribStack.push_back(l.state);
}

void dofGlesPopAttrib() {
    if (!ensureReady()) return;
    Layer& l = layer();
    if (l.attribStack.empty()) return;
    // A copy, because the entry is removed from the stack before it is applied.
    AttribState saved = l.attribStack.back();
    l.attribStack.pop_back();
    applyAttribState(saved);
}

void dofGlesTexEnvi(GLenum target, GLenum name, GLint value) {
    Layer& l = layer();
    if (target == DESKTOP_TEXTURE_ENV && name == DESKTOP_TEXTURE_ENV_MODE)
        l.state.envMode[l.state.activeUnit] = value;
    // The combiner's finer settings have no counterpart: drawing with a texture and no
    // program modulates or replaces.
}

void dofGlesVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    setArray(ATTR_VERTEX, size, type, false, stride, pointer);
}

void dofGlesNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
    // Integer normals are normalized, as on the desktop: a signed byte of 127 reads as 1.0.
    // Positions and texture coordinates above and below are not, so a short of 5 there stays 5.0.
    setArray(ATTR_NORMAL, 3, type, type != GL_FLOAT, stride, pointer);
}

void dofGlesTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    const int unit = layer().clientUnit;
    setArray(ATTR_TEXCOORD0 + (unit < TEXCOORD_SETS ? unit : 0), size, type, false, stride,
             pointer);
}

void dofGlesColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    setArray(ATTR_COLOR, size, type, type != GL_FLOAT, stride, pointer);
}

void dofGlesEnableClientState(GLenum array) {
    if (!ensureReady()) return;
    const int index = arrayIndex(array);
    if (index < 0) return;
    // The switch is kept twice: GL's copy in arrayVao governs the fetch, while this one tells
    // prepareDraw which inputs need a constant value and uploadClientArrays which ones to copy.
    layer().arrays[index].enabled = true;
    glEnableVertexAttribArray((GLuint)index);
}

void dofGlesDisableClientState(GLenum array) {
    if (!ensureReady()) return;
    const int index = arrayIndex(array);
    if (index < 0) return;
    layer().arrays[index].enabled = false;
    glDisableVertexAttribArray((GLuint)index);
}

void dofGlesDrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (!ensureReady()) return;
    Layer& l = layer();
    prepareDraw(false);
    // The copy starts at vertex 0 and the draw keeps its own first, so everything up to the end is
    // needed: first 4 and count 8 take 12 vertices.
    uploadClientArrays(first + count);
    if (mode == DESKTOP_QUADS) {
        const std::vector<GLuint> indices = quadIndices(first, count);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.streamIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * sizeof(GLuint)),
                     indices.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, (GLsizei)indices.size(), GL_UNSIGNED_INT, nullptr);
        // dofGlesDrawElements reads this binding to tell whether its indices lie in a buffer or in
        // client memory. Were the layer's stream buffer left bound, a client address would be
        // taken for an offset into it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return;
    }
    glDrawArrays(mode, first, count);
}

void dofGlesDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    if (!ensureReady()) return;
    Layer& l = layer();
    prepareDraw(false);
    GLint elementBuffer = 0;
    // Non-zero when the application has bound an index buffer of its own; the last argument is
    // then an offset rather than an address.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    bool clientArrays = false;
    for (const ClientArray& a : l.arrays)
        clientArrays = clientArrays || (a.enabled && a.buffer == 0 && a.pointer);
    if (clientArrays) {
        // The highest index says how many vertices the copy needs.
        GLsizei most = 0;
        if (!elementBuffer && indices)
            for (GLsizei i = 0; i < count; i++) {
                GLsizei v = type == GL_UNSIGNED_SHORT  ? ((const GLushort*)indices)[i]
                            : type == GL_UNSIGNED_BYTE ? ((const GLubyte*)indices)[i]
                                                       : (GLsizei)((const GLuint*)indices)[i];
                // One more than the index, as index 0 already needs one vertex: indices 0, 2 and 5
                // need 6.
                if (v + 1 > most) most = v + 1;
            }
        uploadClientArrays(most);
    }
    if (!elementBuffer) {
        const GLsizei size = type == GL_UNSIGNED_SHORT ? 2 : type == GL_UNSIGNED_BYTE ? 1 : 4;
        // Client indices are copied as they are, with their own type; their size has to match it
        // for the byte count. The binding is then cleared for the next call's test.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.streamIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)count * size, indices, GL_STREAM_DRAW);
        glDrawElements(mode, count, type, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return;
    }
    glDrawElements(mode, count, type, indices);
}

void dofGlesTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const void* pixels) {
    if (!ensureReady()) return;
    Layer& l = layer();
    if (target == GL_TEXTURE_2D && level == 0) {
        // Level 0 decides what is remembered about a texture. The record belongs to the texture
        // bound on the active unit, so it is right only while bindings and unit changes go through
        // the layer.
        const GLuint bound = l.state.binding2D[l.state.activeUnit];
        if (internalFormat == GL_SRGB8_ALPHA8 || internalFormat == GL_SRGB8)
            l.srgbTextures.insert(bound);
        else
            l.srgbTextures.erase(bound);
        // What a later level query reports is the format used in place of the desktop one, so the
        // replacements here have to match those made further down.
        GLint stored = internalFormat;
        if (stored == (GLint)DESKTOP_INTENSITY8) stored = GL_RGBA8;
        if (stored == (GLint)DESKTOP_SLUMINANCE8_ALPHA8) stored = GL_SRGB8_ALPHA8;
        if (stored == (GLint)DESKTOP_RGBA16 || stored == (GLint)DESKTOP_RGB16) stored = GL_RGBA16F;
        l.levels[bound] = Layer::Level{stored, width, height};
    }
    const size_t texels = (size_t)width * (size_t)height;
    if (internalFormat == (GLint)DESKTOP_INTENSITY8 ||
        internalFormat == (GLint)DESKTOP_SLUMINANCE8_ALPHA8) {
        // No intensity or sRGB luminance textures: the same texels spelt out as RGBA.
        const bool intensity = internalFormat == (GLint)DESKTOP_INTENSITY8;
        std::vector<unsigned char> rgba(texels * 4);
        const unsigned char* in = (const unsigned char*)pixels;
        const int inBytes = format == GL_LUMINANCE_ALPHA ? 2 : 1;
        for (size_t i = 0; in && i < texels; i++) {
            const unsigned char value = in[i * inBytes];
            // Intensity puts its one value in all four channels: 200 becomes 200, 200, 200, 200.
            // For luminance with alpha the bytes 200 and 64 become 200, 200, 200, 64, and without
            // an alpha byte the texel is opaque.
            const unsigned char alpha = intensity ? value : inBytes == 2 ? in[i * 2 + 1] : 255;
            rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = value;
            rgba[i * 4 + 3] = alpha;
        }
        // Without pixels the null is passed on, so GL allocates the texture and no made-up texels
        // are uploaded.
        glTexImage2D(target, level, intensity ? GL_RGBA8 : GL_SRGB8_ALPHA8, width, height, border,
                     GL_RGBA, GL_UNSIGNED_BYTE, pixels ? rgba.data() : nullptr);
        return;
    }
    if (!pixels) {
        // An empty image (a render target): GL ES wants the type that fits the format.
        if (internalFormat == (GLint)DESKTOP_RGBA16 || internalFormat == (GLint)DESKTOP_RGB16)
            internalFormat = GL_RGBA16F;
        // With no data the type describes nothing, but GL ES still rejects a combination that does
        // not belong to the internal format.
        if (internalFormat == GL_RGBA16F) type = GL_HALF_FLOAT;
        if (internalFormat == GL_RGBA32F) type = GL_FLOAT;
    }
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void dofGlesBindTexture(GLenum target, GLuint texture) {
    if (!ensureReady()) return;
    if (target == DESKTOP_TEXTURE_1D) return;
    Layer& l = layer();
    // Recorded before the bind so that glPopAttrib can restore it. Other targets, such as cube
    // maps, are bound without being recorded.
    if (target == GL_TEXTURE_2D && l.state.activeUnit < UNITS)
        l.state.binding2D[l.state.activeUnit] = texture;
    glBindTexture(target, texture);
}

void dofGlesTexParameteri(GLenum target, GLenum name, GLint value) {
    if (!ensureReady()) return;
    if (target == DESKTOP_TEXTURE_1D) return;
    // GL ES lacks the old GL_CLAMP. Clamping to the edge is the nearest mode it has, and it never
    // blends in a border colour.
    if (value == (GLint)DESKTOP_CLAMP) value = GL_CLAMP_TO_EDGE;
    glTexParameteri(target, name, value);
}

void dofGlesGetTexLevelParameteriv(GLenum target, GLint level, GLenum name, GLint* value) {
    *value = 0;
    if (!ensureReady()) return;
    Layer& l = layer();
    if (target != GL_TEXTURE_2D || level != 0) return;
    auto found = l.levels.find(l.state.binding2D[l.state.activeUnit]);
    if (found == l.levels.end()) return;
    const Layer::Level& stored = found->second;
    // Bits per channel, one answer for all four: 32 and 16 for the two float formats and 8 for
    // everything else. The unanswered cases leave the 0 stored at the start.
    const int bits = stored.format == GL_RGBA32F ? 32 : stored.format == GL_RGBA16F ? 16 : 8;
    switch (name) {
    case 0x1000: // GL_TEXTURE_WIDTH
        *value = stored.width;
        break;
    case 0x1001: // GL_TEXTURE_HEIGHT
        *value = stored.height;
        break;
    case 0x1003: // GL_TEXTURE_INTERNAL_FORMAT
        *value = stored.format;
        break;
    case 0x805C: // GL_TEXTURE_RED_SIZE
    case 0x805D: // GL_TEXTURE_GREEN_SIZE
    case 0x805E: // GL_TEXTURE_BLUE_SIZE
    case 0x805F: // GL_TEXTURE_ALPHA_SIZE
        *value = bits;
        break;
    default:
        break;
    }
}

const GLubyte* dofGlesGetString(GLenum name) {
    if (!ensureReady()) return nullptr;
    if (name != GL_EXTENSIONS) return glGetString(name);
    Layer& l = layer();
    // Built once for each context, as a new one replaces the Layer and empties the string. The
    // pointer handed out is into this string and stays good until then.
    if (l.extensions.empty()) {
        const char* webgl = (const char*)glGetString(GL_EXTENSIONS);
        // What this layer and GL ES 3.0 give the render layer under the desktop names.
        l.extensions = "GL_ARB_multitexture GL_ARB_shader_objects GL_ARB_vertex_shader "
                       "GL_ARB_fragment_shader GL_ARB_shading_language_100 "
                       "GL_ARB_vertex_buffer_object GL_EXT_framebuffer_object "
                       "GL_SGIS_generate_mipmap GL_EXT_blend_minmax GL_EXT_blend_subtract "
                       "GL_EXT_blend_color GL_EXT_texture_edge_clamp GL_ARB_texture_cube_map "
                       "GL_EXT_texture_sRGB GL_ARB_texture_compression";
        // The names are looked for both with and without the GL_ prefix, and the compression and
        // anisotropy extensions are announced only when the context really has them.
        if (webglHas(webgl, "GL_WEBGL_compressed_texture_s3tc") ||
            webglHas(webgl, "WEBGL_compressed_texture_s3tc"))
            l.extensions += " GL_EXT_texture_compression_s3tc";
        if (webglHas(webgl, "GL_EXT_texture_filter_anisotropic") ||
            webglHas(webgl, "EXT_texture_filter_anisotropic"))
            l.extensions += " GL_EXT_texture_filter_anisotropic";
    }
    return (const GLubyte*)l.extensions.c_str();
}

void dofGlesGetIntegerv(GLenum name, GLint* values) {
    if (!ensureReady()) return;
    Layer& l = layer();
    // GL ES does not know this name. The answer is the clamped count, so a caller that keeps to it
    // stays within the per-unit arrays.
    if (name == DESKTOP_MAX_TEXTURE_UNITS) {
        *values = l.unitCount;
        return;
    }
    glGetIntegerv(name, values);
}

void dofGlesReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                       void* pixels) {
    if (!ensureReady()) return;
    if (format != GL_RGB || type != GL_UNSIGNED_BYTE) {
        glReadPixels(x, y, width, height, format, type, pixels);
        return;
    }
    // GL ES reads RGBA; the rows are handed back packed (the render layer asks for an
    // alignment of 1).
    const size_t texels = (size_t)width * (size_t)height;
    std::vector<unsigned char> rgba(texels * 4);
    // RGBA rows are a multiple of 4 bytes long, so at this alignment no padding appears between
    // them. A width of 3 reads 12 bytes a row and hands back 9.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    unsigned char* out = (unsigned char*)pixels;
    for (size_t i = 0; i < texels; i++) {
        out[i * 3 + 0] = rgba[i * 4 + 0];
        out[i * 3 + 1] = rgba[i * 4 + 1];
        out[i * 3 + 2] = rgba[i * 4 + 2];
    }
}

void dofGlesViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (!ensureReady()) return;
    // Recorded as well as set, like the other state calls down to the end: applyAttribState
    // compares against the record instead of asking GL, so a change made past the layer would not
    // be undone by glPopAttrib.
    GLint* v = layer().state.viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    glViewport(x, y, width, height);
}

void dofGlesBlendFunc(GLenum src, GLenum dst) {
    if (!ensureReady()) return;
    AttribState& s = layer().state;
    s.blendSrc = src;
    s.blendDst = dst;
    glBlendFunc(src, dst);
}

void dofGlesDepthFunc(GLenum func) {
    if (!ensureReady()) return;
    layer().state.depthFunc = func;
    glDepthFunc(func);
}

void dofGlesDepthMask(GLboolean flag) {
    if (!ensureReady()) return;
    // Any non-zero flag counts as true, so that the comparison at a pop is between plain truth
    // values. The colour mask below is stored the same way.
    layer().state.depthMask = flag != GL_FALSE;
    glDepthMask(flag);
}

void dofGlesColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    if (!ensureReady()) return;
    bool* m = layer().state.colorMask;
    m[0] = r != GL_FALSE;
    m[1] = g != GL_FALSE;
    m[2] = b != GL_FALSE;
    m[3] = a != GL_FALSE;
    glColorMask(r, g, b, a);
}

void dofGlesClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    if (!ensureReady()) return;
    // Kept as given and compared byte by byte at a pop, so equal bits are what spares the GL call.
    float* c = layer().state.clearColor;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
    glClearColor(r, g, b, a);
}

void dofGlesFrontFace(GLenum mode) {
    if (!ensureReady()) return;
    layer().state.frontFace = mode;
    glFrontFace(mode);
}

void dofGlesCullFace(GLenum mode) {
    if (!ensureReady()) return;
    layer().state.cullMode = mode;
    glCullFace(mode);
}
