// The state cache on the recording GL: for each sequence of requests, exactly the GL calls that
// it must issue, and no others.
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Handles of the fixture's table: two 2D textures, a cube map, a render target.
const TextureHandle T0 = 0, T1 = 1, CUBE = 2, TARGET = 3;
// The fixture's only shader entry, with program 5 in GL.
const ShaderHandle S0 = 0;

// The records go straight into the tables, so no GL object is created and the names are known
// numbers: textures 10 to 13, framebuffer 20 and program 5 in the expected calls. The order of the
// add calls has to match the handle constants above.
GLRenderDevice* makeFixtureDevice(bool warm) {
    GLRenderDevice* device = makeRecordingDevice(2);
    TextureRecord record;
    // Fields that are not set below count as zero. One record is filled again for each entry, so a
    // value set for one stays for the next unless it is changed back.
    memset(&record, 0, sizeof record);
    record.glTexture = 10;
    device->textures.add(record);
    record.glTexture = 11;
    device->textures.add(record);
    record.glTexture = 12;
    // Type 1 makes this entry a cube map, bound to GL_TEXTURE_CUBE_MAP; the render target has to
    // go back to 0 to be a 2D texture.
    record.type = 1;
    device->textures.add(record);
    record.glTexture = 13;
    record.type = 0;
    record.isRenderTarget = true;
    record.framebuffer = 20;
    // Width and height differ so that the viewport call, expected as 64, 32, would show them
    // swapped.
    record.width = 64;
    record.height = 32;
    device->textures.add(record);
    ShaderRecord shader = {5, 6, 7};
    device->shaders.add(shader);
    // Names that are not in this map, such as "Unused" and "Missing" below, have no location, so
    // no uniform call may follow their lookup.
    recordingGL().uniformLocations = {{"Base", 3}, {"LightMap", 4}};
    if (warm) device->apply(); // past the first apply's combine set-up
    clearCalls();
    return device;
}

// One case is a starting state, the requests to be watched and the calls they must cause. As every
// GL call costs time, a call too many is as much a failure as one too few.
struct CacheCase {
    const char* name;
    bool fresh;                                  // no apply before `setup`
    // May be null, where the starting state is that of the fixture itself.
    std::function<void(GLRenderDevice&)> setup;  // calls not recorded
    std::function<void(GLRenderDevice&)> action; // calls recorded
    // Compared as a whole, so the order of the calls counts too.
    std::vector<std::string> expected;
};

// These two have to stay above the table: objects of one source file are initialised in the order
// of their definition, and the table copies the strings.
const std::string A0 = "glActiveTextureARB(GL_TEXTURE0)";
const std::string A1 = "glActiveTextureARB(GL_TEXTURE1)";

