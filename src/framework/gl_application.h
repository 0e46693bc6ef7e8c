// GLApplication: the Application on OpenGL. It gives the window its pixel format, creates the
// rendering context and the render device for each window pass, presents frames, keeps the
// viewport at the client size, draws the overlay's text with the bitmap font and reads the
// frame back for screenshots. Programs derive from it and override none of this.
#pragma once

#include "render/gl.h"

#include "framework/application.h"
#include "platform/platform.h"

// The program's framebuffer wish before selectPixelFormat changes it: 8 bits of red, green,
// blue and alpha, 24 of depth, no stencil, no multisampling.
void initPixelFormatRequest(PixelFormatRequest& request);

class GLApplication : public Application {
  public:
    // The window whose drawable the context renders to (as the window system's device
    // context) and the rendering context; valid between createContext and destroyContext.
    platform::Window hdc = nullptr;
    platform::GLContext hglrc = nullptr;

    // Pixel format (the request, else the first pass's request without multisampling, else
    // the defaults), context, extension table, render device. False, with the reason in the
    // error log, when the window gets no OpenGL context.
    bool createContext() override;
    // Releases everything the device holds, deletes it and the context; nothing stays current.
    bool destroyContext() override;
    void beginFrame() override;
    bool drawFrame() override;
    void endFrame() override;
    void onSize(int width, int height) override;
    void drawText(const char* text, float x, float y, float charWidth, float charHeight, float r,
                  float g, float b) override;
    // The client area's pixels, RGB8, top row first.
    bool captureScreen(Image& image) override;
};

// Applies the VSync setting (framework/settings.h) to the current context: On asks the
// driver to wait for the vertical retrace, Off not to, Driver default leaves the swap
// interval as it is. createContext calls it; so does the menu when the setting changes.
void applyVSync();
// True while VSync is On, the driver accepted the wait, reports the interval in force and
// its swaps are seen to wait (the frame-rate text says so).
extern bool vsyncActive;
// The OpenGL renderer string of the last context created, "" before the first.
extern String glRendererName;
// Set in the benchmark mode: endFrame waits after the swap until the driver has finished the
// frame, so that the next frame's clock starts from there and each frame's time is what the
// driver took for it, also on drivers that return at once and catch up later.
extern bool framesTimedToFinish;

// The lookup function GLApplication hands to loadExtensions: the window-system names answer
// with the platform's own functions, every other name goes to the platform's OpenGL lookup.
void* glApplicationProcAddress(const char* name);
