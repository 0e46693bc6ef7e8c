// The render device's shader table on OpenGL (see gl_render_device.h): GLSL programs through
// the ARB shader-object entry points, one program for each distinct text, their sampler
// bindings and each handle's uniform values.
#include "render/gl_render_device.h"

#include "foundation/error_sink.h"
#include "foundation/memory.h"
#include "render/gl_extensions.h"
#include "render/shader_file.h"

#include <cstdlib>
#include <cstring>

namespace {

// Compiles one stage; adds the failure message and then the driver's log to the error log.
bool compileStage(GLhandleARB shader, const char* text, const char* failureMessage) {
    // The prelude is a separate first string, so its macros are defined before the stage's text
    // begins. The null length array below means both strings end at their NUL.
    const GLcharARB* strings[2] = {SHADER_PRELUDE, text ? text : ""};
    glShaderSourceARB(shader, 2, strings, nullptr);
    glCompileShaderARB(shader);
    // Starts at 0 so that a query that writes nothing counts as a failed compile.
    GLint compiled = 0;
    glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    if (!compiled) reportError(failureMessage);
    static GLcharARB log[4096];
    // The buffer is static and keeps the previous log, so it is emptied before the query and
    // terminated after it. The log is reported after a successful compile too, which lets driver
    // warnings through.
    log[0] = '\0';
    GLsizei length = 0;
    glGetInfoLogARB(shader, sizeof log, &length, log);
    log[sizeof log - 1] = '\0';
    reportError(log);
    return compiled != 0;
}

} // namespace

namespace {

// The copy belongs to the caller; releaseShader frees the ones kept in the program table.
char* copyText(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy = (char*)checkedMalloc(size);
    std::memcpy(copy, text, size);
    return copy;
}

// The floats one element of a uniform of that kind holds.
unsigned uniformComponents(int kind) {
    // Indexed by the kind's value, so the entries must stay in the order of the UNIFORM_
    // enumerators.
    static const unsigned components[] = {1, 1, 2, 3, 4, 9, 16};
    return components[kind];
}

// One uniform set on the current program, as the setters set it.
void issueUniform(int kind, int location, const float* values, int count) {
    switch (kind) {
    case GLRenderDevice::UNIFORM_INT:
        // Integers travel as floats through the shared record; the texture unit numbers stored
        // this way are small enough to be exact.
        if (glUniform1iARB) glUniform1iARB(location, (GLint)values[0]);
        break;
    case GLRenderDevice::UNIFORM_1F:
        if (glUniform1fARB) glUniform1fARB(location, values[0]);
        break;
    case GLRenderDevice::UNIFORM_2F:
        if (glUniform2fvARB) glUniform2fvARB(location, count, values);
        break;
    case GLRenderDevice::UNIFORM_3F:
        if (glUniform3fvARB) glUniform3fvARB(location, count, values);
        break;
    case GLRenderDevice::UNIFORM_4F:
        if (glUniform4fvARB) glUniform4fvARB(location, count, values);
        break;
    case GLRenderDevice::UNIFORM_MAT3:
        // GL_TRUE asks for transposition, because the matrices are stored row after row and OpenGL
        // expects columns.
        if (glUniformMatrix3fvARB) glUniformMatrix3fvARB(location, count, GL_TRUE, values);
        break;
    case GLRenderDevice::UNIFORM_MAT4:
        if (glUniformMatrix4fvARB) glUniformMatrix4fvARB(location, count, GL_TRUE, values);
        break;
    }
}

} // namespace

GLRenderDevice::SharedProgram* GLRenderDevice::sharedProgram(unsigned program) {
    // Program 0 ends the loop at once, so an empty record never matches. Entries without users are
    // free, and the program number left in them is ignored.
    for (unsigned i = 0; program && i < programs.count; i++)
        if (programs.items[i].users && programs.items[i].program == program)
            return &programs.items[i];
    return nullptr;
}

