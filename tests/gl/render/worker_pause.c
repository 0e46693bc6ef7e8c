/* Preloaded by scripts/show-driver-fence-race: every pthread_cond_broadcast() of a thread other
 * than the main one waits WORKER_PAUSE_US microseconds (default 300) first. Mesa's software
 * rasteriser's workers broadcast a fence while they still hold its mutex, after the fence
 * already reads as signalled; the pause keeps them there long enough for the main thread to
 * free the fence under them, which valgrind then reports. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

int pthread_cond_broadcast(pthread_cond_t* cond) {
    static int (*real)(pthread_cond_t*);
    static long pause = -1;
    if (!real)
        real = (int (*)(pthread_cond_t*))dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2");
    if (pause < 0) {
        const char* text = getenv("WORKER_PAUSE_US");
        pause = text ? atol(text) : 300;
    }
    if (pause > 0 && syscall(SYS_gettid) != getpid()) {
        struct timespec wait = {pause / 1000000, (pause % 1000000) * 1000};
        nanosleep(&wait, NULL);
    }
    return real(cond);
}
