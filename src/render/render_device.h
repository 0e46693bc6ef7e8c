// The drawing service: the table of textures and render targets, the table of shader programs,
// and a cache of the pipeline state that was last set.
//
// State is set in three steps. Drawing code records what it wants with the request operations
// (setShader, setTexture, setBlending, setDepthFunc, setMask), then calls apply, which hands each
// request to a change operation; each change operation compares the request with the cached
// value and issues only the calls for what differs. apply then returns every request to its
// default, so whatever a draw does not request is put back at the next apply.
//
// Calling order of a draw: requests, apply, the uniform setters (they act on the program that
// apply made current), then the geometry. Handles are table indices: -1 means none (the window
// for render targets, the fixed-function pipeline for shaders) and is every creation's failure
// result. A deleted entry is free and its index is handed out again by the next creation.
//
// The device owns everything in its tables; releaseAll (before deletion) releases it all.
#pragma once

#include "foundation/array.h"
#include "image/image.h"

typedef int TextureHandle;
typedef int ShaderHandle;

enum { MAX_TEXTURE_UNITS = 16 };

// One entry of the texture table. glTexture 0 marks a free entry.
struct TextureRecord {
    unsigned glTexture;
    int type; // 0 two-dimensional, 1 cube map, 2 volume (nothing creates one)
    int width, height;
    PixelFormat format;
    // The source images, owned by the entry: one for type 0, one per cube face (+X, -X, +Y,
    // -Y, +Z, -Z) for type 1. Render targets hold none.
    Image* images[6];
    bool clampS, clampT;
    bool mipmapped;
    bool nearestFilter;
    bool isRenderTarget;
    // Render targets: the framebuffer object drawn into and its 24-bit depth renderbuffer.
    unsigned framebuffer;
    unsigned depthBuffer;
    // The texels are sRGB-encoded and sampling decodes them to linear light (asked for with
    // TEXFLAG_SRGB, granted where the driver has sRGB textures of the format).
    bool srgb;
};

// One entry of the shader table. program 0 marks a free entry.
struct ShaderRecord {
    unsigned program;
    unsigned vertexShader;
    unsigned fragmentShader;
};

// Flags of newTexture and loadTexture, combined by or. 0x400 is accepted and does nothing.
enum TextureFlags : unsigned {
    TEXFLAG_NORMAL_MAP = 0x1,      // the image is a height map: turn it into a normal map
    TEXFLAG_HEIGHT_IN_ALPHA = 0x2, // with TEXFLAG_NORMAL_MAP: keep the height as alpha
    TEXFLAG_NO_MIPMAPS = 0x4,      // load the file at its stored size, one level
    TEXFLAG_NEAREST = 0x8,         // point sampling
    TEXFLAG_CLAMP_S = 0x100,
    TEXFLAG_CLAMP_T = 0x200,
    // The colours are stored sRGB-encoded: sample them decoded where the driver can
    // (GL_EXT_texture_sRGB). TextureRecord::srgb says whether it did; where not, the texels are
    // sampled as stored and the shader must decode them itself.
    TEXFLAG_SRGB = 0x800,
};

class RenderDevice {
  public:
    // Blend factors, blend equations and depth functions: the OpenGL enumerants.
    enum BlendFactor {
        ZERO = 0,
        ONE = 1,
        SRC_COLOR = 0x0300,
        ONE_MINUS_SRC_COLOR = 0x0301,
        SRC_ALPHA = 0x0302,
        ONE_MINUS_SRC_ALPHA = 0x0303,
        DST_ALPHA = 0x0304,
        ONE_MINUS_DST_ALPHA = 0x0305,
        DST_COLOR = 0x0306,
        ONE_MINUS_DST_COLOR = 0x0307,
        SRC_ALPHA_SATURATE = 0x0308,
    };
    enum BlendMode {
        BLEND_ADD = 0x8006,
        BLEND_SUBTRACT = 0x800A,
        BLEND_REVERSE_SUBTRACT = 0x800B,
        BLEND_MIN = 0x8007,
        BLEND_MAX = 0x8008,
    };
    enum DepthFunc {
        NEVER = 0x0200,
        LESS = 0x0201,
        EQUAL = 0x0202,
        LEQUAL = 0x0203,
        GREATER = 0x0204,
        NOTEQUAL = 0x0205,
        GEQUAL = 0x0206,
        ALWAYS = 0x0207,
    };
    // -1 as the source factor switches blending off; as the depth function, the depth test.
    enum { OFF = -1 };
    // Write mask bits: bit 0 depth, bits 1-4 red, green, blue, alpha.
    enum Mask {
        MASK_DEPTH = 0x01,
        MASK_RED = 0x02,
        MASK_GREEN = 0x04,
        MASK_BLUE = 0x08,
        MASK_ALPHA = 0x10,
        MASK_ALL = 0x1F,
        MASK_COLOR = 0x1E,
    };
    // Texture-combine modes, per unit, for the colour part and the alpha part.
    enum CombineMode {
        COMBINE_KEEP = 0,
        COMBINE_MODULATE = 1,
        COMBINE_DOT3 = 2,
        COMBINE_DOT3_NEXT = 3,
        COMBINE_ADD = 4,
        COMBINE_REPLACE = 5,
        COMBINE_REPLACE_PREVIOUS = 6,
        COMBINE_LERP_PRIMARY = 7,
        COMBINE_LERP_TEXTURE = 8,
        COMBINE_LERP_TEXTURE_ALPHA = 9,
    };

