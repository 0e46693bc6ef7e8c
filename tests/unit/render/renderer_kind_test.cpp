// What the render device takes from the driver it runs on: which renderers are software
// rasterisers (no anisotropic filter, which can hang them) and which draw with llvmpipe (held
// drawing), by their renderer strings; and the texture units, the fixed-function ones apart
// from those a shader's samplers can read.
#include "render/renderer_kind.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Calls = std::vector<std::string>;

// The two answers are separate columns because they decide different things: softpipe and
// SwiftShader are software but do not draw with llvmpipe. In this table a row that draws with
// llvmpipe is also software.
struct Renderer {
    const char* name;
    // The text "LLVM" alone proves neither answer: the radeonsi row carries "LLVM 15.0.6" and
    // expects false twice. "lavapipe" counts as llvmpipe although that word is not in its string.
    bool software, llvmpipe;
};

// Renderer strings as the drivers give them.
const Renderer renderers[] = {
    {"llvmpipe (LLVM 15.0.6, 256 bits)", true, true},
    {"softpipe", true, false},
    {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true, true},
    {"zink (lavapipe)", true, true},
    {"llvmpipe (LLVM 11.0.1, 128 bits)", true, true},
    {"Google SwiftShader", true, false},
    {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
     true, false},
    {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", false, false},
    {"zink (AMD Radeon RX 6600 (RADV NAVI23))", false, false},
    {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false, false},
    {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false, false},
    {"", false, false},
};

// A wrapper such as zink or ANGLE names the real renderer inside its own string, so the name has
// to be found anywhere in it: "zink (llvmpipe ..." is software, while "zink (AMD Radeon ..." is
// not.
TEST(DriverLimits, SoftwareRenderersAreKnownByWhatDrawsWhateverWrapsThem) {
    for (const Renderer& r : renderers) {
        EXPECT_EQ(r.software, isSoftwareRenderer(r.name)) << r.name;
        EXPECT_EQ(r.llvmpipe, drawnByLlvmpipe(r.name)) << r.name;
    }
    // glGetString can return null, so both functions must take a null string and answer false, as
    // they do for the empty one.
    EXPECT_FALSE(isSoftwareRenderer(nullptr));
    EXPECT_FALSE(drawnByLlvmpipe(nullptr));
}

// The limits are read in the device's constructor, so the renderer string and the integers have to
// be in place before the device is made.
TEST(DriverLimits, TheDeviceDropsAnisotropyOnSoftwareAndHoldsDrawingWhereLlvmpipeDraws) {
    // Each renderer is offered both extensions, so an anisotropy of 1 instead of 16, or drawing
    // that is not held, can only come from the renderer string.
    const std::string extensions =
        std::string(typicalExtensions()) + " GL_EXT_texture_filter_anisotropic GL_ARB_sync";
    for (const Renderer& r : renderers) {
        SCOPED_TRACE(r.name);
        installRecordingGL(extensions.c_str());
        recordingGL().renderer = r.name;
        recordingGL().integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
        GLRenderDevice device(nullptr, nullptr);
        EXPECT_EQ(r.software ? 1 : 16, device.maxAnisotropy);
        EXPECT_EQ(r.llvmpipe, device.holdsDrawing);
    }
}

// unitCount follows the fixed-function limit. samplerUnitCount follows the image units, capped at
// MAX_TEXTURE_UNITS, but only with fragment shaders; without them it equals unitCount. So 4 fixed
// and 16 image units give 4 and 16 with shaders, and 4 and 4 without.
TEST(DriverLimits, SamplersUseTheImageUnitsAndTheFixedFunctionKeepsItsOwn) {
    const struct {
        const char* what;
        int fixedUnits, imageUnits;
        bool shaders;
        int unitCount, samplerUnitCount;
    } drivers[] = {
        {"GL 2 with 4 fixed units", 4, 16, true, 4, 16},
        {"only the guaranteed two", 2, 2, true, 2, 2},
        {"more than the arrays hold", 8, 32, true, 8, MAX_TEXTURE_UNITS},
        {"no fragment shaders", 4, 16, false, 4, 4},
    };
    for (const auto& d : drivers) {
        SCOPED_TRACE(d.what);
        // The last row still reports 16 image units; only the absent extension makes the device
        // ignore them.
        const std::string extensions =
            std::string(typicalExtensions()) + (d.shaders ? " GL_ARB_fragment_shader" : "");
        installRecordingGL(extensions.c_str());
        recordingGL().integers[GL_MAX_TEXTURE_UNITS_ARB] = d.fixedUnits;
        recordingGL().integers[GL_MAX_TEXTURE_IMAGE_UNITS_ARB] = d.imageUnits;
        GLRenderDevice device(nullptr, nullptr);
        EXPECT_EQ(d.unitCount, device.unitCount);
        EXPECT_EQ(d.samplerUnitCount, device.samplerUnitCount);
    }
}

// Compares whole call texts, so a bind of texture 1 is not counted as a bind of texture 10.
int count(const std::vector<std::string>& calls, const std::string& call) {
    return (int)std::count(calls.begin(), calls.end(), call);
}

TEST(DriverLimits, EightSamplersOnFourFixedUnitsAreAllBoundWithoutEnablesPastTheFourth) {
    const std::string extensions = std::string(typicalExtensions()) + " GL_ARB_fragment_shader";
    installRecordingGL(extensions.c_str());
    recordingGL().integers[GL_MAX_TEXTURE_UNITS_ARB] = 4;
    recordingGL().integers[GL_MAX_TEXTURE_IMAGE_UNITS_ARB] = 16;
    GLRenderDevice device(nullptr, nullptr);
    static const char* const names[8] = {"Tex0", "Tex1", "Tex2", "Tex3",
                                         "Tex4", "Tex5", "Tex6", "Tex7"};
    TextureHandle targets[8];
    // Render targets are a quick way to get eight textures with GL names of their own, which the
    // bind check below needs to tell them apart.
    for (int i = 0; i < 8; i++)
        targets[i] = device.newRenderTarget(8, 8, RGBA8, false, false);
    // Making the targets issues GL calls too; dropping them leaves only those of the one apply to
    // be counted.
    clearCalls();
    for (int i = 0; i < 8; i++)
        device.setTexture(names[i], targets[i]);
    device.apply();
    const std::vector<std::string> combine = recordingGL().calls;
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(targets[i], device.currentTexture[i]);
        // The expected text is built from the GL name in the texture's record, because a handle is
        // only an index into the device's table.
        const std::string bind =
            "glBindTexture(GL_TEXTURE_2D, " +
            std::to_string(device.textureRecord(targets[i])->glTexture) + ")";
        EXPECT_EQ(1, count(combine, bind));
    }
    // Four enables: the units past the fixed-function ones have none (it is an error there).
    EXPECT_EQ(4, count(combine, "glEnable(GL_TEXTURE_2D)"));

    // A later draw of two textures lets go of all six others, again without a disable past
    // the fourth unit.
    clearCalls();
    // These two textures already sit on units 0 and 1, so nothing has to be bound for them. Units
    // 2 and 3 are let go by a disable and units 4 to 7 by binding texture 0, which makes the two
    // disables and four binds counted below.
    device.setTexture("Base", targets[0]);
    device.setTexture("LightMap", targets[1]);
    device.apply();
    const std::vector<std::string> next = recordingGL().calls;
    EXPECT_EQ(2, count(next, "glDisable(GL_TEXTURE_2D)"));
    EXPECT_EQ(4, count(next, "glBindTexture(GL_TEXTURE_2D, 0)"));
    for (int unit = 2; unit < 8; unit++)
        EXPECT_EQ(-1, device.currentTexture[unit]) << unit;
    // boundUnitEnd is one past the last unit with a texture, so it falls from 8 to 2 here.
    EXPECT_EQ(2, device.boundUnitEnd);
    device.releaseAll();
}

