// The recording GL (see recording_gl.h): GL 1.1 functions defined with C linkage, and the
// recording extension entry points handed out by recordingProcAddress.
#include "recording_gl.h"

#include "render/gl_extensions.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Answers GL calls without a driver: most functions turn their arguments into text and append one
// line to this shared state, and the queries take their answers from fields that a test fills in.
// installRecordingGL resets the state and runs loadExtensions, which gets the rec functions
// through recordingProcAddress; the GL 1.1 functions are reached by linking. Afterwards a test
// sets its answers, runs the operation and reads the lines through recordingGL(). Object names of
// all kinds come from one counter in the state. Nothing is locked, so calls must come from one
// thread at a time.
RecordingGL state;

std::string E(GLenum value) {
    return enumName(value);
}
// The wide parameter holds both signed and unsigned GL integers unchanged, so a location of -1
// prints as "-1".
std::string I(long long value) {
    return std::to_string(value);
}
// %g keeps six significant digits and drops trailing zeros: 1.0 prints as "1", and 0.1f as "0.1"
// although its double value is slightly larger. Values that differ only beyond the sixth digit
// print alike.
std::string F(double value) {
    char text[64];
    snprintf(text, sizeof text, "%g", value);
    return text;
}
std::string B(GLboolean value) {
    return value ? "GL_TRUE" : "GL_FALSE";
}
// An integer parameter that is usually an enumerant.
std::string P(GLint value) {
    // Small and negative values stay numbers: 1 gives "1", while 0x2601 gives "GL_LINEAR". Going
    // to enumName directly would turn 7 into "GL_QUADS" and -1 into a large hexadecimal number.
    return value >= 0x100 ? enumName((GLenum)value) : I(value);
}

// Builds the exact text that tests compare, such as "glBindFramebufferEXT(GL_FRAMEBUFFER, 0)" or,
// without arguments, "glEnd()". A change to the separator or the brackets breaks those comparisons
// and the tests that parse numbers out of a line.
void record(const char* function, std::initializer_list<std::string> arguments = {}) {
    std::string call = function;
    call += "(";
    bool first = true;
    for (const std::string& argument : arguments) {
        if (!first) call += ", ";
        call += argument;
        first = false;
    }
    call += ")";
    state.calls.push_back(call);
}

