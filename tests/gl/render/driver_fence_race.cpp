// A small program for the software rasteriser's fence fault: frame after frame, eight
// framebuffer objects are cleared and drawn into, then the window, then the frame is shown.
//
//   driver_fence_race FRAMES plain    plain GL calls only
//   driver_fence_race FRAMES device   the same frames through GLRenderDevice, which holds each
//                                     drawing with a sync object on that driver
//
// Run by scripts/show-driver-fence-race under valgrind with the workers' broadcast slowed
// (worker_pause.c): with plain calls valgrind reports the driver's worker writing into a
// freed 112-byte block (its fence), the device's frames give no such report.
#include "render/gl.h"

#include "framework/gl_application.h"
#include "render/gl_extensions.h"
#include "render/gl_render_device.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void triangle() {
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(0, 1);
    glEnd();
}

void* procAddress(const char* name) {
    if (strncmp(name, "wgl", 3) == 0) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

} // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 150;
    bool device = argc > 2 && strcmp(argv[2], "device") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("fence", 0, 0, 200, 200, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) return 2;
    loadExtensions(nullptr, procAddress);
    if (!GL_EXT_framebuffer_object) return 2;
    printf("%s, %d frames, %s\n", (const char*)glGetString(GL_RENDERER), frames,
           device ? "through the render device" : "plain GL calls");

    if (device) {
        GLRenderDevice* renderDevice = new GLRenderDevice(nullptr, nullptr);
        TextureHandle targets[8];
        for (TextureHandle& target : targets)
            target = renderDevice->newRenderTarget(128, 128, RGBA8, false, false);
        for (int f = 0; f < frames; f++) {
            for (int i = 0; i < 9; i++) {
                if (i < 8)
                    renderDevice->changeRenderTarget(targets[i], -1, 0);
                else
                    renderDevice->changeToMainTarget();
                glClearColor(i / 8.0f, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                triangle();
            }
            renderDevice->finishFrame();
            SDL_GL_SwapWindow(window);
        }
        renderDevice->releaseAll();
        delete renderDevice;
    } else {
        GLuint textures[8], framebuffers[8];
        glGenTextures(8, textures);
        glGenFramebuffersEXT(8, framebuffers);
        for (int i = 0; i < 8; i++) {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffers[i]);
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                      textures[i], 0);
        }
        for (int f = 0; f < frames; f++) {
            for (int i = 0; i < 9; i++) {
                glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, i < 8 ? framebuffers[i] : 0);
                glClearColor(i / 8.0f, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                triangle();
            }
            SDL_GL_SwapWindow(window);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
