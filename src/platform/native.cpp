// What is the same on every system: reading a whole file (the C library's streams) and the
// time-stamp counter (the processor's own). Folders, the monotonic clock and the atomic
// replacement are in native_posix.cpp and native_windows.cpp, one of which is built.
#include "platform/native.h"

#include "foundation/native_path.h"
#include "foundation/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace platform {
namespace native {

static bool invariantTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000007u) return false;
    __get_cpuid(0x80000007u, &a, &b, &c, &d);
    return (d & (1u << 8)) != 0;
#else
    return false;
#endif
}

uint64_t timeStamp() {
    static const bool useCounter = invariantTimeStampCounter();
#if defined(__x86_64__) || defined(__i386__)
    if (useCounter) return __rdtsc();
#endif
    return monotonicNanoseconds();
}

// Only a regular file is read, and the look at it never waits: a named pipe or a device
// in the place of a settings file would otherwise hold the program before its window.
static bool regularFileNow(const char* path) {
#if defined(_WIN32)
    return pathKind(path) == PATH_FILE;
#else
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (!regular) errno = EINVAL;
    return regular;
#endif
}

bool readWholeFile(const char* path, std::string& content, size_t maxSize) {
    if (!regularFileNow(path)) return false;
    WholeFile file;
    if (!::readWholeFile(path, maxSize, file)) return false;
    content.assign((const char*)file.data(), file.size());
    return true;
}

} // namespace native
} // namespace platform