// Searched from the top by enumName, so the first entry with a given value wins. The printed names
// leave out the ARB and EXT suffixes, and expected strings in tests must do the same. Adding an
// entry changes the recorded text wherever that value was printed as a number before.
const struct {
    GLenum value;
    const char* name;
} enumNames[] = {
    {GL_TEXTURE_1D, "GL_TEXTURE_1D"},
    {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
    {GL_TEXTURE_3D_EXT, "GL_TEXTURE_3D"},
    {GL_TEXTURE_CUBE_MAP_ARB, "GL_TEXTURE_CUBE_MAP"},
    {GL_BLEND, "GL_BLEND"},
    {GL_DEPTH_TEST, "GL_DEPTH_TEST"},
    {GL_CULL_FACE, "GL_CULL_FACE"},
    {GL_MULTISAMPLE_ARB, "GL_MULTISAMPLE"},
    {GL_TEXTURE_ENV, "GL_TEXTURE_ENV"},
    {GL_TEXTURE_ENV_MODE, "GL_TEXTURE_ENV_MODE"},
    {GL_MODULATE, "GL_MODULATE"},
    {GL_ADD, "GL_ADD"},
    {GL_REPLACE, "GL_REPLACE"},
    {GL_COMBINE_ARB, "GL_COMBINE"},
    {GL_COMBINE_RGB_ARB, "GL_COMBINE_RGB"},
    {GL_COMBINE_ALPHA_ARB, "GL_COMBINE_ALPHA"},
    {GL_SOURCE0_RGB_ARB, "GL_SOURCE0_RGB"},
    {GL_SOURCE1_RGB_ARB, "GL_SOURCE1_RGB"},
    {GL_SOURCE2_RGB_ARB, "GL_SOURCE2_RGB"},
    {GL_SOURCE0_ALPHA_ARB, "GL_SOURCE0_ALPHA"},
    {GL_SOURCE1_ALPHA_ARB, "GL_SOURCE1_ALPHA"},
    {GL_SOURCE2_ALPHA_ARB, "GL_SOURCE2_ALPHA"},
    {GL_OPERAND0_RGB_ARB, "GL_OPERAND0_RGB"},
    {GL_OPERAND1_RGB_ARB, "GL_OPERAND1_RGB"},
    {GL_OPERAND2_RGB_ARB, "GL_OPERAND2_RGB"},
    {GL_OPERAND0_ALPHA_ARB, "GL_OPERAND0_ALPHA"},
    {GL_OPERAND1_ALPHA_ARB, "GL_OPERAND1_ALPHA"},
    {GL_OPERAND2_ALPHA_ARB, "GL_OPERAND2_ALPHA"},
    {GL_PREVIOUS_ARB, "GL_PREVIOUS"},
    {GL_TEXTURE, "GL_TEXTURE"},
    {GL_PRIMARY_COLOR_ARB, "GL_PRIMARY_COLOR"},
    {GL_INTERPOLATE_ARB, "GL_INTERPOLATE"},
    {GL_DOT3_RGBA_ARB, "GL_DOT3_RGBA"},
    {GL_SRC_COLOR, "GL_SRC_COLOR"},
    {GL_ONE_MINUS_SRC_COLOR, "GL_ONE_MINUS_SRC_COLOR"},
    {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
    {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
    {GL_DST_COLOR, "GL_DST_COLOR"},
    {GL_DST_ALPHA, "GL_DST_ALPHA"},
    {GL_NEVER, "GL_NEVER"},
    {GL_LESS, "GL_LESS"},
    {GL_EQUAL, "GL_EQUAL"},
    {GL_LEQUAL, "GL_LEQUAL"},
    {GL_GREATER, "GL_GREATER"},
    {GL_ALWAYS, "GL_ALWAYS"},
    {GL_FUNC_ADD, "GL_FUNC_ADD"},
    {GL_FUNC_SUBTRACT, "GL_FUNC_SUBTRACT"},
    {GL_MIN, "GL_MIN"},
    {GL_MAX, "GL_MAX"},
    {GL_PACK_ALIGNMENT, "GL_PACK_ALIGNMENT"},
    {GL_UNPACK_ALIGNMENT, "GL_UNPACK_ALIGNMENT"},
    {GL_CW, "GL_CW"},
    {GL_TEXTURE_WRAP_S, "GL_TEXTURE_WRAP_S"},
    {GL_TEXTURE_WRAP_T, "GL_TEXTURE_WRAP_T"},
    {GL_CLAMP_TO_EDGE, "GL_CLAMP_TO_EDGE"},
    {GL_REPEAT, "GL_REPEAT"},
    {GL_TEXTURE_MAG_FILTER, "GL_TEXTURE_MAG_FILTER"},
    {GL_TEXTURE_MIN_FILTER, "GL_TEXTURE_MIN_FILTER"},
    {GL_NEAREST, "GL_NEAREST"},
    {GL_LINEAR, "GL_LINEAR"},
    {GL_LINEAR_MIPMAP_LINEAR, "GL_LINEAR_MIPMAP_LINEAR"},
    {GL_NEAREST_MIPMAP_NEAREST, "GL_NEAREST_MIPMAP_NEAREST"},
    {GL_TEXTURE_MAX_ANISOTROPY_EXT, "GL_TEXTURE_MAX_ANISOTROPY"},
    {GL_INTENSITY8, "GL_INTENSITY8"},
    {GL_LUMINANCE, "GL_LUMINANCE"},
    {GL_LUMINANCE_ALPHA, "GL_LUMINANCE_ALPHA"},
    {GL_RGB, "GL_RGB"},
    {GL_RGBA, "GL_RGBA"},
    {GL_RGB8, "GL_RGB8"},
    {GL_RGBA8, "GL_RGBA8"},
    {GL_SRGB8_EXT, "GL_SRGB8"},
    {GL_SRGB8_ALPHA8_EXT, "GL_SRGB8_ALPHA8"},
    {GL_SLUMINANCE8_ALPHA8_EXT, "GL_SLUMINANCE8_ALPHA8"},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, "GL_COMPRESSED_SRGB_S3TC_DXT1"},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, "GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5"},
    {GL_UNSIGNED_BYTE, "GL_UNSIGNED_BYTE"},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, "GL_COMPRESSED_RGB_S3TC_DXT1"},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, "GL_COMPRESSED_RGBA_S3TC_DXT5"},
    {GL_PROJECTION, "GL_PROJECTION"},
    {GL_MODELVIEW, "GL_MODELVIEW"},
    {GL_QUADS, "GL_QUADS"},
    {GL_FRAMEBUFFER_EXT, "GL_FRAMEBUFFER"},
    {GL_RENDERBUFFER_EXT, "GL_RENDERBUFFER"},
    {GL_COLOR_ATTACHMENT0_EXT, "GL_COLOR_ATTACHMENT0"},
    {GL_DEPTH_ATTACHMENT_EXT, "GL_DEPTH_ATTACHMENT"},
    {GL_DEPTH_COMPONENT24, "GL_DEPTH_COMPONENT24"},
    {GL_ALL_ATTRIB_BITS, "GL_ALL_ATTRIB_BITS"},
    {GL_VERTEX_SHADER_ARB, "GL_VERTEX_SHADER"},
    {GL_FRAGMENT_SHADER_ARB, "GL_FRAGMENT_SHADER"},
    {GL_OBJECT_COMPILE_STATUS_ARB, "GL_OBJECT_COMPILE_STATUS"},
    {GL_OBJECT_LINK_STATUS_ARB, "GL_OBJECT_LINK_STATUS"},
};