// An apply walks both units and ends on unit 1. A warm device therefore starts its next apply with
// A0, while the fresh one is still on unit 0 and needs no such call. The combine cases act on the
// unit that is active, which is unit 1: that is why the dot3 case reads GL_TEXTURE1 and
// GL_TEXTURE2.
const CacheCase cacheCases[] = {
    {"first apply of a fresh device sets combine mode on every unit and nothing else",
     true,
     nullptr,
     [](GLRenderDevice& d) { d.apply(); },
     {"glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE)", A1,
      "glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE)"}},
    {"a second apply of the defaults only walks the units",
     false,
     nullptr,
     [](GLRenderDevice& d) { d.apply(); },
     {A0, A1}},
    {"the same texture in two draws binds once",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // A request lasts for one apply only, so the texture has to be asked for again. The
         // second apply finds it already bound and only walks the units.
         d.setTexture(T0);
         d.apply();
         d.setTexture(T0);
         d.apply();
     },
     {A0, "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 10)", A1, A0, A1}},
    {"a draw that requests nothing disables texturing where bound",
     false,
     [](GLRenderDevice& d) {
         // With both units in use, the empty draw switches texturing off but leaves the textures
         // bound.
         d.setTexture("Base", T0);
         d.setTexture("LightMap", T1);
         d.apply();
     },
     [](GLRenderDevice& d) { d.apply(); },
     {A0, "glDisable(GL_TEXTURE_2D)", A1, "glDisable(GL_TEXTURE_2D)"}},
    {"two named requests go to units 0 and 1",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // Units are given out in the order of the requests. Without a program the names have no
         // effect, so no uniform is looked up.
         d.setTexture("Base", T0);
         d.setTexture("LightMap", T1);
         d.apply();
     },
     {A0, "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 10)", A1,
      "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 11)"}},
    {"2D to cube map switches the enables",
     false,
     [](GLRenderDevice& d) {
         d.setTexture(T0);
         d.apply();
     },
     [](GLRenderDevice& d) {
         // Each target has its own enable, and fixed-function GL prefers the cube map when both
         // are on. The old one is switched off before the new one is switched on.
         d.setTexture(CUBE);
         d.apply();
     },
     {A0, "glDisable(GL_TEXTURE_2D)", "glEnable(GL_TEXTURE_CUBE_MAP)",
      "glBindTexture(GL_TEXTURE_CUBE_MAP, 12)", A1}},
    {"2D to 2D only rebinds",
     false,
     [](GLRenderDevice& d) {
         d.setTexture(T0);
         d.apply();
     },
     [](GLRenderDevice& d) {
         // The target stays GL_TEXTURE_2D, so its enable is left alone.
         d.setTexture(T1);
         d.apply();
     },
     {A0, "glBindTexture(GL_TEXTURE_2D, 11)", A1}},
    {"an invalid handle binds nothing",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // The table has four entries, so 99 names no texture. The unit is treated as if nothing
         // had been requested.
         d.setTexture(99);
         d.apply();
     },
     {A0, A1}},
    {"depth test off, then the default LEQUAL again",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // The value -1 stands for no depth test. The second apply has no request and so returns
         // to the default, which sends the function along with the enable.
         d.setDepthFunc(-1);
         d.apply();
         d.apply();
     },
     {A0, A1, "glDisable(GL_DEPTH_TEST)", A0, A1, "glEnable(GL_DEPTH_TEST)",
      "glDepthFunc(GL_LEQUAL)"}},
    {"another depth function only changes the function",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // The test is already on from the device's initial state, so no enable is needed.
         d.setDepthFunc(RenderDevice::LESS);
         d.apply();
     },
     {A0, A1, "glDepthFunc(GL_LESS)"}},
    {"MASK_COLOR and back touch only the depth mask",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // This mask leaves out depth. The following apply without a request goes back to the
         // default, which writes depth again; colour is written in both, so glColorMask is not
         // called.
         d.setMask(RenderDevice::MASK_COLOR);
         d.apply();
         d.apply();
     },
     {A0, A1, "glDepthMask(GL_FALSE)", A0, A1, "glDepthMask(GL_TRUE)"}},
    {"a colour mask change touches only the colour mask",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // Depth stays in the mask, so only the colour part differs: red remains and the other
         // three channels go off.
         d.setMask(RenderDevice::MASK_DEPTH | RenderDevice::MASK_RED);
         d.apply();
     },
     {A0, A1, "glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE)"}},
    {"blending off and on again sets the factors again but not the equation",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // The apply without a request in the middle switches blending off. The third one has to
         // enable it again and sends the factors with it, although they are the same as before.
         d.setBlending(RenderDevice::SRC_ALPHA, RenderDevice::ONE_MINUS_SRC_ALPHA);
         d.apply();
         d.apply();
         d.setBlending(RenderDevice::SRC_ALPHA, RenderDevice::ONE_MINUS_SRC_ALPHA);
         d.apply();
     },
     {A0, A1, "glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)", A0, A1,
      "glDisable(GL_BLEND)", A0, A1, "glEnable(GL_BLEND)",
      "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"}},
    {"the same blending twice is set once",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // Asking again before the second apply is what keeps blending on; otherwise that apply
         // would disable it.
         d.setBlending(RenderDevice::ONE, RenderDevice::ONE);
         d.apply();
         d.setBlending(RenderDevice::ONE, RenderDevice::ONE);
         d.apply();
     },
     {A0, A1, "glEnable(GL_BLEND)", "glBlendFunc(1, 1)", A0, A1}},
    {"another blend equation calls glBlendEquationEXT",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // The equation is compared apart from the factors. The two-argument form asks for the
         // default one, so the cases above expect no equation call.
         d.setBlending(RenderDevice::ONE, RenderDevice::ONE, RenderDevice::BLEND_SUBTRACT);
         d.apply();
     },
     {A0, A1, "glEnable(GL_BLEND)", "glBlendFunc(1, 1)", "glBlendEquationEXT(GL_FUNC_SUBTRACT)"}},
    {"a program with two samplers: uniforms set to their units",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // The program is made current first, because glUniform acts on the current program. Base
         // gets unit 0 and is told so at location 3. "Unused" has no location, so no uniform is
         // sent, yet it still takes unit 1 and its texture is bound there.
         d.setShader(S0);
         d.setTexture("Base", T0);
         d.setTexture("Unused", T1);
         d.apply();
     },
     {"glUseProgramObjectARB(5)", "glGetUniformLocationARB(5, Base)", "glUniform1iARB(3, 0)",
      "glGetUniformLocationARB(5, Unused)", A0, "glEnable(GL_TEXTURE_2D)",
      "glBindTexture(GL_TEXTURE_2D, 10)", A1, "glEnable(GL_TEXTURE_2D)",
      "glBindTexture(GL_TEXTURE_2D, 11)"}},
    {"the samplers are sent again while the program stays",
     false,
     [](GLRenderDevice& d) {
         d.setShader(S0);
         d.apply();
     },
     [](GLRenderDevice& d) {
         // The program is already in use and is not selected again, but the sampler's unit is
         // sent. The second apply names no shader, so it goes back to program 0 and then switches
         // the texture off.
         d.setShader(S0);
         d.setTexture("LightMap", T0);
         d.apply();
         d.apply();
     },
     {"glGetUniformLocationARB(5, LightMap)", "glUniform1iARB(4, 0)", A0, "glEnable(GL_TEXTURE_2D)",
      "glBindTexture(GL_TEXTURE_2D, 10)", A1, "glUseProgramObjectARB(0)", A0,
      "glDisable(GL_TEXTURE_2D)", A1}},
    {"a uniform without a program does nothing",
     false,
     nullptr,
     [](GLRenderDevice& d) { d.setUniform1f("Base", 1.0f); },
     {}},
    {"uniform setters act on the current program",
     false,
     [](GLRenderDevice& d) {
         d.setShader(S0);
         d.apply();
     },
     [](GLRenderDevice& d) {
         // Setters send their call at once, without waiting for an apply. Each looks its location
         // up by name, so Base is looked up twice.
         const float v[4] = {1, 2, 3, 4};
         const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
         d.setUniform1f("Base", 0.5f);
         d.setUniform4f("LightMap", v);
         // The matrix is passed on unchanged with the transpose flag GL_TRUE, which makes GL read
         // the 16 numbers row by row.
         d.setUniformMatrix4("Base", m);
         // The lookup finds no location, so the call list ends there.
         d.setUniform3f("Missing", v);
     },
     {"glGetUniformLocationARB(5, Base)", "glUniform1fARB(3, 0.5)",
      "glGetUniformLocationARB(5, LightMap)", "glUniform4fvARB(4, 1, {1 2 3 4})",
      "glGetUniformLocationARB(5, Base)",
      "glUniformMatrix4fvARB(3, 1, GL_TRUE, {1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1})",
      "glGetUniformLocationARB(5, Missing)"}},
    {"combine (1, 1) on a unit recorded (0, 0) sets only GL_MODULATE",
     false,
     nullptr,
     [](GLRenderDevice& d) { d.changeTextureCombine(1, 1); },
     {"glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE)"}},
    {"combine modes equal to the recorded ones do nothing",
     false,
     [](GLRenderDevice& d) { d.changeTextureCombine(7, 4); },
     [](GLRenderDevice& d) { d.changeTextureCombine(7, 4); },
     {}},
    {"combine (9, 9) configures both combiners",
     false,
     nullptr,
     [](GLRenderDevice& d) { d.changeTextureCombine(9, 9); },
     {"glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_TEXTURE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_INTERPOLATE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_TEXTURE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_ALPHA, GL_TEXTURE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA)"}},
    {"dot3 of this and the next unit, alpha part unchanged",
     false,
     nullptr,
     [](GLRenderDevice& d) { d.changeTextureCombine(3, 2); },
     {"glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGBA)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE1)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE2)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR)"}},
    {"only the combiner part that changed is configured",
     false,
     [](GLRenderDevice& d) { d.changeTextureCombine(5, 6); },
     [](GLRenderDevice& d) { d.changeTextureCombine(5, 4); },
     {"glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_ADD)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_TEXTURE)",
      "glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA)"}},
    {"a switch to the current target keeps the pending requests",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // The window is already the target, so the switch returns without touching the request,
         // and T0 is bound by the apply after it.
         d.setTexture(T0);
         d.changeToMainTarget();
         d.apply();
     },
     {A0, "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 10)", A1}},
    {"a switch to a target discards the requests and leaves the window in the default state",
     false,
     [](GLRenderDevice& d) {
         // Leaves a bound texture and blending on, so that the switch has something to put back.
         d.setTexture(T0);
         d.setBlending(RenderDevice::ONE, RenderDevice::ONE);
         d.apply();
     },
     [](GLRenderDevice& d) {
         // This request is lost: texture 11 is never bound. The switch brings the state back to
         // the defaults before glPushAttrib saves it, so the later return finds the window in that
         // state. The apply after it has nothing left to do but walk the units.
         d.setTexture(T1);
         d.changeRenderTarget(TARGET, -1, 0);
         d.apply();
     },
     {A0, "glDisable(GL_TEXTURE_2D)", A1, "glDisable(GL_BLEND)", "glPushAttrib(GL_ALL_ATTRIB_BITS)",
      "glMatrixMode(GL_PROJECTION)", "glPushMatrix()", "glMatrixMode(GL_MODELVIEW)",
      "glPushMatrix()", "glBindFramebufferEXT(GL_FRAMEBUFFER, 20)", "glViewport(0, 0, 64, 32)", A0,
      A1}},
    {"back to the window restores what the target's drawing changed",
     false,
     [](GLRenderDevice& d) { d.changeRenderTarget(TARGET, -1, 0); },
     [](GLRenderDevice& d) {
         // The depth test is switched off while drawing into the target. Going back first returns
         // to the defaults and only then binds framebuffer 0 and pops the matrices and attributes,
         // so that what the device has recorded and what GL restores agree. The pop also restores
         // the active unit, which is selected once more at the end.
         d.setDepthFunc(-1);
         d.apply();
         d.changeToMainTarget();
     },
     {A0, A1, "glDisable(GL_DEPTH_TEST)", A0, A1, "glEnable(GL_DEPTH_TEST)",
      "glDepthFunc(GL_LEQUAL)", "glBindFramebufferEXT(GL_FRAMEBUFFER, 0)",
      "glMatrixMode(GL_PROJECTION)", "glPopMatrix()", "glMatrixMode(GL_MODELVIEW)", "glPopMatrix()",
      "glPopAttrib()", A1}},
    {"a handle that is no render target is refused",
     false,
     nullptr,
     [](GLRenderDevice& d) {
         // T0 is an ordinary texture and 42 is not in the table. Both are refused before any call
         // is made.
         d.changeRenderTarget(T0, -1, 0);
         d.changeRenderTarget(42, -1, 0);
     },
     {}},
    {"unbindAllTextures clears every target of every unit",
     false,
     nullptr,
     [](GLRenderDevice& d) { d.unbindAllTextures(); },
     {A0, "glBindTexture(GL_TEXTURE_1D, 0)", "glBindTexture(GL_TEXTURE_2D, 0)",
      "glBindTexture(GL_TEXTURE_3D, 0)", "glBindTexture(GL_TEXTURE_CUBE_MAP, 0)", A1,
      "glBindTexture(GL_TEXTURE_1D, 0)", "glBindTexture(GL_TEXTURE_2D, 0)",
      "glBindTexture(GL_TEXTURE_3D, 0)", "glBindTexture(GL_TEXTURE_CUBE_MAP, 0)"}},
    {"setInitialState",
     false,
     nullptr,
     [](GLRenderDevice& d) { d.setInitialState(); },
     {"glEnable(GL_DEPTH_TEST)", "glDepthFunc(GL_LEQUAL)", "glPixelStorei(GL_PACK_ALIGNMENT, 1)",
      "glPixelStorei(GL_UNPACK_ALIGNMENT, 1)", "glFrontFace(GL_CW)"}},
    {"setSwapInterval without swap control does nothing",
     false,
     nullptr,
     [](GLRenderDevice& d) { d.setSwapInterval(1); },
     {}},
};

