// A real window with a real GLApplication context for the render layer's GL tests, opened
// through the platform layer's SDL backend, plus small drawing and read-back helpers. The
// drawing helpers use the overlay's coordinates: (0, 0) top-left, (1, 1) bottom-right.
#pragma once

#include "render/gl.h"

#include "framework/error_log.h"
#include "framework/gl_application.h"
#include "render/gl_extensions.h"
#include "render/gl_render_device.h"

#include <cstdint>
#include <string>

namespace gltest {

enum { WIDTH = 200, HEIGHT = 200 };

struct Pixel {
    int r, g, b, a;
};

// Opens a WIDTH x HEIGHT window and creates the application's context in it; false when
// either fails (the error log says why).
bool openWindow(GLApplication& app, int width = WIDTH, int height = HEIGHT);
// destroyContext, then the window; the queue is drained.
void closeWindow(GLApplication& app);

// Projection and modelview for the overlay's coordinates.
void overlayMatrices();
// A quad from (x0, y0) to (x1, y1) with texture coordinates (s0, t0) to (s1, t1), its corners
// in clockwise order on the screen (front facing for the device's GL_CW).
void quad(float x0, float y0, float x1, float y1, float s0 = 0, float t0 = 0, float s1 = 1,
          float t1 = 1);
void clearWindow(float r, float g, float b);
// The pixel at (x, y) of the current drawing destination, counted from the top-left corner.
Pixel readPixel(int x, int y, int height = HEIGHT);
std::string describe(const Pixel& p);
bool near(const Pixel& p, int r, int g, int b, int tolerance = 2);

// A 1-level RGBA8 image of width x height filled by `colour(x, y)` packed as 0xAABBGGRR.
Image* makeRGBA(int width, int height, uint32_t (*colour)(int x, int y));

} // namespace gltest
