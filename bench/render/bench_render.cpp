// The state cache's own cost: apply for the demo's draws, with a GL whose functions do nothing
// (linked in place of the GL library), so that only the comparisons and bookkeeping are timed.
// Counts the GL calls issued per apply next to the time.
#include "render/gl.h"

#include "render/gl_extensions.h"
#include "render/gl_render_device.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

long glCalls = 0;

void APIENTRY nullActiveTexture(GLenum) {
    glCalls++;
}
void APIENTRY nullUseProgram(GLhandleARB) {
    glCalls++;
}
GLint APIENTRY nullUniformLocation(GLhandleARB, const GLcharARB*) {
    glCalls++;
    return 1;
}
void APIENTRY nullUniform1i(GLint, GLint) {
    glCalls++;
}
void APIENTRY nullBindFramebuffer(GLenum, GLuint) {
    glCalls++;
}

void* nullProcAddress(const char* name) {
    if (!strcmp(name, "glActiveTextureARB")) return (void*)nullActiveTexture;
    if (!strcmp(name, "glUseProgramObjectARB")) return (void*)nullUseProgram;
    if (!strcmp(name, "glGetUniformLocationARB")) return (void*)nullUniformLocation;
    if (!strcmp(name, "glUniform1iARB")) return (void*)nullUniform1i;
    if (!strcmp(name, "glBindFramebufferEXT")) return (void*)nullBindFramebuffer;
    return nullptr;
}

// A device with eight units, two textures, eight render targets and two programs.
GLRenderDevice* makeDevice() {
    loadExtensions(nullptr, nullProcAddress);
    GLRenderDevice* device = new GLRenderDevice(nullptr, nullptr);
    TextureRecord record;
    memset(&record, 0, sizeof record);
    for (int i = 0; i < 10; i++) {
        record.glTexture = 10 + i;
        record.isRenderTarget = i >= 2;
        record.framebuffer = i >= 2 ? 20 + i : 0;
        record.width = record.height = 512;
        device->textures.add(record);
    }
    ShaderRecord lighting = {1, 2, 3}, combine = {4, 5, 6};
    device->shaders.add(lighting);
    device->shaders.add(combine);
    return device;
}

// One batch of a view: the lighting program with its base texture and lightmap.
void BM_ApplyLightingBatch(benchmark::State& state) {
    GLRenderDevice* device = makeDevice();
    glCalls = 0;
    long applies = 0;
    for (auto _ : state) {
        device->setShader(0);
        device->setTexture("Base", (int)(applies & 1));
        device->setTexture("LightMap", 1);
        device->apply();
        applies++;
    }
    state.counters["gl_calls_per_apply"] = (double)glCalls / (double)applies;
    device->releaseAll();
    delete device;
}
BENCHMARK(BM_ApplyLightingBatch);

// The same requests every time: only the unit walk and the sampler uniforms reach GL.
void BM_ApplyUnchanged(benchmark::State& state) {
    GLRenderDevice* device = makeDevice();
    glCalls = 0;
    long applies = 0;
    for (auto _ : state) {
        device->setShader(0);
        device->setTexture("Base", 0);
        device->setTexture("LightMap", 1);
        device->apply();
        applies++;
    }
    state.counters["gl_calls_per_apply"] = (double)glCalls / (double)applies;
    device->releaseAll();
    delete device;
}
BENCHMARK(BM_ApplyUnchanged);

// A whole frame's state changes: eight views into their targets, then the combining pass on
// the window reading the eight targets.
void BM_DepthOfFieldFrameState(benchmark::State& state) {
    static const char* const samplers[8] = {"Tex0", "Tex1", "Tex2", "Tex3",
                                            "Tex4", "Tex5", "Tex6", "Tex7"};
    GLRenderDevice* device = makeDevice();
    for (auto _ : state) {
        for (int view = 0; view < 8; view++) {
            device->changeRenderTarget(2 + view, -1, 0);
            for (int batch = 0; batch < 3; batch++) {
                device->setShader(0);
                device->setTexture("Base", batch & 1);
                device->setTexture("LightMap", 1);
                device->apply();
            }
        }
        device->changeToMainTarget();
        device->setShader(1);
        for (int i = 0; i < 8; i++)
            device->setTexture(samplers[i], 2 + i);
        device->setDepthFunc(-1);
        device->apply();
    }
    device->releaseAll();
    delete device;
}
BENCHMARK(BM_DepthOfFieldFrameState);

} // namespace

BENCHMARK_MAIN();

// ---- A GL 1.1 that does nothing ----------------------------------------------------------------
extern "C" {
const GLubyte* GLAPIENTRY glGetString(GLenum name) {
    return (const GLubyte*)(name == GL_EXTENSIONS
                                ? "GL_ARB_multitexture GL_ARB_shader_objects "
                                  "GL_EXT_framebuffer_object GL_ARB_texture_cube_map"
                                : "");
}
void GLAPIENTRY glGetIntegerv(GLenum name, GLint* value) {
    if (name == GL_MAX_TEXTURE_UNITS_ARB) *value = 8;
}
void GLAPIENTRY glEnable(GLenum) {
    glCalls++;
}
void GLAPIENTRY glDisable(GLenum) {
    glCalls++;
}
void GLAPIENTRY glBindTexture(GLenum, GLuint) {
    glCalls++;
}
void GLAPIENTRY glTexEnvi(GLenum, GLenum, GLint) {
    glCalls++;
}
void GLAPIENTRY glBlendFunc(GLenum, GLenum) {
    glCalls++;
}
void GLAPIENTRY glDepthFunc(GLenum) {
    glCalls++;
}
void GLAPIENTRY glDepthMask(GLboolean) {
    glCalls++;
}
void GLAPIENTRY glColorMask(GLboolean, GLboolean, GLboolean, GLboolean) {
    glCalls++;
}
void GLAPIENTRY glPixelStorei(GLenum, GLint) {
    glCalls++;
}
void GLAPIENTRY glFrontFace(GLenum) {
    glCalls++;
}
void GLAPIENTRY glGenTextures(GLsizei, GLuint*) {
    glCalls++;
}
void GLAPIENTRY glDeleteTextures(GLsizei, const GLuint*) {
    glCalls++;
}
void GLAPIENTRY glTexParameteri(GLenum, GLenum, GLint) {
    glCalls++;
}
void GLAPIENTRY glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                             const GLvoid*) {
    glCalls++;
}
void GLAPIENTRY glViewport(GLint, GLint, GLsizei, GLsizei) {
    glCalls++;
}
void GLAPIENTRY glPushAttrib(GLbitfield) {
    glCalls++;
}
void GLAPIENTRY glPopAttrib() {
    glCalls++;
}
void GLAPIENTRY glMatrixMode(GLenum) {
    glCalls++;
}
void GLAPIENTRY glPushMatrix() {
    glCalls++;
}
void GLAPIENTRY glPopMatrix() {
    glCalls++;
}
}
