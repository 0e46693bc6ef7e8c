// The interface functions that both real backends (SDL, Win32) take from native.h as
// they are: the user's folders and the time-stamp counter.
#include "platform/native.h"
#include "platform/platform.h"

namespace platform {

uint64_t readTimeStamp() {
    return native::timeStamp();
}

bool desktopFolder(char* path, size_t capacity) {
    return native::desktopFolder(path, capacity);
}

bool configFolder(char* path, size_t capacity) {
    return native::configFolder(path, capacity);
}

} // namespace platform