// Each row of the table becomes a test of its own, with a new device and a new recording.
class StateCache : public ::testing::TestWithParam<CacheCase> {};

TEST_P(StateCache, IssuesExactlyTheseCalls) {
    const CacheCase& c = GetParam();
    GLRenderDevice* device = makeFixtureDevice(!c.fresh);
    if (c.setup) {
        c.setup(*device);
        // Only the record of the calls is emptied; what the device remembers from the setup
        // remains, and that is what the action is tested against.
        clearCalls();
    }
    c.action(*device);
    EXPECT_EQ(recordingGL().calls, c.expected) << c.name;
    delete device;
}

// Test names may hold only letters, digits and underscores and must be unique. The index in front
// keeps them unique even where two names are cut to the same 60 characters. The seventh row, "2D
// to 2D only rebinds", becomes "6_2D_to_2D_only_rebinds".
std::string caseName(const ::testing::TestParamInfo<CacheCase>& info) {
    std::string name;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have.
    for (const char* p = info.param.name; *p; p++)
        name += isalnum((unsigned char)*p) ? *p : '_';
    return std::to_string(info.index) + "_" + name.substr(0, 60);
}

INSTANTIATE_TEST_SUITE_P(Requests, StateCache, ::testing::ValuesIn(cacheCases), caseName);