bool GLRenderDevice::createShader(ShaderRecord& record, const char* vertexText,
                                  const char* fragmentText) {
    if (!GL_ARB_shader_objects || !glCreateProgramObjectARB || !glCreateShaderObjectARB ||
        !glShaderSourceARB || !glCompileShaderARB || !glGetObjectParameterivARB ||
        !glGetInfoLogARB || !glAttachObjectARB || !glLinkProgramARB || !glDeleteObjectARB) {
        reportError("Update the graphics driver: OpenGL 2.0 with GLSL is needed, and this one "
                    "has no GLSL programs (GL_ARB_shader_objects)");
        return false;
    }
    // Null texts become empty ones, so the comparison and the copies below always get a string.
    vertexText = vertexText ? vertexText : "";
    fragmentText = fragmentText ? fragmentText : "";
    for (unsigned i = 0; i < programs.count; i++) {
        SharedProgram& shared = programs.items[i];
        // The user count is tested first because a freed entry has null texts, which strcmp must
        // not be given.
        if (shared.users && std::strcmp(shared.vertexText, vertexText) == 0 &&
            std::strcmp(shared.fragmentText, fragmentText) == 0) {
            // Loading the same text twice yields two handles with one program number and a count
            // of 2. Different extra defines make a different text and so a program of its own.
            shared.users++;
            record.program = shared.program;
            record.vertexShader = shared.vertexShader;
            record.fragmentShader = shared.fragmentShader;
            return true;
        }
    }

    record.program = glCreateProgramObjectARB();
    record.vertexShader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    bool vertexCompiled = compileStage(record.vertexShader, vertexText, "Vertex shader error:\n");
    if (vertexCompiled) glAttachObjectARB(record.program, record.vertexShader);
    // The fragment stage is compiled even when the vertex stage failed, so one attempt reports the
    // errors of both.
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
        if (linked) {
            // Starts with one user and valuesOf -1, meaning that no handle's uniform values are in
            // the program yet.
            SharedProgram shared = {
                record.program,       record.vertexShader,   record.fragmentShader, 1, -1,
                copyText(vertexText), copyText(fragmentText)};
            // Free entries are reused and others never move, which matters because releaseShader
            // derives a name for left-over values from the entry's index.
            unsigned i = 0;
            while (i < programs.count && programs.items[i].users)
                i++;
            if (i < programs.count)
                programs.items[i] = shared;
            else
                programs.add(shared);
            return true;
        }
    }
    // This program was never put in the shared table, so the call goes straight to deleting the
    // three objects.
    releaseShader(record);
    record.program = 0;
    return false;
}

void GLRenderDevice::releaseShader(ShaderRecord& record) {
    // The record is a table entry when a handle is deleted, a local one when creation fails.
    const bool inTable = &record >= shaders.items && &record < shaders.items + shaders.count;
    const ShaderHandle handle = inTable ? (ShaderHandle)(&record - shaders.items) : -1;
    SharedProgram* shared = sharedProgram(record.program);
    if (shared) {
        // Entry 0 gives -2 and entry 3 gives -5: always below -1, so the name cannot be mistaken
        // for a table handle or for "none".
        const ShaderHandle deletedValues = -2 - (ShaderHandle)(shared - programs.items);
        if (--shared->users > 0) {
            // The program holds some other handle's values, so nothing of this handle is left in
            // it and its records can simply go.
            if (shared->valuesOf != handle) {
                forgetUniformValues(handle);
                return;
            }
            // The program still holds this handle's values: they stay recorded under a name
            // of their own, so that the next handle to use it can clear them.
            for (unsigned i = 0; i < uniformValues.count; i++)
                if (uniformValues.items[i].handle == handle)
                    uniformValues.items[i].handle = deletedValues;
            // For example, handles 4 and 7 share entry 0 and the program holds the values of 4.
            // Deleting 4 renames its records to -2, and the next switch to 7 clears what 7 does
            // not set and then forgets -2.
            shared->valuesOf = deletedValues;
            return;
        }
        // The last user is gone: both its own values and those left by an earlier deleted handle
        // are dropped. The count of 0 marks the entry free.
        forgetUniformValues(handle);
        forgetUniformValues(deletedValues);
        std::free(shared->vertexText);
        std::free(shared->fragmentText);
        shared->vertexText = shared->fragmentText = nullptr;
    }
    if (!glDeleteObjectARB) return;
    // OpenGL keeps an attached shader object until its program goes, so the stages may be deleted
    // before the program.
    glDeleteObjectARB(record.vertexShader);
    glDeleteObjectARB(record.fragmentShader);
    glDeleteObjectARB(record.program);
}