// ---- Recording extension entry points ---------------------------------------------------------

void APIENTRY recActiveTexture(GLenum unit) {
    record("glActiveTextureARB", {E(unit)});
}
void APIENTRY recBlendEquation(GLenum mode) {
    record("glBlendEquationEXT", {E(mode)});
}
void APIENTRY recUseProgram(GLhandleARB program) {
    record("glUseProgramObjectARB", {I(program)});
}
// The answer depends on the uniform's name alone, so two programs asking for the same name get the
// same location. A name the test hasn't registered gives -1, which is also what GL answers for an
// inactive uniform.
GLint APIENTRY recGetUniformLocation(GLhandleARB program, const GLcharARB* name) {
    record("glGetUniformLocationARB", {I(program), name});
    auto found = state.uniformLocations.find(name);
    return found == state.uniformLocations.end() ? -1 : found->second;
}
void APIENTRY recUniform1i(GLint location, GLint value) {
    record("glUniform1iARB", {I(location), I(value)});
}
void APIENTRY recUniform1f(GLint location, GLfloat value) {
    record("glUniform1fARB", {I(location), F(value)});
}
// Values are parted by spaces, not commas, so an array reads as one argument: 1 and 0.5 give "{1
// 0.5}". No values give "{}".
std::string floats(const GLfloat* values, int n) {
    std::string text = "{";
    for (int i = 0; i < n; i++)
        text += (i ? " " : "") + F(values[i]);
    return text + "}";
}
// The count is in vectors, not floats: a count of 3 reads 6 floats here. The other vector and
// matrix functions scale by 3, 4, 9 and 16 in the same way, and the caller's array must be that
// long.
void APIENTRY recUniform2fv(GLint location, GLsizei count, const GLfloat* v) {
    record("glUniform2fvARB", {I(location), I(count), floats(v, 2 * count)});
}
void APIENTRY recUniform3fv(GLint location, GLsizei count, const GLfloat* v) {
    record("glUniform3fvARB", {I(location), I(count), floats(v, 3 * count)});
}
void APIENTRY recUniform4fv(GLint location, GLsizei count, const GLfloat* v) {
    record("glUniform4fvARB", {I(location), I(count), floats(v, 4 * count)});
}
void APIENTRY recUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                                  const GLfloat* v) {
    record("glUniformMatrix3fvARB", {I(location), I(count), B(transpose), floats(v, 9 * count)});
}
void APIENTRY recUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                  const GLfloat* v) {
    record("glUniformMatrix4fvARB", {I(location), I(count), B(transpose), floats(v, 16 * count)});
}
GLhandleARB APIENTRY recCreateProgram() {
    GLuint name = state.nextName++;
    // Remembered so that recGetInfoLog can tell a program from a shader. Deleting the object
    // doesn't take it out again, which does no harm to the lookup as the counter doesn't hand out
    // a name twice before the next reset.
    state.programNames.push_back(name);
    record("glCreateProgramObjectARB", {});
    return name;
}
GLhandleARB APIENTRY recCreateShader(GLenum type) {
    GLuint name = state.nextName++;
    record("glCreateShaderObjectARB", {E(type)});
    return name;
}
void APIENTRY recShaderSource(GLhandleARB shader, GLsizei count, const GLcharARB** strings,
                              const GLint* lengths) {
    std::string text;
    // With lengths given, exactly that many characters are taken and the strings need no
    // terminator; without them each string must end in a null character.
    for (int i = 0; i < count; i++)
        text += lengths ? std::string(strings[i], (size_t)lengths[i]) : std::string(strings[i]);
    // The joined source is kept apart from the call list, where the line shows only the shader and
    // the number of strings.
    state.shaderSources.push_back(text);
    record("glShaderSourceARB", {I(shader), I(count)});
}
void APIENTRY recCompileShader(GLhandleARB shader) {
    record("glCompileShaderARB", {I(shader)});
}
void APIENTRY recGetObjectParameteriv(GLhandleARB object, GLenum name, GLint* value) {
    // Only the link status reads linkSucceeds; a query for anything else is answered with
    // compileSucceeds, as 1 or 0.
    record("glGetObjectParameterivARB", {I(object), E(name)});
    *value = name == GL_OBJECT_LINK_STATUS_ARB ? state.linkSucceeds : state.compileSucceeds;
}
void APIENTRY recGetInfoLog(GLhandleARB object, GLsizei capacity, GLsizei* length, GLcharARB* log) {
    record("glGetInfoLogARB", {I(object)});
    // Any object not created by recCreateProgram counts as a shader and gets the compile log.
    bool isProgram = false;
    for (GLuint program : state.programNames)
        isProgram = isProgram || program == object;
    const std::string& text = isProgram ? state.linkLog : state.compileLog;
    // One character is reserved for the terminator, so the capacity must be at least 1. With a
    // capacity of 10, a log of 25 characters is cut to 9 and the null goes to index 9; the
    // reported length is 9, without the null.
    size_t n = text.size() < (size_t)capacity - 1 ? text.size() : (size_t)capacity - 1;
    memcpy(log, text.data(), n);
    log[n] = '\0';
    if (length) *length = (GLsizei)n;
}
void APIENTRY recAttachObject(GLhandleARB program, GLhandleARB shader) {
    record("glAttachObjectARB", {I(program), I(shader)});
}
void APIENTRY recLinkProgram(GLhandleARB program) {
    record("glLinkProgramARB", {I(program)});
}
void APIENTRY recDeleteObject(GLhandleARB object) {
    record("glDeleteObjectARB", {I(object)});
}
// The data pointer is neither read nor recorded. Unlike glTexImage2D this leaves lastTextureFormat
// alone, so a compressed upload doesn't affect the framebuffer status.
void APIENTRY recCompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat,
                                      GLsizei width, GLsizei height, GLint border, GLsizei size,
                                      const void*) {
    record("glCompressedTexImage2DARB",
           {E(target), I(level), E(internalFormat), I(width), I(height), I(border), I(size)});
}
void APIENTRY recGenFramebuffers(GLsizei n, GLuint* names) {
    for (int i = 0; i < n; i++)
        names[i] = state.nextName++;
    // Only the count is recorded; the new names go back to the caller through the array.
    record("glGenFramebuffersEXT", {I(n)});
}
void APIENTRY recDeleteFramebuffers(GLsizei n, const GLuint* names) {
    // Only the first name is printed, so the array must hold at least one even though the count is
    // recorded as given.
    record("glDeleteFramebuffersEXT", {I(n), I(names[0])});
}
void APIENTRY recBindFramebuffer(GLenum target, GLuint name) {
    record("glBindFramebufferEXT", {E(target), I(name)});
}
void APIENTRY recFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget,
                                      GLuint texture, GLint level) {
    record("glFramebufferTexture2DEXT",
           {E(target), E(attachment), E(textarget), I(texture), I(level)});
}
void APIENTRY recGenRenderbuffers(GLsizei n, GLuint* names) {
    for (int i = 0; i < n; i++)
        names[i] = state.nextName++;
    record("glGenRenderbuffersEXT", {I(n)});
}
void APIENTRY recDeleteRenderbuffers(GLsizei n, const GLuint* names) {
    record("glDeleteRenderbuffersEXT", {I(n), I(names[0])});
}
void APIENTRY recBindRenderbuffer(GLenum target, GLuint name) {
    record("glBindRenderbufferEXT", {E(target), I(name)});
}
void APIENTRY recRenderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
    record("glRenderbufferStorageEXT", {E(target), E(format), I(width), I(height)});
}
void APIENTRY recFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum rbtarget,
                                         GLuint name) {
    record("glFramebufferRenderbufferEXT", {E(target), E(attachment), E(rbtarget), I(name)});
}
GLenum APIENTRY recCheckFramebufferStatus(GLenum target) {
    record("glCheckFramebufferStatusEXT", {E(target)});
    // The status follows the format of the latest glTexImage2D call, whatever is bound or
    // attached. To make a format fail, a test puts it into framebufferStatus, and the code under
    // test must create the colour texture after any other texture and before this check.
    auto status = recordingGL().framebufferStatus.find(recordingGL().lastTextureFormat);
    return status != recordingGL().framebufferStatus.end() ? status->second
                                                           : (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT;
}
void APIENTRY recGenerateMipmap(GLenum target) {
    record("glGenerateMipmapEXT", {E(target)});
}
// Sync objects are numbered from 1 in creation order; every wait finds its sync signalled.
GLsync APIENTRY recFenceSync(GLenum, GLbitfield) {
    // The counter is shared with textures, programs and framebuffers, so sync numbers may have
    // gaps, but a later sync has the higher number. Tests that compare sync numbers to judge age
    // rely on that.
    GLuint name = state.nextName++;
    record("glFenceSync", {I(name)});
    // The number itself travels as the pointer value and is turned back by the wait and delete
    // functions; it must not be dereferenced. As counting starts at 1, the result isn't null.
    return reinterpret_cast<GLsync>(static_cast<uintptr_t>(name));
}
// Returns at once, so a caller never sees a timeout. The flags and the timeout are left out of the
// record.
GLenum APIENTRY recClientWaitSync(GLsync sync, GLbitfield, GLuint64) {
    record("glClientWaitSync", {I(GLuint(reinterpret_cast<uintptr_t>(sync)))});
    return GL_ALREADY_SIGNALED;
}
void APIENTRY recDeleteSync(GLsync sync) {
    record("glDeleteSync", {I(GLuint(reinterpret_cast<uintptr_t>(sync)))});
}
// Not recorded. The pointer leads into the state's string and holds only until that string is
// changed or the recording is installed again.
const char* APIENTRY recGetExtensionsString(HDC) {
    return state.windowSystemExtensions.c_str();
}
int APIENTRY recSwapInterval(int interval) {
    record("wglSwapIntervalEXT", {I(interval)});
    // Nonzero reports success.
    return 1;
}

// The casts to void* drop the types, so the compiler can't notice a signature that differs from
// the GL one; parameters, result and APIENTRY have to match by hand. A new recording function is
// reachable only after it gets a row here, under the exact name the loader asks for.
const struct {
    const char* name;
    void* function;
} entryPoints[] = {
    {"glActiveTextureARB", (void*)recActiveTexture},
    {"glBlendEquationEXT", (void*)recBlendEquation},
    {"glUseProgramObjectARB", (void*)recUseProgram},
    {"glFenceSync", (void*)recFenceSync},
    {"glClientWaitSync", (void*)recClientWaitSync},
    {"glDeleteSync", (void*)recDeleteSync},
    {"glGetUniformLocationARB", (void*)recGetUniformLocation},
    {"glUniform1iARB", (void*)recUniform1i},
    {"glUniform1fARB", (void*)recUniform1f},
    {"glUniform2fvARB", (void*)recUniform2fv},
    {"glUniform3fvARB", (void*)recUniform3fv},
    {"glUniform4fvARB", (void*)recUniform4fv},
    {"glUniformMatrix3fvARB", (void*)recUniformMatrix3fv},
    {"glUniformMatrix4fvARB", (void*)recUniformMatrix4fv},
    {"glCreateProgramObjectARB", (void*)recCreateProgram},
    {"glCreateShaderObjectARB", (void*)recCreateShader},
    {"glShaderSourceARB", (void*)recShaderSource},
    {"glCompileShaderARB", (void*)recCompileShader},
    {"glGetObjectParameterivARB", (void*)recGetObjectParameteriv},
    {"glGetInfoLogARB", (void*)recGetInfoLog},
    {"glAttachObjectARB", (void*)recAttachObject},
    {"glLinkProgramARB", (void*)recLinkProgram},
    {"glDeleteObjectARB", (void*)recDeleteObject},
    {"glCompressedTexImage2DARB", (void*)recCompressedTexImage2D},
    {"glGenFramebuffersEXT", (void*)recGenFramebuffers},
    {"glDeleteFramebuffersEXT", (void*)recDeleteFramebuffers},
    {"glBindFramebufferEXT", (void*)recBindFramebuffer},
    {"glFramebufferTexture2DEXT", (void*)recFramebufferTexture2D},
    {"glGenRenderbuffersEXT", (void*)recGenRenderbuffers},
    {"glDeleteRenderbuffersEXT", (void*)recDeleteRenderbuffers},
    {"glBindRenderbufferEXT", (void*)recBindRenderbuffer},
    {"glRenderbufferStorageEXT", (void*)recRenderbufferStorage},
    {"glFramebufferRenderbufferEXT", (void*)recFramebufferRenderbuffer},
    {"glCheckFramebufferStatusEXT", (void*)recCheckFramebufferStatus},
    {"glGenerateMipmapEXT", (void*)recGenerateMipmap},
    {"wglSwapIntervalEXT", (void*)recSwapInterval},
};

} // namespace

