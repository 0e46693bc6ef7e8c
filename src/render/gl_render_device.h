// The render device on OpenGL: the state cache's change operations as GL calls, textures from
// images, render targets as framebuffer objects, GLSL programs through the ARB shader-object
// entry points. It needs the extension table loaded for its context (loadExtensions) and that
// context current whenever it is used.
//
// Render targets stand in for off-screen buffers with contexts of their own: drawing into a
// target uses the target's size as viewport, and what drawing there changes (enables such as
// culling, other fixed-function state, the matrices) is put back when drawing returns to the
// window, so the window's drawing never sees it.
#pragma once

#include "render/gl.h"
#include "render/render_device.h"

class GLRenderDevice : public RenderDevice {
  public:
    HDC hdc;
    HGLRC hglrc;

    // Queries the unit count and the anisotropy limit and puts the initial state in place.
    GLRenderDevice(HDC hdc, HGLRC hglrc);
    // Waits for the drawing it still holds (see keptDrawing) and lets it go.
    ~GLRenderDevice() override;

    // Mesa's software rasteriser (llvmpipe, seen with Mesa 22.3) frees the fence of a finished
    // drawing as soon as the fence reads as signalled, while the worker thread that signalled
    // it may still be inside the signal, holding the fence's lock: the worker then writes into
    // the freed block (112 bytes; unlocking its mutex zeroes 4 bytes 8 bytes in), and the heap
    // breaks later, anywhere. On that driver the device holds every drawing it hands over (at
    // each change of destination and at the end of a frame) with a sync object of its own, and
    // lets a sync go only once a later drawing has been seen complete: every worker has then
    // left the earlier fences, so none is freed under a worker's hands.
    bool holdsDrawing = false;
    Array<GLsync> keptDrawing; // oldest first

    // The drawing so far is handed over and held. No effect where holdsDrawing is false.
    void keepDrawing();
    // The end of a frame before it is presented: holds the frame's last drawing, waits for it
    // and lets every older one go.
    void finishFrame();
    // After the swap: a fence behind the frame and its presentation, waited for (at most a
    // minute; held like any drawing where holdsDrawing), or glFinish without sync objects.
    void waitForPresentedFrame();

    bool createRenderTarget(TextureRecord& record) override;
    bool createTexture(TextureRecord& record) override;
    void releaseTexture(TextureRecord& record) override;
    void unbindAllTextures() override;
    bool createShader(ShaderRecord& record, const char* vertexText,
                      const char* fragmentText) override;
    void releaseShader(ShaderRecord& record) override;
    void setInitialState() override;
    void changeRenderTarget(TextureHandle target, int unused1, int unused2) override;
    void changeToMainTarget() override;
    void bindSamplerUniforms() override;
    void changeActiveUnit(int unit) override;
    void changeTexture(TextureHandle texture) override;
    void changeTextureCombine(int colorMode, int alphaMode) override;
    void changeShader(ShaderHandle shader) override;
    void setUniform1f(const char* name, float value) override;
    void setUniform2f(const char* name, const float* value) override;
    void setUniform3f(const char* name, const float* value) override;
    void setUniform4f(const char* name, const float* value) override;
    void setUniformMatrix3(const char* name, const float* matrix) override;
    void setUniformMatrix4(const char* name, const float* matrix) override;
    void setUniform3fArray(const char* name, const float* values, int count) override;
    void setUniform4fArray(const char* name, const float* values, int count) override;
    void changeBlending(int srcFactor, int dstFactor, int mode) override;
    void changeDepthFunc(int func) override;
    void changeMask(int mask) override;
    void setSwapInterval(unsigned char interval) override;
    void applyAnisotropy(TextureHandle texture, bool hint) override;

    // Handles whose assembled stage texts are identical share one GL program: a text is
    // compiled and linked once, however many handles load it (the driver compiles each
    // program again at its first draw, and that is most of a start without a shader cache).
    // Each handle keeps uniform values of its own: what is set through a handle is recorded,
    // and when a shared program is made current for another handle than the one whose values
    // it holds, that handle's values are put in place, and GL's initial zeros where it set
    // none, so a handle sees what a program of its own would hold.
    struct SharedProgram {
        unsigned program, vertexShader, fragmentShader;
        unsigned users; // handles using it; 0 marks a free entry
        ShaderHandle
            valuesOf;     // whose uniform values it holds: -1 none yet, below -1 a deleted one's
        char* vertexText; // owned copies of the stage texts it was made from
        char* fragmentText;
    };
    enum UniformKind {
        UNIFORM_INT,
        UNIFORM_1F,
        UNIFORM_2F,
        UNIFORM_3F,
        UNIFORM_4F,
        UNIFORM_MAT3,
        UNIFORM_MAT4
    };
    struct UniformValue {
        ShaderHandle handle;
        int location;
        int kind;
        int count;             // array elements
        unsigned offset, size; // the floats in uniformData
    };
    Array<SharedProgram> programs;
    Array<UniformValue> uniformValues;
    Array<float> uniformData;

  private:
    void releaseKeptDrawing(bool all);
    int uniformLocation(const char* name);
    void setUniform(int kind, const char* name, const float* values, int count);
    void recordUniform(ShaderHandle handle, int location, int kind, const float* values, int count);
    void compactUniformData();
    void switchUniformValues(SharedProgram& program, ShaderHandle handle);
    void forgetUniformValues(ShaderHandle handle);
    SharedProgram* sharedProgram(unsigned program);
    void configureCombiner(bool alpha, int mode);
    void restoreBinding();
    // The GL objects of a render target whose record is filled, with that internal format;
    // false, with nothing left behind, when the driver cannot draw into it.
    bool attachRenderTarget(TextureRecord& record, unsigned internalFormat);
};

// True when GL_FRAMEBUFFER_SRGB makes the framebuffer being drawn into encode what is written
// (the extension is there and the framebuffer is sRGB-capable). Found by a clear to mid-grey
// with it on and one pixel read back, so it leaves that framebuffer's colour undefined; the
// clear colour and the switch itself are put back.
bool framebufferEncodesSRGB();

// OpenGL's internal format for a pixel format, 0 when it has none.
GLenum textureInternalFormat(int format);
// The texture target of a record type (GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_3D_EXT).
GLenum textureTarget(int type);
