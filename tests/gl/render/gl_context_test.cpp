// The context's life on the real driver: creation with the default request, the flags the scene
// relies on, a second pass in the same process (the fullscreen toggle), nothing current after
// destroyContext.
#include "gl_test_window.h"
#include "render/renderer_kind.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace gltest;

namespace {

TEST(GLContext, DefaultRequestGivesAContextWithTheFlagsTheSceneNeeds) {
    GLApplication app;
    ASSERT_TRUE(openWindow(app)) << errorText();
    ASSERT_NE(app.renderDevice, nullptr);
    PixelFormatRequest granted;
    ASSERT_TRUE(platform::grantedPixelFormat(granted));
    EXPECT_GE(granted.redBits, 8);
    EXPECT_GE(granted.alphaBits, 8);
    EXPECT_GE(granted.depthBits, 24);

    EXPECT_TRUE(GL_ARB_multitexture);
    EXPECT_TRUE(GL_ARB_shader_objects);
    EXPECT_TRUE(GL_ARB_vertex_shader);
    EXPECT_TRUE(GL_ARB_fragment_shader);
    EXPECT_TRUE(GL_ARB_shading_language_100);
    EXPECT_TRUE(GL_ARB_texture_cube_map);
    EXPECT_TRUE(GL_ARB_vertex_buffer_object);
    EXPECT_TRUE(GL_ARB_texture_compression);
    EXPECT_TRUE(GL_EXT_framebuffer_object);
    EXPECT_TRUE(WGLExtensionString);
    EXPECT_TRUE(WGL_ARB_pixel_format);
    EXPECT_TRUE(WGL_EXT_swap_control);
    EXPECT_FALSE(WGL_ARB_pbuffer); // render targets are framebuffer objects here
    EXPECT_NE(glActiveTextureARB, nullptr);
    EXPECT_NE(glCreateProgramObjectARB, nullptr);
    EXPECT_NE(glGenBuffersARB, nullptr);
    EXPECT_NE(glBindFramebufferEXT, nullptr);
    EXPECT_NE(wglSwapIntervalEXT, nullptr);

    GLRenderDevice* device = static_cast<GLRenderDevice*>(app.renderDevice);
    EXPECT_GE(device->samplerUnitCount, 8); // the combining pass reads eight targets at once
    EXPECT_LE(device->unitCount, device->samplerUnitCount);
    GLint depthTest = 0, frontFace = 0, packAlignment = 0;
    glGetIntegerv(GL_DEPTH_TEST, &depthTest);
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    EXPECT_EQ(depthTest, 1);
    EXPECT_EQ(frontFace, GL_CW);
    EXPECT_EQ(packAlignment, 1);
    device->setSwapInterval(0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    app.onSize(120, 80);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 120);
    EXPECT_EQ(viewport[3], 80);

    closeWindow(app);
    EXPECT_EQ(app.renderDevice, nullptr);
    EXPECT_FALSE(platform::grantedPixelFormat(granted)); // no context current
}

// ctest runs this again on Mesa's other drivers, naming the one meant in DOF_TEST_RENDERER, so
// that a run that fell back to another driver fails instead of passing for the wrong one.
TEST(GLContext, TheRendererIsRecognisedForItsWorkarounds) {
    GLApplication app;
    ASSERT_TRUE(openWindow(app)) << errorText();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    const char* meant = std::getenv("DOF_TEST_RENDERER");
    if (meant) {
        ASSERT_NE(std::strstr(renderer, meant), nullptr)
            << "the driver is \"" << renderer << "\", not " << meant;
        EXPECT_TRUE(isSoftwareRenderer(renderer)) << renderer;
    }
    GLRenderDevice* device = static_cast<GLRenderDevice*>(app.renderDevice);
    if (isSoftwareRenderer(renderer)) {
        EXPECT_EQ(device->maxAnisotropy, 1) << renderer;
    }
    EXPECT_EQ(device->holdsDrawing, drawnByLlvmpipe(renderer) && GL_ARB_sync) << renderer;
    closeWindow(app);
}

TEST(GLContext, ASecondPassInTheSameProcessWorks) {
    GLApplication app;
    for (int pass = 0; pass < 2; pass++) {
        ASSERT_TRUE(openWindow(app, 160, 120)) << "pass " << pass << ": " << errorText();
        TextureHandle target = app.renderDevice->newRenderTarget(32, 32, RGBA8, false, false);
        EXPECT_EQ(target, 0) << "pass " << pass;
        clearWindow(0, 0, 1);
        EXPECT_TRUE(near(readPixel(80, 60, 120), 0, 0, 255)) << "pass " << pass;
        app.endFrame();
        closeWindow(app);
        PixelFormatRequest granted;
        EXPECT_FALSE(platform::grantedPixelFormat(granted)) << "pass " << pass;
    }
}

// A program that asks for more than the driver has still gets a window: it falls back.
class GreedyApplication : public GLApplication {
  public:
    void selectPixelFormat(PixelFormatRequest& request) override {
        request.samples = 64;
        request.stencilBits = 8;
    }
};

TEST(GLContext, AnImpossibleRequestFallsBack) {
    GreedyApplication app;
    ASSERT_TRUE(openWindow(app)) << errorText();
    EXPECT_NE(app.renderDevice, nullptr);
    clearWindow(1, 0, 0);
    EXPECT_TRUE(near(readPixel(10, 10), 255, 0, 0));
    closeWindow(app);
}

} // namespace