void GLRenderDevice::forgetUniformValues(ShaderHandle handle) {
    // Kept records slide down in place and in order; the write index never passes the read index.
    // Their floats stay in uniformData until compactUniformData decides to pack.
    unsigned kept = 0;
    for (unsigned i = 0; i < uniformValues.count; i++)
        if (uniformValues.items[i].handle != handle)
            uniformValues.items[kept++] = uniformValues.items[i];
    uniformValues.count = kept;
    compactUniformData();
}

// Where the recorded floats have grown to more than twice what is live (values that changed
// size, handles that were deleted), they are packed again.
void GLRenderDevice::compactUniformData() {
    unsigned live = 0;
    for (unsigned i = 0; i < uniformValues.count; i++)
        live += uniformValues.items[i].size;
    // With 100 live floats, packing waits until more than 456 are stored. The constant keeps small
    // sets from being packed again and again.
    if (uniformData.count <= 2 * live + 256) return;
    Array<float> packed;
    for (unsigned i = 0; i < uniformValues.count; i++) {
        UniformValue& value = uniformValues.items[i];
        // The new offset is taken before the floats are added, while the old one is still needed
        // to read them.
        unsigned offset = packed.count;
        for (unsigned k = 0; k < value.size; k++)
            packed.add(uniformData.items[value.offset + k]);
        value.offset = offset;
    }
    uniformData = packed;
}

void GLRenderDevice::recordUniform(ShaderHandle handle, int location, int kind, const float* values,
                                   int count) {
    // A mat4 takes 16 floats, an array of five 3-float vectors 15.
    const unsigned size = uniformComponents(kind) * (unsigned)count;
    UniformValue* value = nullptr;
    for (unsigned i = 0; i < uniformValues.count && !value; i++)
        if (uniformValues.items[i].handle == handle && uniformValues.items[i].location == location)
            value = &uniformValues.items[i];
    if (!value) {
        // Size 0 differs from that of any value with a count of at least 1, so a new record takes
        // the appending path below.
        UniformValue added = {handle, location, kind, count, uniformData.count, 0};
        unsigned index = uniformValues.add(added); // the block may move
        value = &uniformValues.items[index];
    }
    value->kind = kind;
    value->count = count;
    // A value of unchanged size is overwritten where it lies, so setting a uniform for every draw
    // does not make the data grow.
    if (value->size == size) {
        std::memcpy(uniformData.items + value->offset, values, size * sizeof(float));
        return;
    }
    // The old floats are abandoned and the new ones go to the end; the packing below reclaims the
    // space once enough is wasted.
    value->offset = uniformData.count;
    value->size = size;
    for (unsigned k = 0; k < size; k++)
        uniformData.add(values[k]);
    compactUniformData();
}