// The object is assigned to on reset, not replaced, so a reference obtained earlier stays valid
// but then shows the new contents.
RecordingGL& recordingGL() {
    return state;
}

std::string enumName(GLenum value) {
    // Texture units are computed instead of listed: GL_TEXTURE0_ARB + 3 gives "GL_TEXTURE3", up to
    // unit 31.
    if (value >= GL_TEXTURE0_ARB && value <= GL_TEXTURE0_ARB + 31)
        return "GL_TEXTURE" + std::to_string(value - GL_TEXTURE0_ARB);
    for (const auto& entry : enumNames)
        if (entry.value == value) return entry.name;
    // Comes after the table so that GL_QUADS, whose value is 7, still prints by name. Other small
    // values such as 0 and 1 stand for several enumerants, and stay decimal.
    if (value < 0x100) return std::to_string(value);
    char text[16];
    // Eight hexadecimal digits, the prefix and the terminator take 11 characters, so 16 are enough
    // for a 32-bit value.
    snprintf(text, sizeof text, "0x%X", value);
    return text;
}

void* recordingProcAddress(const char* name) {
    // Noted before the lookup, so names that are answered with null are listed too.
    state.lookedUp.push_back(name);
    // Handled apart from the table because a test can withdraw it: with windowSystemReader false
    // the name is answered with null, as if the window system didn't offer it.
    if (strcmp(name, "wglGetExtensionsStringARB") == 0)
        return state.windowSystemReader ? (void*)recGetExtensionsString : nullptr;
    for (const auto& entry : entryPoints)
        if (strcmp(entry.name, name) == 0) return entry.function;
    return nullptr;
}

