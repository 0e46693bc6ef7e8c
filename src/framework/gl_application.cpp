// GLApplication (see gl_application.h), and Application::loadFont, which needs the render
// device's texture loader.
#include "framework/gl_application.h"

#include "framework/error_log.h"
#include "framework/overlay.h"
#include "framework/settings.h"
#include "image/image.h"
#include "foundation/error_sink.h"
#include "render/gl_extensions.h"
#include "render/gl_render_device.h"

#include <cstdlib>
#include <cstring>

void initPixelFormatRequest(PixelFormatRequest& request) {
    request.redBits = 8;
    request.greenBits = 8;
    request.blueBits = 8;
    request.alphaBits = 8;
    request.depthBits = 24;
    request.stencilBits = 0;
    request.samples = 0;
}

bool vsyncActive = false;
bool framesTimedToFinish = false;
String glRendererName;

namespace {

// The window of the current context, whose buffers the swap probe below presents.
platform::Window contextWindow = nullptr;

// Whether the swaps now wait for the vertical retrace: not when the driver reports another
// interval, and not when swaps of empty frames follow each other faster than any display
// refreshes. Some drivers accept the interval and report it back without ever waiting
// (Wine on an X server without the wait, for one), so the answer alone is not enough. A
// display refreshes at most 240 times a second (4.2 ms apart); swaps that do not wait
// follow each other within a millisecond or two, so the shortest of four periods under
// 2.5 ms means no wait. Costs four frames' worth of retraces where the wait is real.
bool swapsWaitForTheRetrace() {
    int reported = -1;
    if (platform::swapIntervalInForce(reported) && reported != 1) return false;
    uint64_t frequency = platform::performanceFrequency();
    if (!contextWindow || frequency == 0) return false;
    uint64_t shortest = UINT64_MAX, last = 0;
    for (int i = 0; i < 5; i++) {
        glClear(GL_COLOR_BUFFER_BIT);
        platform::swapBuffers(contextWindow);
        glFinish(); // the swap has happened, not only been queued
        uint64_t now = platform::performanceCounter();
        if (i > 0 && now - last < shortest) shortest = now - last;
        last = now;
    }
    return (double)shortest / (double)frequency >= 0.0025;
}

} // namespace

void applyVSync() {
    if (VSync == VSYNC_ON) {
        vsyncActive = platform::setSwapInterval(1) && swapsWaitForTheRetrace();
    } else {
        if (VSync == VSYNC_OFF) platform::setSwapInterval(0);
        vsyncActive = false;
    }
}

namespace {

// Filled from the first pass's request and reused by every later pass, as the one format the
// program falls back to; like a descriptor of the window system, it asks for no samples.
PixelFormatRequest fallbackRequest;
bool fallbackFilled = false;

const char* APIENTRY windowSystemExtensionString(HDC) {
    return platform::windowSystemExtensions();
}

int APIENTRY windowSystemSwapInterval(int interval) {
    return platform::setSwapInterval(interval) ? 1 : 0;
}

} // namespace

void* glApplicationProcAddress(const char* name) {
    if (strcmp(name, "wglGetExtensionsStringARB") == 0) return (void*)windowSystemExtensionString;
    if (strcmp(name, "wglSwapIntervalEXT") == 0) return (void*)windowSystemSwapInterval;
    // Pixel formats are the platform's business (setWindowPixelFormat), and there are no
    // pbuffers: the other window-system functions have no stand-in.
    if (strncmp(name, "wgl", 3) == 0) return nullptr;
#if defined(__EMSCRIPTEN__)
    // WebGL looks nothing up by name: the GL ES layer answers for what it stands in for.
    return glesProcAddress(name);
#else
    return platform::getProcAddress(name);
#endif
}

// The console's backdrop: black at 60 %, untextured, then the overlay's state again.
static void drawBackdrop(Application& app, float left, float top, float right, float bottom) {
    RenderDevice* device = app.renderDevice;
    device->setTexture(-1);
    device->setBlending(RenderDevice::SRC_ALPHA, RenderDevice::ONE_MINUS_SRC_ALPHA,
                        RenderDevice::BLEND_ADD);
    device->setDepthFunc(RenderDevice::OFF);
    device->setMask(RenderDevice::MASK_COLOR);
    device->apply();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);
    glColor4f(0, 0, 0, 0.6f);
    glBegin(GL_QUADS);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
    glEnd();
    glColor4f(1, 1, 1, 1);
    applyOverlayState(app);
}

