// The render device's shader table on OpenGL (see gl_render_device.h): GLSL programs through
// the ARB shader-object entry points, their sampler bindings and uniforms.
#include "render/gl_render_device.h"

#include "render/error_report.h"
#include "render/gl_extensions.h"
#include "render/shader_file.h"

namespace {

// Compiles one stage; adds the failure message and then the driver's log to the error log.
bool compileStage(GLhandleARB shader, const char* text, const char* failureMessage) {
    const GLcharARB* strings[2] = {SHADER_PRELUDE, text ? text : ""};
    glShaderSourceARB(shader, 2, strings, nullptr);
    glCompileShaderARB(shader);
    GLint compiled = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (!compiled) reportError(failureMessage);
    static GLcharARB log[4096];
    log[0] = '\0';
    GLsizei length = 0;
    glGetInfoLogARB(shader, sizeof log, &length, log);
    log[sizeof log - 1] = '\0';
    reportError(log);
    return compiled != 0;
}

} // namespace

bool GLRenderDevice::createShader(ShaderRecord& record, const char* vertexText,
                                  const char* fragmentText) {
    if (!GL_ARB_shader_objects || !glCreateProgramObjectARB || !glCreateShaderObjectARB ||
        !glShaderSourceARB || !glCompileShaderARB || !glGetObjectParameterivARB ||
        !glGetInfoLogARB || !glAttachObjectARB || !glLinkProgramARB || !glDeleteObjectARB) {
        reportError("This OpenGL driver has no GLSL programs (GL_ARB_shader_objects)");
        return false;
    }
    record.program = glCreateProgramObjectARB();
    record.vertexShader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    bool vertexCompiled = compileStage(record.vertexShader, vertexText, "Vertex shader error:\n");
    if (vertexCompiled) glAttachObjectARB(record.program, record.vertexShader);
    record.fragmentShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    bool fragmentCompiled =
        compileStage(record.fragmentShader, fragmentText, "Fragment shader error:\n");
    if (fragmentCompiled) glAttachObjectARB(record.program, record.fragmentShader);

    if (vertexCompiled && fragmentCompiled) {
        glLinkProgramARB(record.program);
        GLint linked = 0;
        glGetObjectParameterivARB(record.program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        static GLcharARB log[4096];
        log[0] = '\0';
        GLsizei length = 0;
        glGetInfoLogARB(record.program, sizeof log, &length, log);
        log[sizeof log - 1] = '\0';
        reportError(log);
        if (linked) return true;
    }
    releaseShader(record);
    record.program = 0;
    return false;
}

void GLRenderDevice::releaseShader(ShaderRecord& record) {
    if (!glDeleteObjectARB) return;
    glDeleteObjectARB(record.vertexShader);
    glDeleteObjectARB(record.fragmentShader);
    glDeleteObjectARB(record.program);
}

void GLRenderDevice::bindSamplerUniforms() {
    ShaderRecord* record = shaderRecord(currentShader);
    if (!record || !glGetUniformLocationARB || !glUniform1iARB) return;
    for (int i = 0; i < samplerCount; i++) {
        if (!samplerNames[i]) continue;
        GLint location = glGetUniformLocationARB(record->program, samplerNames[i]);
        if (location >= 0) glUniform1iARB(location, i);
    }
}

int GLRenderDevice::uniformLocation(const char* name) {
    ShaderRecord* record = shaderRecord(currentShader);
    if (!record || !name || !glGetUniformLocationARB) return -1;
    return glGetUniformLocationARB(record->program, name);
}

void GLRenderDevice::setUniform1f(const char* name, float value) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform1fARB) glUniform1fARB(location, value);
}

void GLRenderDevice::setUniform2f(const char* name, const float* value) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform2fvARB) glUniform2fvARB(location, 1, value);
}

void GLRenderDevice::setUniform3f(const char* name, const float* value) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform3fvARB) glUniform3fvARB(location, 1, value);
}

void GLRenderDevice::setUniform4f(const char* name, const float* value) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform4fvARB) glUniform4fvARB(location, 1, value);
}

void GLRenderDevice::setUniformMatrix3(const char* name, const float* matrix) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniformMatrix3fvARB) glUniformMatrix3fvARB(location, 1, GL_TRUE, matrix);
}

void GLRenderDevice::setUniformMatrix4(const char* name, const float* matrix) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniformMatrix4fvARB) glUniformMatrix4fvARB(location, 1, GL_TRUE, matrix);
}

void GLRenderDevice::setUniform3fArray(const char* name, const float* values, int count) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform3fvARB) glUniform3fvARB(location, count, values);
}

void GLRenderDevice::setUniform4fArray(const char* name, const float* values, int count) {
    int location = uniformLocation(name);
    if (location >= 0 && glUniform4fvARB) glUniform4fvARB(location, count, values);
}