    // ---- Fields, in this order -------------------------------------------------------
    Array<TextureRecord> textures;
    int unitCount; // 1 to MAX_TEXTURE_UNITS
    int activeUnit;
    int maxAnisotropy; // 1 without anisotropic filtering
    TextureHandle requestedTexture[MAX_TEXTURE_UNITS];
    TextureHandle currentTexture[MAX_TEXTURE_UNITS];
    int requestedColorCombine[MAX_TEXTURE_UNITS];
    int currentColorCombine[MAX_TEXTURE_UNITS];
    int requestedAlphaCombine[MAX_TEXTURE_UNITS];
    int currentAlphaCombine[MAX_TEXTURE_UNITS];
    // Not owned: each name must stay valid until the next apply.
    const char* samplerNames[MAX_TEXTURE_UNITS];
    int samplerCount;
    Array<ShaderRecord> shaders;
    ShaderHandle currentShader, requestedShader;
    TextureHandle currentRenderTarget; // -1: the window
    int currentSrcFactor, requestedSrcFactor;
    int currentDstFactor, requestedDstFactor;
    int currentBlendMode, requestedBlendMode;
    int currentDepthFunc, requestedDepthFunc;
    int currentMask, requestedMask;
    bool rgbOrder; // images are loaded and converted red first
    // Never changed from false; anisotropyHint is passed to applyAnisotropy, which ignores it.
    bool anisotropyHint;
    bool spareFlag;
    // The units a shader's samplers can read (GL_MAX_TEXTURE_IMAGE_UNITS, at most
    // MAX_TEXTURE_UNITS): often more than unitCount, the fixed-function units, which alone
    // have an enable and a texture environment. apply walks past unitCount only as far as
    // this draw's named requests reach or an earlier draw left a texture bound (boundUnitEnd).
    int samplerUnitCount;
    int boundUnitEnd;

    RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // ---- Virtual operations, in slot order ---------------------------------------------
    virtual bool createRenderTarget(TextureRecord& record) = 0; // 0
    virtual bool createTexture(TextureRecord& record) = 0;      // 1
    virtual void releaseTexture(TextureRecord& record) = 0;     // 2
    virtual void unbindAllTextures() = 0;                       // 3
    virtual bool createShader(ShaderRecord& record, const char* vertexText,
                              const char* fragmentText) = 0; // 4
    virtual void releaseShader(ShaderRecord& record) = 0;    // 5
    // Releases the two tables' blocks; releaseAll must have released what they hold.
    virtual ~RenderDevice();            // 6
    virtual void setInitialState() = 0; // 7
    // Draws from now on into the render target (-1: the window). Pending requests stay when
    // the target is already current; otherwise the state of the target being left is put back
    // to the defaults first and the requests are discarded.
    virtual void changeRenderTarget(TextureHandle target, int unused1, int unused2) = 0; // 8
    virtual void changeToMainTarget() = 0;                                               // 9
    virtual void bindSamplerUniforms() = 0;                                              // 10
    virtual void changeActiveUnit(int unit) = 0;                                         // 11
    virtual void changeTexture(TextureHandle texture) = 0;                               // 12
    virtual void changeTextureCombine(int colorMode, int alphaMode) = 0;                 // 13
    virtual void changeShader(ShaderHandle shader) = 0;                                  // 14
    virtual void setUniform1f(const char* name, float value) = 0;                        // 15
    virtual void setUniform2f(const char* name, const float* value) = 0;                 // 16
    virtual void setUniform3f(const char* name, const float* value) = 0;                 // 17
    virtual void setUniform4f(const char* name, const float* value) = 0;                 // 18
    // Matrices are stored row after row (the order of mat4).
    virtual void setUniformMatrix3(const char* name, const float* matrix) = 0;            // 19
    virtual void setUniformMatrix4(const char* name, const float* matrix) = 0;            // 20
    virtual void setUniform3fArray(const char* name, const float* values, int count) = 0; // 21
    virtual void setUniform4fArray(const char* name, const float* values, int count) = 0; // 22
    virtual void changeBlending(int srcFactor, int dstFactor, int mode) = 0;              // 23
    virtual void changeDepthFunc(int func) = 0;                                           // 24
    virtual void changeMask(int mask) = 0;                                                // 25
    virtual void setSwapInterval(unsigned char interval) = 0;                             // 26
    virtual void applyAnisotropy(TextureHandle texture, bool hint) = 0;                   // 27