bool GLApplication::createContext() {
    overlayBackdrop = drawBackdrop;
    if (!window) {
        addError("There is no window to create the OpenGL context for");
        return false;
    }
    PixelFormatRequest request;
    initPixelFormatRequest(request);
    selectPixelFormat(request);
    if (!fallbackFilled) {
        fallbackRequest = request;
        fallbackRequest.samples = 0;
        fallbackFilled = true;
    }
    PixelFormatRequest defaults;
    initPixelFormatRequest(defaults);

    // The request if it can be met, else the fallback, else the defaults. Later windows are
    // created with the one that worked, so they need no new native window.
    const PixelFormatRequest* candidates[3] = {&request, &fallbackRequest, &defaults};
    const PixelFormatRequest* chosen = nullptr;
    for (const PixelFormatRequest* candidate : candidates) {
        if (platform::setWindowPixelFormat(window, *candidate, nullptr)) {
            chosen = candidate;
            break;
        }
    }
    if (!chosen) {
        addError("Update the graphics driver: OpenGL 2.0 with GLSL is needed, and the window "
                 "has no OpenGL pixel format");
        return false;
    }
    platform::setPixelFormat(*chosen);

    hdc = window;
    contextWindow = window;
    hglrc = platform::createGLContext(window);
    if (!hglrc || !platform::makeCurrent(window, hglrc)) {
        addError("Update the graphics driver: OpenGL 2.0 with GLSL is needed, and no OpenGL "
                 "context could be made for the window");
        if (hglrc) platform::deleteGLContext(hglrc);
        hglrc = nullptr;
        hdc = nullptr;
        return false;
    }
    loadExtensions(reinterpret_cast<HDC>(hdc), glApplicationProcAddress);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    glRendererName.assign(renderer ? (const char*)renderer : "");
    applyVSync();

    PixelFormatRequest granted;
    bool multisampled = platform::grantedPixelFormat(granted) && granted.samples > 0;
    if (WGL_ARB_multisample && (unsigned)request.samples > 0 && multisampled)
        glEnable(GL_MULTISAMPLE_ARB);

    renderDevice = new GLRenderDevice(reinterpret_cast<HDC>(hdc), reinterpret_cast<HGLRC>(hglrc));
    return true;
}

bool GLApplication::destroyContext() {
    if (renderDevice) {
        renderDevice->releaseAll();
        delete renderDevice;
        renderDevice = nullptr;
    }
    fontTexture = -1; // it was a texture of the device just deleted
    contextWindow = nullptr;
    platform::makeCurrent(nullptr, nullptr);
    platform::deleteGLContext(hglrc);
    hglrc = nullptr;
    hdc = nullptr;
    return true;
}

void GLApplication::beginFrame() {}

bool GLApplication::drawFrame() {
    return false;
}

void GLApplication::endFrame() {
    // Created by createContext: the device is always the GL one.
    if (renderDevice) static_cast<GLRenderDevice*>(renderDevice)->finishFrame();
    platform::swapBuffers(window);
    if (framesTimedToFinish && renderDevice)
        static_cast<GLRenderDevice*>(renderDevice)->waitForPresentedFrame();
}

void GLApplication::onSize(int width, int height) {
    glViewport(0, 0, width, height);
}

void GLApplication::drawText(const char* text, float x, float y, float charWidth, float charHeight,
                             float r, float g, float b) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);
    glColor3f(r, g, b);
    glBegin(GL_QUADS);
    float cx = x, cy = y;
    for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; p++) {
        if (*p == '\n') {
            cy += charHeight;
            cx = x;
            continue;
        }
        Glyph glyph = font.glyph(*p);
        float w = glyph.advance * charWidth;
        glTexCoord2f(glyph.s0, glyph.t0);
        glVertex2f(cx, cy);
        glTexCoord2f(glyph.s1, glyph.t0);
        glVertex2f(cx + w, cy);
        glTexCoord2f(glyph.s1, glyph.t1);
        glVertex2f(cx + w, cy + charHeight);
        glTexCoord2f(glyph.s0, glyph.t1);
        glVertex2f(cx, cy + charHeight);
        cx += w;
    }
    glEnd();
}

bool GLApplication::captureScreen(Image& image) {
    if (clientWidth <= 0 || clientHeight <= 0) return false;
    size_t row = (size_t)clientWidth * 3;
    size_t size = row * (size_t)clientHeight;
    unsigned char* top = (unsigned char*)malloc(size);
    unsigned char* bottom = (unsigned char*)malloc(size);
    if (!top || !bottom) {
        free(top);
        free(bottom);
        return false;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, clientWidth, clientHeight, GL_RGB, GL_UNSIGNED_BYTE, bottom);
    // OpenGL delivers the bottom row first.
    for (int i = 0; i < clientHeight; i++)
        memcpy(top + row * (size_t)(clientHeight - 1 - i), bottom + row * (size_t)i, row);
    free(bottom);
    image.setPixels(top, clientWidth, clientHeight, RGB8, true, false);
    return true;
}

bool Application::loadFont(const char* fontFile, const char* textureFile) {
    if (!font.load(fontFile)) return false;
    if (!renderDevice) return false;
    fontTexture = renderDevice->loadTexture(textureFile, 0);
    return fontTexture != -1;
}