TEST(DriverLimits, APresentedFrameIsWaitedForWithAFenceOrGlFinish) {
    const struct {
        const char* what;
        const char* renderer;
        const char* extensions;
        // The complete list of calls the wait may issue, in order. The number in each is the
        // fence's, counted from 1 in order of creation.
        Calls calls;
    } drivers[] = {
        {"sync objects", "AMD Radeon RX 6600 (radeonsi)", "GL_ARB_sync",
         {"glFenceSync(1)", "glClientWaitSync(1)", "glDeleteSync(1)"}},
        // Held like every drawing there: the fence before it goes, this one stays held.
        {"llvmpipe", "zink (llvmpipe (LLVM 15.0.6, 256 bits))", "GL_ARB_sync",
         {"glFenceSync(2)", "glClientWaitSync(2)", "glDeleteSync(1)"}},
        {"no sync objects", "AMD Radeon RX 6600 (radeonsi)", "", {"glFinish()"}},
    };
    for (const auto& d : drivers) {
        SCOPED_TRACE(d.what);
        const std::string extensions = std::string(typicalExtensions()) + " " + d.extensions;
        installRecordingGL(extensions.c_str());
        recordingGL().renderer = d.renderer;
        GLRenderDevice device(nullptr, nullptr);
        // On llvmpipe this creates fence 1, so the wait makes fence 2, waits for it and deletes
        // fence 1. The other renderers create none here, so their wait starts with fence 1. The
        // call must come before clearCalls, which drops its record but not the fence.
        device.keepDrawing(); // a drawing held before, where the device holds them
        clearCalls();
        device.waitForPresentedFrame();
        EXPECT_EQ(recordingGL().calls, d.calls);
        device.releaseAll();
    }
}

} // namespace
