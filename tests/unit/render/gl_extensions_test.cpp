// The extension table: name matching in extension strings, and what loadExtensions sets and
// fetches for a given pair of extension strings.
#include "recording_gl.h"
#include "render/gl_extensions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct MatchCase {
    const char* extensions;
    const char* name;
    bool found;
};

const MatchCase matchCases[] = {
    {"GL_ARB_shadow_ambient", "GL_ARB_shadow", false},
    {"GL_ARB_shadow_ambient GL_ARB_shadow", "GL_ARB_shadow", true},
    {"GL_ARB_shadow GL_ARB_shadow_ambient", "GL_ARB_shadow", true},
    {"GL_A GL_B", "GL_B", true}, // at the very end, no trailing space
    {"GL_A GL_B ", "GL_B", true},
    {"WGL_ARB_multisample", "GL_ARB_multisample", true}, // the tail of a longer name counts
    {"GL_ARB_multisampleX", "GL_ARB_multisample", false},
    {"", "GL_A", false},
    {nullptr, "GL_A", false},
};

TEST(HasExtension, FindsNamesFollowedBySpaceOrEnd) {
    for (const MatchCase& c : matchCases)
        EXPECT_EQ(hasExtension(c.extensions, c.name), c.found)
            << '"' << (c.extensions ? c.extensions : "(null)") << "\" / " << c.name;
}

TEST(ExtensionTable, KnowsEveryFlagAndEntryPoint) {
    // 58 flags and 258 entry points of the program's list, plus GL_EXT_framebuffer_object with
    // its 17 entry points for render targets and GL_ARB_sync with its 3 for the software
    // rasteriser's fences.
    EXPECT_EQ(extensionFlagCount(), 62 + 1);
    EXPECT_EQ(extensionEntryPointCount(), 258 + 17 + 3);
}

bool lookedUp(const char* name) {
    const auto& names = recordingGL().lookedUp;
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(LoadExtensions, SetsFlagsAndFetchesOnlyTheirEntryPoints) {
    installRecordingGL("GL_ARB_multitexture GL_EXT_blend_subtract", "");
    // installRecordingGL clears the names asked; load again to see them.
    loadExtensions(nullptr, recordingProcAddress);
    EXPECT_TRUE(GL_ARB_multitexture);
    EXPECT_TRUE(GL_EXT_blend_subtract);
    EXPECT_FALSE(GL_ARB_shader_objects);
    EXPECT_NE(glActiveTextureARB, nullptr);
    EXPECT_TRUE(lookedUp("glMultiTexCoord4fvARB"));
    EXPECT_TRUE(lookedUp("glBlendEquationEXT"));
    EXPECT_FALSE(lookedUp("glCreateProgramObjectARB"));
    EXPECT_FALSE(lookedUp("glSampleCoverageARB"));
}

TEST(LoadExtensions, EdgeClampFlagIsSharedByTwoNames) {
    installRecordingGL("");
    EXPECT_FALSE(GL_EXT_texture_edge_clamp);
    installRecordingGL("GL_SGIS_texture_edge_clamp");
    EXPECT_TRUE(GL_EXT_texture_edge_clamp);
    installRecordingGL("GL_EXT_texture_edge_clamp");
    EXPECT_TRUE(GL_EXT_texture_edge_clamp);
}

TEST(LoadExtensions, DependentGroupsFollowEitherFlag) {
    installRecordingGL("GL_ARB_fragment_program");
    loadExtensions(nullptr, recordingProcAddress);
    EXPECT_TRUE(lookedUp("glProgramStringARB"));
    EXPECT_TRUE(lookedUp("glIsProgramARB"));
    EXPECT_FALSE(lookedUp("glVertexAttrib1sARB"));

    installRecordingGL("GL_ARB_vertex_shader");
    loadExtensions(nullptr, recordingProcAddress);
    EXPECT_TRUE(lookedUp("glVertexAttrib1sARB"));
    EXPECT_TRUE(lookedUp("glGetVertexAttribPointervARB"));
    EXPECT_TRUE(lookedUp("glBindAttribLocationARB"));
    EXPECT_FALSE(lookedUp("glProgramStringARB"));

    installRecordingGL("GL_EXT_blend_minmax");
    EXPECT_NE(glBlendEquationEXT, nullptr);
}

TEST(LoadExtensions, WindowSystemNamesComeFromEitherString) {
    installRecordingGL("", "WGL_ARB_pixel_format WGL_EXT_swap_control");
    EXPECT_TRUE(WGLExtensionString);
    EXPECT_TRUE(WGL_ARB_pixel_format);
    EXPECT_TRUE(WGL_EXT_swap_control);
    EXPECT_NE(wglSwapIntervalEXT, nullptr);
    EXPECT_FALSE(WGL_ARB_pbuffer);

    // A window-system name listed only in the GL string sets its flag too.
    installRecordingGL("WGL_ARB_multisample", "");
    EXPECT_TRUE(WGL_ARB_multisample);
    EXPECT_TRUE(GL_ARB_multisample); // and the GL name it ends with

    // Without a reader, only the GL string is searched.
    installRecordingGL("", "");
    recordingGL().windowSystemReader = false;
    recordingGL().windowSystemExtensions = "WGL_EXT_swap_control";
    loadExtensions(nullptr, recordingProcAddress);
    EXPECT_FALSE(WGLExtensionString);
    EXPECT_FALSE(WGL_EXT_swap_control);
    EXPECT_TRUE(lookedUp("wglGetExtensionsStringEXT"));
}

TEST(LoadExtensions, ALaterLoadClearsFlagsButKeepsPointers) {
    installRecordingGL("GL_ARB_multitexture");
    ASSERT_NE(glActiveTextureARB, nullptr);
    installRecordingGL("");
    EXPECT_FALSE(GL_ARB_multitexture);
    EXPECT_NE(glActiveTextureARB, nullptr);
}

} // namespace