    // ---- Requests (each only stores) -----------------------------------------------------
    void setShader(ShaderHandle shader) { requestedShader = shader; }
    // The i-th named request of a draw goes to unit i, and its sampler uniform is set to i.
    // Requests beyond MAX_TEXTURE_UNITS are dropped, and apply binds none beyond
    // samplerUnitCount.
    void setTexture(const char* samplerName, TextureHandle texture);
    // Unit 0, without a name: for fixed-function drawing.
    void setTexture(TextureHandle texture) { requestedTexture[0] = texture; }
    void setBlending(int srcFactor, int dstFactor, int mode = BLEND_ADD);
    void setDepthFunc(int func) { requestedDepthFunc = func; }
    void setMask(int mask) { requestedMask = mask; }

    // Brings the pipeline to the requests, then resets them.
    void apply();
    void resetRequests();
    // The recorded state of a context right after setInitialState, then resetRequests.
    void resetCurrentState();
    // Default state, every texture unbound, every texture, render target and program deleted.
    void releaseAll();

    // ---- The texture table ---------------------------------------------------------------
    // A two-dimensional texture from the image, which belongs to the device from now on
    // (deleted at once when creation fails). -1 on failure.
    TextureHandle newTexture(Image* image, unsigned flags);
    // Reads an image file and makes a texture of it; -1 with the error line
    // "Couldn't load "<name>"" when the file cannot be read.
    TextureHandle loadTexture(const char* fileName, unsigned flags);
    // A render target of that size and format, clamped and linearly filtered; -1 on failure
    // (compressed formats, no framebuffer objects). The fifth argument has no effect. With
    // TEXFLAG_SRGB in flags an 8-bit target is made sRGB where the driver can: what is drawn
    // into it is stored as it comes (GL_FRAMEBUFFER_SRGB stays off for targets) and sampling
    // decodes it to linear light. TEXFLAG_NEAREST samples it without filtering, for a target
    // read texel for texel.
    TextureHandle newRenderTarget(int width, int height, PixelFormat format, bool mipmapped,
                                  bool unused, unsigned flags = 0);
    // Releases one entry; no effect on a free entry or a handle outside the table. A texture
    // that is bound is unbound first, and a render target being drawn into hands drawing back
    // to the window.
    void deleteTexture(TextureHandle texture);
    // The live entry of a handle, or null.
    TextureRecord* textureRecord(TextureHandle texture);

    // ---- The shader table ----------------------------------------------------------------
    // Loads, compiles and links a shader file with its "[Vertex shader]" and
    // "[Fragment shader]" sections; -1 on failure with the reasons in the error log.
    // `extraDefines` (may be null) goes in front of each stage's text.
    ShaderHandle loadShader(const char* fileName, const char* extraDefines = nullptr);
    // Releases one entry (the fixed-function pipeline first, if it is the current program).
    void deleteShader(ShaderHandle shader);
    // The live entry of a handle, or null.
    ShaderRecord* shaderRecord(ShaderHandle shader);

  protected:
    TextureHandle insertTexture(const TextureRecord& record);
    ShaderHandle insertShader(const ShaderRecord& record);
};