// Builds the device directly instead of through makeRecordingDevice, which would drop the
// construction calls that are looked at here.
TEST(StateCacheSetup, DeviceQueriesUnitsAndAnisotropyAndSetsInitialState) {
    installRecordingGL("GL_ARB_multitexture GL_EXT_texture_filter_anisotropic");
    recordingGL().integers[GL_MAX_TEXTURE_UNITS_ARB] = 32;
    recordingGL().integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
    GLRenderDevice device(nullptr, nullptr);
    EXPECT_EQ(device.unitCount, 16); // limited to the arrays' size
    EXPECT_EQ(device.maxAnisotropy, 16);
    // No render target is current at the start; -1 stands for the window.
    EXPECT_EQ(device.currentRenderTarget, -1);
    // GL itself starts each unit with GL_MODULATE, so the device can record that mode without
    // sending it.
    EXPECT_EQ(device.currentColorCombine[0], RenderDevice::COMBINE_MODULATE);
    EXPECT_EQ(recordingGL().calls.front(), "glEnable(GL_DEPTH_TEST)");

    // Without the extensions the device has to manage with one texture unit and an anisotropy of
    // 1, which means no anisotropic filtering.
    installRecordingGL("");
    GLRenderDevice plain(nullptr, nullptr);
    EXPECT_EQ(plain.unitCount, 1);
    EXPECT_EQ(plain.maxAnisotropy, 1);
}

