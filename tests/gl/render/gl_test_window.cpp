// The GL tests' window (see gl_test_window.h).
#include "gl_test_window.h"

#include "foundation/error_sink.h"
#include "framework/error_log.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace gltest {

namespace {

// Opens and closes the window the GL tests draw in, and gives them drawing and read-back helpers.
// openWindow points currentApp at the caller's application before the window exists, so
// testProcedure can hand it the creation and size messages; closeWindow clears it last. The
// pointer is shared, so one window is served at a time.
GLApplication* currentApp = nullptr;

void testProcedure(const platform::Message& message) {
    if (!currentApp) return;
    switch (message.type) {
    case platform::MSG_CREATE:
        currentApp->window = message.window;
        break;
    case platform::MSG_SIZE:
        clientWidth = message.width;
        clientHeight = message.height;
        currentApp->onSize(message.width, message.height);
        break;
    default:
        break;
    }
}

void drain() {
    platform::Message message;
    // A quit message is taken off the queue and dropped, so it cannot linger into the next window.
    while (platform::peekMessage(message))
        if (message.type != platform::MSG_QUIT) platform::dispatchMessage(message);
}

} // namespace

bool openWindow(GLApplication& app, int width, int height) {
    // The static registers the class once per process; later calls reuse the first result.
    static bool registered = platform::registerWindowClass("DofRenderTest", testProcedure);
    if (!registered) return false;
    currentApp = &app;
    setErrorSink(addError); // as the entry point does
    platform::Window window = platform::createWindow(
        "DofRenderTest", "render test", platform::STYLE_OVERLAPPED, 0, 0, width, height);
    if (!window) return false;
    drain();
    if (!app.createContext()) return false;
    // Any size message drained above reached onSize before there was a context, so the size is
    // applied again now.
    app.onSize(width, height);
    clientWidth = width;
    clientHeight = height;
    return true;
}

void closeWindow(GLApplication& app) {
    // The context goes while its window still exists, and currentApp stays set through the last
    // drain so that testProcedure still handles what destruction queued.
    app.destroyContext();
    if (app.window) platform::destroyWindow(app.window);
    app.window = nullptr;
    drain();
    currentApp = nullptr;
}

void overlayMatrices() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(x0, y0);
    glTexCoord2f(s1, t0);
    glVertex2f(x1, y0);
    glTexCoord2f(s1, t1);
    glVertex2f(x1, y1);
    glTexCoord2f(s0, t1);
    glVertex2f(x0, y1);
    glEnd();
}

void clearWindow(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

Pixel readPixel(int x, int y, int height) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    // GL counts rows from the bottom: with height 200, y 0 reads row 199. A destination of another
    // height must pass its own.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Pixel{rgba[0], rgba[1], rgba[2], rgba[3]};
}

std::string describe(const Pixel& p) {
    char text[64];
    snprintf(text, sizeof text, "(%d, %d, %d, %d)", p.r, p.g, p.b, p.a);
    return text;
}

// Alpha is not compared; a test that cares about it checks p.a itself.
bool near(const Pixel& p, int r, int g, int b, int tolerance) {
    return abs(p.r - r) <= tolerance && abs(p.g - g) <= tolerance && abs(p.b - b) <= tolerance;
}

Image* makeRGBA(int width, int height, uint32_t (*colour)(int x, int y)) {
    unsigned char* pixels = (unsigned char*)malloc((size_t)width * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t c = colour(x, y);
            unsigned char* p = pixels + 4 * ((size_t)y * width + x);
            // Red is the lowest byte: 0xFF204080 becomes 128, 64, 32, 255.
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
            p[3] = c >> 24;
        }
    Image* image = new Image;
    image->setPixels(pixels, width, height, RGBA8, true, false);
    return image;
}

} // namespace gltest
