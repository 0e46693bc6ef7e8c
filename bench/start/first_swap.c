/* Preloaded into a program that bench_start times: at the program's first SDL_GL_SwapWindow
 * it lets the swap happen, writes the monotonic clock's time (nanoseconds, as text) to the
 * file descriptor named by FIRST_SWAP_FD and ends the program at once, so that what is timed
 * is exec to the first frame presented, and nothing of the run after it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
    void (*swap)(void*) = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (swap) swap(window);
    const char* fd = getenv("FIRST_SWAP_FD");
    if (!fd) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char text[64];
    int length = snprintf(text, sizeof text, "%lld\n",
                          (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    if (write(atoi(fd), text, (size_t)length) != length) _exit(3);
    _exit(0);
}
