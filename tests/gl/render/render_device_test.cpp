// Textures, render targets, shader programs and text on the real driver, checked by reading
// pixels back. One window and context serve every test of this file.
#include "gl_test_window.h"

#include "foundation/error_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace gltest;

namespace {

// Exercises the render device against a live GL driver. Tests create textures, targets or shaders
// through device, state what a draw needs with the set calls, send that to GL with apply, draw
// with the gltest helpers and compare the pixels read back. A global environment fills app, device
// and scratch before the first test and takes them down after the last. The GL state is shared
// too, so what one test leaves enabled, or an error it leaves unread, reaches the next.
GLApplication* app = nullptr;
// Borrowed from app, so it is usable only between SetUp and TearDown.
RenderDevice* device = nullptr;
std::string scratch; // a temporary folder for files

// GoogleTest runs SetUp once before the first test and TearDown once after the last. A fatal
// failure in SetUp keeps the tests from running, so they can use the globals without checking
// them.
class Window : public ::testing::Environment {
  public:
    void SetUp() override {
        app = new GLApplication;
        ASSERT_TRUE(openWindow(*app)) << errorText();
        device = app->renderDevice;
        // mkdtemp writes the unique name over the X's in place, which is why this is a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/dof_render_gl_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        scratch = folder;
    }
    void TearDown() override {
        // closeWindow still works on the application and clears the window helper's pointer to it,
        // so the delete has to come second.
        closeWindow(*app);
        delete app;
        std::string command = "rm -rf '" + scratch + "'";
        (void)system(command.c_str());
    }
};

// The initialiser registers the environment before main starts, so no main is needed here.
// GoogleTest owns the object and deletes it; the variable exists only to make the call happen.
const ::testing::Environment* window = ::testing::AddGlobalTestEnvironment(new Window);

// Writes text byte for byte into the scratch folder, replacing a file of the same name, and
// returns the full path for the loaders. It can be called only once SetUp has set scratch.
std::string writeFile(const char* name, const std::string& text) {
    std::string path = scratch + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
}

// Every test ends with the driver having accepted every call.
#define EXPECT_NO_GL_ERROR() EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR)

// Draws a full-window quad with the texture on unit 0 (fixed function, white colour).
void drawTextured(TextureHandle texture, float s1 = 1, float t1 = 1) {
    device->setTexture(texture);
    device->setDepthFunc(-1);
    device->apply();
    overlayMatrices();
    glColor3f(1, 1, 1);
    quad(0, 0, 1, 1, 0, 0, s1, t1);
}

// The RGBA bytes of one level of the texture bound on unit 0's 2D target.
std::vector<unsigned char> textureLevel(TextureHandle texture, int level, int& width, int& height) {
    device->setTexture(texture);
    device->apply();
    // Both GL queries below read the active unit, so without this switch they would describe
    // whatever is bound on the last one.
    device->changeActiveUnit(0); // the walk of apply ends on the last unit
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    // The buffer is sized from this level's own dimensions, because each level is smaller than the
    // one before. Four bytes a pixel suit any pack alignment, and asking for GL_RGBA makes the
    // driver decode a compressed texture.
    std::vector<unsigned char> bytes((size_t)width * height * 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// Returns the format the driver reports for level 0, which shows whether an upload stayed
// compressed or was converted on the way.
GLint internalFormatOf(TextureHandle texture) {
    device->setTexture(texture);
    device->apply();
    device->changeActiveUnit(0);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return format;
}

// A 16 x 16 DXT5 image with all five levels: red/blue colour blocks with varied indices and
// varied alpha, different in every block and level.
Image* makeDXT5() {
    Image* image = new Image;
    // The first call passes no pixels and only describes the image, so that byteSize can work out
    // the buffer; the second call below supplies the data.
    image->setPixels(nullptr, 16, 16, DXT5, true, true);
    int size = image->byteSize(0, AllLevels);
    unsigned char* blocks = (unsigned char*)malloc(size);
    // DXT5 stores each 4 x 4 block in 16 bytes, and levels smaller than a block still take a whole
    // one: 16 + 4 + 1 + 1 + 1 = 23 blocks, or 368 bytes.
    for (int i = 0; i < size / 16; i++) {
        unsigned char* b = blocks + 16 * i;
        b[0] = 255;                     // alpha 0
        // For block numbers 0 to 22 this byte never reaches 255, so alpha 0 stays above alpha 1
        // and the block uses the format's ramp of eight interpolated alphas.
        b[1] = (unsigned char)(i * 37); // alpha 1
        for (int k = 2; k < 8; k++)
            b[k] = (unsigned char)(i * 73 + k * 29);
        // The colour endpoints are 5-6-5 values: full red with a little blue, and full blue with a
        // varying green. Block 3 gets 0xF803 and 0x01FF.
        uint16_t c0 = 0xF800 | (uint16_t)(i & 0x1F),
                 c1 = (uint16_t)(0x001F | ((i * 5) & 0x3F) << 5);
        // Endpoints are stored low byte first, whatever the byte order of the machine.
        b[8] = c0 & 0xFF;
        b[9] = c0 >> 8;
        b[10] = c1 & 0xFF;
        b[11] = c1 >> 8;
        for (int k = 12; k < 16; k++)
            b[k] = (unsigned char)(i * 91 + k * 57);
    }
    image->setPixels(blocks, 16, 16, DXT5, true, true);
    return image;
}

TEST(Textures, ADXT5FileUploadsAllItsLevelsCompressedOrDecompressed) {
    Image* source = makeDXT5();
    ASSERT_EQ(source->mipCount, 5);
    std::string path = scratch + "/blocks.dds";
    // Going through a file puts the DDS writer and reader under test as well, and lets both loads
    // below start from identical bytes.
    ASSERT_TRUE(source->save(path.c_str(), true));
    delete source;

    ASSERT_TRUE(GL_EXT_texture_compression_s3tc) << "the driver offers no S3TC";
    TextureHandle compressed = device->loadTexture(path.c_str(), 0);
    ASSERT_NE(compressed, -1);
    EXPECT_EQ(internalFormatOf(compressed), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    EXPECT_EQ(device->textures.items[compressed].format, DXT5);

    // The same file through the decompression path.
    GL_EXT_texture_compression_s3tc = false;
    TextureHandle decompressed = device->loadTexture(path.c_str(), 0);
    // Restored before the first assertion on the result, because a failed ASSERT leaves the test
    // at once and would leave the extension switched off for later tests.
    GL_EXT_texture_compression_s3tc = true;
    ASSERT_NE(decompressed, -1);
    EXPECT_EQ(internalFormatOf(decompressed), GL_RGBA8);
    EXPECT_EQ(device->textures.items[decompressed].format, RGBA8);

    for (int level = 0; level < 5; level++) {
        int w1, h1, w2, h2;
        std::vector<unsigned char> driver = textureLevel(compressed, level, w1, h1);
        std::vector<unsigned char> ours = textureLevel(decompressed, level, w2, h2);
        // The levels measure 16, 8, 4, 2 and 1. These checks are fatal because the loop below
        // indexes both buffers by the length of the first.
        ASSERT_EQ(w1, 16 >> level);
        ASSERT_EQ(w1, w2);
        ASSERT_EQ(h1, h2);
        int worst = 0;
        for (size_t i = 0; i < driver.size(); i++)
            worst = std::max(worst, abs(driver[i] - ours[i]));
        // Within one step of a 5-bit channel, the coarsest of the format.
        EXPECT_LE(worst, 8) << "level " << level;
    }
    device->deleteTexture(compressed);
    device->deleteTexture(decompressed);
    EXPECT_NO_GL_ERROR();
}

TEST(Textures, AnL8ImageSamplesAsIntensity) {
    Image* image = new Image;
    unsigned char* pixels = (unsigned char*)malloc(4);
    memset(pixels, 100, 4);
    image->setPixels(pixels, 2, 2, L8, true, false);
    TextureHandle texture = device->newTexture(image, 0);
    ASSERT_NE(texture, -1);
    // An intensity texture returns its one value in all four channels, so a texel of 100 also has
    // alpha 100. A luminance texture would give alpha 255 instead.
    EXPECT_EQ(internalFormatOf(texture), GL_INTENSITY8);
    clearWindow(0, 0, 0);
    drawTextured(texture);
    Pixel p = readPixel(100, 100);
    EXPECT_TRUE(near(p, 100, 100, 100)) << describe(p);
    // near leaves alpha out, and alpha is what tells intensity from luminance here, so it is
    // checked separately.
    EXPECT_NEAR(p.a, 100, 2);
    device->deleteTexture(texture);
    EXPECT_NO_GL_ERROR();
}

uint32_t blackThenWhite(int x, int) {
    return x < 4 ? 0xFF000000u : 0xFFFFFFFFu;
}

TEST(Textures, ClampFlagsClampAndNoFlagsRepeat) {
    // Eight texels, the left half black; across the window s runs from 0 to 2.
    TextureHandle clamped = device->newTexture(makeRGBA(8, 1, blackThenWhite), 0x300);
    TextureHandle repeated = device->newTexture(makeRGBA(8, 1, blackThenWhite), 0);
    ASSERT_NE(clamped, -1);
    ASSERT_NE(repeated, -1);
    // The window is 200 pixels wide and s reaches 2, so s is x / 100. Pixel 120 is at s 1.2:
    // clamping holds the white last texel, while repeating wraps to 0.2, which is texel 1 and
    // black.
    struct {
        TextureHandle texture;
        int x;
        int grey;
    } probes[] = {
        {clamped, 20, 0},    // s 0.2
        {clamped, 120, 255}, // s 1.2: the edge texel
        {clamped, 180, 255},  {repeated, 20, 0},
        {repeated, 120, 0}, // s 1.2: the second copy's black half
        {repeated, 180, 255},
    };
    for (const auto& p : probes) {
        // Blue matches neither expected grey, so a quad that was not drawn fails the probe instead
        // of passing as black.
        clearWindow(0, 0, 1);
        drawTextured(p.texture, 2, 1);
        Pixel got = readPixel(p.x, 100);
        EXPECT_TRUE(near(got, p.grey, p.grey, p.grey))
            << (p.texture == clamped ? "clamped" : "repeated") << " at " << p.x << ": "
            << describe(got);
    }
    device->deleteTexture(clamped);
    device->deleteTexture(repeated);
    EXPECT_NO_GL_ERROR();
}

TEST(StateCache, EveryCombineModeBlendModeAndDepthFunctionIsAcceptedByTheDriver) {
    // On unit 1: the combiner keeps whatever the last mode configured (COMBINE_KEEP), and the
    // fixed-function tests draw with unit 0's default one.
    for (int colour = 0; colour <= 9; colour++)
        for (int alpha = 0; alpha <= 9; alpha++) {
            // changeTextureCombine works on the active unit, so unit 1 is selected again before
            // each of the 100 combinations.
            device->changeActiveUnit(1);
            device->changeTextureCombine(colour, alpha);
            ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "combine " << colour << ", " << alpha;
        }
    const int modes[] = {RenderDevice::BLEND_ADD, RenderDevice::BLEND_SUBTRACT,
                         RenderDevice::BLEND_REVERSE_SUBTRACT, RenderDevice::BLEND_MIN,
                         RenderDevice::BLEND_MAX};
    for (int mode : modes) {
        device->setBlending(RenderDevice::SRC_ALPHA, RenderDevice::ONE_MINUS_SRC_ALPHA, mode);
        device->apply();
        // Checked inside the loop so that a rejected mode is named; a check after the loop could
        // not tell which one the driver refused.
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "blend mode " << mode;
    }
    // Counts through the depth functions, so it relies on NEVER to ALWAYS being consecutive
    // values. Odd ones are paired with the colour mask and even ones with the depth mask.
    for (int func = RenderDevice::NEVER; func <= RenderDevice::ALWAYS; func++) {
        device->setDepthFunc(func);
        device->setMask(func & 1 ? RenderDevice::MASK_COLOR : RenderDevice::MASK_DEPTH);
        device->apply();
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "depth function " << func;
    }
    // ONE and ZERO with addition let the source replace the destination, so the tests that follow
    // do not draw with the maximum equation that ended the mode loop.
    device->setBlending(RenderDevice::ONE, RenderDevice::ZERO, RenderDevice::BLEND_ADD);
    device->apply();
    device->apply();
}

TEST(RenderTargets, DrawnIntoAndSampledOnTheWindow) {
    TextureHandle target = device->newRenderTarget(64, 64, RGBA8, false, false);
    ASSERT_NE(target, -1);
    device->changeRenderTarget(target, -1, 0);
    // Despite its name, clearWindow clears the current destination, which is the target here.
    clearWindow(1, 0, 0);
    device->setDepthFunc(-1);
    device->apply();
    overlayMatrices();
    glColor3f(0, 1, 0);
    quad(0, 0, 0.5f, 1); // the left half, in the target's own viewport
    device->changeToMainTarget();

    GLint viewport[4];
    // The target was 64 x 64, so these values show that changeToMainTarget brought back the
    // window's viewport and did not keep the target's.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], WIDTH);
    EXPECT_EQ(viewport[3], HEIGHT);
    clearWindow(0, 0, 0);
    drawTextured(target);
    // Pixel 40 lies a fifth of the way across, in the green half, and pixel 160 four fifths
    // across, in the part that kept the red clear. The picture varies only along x, so its
    // vertical orientation plays no part.
    EXPECT_TRUE(near(readPixel(40, 100), 0, 255, 0)) << describe(readPixel(40, 100));
    EXPECT_TRUE(near(readPixel(160, 100), 255, 0, 0)) << describe(readPixel(160, 100));
    device->deleteTexture(target);
    EXPECT_NO_GL_ERROR();
}

TEST(RenderTargets, WhatAViewEnablesDoesNotReachTheWindow) {
    TextureHandle target = device->newRenderTarget(32, 32, RGBA8, false, false);
    ASSERT_NE(target, -1);
    // Besides clearing the window, this sets the black clear colour that must be back in force at
    // the end of the test.
    clearWindow(0, 0, 0);
    device->changeRenderTarget(target, -1, 0);
    // From here on GL is called directly, so the device is not told of the changes. Each one would
    // spoil the window's draw if it leaked: front faces would be culled, and the wider projection
    // would shrink the quad.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 10, 10, 0, -1, 1);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    device->changeToMainTarget();

    // A front-facing quad over the whole window, with the matrices the window had.
    device->setDepthFunc(-1);
    device->apply();
    // Only the modelview matrix is reloaded; the projection is left as changeToMainTarget put it,
    // since that is part of what is tested.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    quad(0, 0, 1, 1);
    EXPECT_TRUE(near(readPixel(100, 100), 255, 255, 255)) << describe(readPixel(100, 100));
    // Under the leaked 0 to 10 projection the quad would cover just the top-left 20 x 20 pixels,
    // so this far corner would stay black.
    EXPECT_TRUE(near(readPixel(195, 195), 255, 255, 255)) << describe(readPixel(195, 195));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // The target was cleared with 0.5, so a zero here means the window's own clear colour
    // returned.
    EXPECT_EQ(clear[0], 0.0f);
    device->deleteTexture(target);
    EXPECT_NO_GL_ERROR();
}

// Setting one weight to 1 and the rest to 0 shows a single sampler's texture. All eight appear in
// the sum, so the GLSL compiler cannot discard an unused one, and the fixed coordinate makes the
// quad's own irrelevant.
const char* const samplerShader = R"([Vertex shader]
void main() { gl_Position = ftransform(); }
[Fragment shader]
uniform sampler2D Tex0, Tex1, Tex2, Tex3, Tex4, Tex5, Tex6, Tex7;
uniform float w0, w1, w2, w3, w4, w5, w6, w7;
void main()
{
    vec2 c = vec2(0.5, 0.5);
    gl_FragColor = texture2D(Tex0, c) * w0 + texture2D(Tex1, c) * w1 + texture2D(Tex2, c) * w2 +
                   texture2D(Tex3, c) * w3 + texture2D(Tex4, c) * w4 + texture2D(Tex5, c) * w5 +
                   texture2D(Tex6, c) * w6 + texture2D(Tex7, c) * w7;
}
)";

// saturate and lerp are not GLSL built-ins, so this source compiles only if the loader supplies
// them. lerp from zero by wl comes to the light map times wl, so wb and wl pick which texture
// shows.
const char* const baseLightMapShader = R"([Vertex shader]
void main() { gl_Position = ftransform(); }
[Fragment shader]
uniform sampler2D Base, LightMap;
uniform float wb, wl;
void main() { gl_FragColor = saturate(texture2D(Base, vec2(0.5)) * wb + lerp(vec4(0.0), texture2D(LightMap, vec2(0.5)), wl)); }
)";

// Colours are packed as makeRGBA expects, with red lowest. They must differ from one another by
// more than near's tolerance, or a sampler reading the wrong unit would go unnoticed.
uint32_t (*const solid[8])(int, int) = {
    [](int, int) { return 0xFF0000FFu; }, [](int, int) { return 0xFF00FF00u; },
    [](int, int) { return 0xFFFF0000u; }, [](int, int) { return 0xFF00FFFFu; },
    [](int, int) { return 0xFFFF00FFu; }, [](int, int) { return 0xFFFFFF00u; },
    [](int, int) { return 0xFF808080u; }, [](int, int) { return 0xFF204080u; },
};

// Unpacks a solid colour in the byte order makeRGBA uses; index 7, 0xFF204080, gives 128, 64, 32.
Pixel expectedColour(int i) {
    uint32_t c = solid[i](0, 0);
    return Pixel{(int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF), 255};
}

TEST(Shaders, SamplersReadTheUnitsInRequestOrder) {
    ShaderHandle shader = device->loadShader(writeFile("samplers.shd", samplerShader).c_str());
    ASSERT_NE(shader, -1) << errorText();
    TextureHandle textures[8];
    for (int i = 0; i < 8; i++)
        textures[i] = device->newTexture(makeRGBA(1, 1, solid[i]), 0);
    const char* names[8] = {"Tex0", "Tex1", "Tex2", "Tex3", "Tex4", "Tex5", "Tex6", "Tex7"};
    const char* weights[8] = {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7"};
    // Requests in order, then reversed: the i-th request's sampler reads the i-th texture.
    for (int reversed = 0; reversed < 2; reversed++) {
        // Each round draws with only sampler k weighted, and makes its requests afresh before
        // apply.
        for (int k = 0; k < 8; k++) {
            device->setShader(shader);
            for (int i = 0; i < 8; i++) {
                // Only the names are reversed; the textures keep their order. Request 0 then pairs
                // Tex7 with texture 0.
                int name = reversed ? 7 - i : i;
                device->setTexture(names[name], textures[i]);
            }
            device->setDepthFunc(-1);
            device->apply();
            // A uniform belongs to the program in use, so the weights are set after apply has put
            // the shader in place.
            for (int i = 0; i < 8; i++)
                device->setUniform1f(weights[i], i == k ? 1.0f : 0.0f);
            overlayMatrices();
            clearWindow(0, 0, 0);
            quad(0, 0, 1, 1);
            // Reversed with k 2, Tex2 was named by request 5, so the pixel must show texture 5,
            // which is cyan.
            int request = reversed ? 7 - k : k; // the request that named sampler k
            Pixel want = expectedColour(request);
            Pixel got = readPixel(100, 100);
            EXPECT_TRUE(near(got, want.r, want.g, want.b))
                << names[k] << (reversed ? " reversed " : " ") << describe(got);
        }
    }
    device->apply();
    for (TextureHandle t : textures)
        device->deleteTexture(t);
    device->deleteShader(shader);
    EXPECT_NO_GL_ERROR();
}

TEST(Shaders, BaseAndLightMapGoToUnitsZeroAndOne) {
    ShaderHandle shader = device->loadShader(writeFile("base.shd", baseLightMapShader).c_str());
    ASSERT_NE(shader, -1) << errorText();
    TextureHandle red = device->newTexture(makeRGBA(1, 1, solid[0]), 0);
    TextureHandle green = device->newTexture(makeRGBA(1, 1, solid[1]), 0);
    // The first name always receives red and the second green. In the third case LightMap is red
    // and Base is green, so wb 1 with wl 0 must show green: a texture follows its sampler's name,
    // not the order of the requests.
    struct {
        const char* first;
        const char* second;
        float wb, wl;
        int r, g;
    } cases[] = {
        {"Base", "LightMap", 1, 0, 255, 0},
        {"Base", "LightMap", 0, 1, 0, 255},
        {"LightMap", "Base", 1, 0, 0, 255},
        {"LightMap", "Base", 0, 1, 255, 0},
    };
    for (const auto& c : cases) {
        device->setShader(shader);
        device->setTexture(c.first, red);
        device->setTexture(c.second, green);
        device->setDepthFunc(-1);
        device->apply();
        device->setUniform1f("wb", c.wb);
        device->setUniform1f("wl", c.wl);
        overlayMatrices();
        clearWindow(0, 0, 0);
        quad(0, 0, 1, 1);
        Pixel got = readPixel(100, 100);
        EXPECT_TRUE(near(got, c.r, c.g, 0))
            << c.first << " first, wb " << c.wb << ": " << describe(got);
    }
    device->apply();
    device->deleteTexture(red);
    device->deleteTexture(green);
    device->deleteShader(shader);
    EXPECT_NO_GL_ERROR();
}

TEST(Shaders, ACompileErrorLogsTheStageAndTheDriversMessage) {
    // The checks below read the log from index 0, so earlier messages have to go first.
    clearErrors();
    std::string path =
        writeFile("broken.shd", "[Vertex shader]\nvoid main() { this is not a shader }\n"
                                "[Fragment shader]\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    // Remembered to show that a failed load leaves no entry behind in the shader list.
    unsigned shadersBefore = device->shaders.count;
    EXPECT_EQ(device->loadShader(path.c_str()), -1);
    // Fatal, because the next checks index the first two entries.
    ASSERT_GE(errorLog.count, 2u) << errorText();
    EXPECT_STREQ(errorLog.items[0], "Vertex shader error:");
    EXPECT_GT(strlen(errorLog.items[1]), 0u);
    // The driver's message names the line of the file (the directive makes it line 2).
    EXPECT_NE(std::string(errorLog.items[1]).find("2"), std::string::npos) << errorLog.items[1];
    // The fragment stage in the file is valid, so an error logged against it would blame the wrong
    // stage.
    for (unsigned i = 0; i < errorLog.count; i++)
        EXPECT_STRNE(errorLog.items[i], "Fragment shader error:");
    EXPECT_EQ(device->shaders.count, shadersBefore);
    clearErrors();
    EXPECT_NO_GL_ERROR();
}

TEST(Text, DrawTextPlacesEachGlyphAndStartsLinesAtX) {
    uint32_t (*white)(int, int) = [](int, int) { return 0xFFFFFFFFu; };
    TextureHandle fontTexture = device->newTexture(makeRGBA(4, 4, white), TEXFLAG_NEAREST | 0x300);
    // Clears the whole glyph table so that only the two glyphs set below can put anything on the
    // screen.
    memset(&app->font, 0, sizeof app->font);
    app->font.glyphs['A'] = Glyph{0, 0, 1, 1, 1.0f};
    // Both glyphs cover the whole white texture and differ in width alone. At size 0.1 on 200
    // pixels, A is 20 pixels wide and B 10.
    app->font.glyphs['B'] = Glyph{0, 0, 1, 1, 0.5f};
    clearWindow(0, 0, 0);
    device->setTexture(fontTexture);
    device->setBlending(RenderDevice::SRC_ALPHA, RenderDevice::ONE_MINUS_SRC_ALPHA);
    device->setDepthFunc(-1);
    device->setMask(RenderDevice::MASK_COLOR);
    device->apply();
    // A at x 0.2-0.3, B at 0.3-0.35 on the first line; A at 0.2-0.3 on the second.
    app->drawText("AB\nA", 0.2f, 0.2f, 0.1f, 0.1f, 1, 0, 0);
    // In pixels, A spans x 40 to 60 and B 60 to 70, with lines at y 40 to 60 and 60 to 80. Pixel
    // 74 would be red if B took a full width, and (64, 70) would be if the second line did not
    // start again at x.
    struct {
        int x, y;
        bool red;
    } probes[] = {
        {50, 50, true}, {64, 50, true},  {74, 50, false}, {35, 50, false},
        {50, 70, true}, {64, 70, false}, {50, 85, false}, {50, 35, false},
    };
    for (const auto& p : probes) {
        Pixel got = readPixel(p.x, p.y);
        EXPECT_TRUE(near(got, p.red ? 255 : 0, 0, 0))
            << "(" << p.x << ", " << p.y << ") " << describe(got);
    }
    device->apply();
    device->deleteTexture(fontTexture);
    EXPECT_NO_GL_ERROR();
}

// Not an assertion: the picture a person looks at. A checker texture drawn into a render target
// with a caption, then the target and more text on the window, saved as a TGA file next to the
// test binary.
TEST(Picture, TextAndATexturedQuadThroughARenderTarget) {
    // Squares are 8 texels wide and alternate by the parity of their column plus row: (0, 0) is
    // light, and (8, 0) is orange with red 224.
    uint32_t (*checker)(int, int) = [](int x, int y) {
        return ((x / 8 + y / 8) & 1) ? 0xFF3070E0u : 0xFFF0F0F0u;
    };
    uint32_t (*white)(int, int) = [](int, int) { return 0xFFFFFFFFu; };
    TextureHandle checkerTexture = device->newTexture(makeRGBA(64, 64, checker), TEXFLAG_NEAREST);
    TextureHandle glyphTexture = device->newTexture(makeRGBA(2, 2, white), 0);
    TextureHandle target = device->newRenderTarget(128, 128, RGBA8, false, false);
    ASSERT_NE(target, -1);
    // Every capital is a solid block 0.8 wide, since the glyph texture is plain white; the space
    // has an empty rectangle but still moves the text on.
    for (int c = 'A'; c <= 'Z'; c++)
        app->font.glyphs[c] = Glyph{0, 0, 1, 1, 0.8f};
    app->font.glyphs[' '] = Glyph{0, 0, 0, 0, 0.8f};

    device->changeRenderTarget(target, -1, 0);
    clearWindow(0.1f, 0.1f, 0.1f);
    // Coordinates up to 2 repeat the 64-texel checker twice across the 128-pixel target, one texel
    // to a pixel.
    drawTextured(checkerTexture, 2, 2);
    device->setTexture(glyphTexture);
    device->setDepthFunc(-1);
    device->apply();
    app->drawText("RT", 0.05f, 0.05f, 0.1f, 0.12f, 1, 0.2f, 0.2f);
    device->changeToMainTarget();

    clearWindow(0, 0, 0.3f);
    device->setTexture(target);
    device->setDepthFunc(-1);
    device->apply();
    overlayMatrices();
    glColor3f(1, 1, 1);
    // t runs from 1 to 0 because row 0 of a target is its bottom row while the overlay's y grows
    // downwards; this keeps the picture upright.
    quad(0.1f, 0.1f, 0.9f, 0.7f, 0, 1, 1, 0);
    device->setTexture(glyphTexture);
    device->setDepthFunc(-1);
    device->apply();
    app->drawText("AB C\nDEF", 0.1f, 0.75f, 0.05f, 0.08f, 1, 1, 0);

    Image shot;
    ASSERT_TRUE(app->captureScreen(shot));
    EXPECT_EQ(shot.width, WIDTH);
    // The capture's rows run top first: the yellow text is at 80 % of the height, the target's
    // picture in the upper part.
    auto at = [&](int x, int y) { return shot.pixels + 3 * ((size_t)y * WIDTH + x); };
    // The window was cleared with blue 0.3, and 0.3 x 255 rounds to 77.
    EXPECT_NEAR(at(5, 5)[2], 77, 2);
    // The first letter covers x 20 to 28 and y 150 to 166. Were the rows stored bottom first, this
    // lookup would land in the checker picture, whose blue is never 0.
    EXPECT_EQ(at(25, 160)[0], 255);
    EXPECT_EQ(at(25, 160)[1], 255);
    EXPECT_EQ(at(25, 160)[2], 0);
    EXPECT_GT(at(100, 60)[0], 200); // the checker's light or orange squares, not the clear colour
    EXPECT_TRUE(shot.save("render_picture.tga", true));
    device->apply();
    device->deleteTexture(target);
    device->deleteTexture(checkerTexture);
    device->deleteTexture(glyphTexture);
    EXPECT_NO_GL_ERROR();
}

} // namespace