// The third argument lists the window system's extensions, kept apart from those of GL. The
// interval is passed on at once and needs no apply; 0 means that a swap does not wait for the
// display.
TEST(StateCacheSetup, SwapIntervalGoesToTheWindowSystem) {
    GLRenderDevice* device = makeRecordingDevice(1, "", "WGL_EXT_swap_control");
    device->setSwapInterval(0);
    EXPECT_EQ(recordingGL().calls, std::vector<std::string>{"wglSwapIntervalEXT(0)"});
    delete device;
}

TEST(StateCacheSetup, NamedRequestsBeyondTheArraysAreDropped) {
    GLRenderDevice* device = makeRecordingDevice(2);
    // The repeated name does not replace the earlier request: each call takes the next slot until
    // the arrays are full, and the rest are ignored. The handles name no textures of this device,
    // which does not matter because nothing is applied.
    for (int i = 0; i < 20; i++)
        device->setTexture("Tex", i);
    EXPECT_EQ(device->samplerCount, MAX_TEXTURE_UNITS);
    device->resetRequests();
    EXPECT_EQ(device->samplerCount, 0);
    // Resetting has to clear the slots as well as the count, so a late one that the loop had
    // filled is looked at.
    EXPECT_EQ(device->requestedTexture[15], -1);
    delete device;
}

} // namespace