// Configured answers, logs, the name counter and the known programs survive, so objects created
// before the call can still be used after it.
void clearCalls() {
    state.calls.clear();
    state.lookedUp.clear();
    state.shaderSources.clear();
}

void installRecordingGL(const char* glExtensions, const char* windowSystemExtensions) {
    // Wipes everything a test has configured and restarts object names at 1, so the renderer,
    // integers and uniform locations have to be set after installing. The load below therefore
    // runs with their defaults.
    state = RecordingGL();
    // The strings are set before loading so that extension queries made during it find them. Null
    // is taken as an empty list, since a std::string can't be assigned from a null pointer.
    state.glExtensions = glExtensions ? glExtensions : "";
    state.windowSystemExtensions = windowSystemExtensions ? windowSystemExtensions : "";
    loadExtensions(nullptr, recordingProcAddress);
    // Drops what the loading itself left behind, lookedUp included, so a test starts from an empty
    // record.
    clearCalls();
}

// ---- The GL 1.1 functions ---------------------------------------------------------------------

extern "C" {

// Queries leave no line in the record. A name other than these two gives an empty string, not
// null, so callers can search the result.
const GLubyte* GLAPIENTRY glGetString(GLenum name) {
    if (name == GL_EXTENSIONS) return (const GLubyte*)state.glExtensions.c_str();
    if (name == GL_RENDERER) return (const GLubyte*)state.renderer.c_str();
    return (const GLubyte*)"";
}
void GLAPIENTRY glGetIntegerv(GLenum name, GLint* value) {
    auto found = state.integers.find(name);
    // A value the test hasn't set leaves the caller's variable untouched, so whatever the caller
    // initialised it with stays in force.
    if (found != state.integers.end()) *value = found->second;
}
void GLAPIENTRY glEnable(GLenum cap) {
    record("glEnable", {E(cap)});
}
void GLAPIENTRY glDisable(GLenum cap) {
    record("glDisable", {E(cap)});
}
void GLAPIENTRY glBindTexture(GLenum target, GLuint texture) {
    record("glBindTexture", {E(target), I(texture)});
}
void GLAPIENTRY glTexEnvi(GLenum target, GLenum name, GLint value) {
    record("glTexEnvi", {E(target), E(name), P(value)});
}
void GLAPIENTRY glBlendFunc(GLenum src, GLenum dst) {
    // The factors GL_ZERO and GL_ONE print as "0" and "1", the others in the table by name:
    // "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)".
    record("glBlendFunc", {P((GLint)src), P((GLint)dst)});
}
void GLAPIENTRY glDepthFunc(GLenum func) {
    record("glDepthFunc", {E(func)});
}
void GLAPIENTRY glDepthMask(GLboolean flag) {
    record("glDepthMask", {B(flag)});
}
void GLAPIENTRY glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    record("glColorMask", {B(r), B(g), B(b), B(a)});
}
void GLAPIENTRY glPixelStorei(GLenum name, GLint value) {
    // The value is an alignment in bytes, so it is printed as a plain number.
    record("glPixelStorei", {E(name), I(value)});
}
void GLAPIENTRY glFrontFace(GLenum mode) {
    record("glFrontFace", {E(mode)});
}
void GLAPIENTRY glGenTextures(GLsizei n, GLuint* names) {
    for (int i = 0; i < n; i++)
        names[i] = state.nextName++;
    record("glGenTextures", {I(n)});
}
void GLAPIENTRY glDeleteTextures(GLsizei n, const GLuint* names) {
    // As with framebuffers, only the first name shows and the array must hold at least one.
    record("glDeleteTextures", {I(n), I(names[0])});
}
void GLAPIENTRY glTexParameteri(GLenum target, GLenum name, GLint value) {
    // The anisotropy is a quantity, so it must not be looked up as an enumerant; the wrap and
    // filter settings are enumerants.
    record("glTexParameteri",
           {E(target), E(name), name == GL_TEXTURE_MAX_ANISOTROPY_EXT ? I(value) : P(value)});
}
void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const GLvoid* pixels) {
    // The pixel contents aren't kept, only whether there were any: "null" marks a texture that is
    // merely allocated, as for a render target.
    record("glTexImage2D", {E(target), I(level), P(internalFormat), I(width), I(height), I(border),
                            E(format), E(type), pixels ? "data" : "null"});
    // Read by recCheckFramebufferStatus to choose its answer. The level and target play no part,
    // so a mipmap level or cube face counts as well.
    recordingGL().lastTextureFormat = internalFormat;
}
void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    record("glViewport", {I(x), I(y), I(width), I(height)});
}
void GLAPIENTRY glPushAttrib(GLbitfield mask) {
    // A mask found in the table prints by name, such as GL_ALL_ATTRIB_BITS; a combination that
    // isn't there prints as a number.
    record("glPushAttrib", {E(mask)});
}
void GLAPIENTRY glPopAttrib() {
    record("glPopAttrib");
}
void GLAPIENTRY glMatrixMode(GLenum mode) {
    record("glMatrixMode", {E(mode)});
}
void GLAPIENTRY glPushMatrix() {
    record("glPushMatrix");
}
void GLAPIENTRY glPopMatrix() {
    record("glPopMatrix");
}
void GLAPIENTRY glLoadIdentity() {
    record("glLoadIdentity");
}
void GLAPIENTRY glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    // Whole bounds print without a decimal point: 0.0 and 1.0 appear as "0" and "1".
    record("glOrtho", {F(l), F(r), F(b), F(t), F(n), F(f)});
}
void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    record("glColor3f", {F(r), F(g), F(b)});
}
void GLAPIENTRY glBegin(GLenum mode) {
    record("glBegin", {E(mode)});
}
void GLAPIENTRY glEnd() {
    record("glEnd");
}
void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) {
    record("glTexCoord2f", {F(s), F(t)});
}
void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y) {
    record("glVertex2f", {F(x), F(y)});
}
void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    record("glClearColor", {F(r), F(g), F(b), F(a)});
}
void GLAPIENTRY glClear(GLbitfield mask) {
    // The mask is decimal, not a name: clearing colour alone gives "glClear(16384)", colour and
    // depth together "glClear(16640)". Tests search for that text.
    record("glClear", {I(mask)});
}
void GLAPIENTRY glFinish() {
    record("glFinish", {});
}
void GLAPIENTRY glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                             GLenum type, GLvoid* pixels) {
    // A read 2 wide and 3 high fills 18 bytes with six 0s, six 1s and six 2s, which shows a test
    // whether rows were flipped; row 256 starts again at 0. The pack alignment is ignored, and for
    // another format or type the buffer is left as it was.
    record("glReadPixels", {I(x), I(y), I(width), I(height), E(format), E(type)});
    // Tightly packed RGB rows, each byte its row's number counted from the bottom.
    if (pixels && format == GL_RGB && type == GL_UNSIGNED_BYTE)
        for (int row = 0; row < height; row++)
            memset((unsigned char*)pixels + (size_t)row * width * 3, row & 0xFF, (size_t)width * 3);
}
} // extern "C"