// The program is current; it holds the values of program.valuesOf and is to hold those of
// the handle.
void GLRenderDevice::switchUniformValues(SharedProgram& program, ShaderHandle handle) {
    const ShaderHandle previous = program.valuesOf;
    // With one program behind several handles, a value set through one would show in another. If
    // handle 4 set locations 1 and 2 and handle 7 only location 2, switching to 7 writes zeros to
    // location 1 and the value of 7 to location 2.
    program.valuesOf = handle;
    Array<float> zeros;
    for (unsigned i = 0; previous != -1 && i < uniformValues.count; i++) {
        const UniformValue& old = uniformValues.items[i];
        if (old.handle != previous) continue;
        bool setAgain = false;
        for (unsigned k = 0; k < uniformValues.count && !setAgain; k++)
            setAgain = uniformValues.items[k].handle == handle &&
                       uniformValues.items[k].location == old.location;
        if (setAgain) continue;
        // The zeros only grow, to the largest value met so far, and serve the smaller ones too.
        // Zero is what OpenGL gives a uniform without an initialiser at linking.
        while (zeros.count < old.size)
            zeros.add(0.0f);
        issueUniform(old.kind, old.location, zeros.items, old.count);
    }
    for (unsigned i = 0; i < uniformValues.count; i++) {
        const UniformValue& value = uniformValues.items[i];
        if (value.handle == handle)
            issueUniform(value.kind, value.location, uniformData.items + value.offset, value.count);
    }
    // A name below -1 stands for a deleted handle, whose values are now cleared from the program
    // and will not be needed again.
    if (previous < -1) forgetUniformValues(previous);
}

void GLRenderDevice::bindSamplerUniforms() {
    ShaderRecord* record = shaderRecord(currentShader);
    if (!record || !glGetUniformLocationARB || !glUniform1iARB) return;
    for (int i = 0; i < samplerCount; i++) {
        // A request without a name is skipped but still uses up its unit, so the later samplers
        // keep their numbers.
        if (!samplerNames[i]) continue;
        GLint location = glGetUniformLocationARB(record->program, samplerNames[i]);
        // The program has no active uniform of this name, which also happens when the compiler
        // dropped an unused sampler.
        if (location < 0) continue;
        const float unit = (float)i;
        // Recorded like any other uniform, so that the unit comes back when the program returns to
        // this handle.
        recordUniform(currentShader, location, UNIFORM_INT, &unit, 1);
        glUniform1iARB(location, i);
    }
}

int GLRenderDevice::uniformLocation(const char* name) {
    // Names are looked up in the current program, so under the fixed-function pipeline every
    // setter ends with -1 and does nothing.
    ShaderRecord* record = shaderRecord(currentShader);
    if (!record || !name || !glGetUniformLocationARB) return -1;
    return glGetUniformLocationARB(record->program, name);
}

void GLRenderDevice::setUniform(int kind, const char* name, const float* values, int count) {
    int location = uniformLocation(name);
    if (location < 0 || count < 1) return;
    // The record is what switchUniformValues replays later; without it the value would be lost
    // once another handle used the same program.
    recordUniform(currentShader, location, kind, values, count);
    issueUniform(kind, location, values, count);
}

void GLRenderDevice::setUniform1f(const char* name, float value) {
    setUniform(UNIFORM_1F, name, &value, 1);
}

void GLRenderDevice::setUniform2f(const char* name, const float* value) {
    setUniform(UNIFORM_2F, name, value, 1);
}

void GLRenderDevice::setUniform3f(const char* name, const float* value) {
    setUniform(UNIFORM_3F, name, value, 1);
}

void GLRenderDevice::setUniform4f(const char* name, const float* value) {
    setUniform(UNIFORM_4F, name, value, 1);
}

void GLRenderDevice::setUniformMatrix3(const char* name, const float* matrix) {
    setUniform(UNIFORM_MAT3, name, matrix, 1);
}

void GLRenderDevice::setUniformMatrix4(const char* name, const float* matrix) {
    setUniform(UNIFORM_MAT4, name, matrix, 1);
}

void GLRenderDevice::setUniform3fArray(const char* name, const float* values, int count) {
    // Here count is in vectors, not floats: a count of 4 reads 12 floats from values.
    setUniform(UNIFORM_3F, name, values, count);
}

void GLRenderDevice::setUniform4fArray(const char* name, const float* values, int count) {
    setUniform(UNIFORM_4F, name, values, count);
}
