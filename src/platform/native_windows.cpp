// Folders, the monotonic clock and the atomic file replacement on Windows, on the shell's
// folder paths, the performance counter and the kernel's file calls. The POSIX counterparts
// are in native_posix.cpp.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

#include "platform/native.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace native {

static bool shellFolder(int folder, char* path, size_t capacity) {
    char found[MAX_PATH];
    if (!SHGetSpecialFolderPathA(nullptr, found, folder, FALSE)) return false;
    size_t length = strlen(found);
    while (length > 3 && (found[length - 1] == '\\' || found[length - 1] == '/'))
        found[--length] = '\0';
    if (length == 0 || length + 1 > capacity) return false;
    std::memcpy(path, found, length + 1);
    return true;
}

bool configFolder(char* path, size_t capacity) {
    return shellFolder(CSIDL_APPDATA, path, capacity);
}

// The folder is not created when it is missing: the screenshot is then not saved.
bool desktopFolder(char* path, size_t capacity) {
    return shellFolder(CSIDL_DESKTOPDIRECTORY, path, capacity);
}

uint64_t monotonicNanoseconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) f.QuadPart = 1000;
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Whole seconds and the remainder apart, so the product never overflows.
    uint64_t ticks = (uint64_t)now.QuadPart, rate = (uint64_t)frequency.QuadPart;
    return ticks / rate * 1000000000u + ticks % rate * 1000000000u / rate;
}

static bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The mode has no meaning here: a new folder takes the access rules of its parent.
bool makeFolders(const std::string& folder, unsigned) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
        errno = ENOTDIR;
        return false;
    }
    size_t cut = folder.find_last_of("\\/");
    // "C:" and "\\server\share" end the climb: they are not folders to create.
    if (cut != std::string::npos && cut > 0 && folder[cut - 1] != ':' &&
        !makeFolders(folder.substr(0, cut), 0))
        return false;
    if (CreateDirectoryA(folder.c_str(), nullptr)) return true;
    attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    errno = GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return false;
}

static bool writeAll(HANDLE file, const std::string& content) {
    size_t written = 0;
    while (written < content.size()) {
        DWORD chunk = (DWORD)std::min<size_t>(content.size() - written, 1u << 30);
        DWORD done = 0;
        if (!WriteFile(file, content.data() + written, chunk, &done, nullptr) || done == 0)
            return false;
        written += done;
    }
    return FlushFileBuffers(file) != 0;
}

bool replaceFile(const char* path, const std::string& content) {
    std::string target = path;
    size_t cut = target.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0 && !isSeparator(target[cut - 1]) &&
        target[cut - 1] != ':' && !makeFolders(target.substr(0, cut), 0700))
        return false;
    // One temporary of a fixed name, opened without sharing, so a save killed half-way
    // leaves at most that one file and the next save reuses it. While another writer
    // holds it open, a temporary of a unique name beside it stands in.
    std::string temporary = target + ".tmp";
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        char unique[MAX_PATH];
        std::string folder = cut == std::string::npos ? "." : target.substr(0, cut + 1);
        if (!GetTempFileNameA(folder.c_str(), "omb", 0, unique)) return false;
        temporary = unique;
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DeleteFileA(temporary.c_str());
            return false;
        }
    }
    bool ok = writeAll(file, content);
    if (!CloseHandle(file)) ok = false;
    if (ok)
        ok = MoveFileExA(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileA(temporary.c_str());
    return ok;
}

} // namespace native
} // namespace platform
