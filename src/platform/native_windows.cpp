// Folders, the monotonic clock and the atomic file replacement on
// Windows, on the shell's folder paths, the performance counter and the kernel's file
// calls, all of them the wide-character (UTF-16) ones: the program's paths are UTF-8. The
// POSIX counterparts are in native_posix.cpp.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shlobj.h>

#include "platform/native.h"

#include "foundation/native_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <vector>

namespace platform {
namespace native {

static std::wstring wide(const std::string& text) {
    std::u16string w = utf8ToUtf16(text.c_str());
    return std::wstring(w.begin(), w.end());
}

static std::string narrow(const wchar_t* text, size_t length) {
    std::u16string w(text, text + length);
    return utf16ToUtf8(w.data(), w.size());
}

static bool shellFolder(int folder, char* path, size_t capacity) {
    wchar_t found[MAX_PATH];
    if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, found) != S_OK) return false;
    size_t length = wcslen(found);
    while (length > 3 && (found[length - 1] == L'\\' || found[length - 1] == L'/'))
        length--;
    std::string text = narrow(found, length);
    if (text.empty() || text.size() + 1 > capacity) return false;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return true;
}

bool configFolder(char* path, size_t capacity) {
    return shellFolder(CSIDL_APPDATA, path, capacity);
}

// The folder is not created when it is missing: the screenshot is then not saved.
bool desktopFolder(char* path, size_t capacity) {
    return shellFolder(CSIDL_DESKTOPDIRECTORY, path, capacity);
}

bool programFolder(std::string& folder) {
    std::vector<wchar_t> path(32768);
    DWORD length = GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size());
    if (length == 0 || length >= path.size()) return false;
    size_t cut = length;
    while (cut > 0 && path[cut - 1] != L'\\' && path[cut - 1] != L'/')
        cut--;
    if (cut == 0) return false;
    // "C:\" keeps its separator: "C:" alone would mean that drive's working folder.
    size_t keep = cut >= 2 && path[cut - 2] == L':' ? cut : cut - 1;
    folder = narrow(path.data(), keep);
    return true;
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
    DWORD attributes = GetFileAttributesW(wide(folder).c_str());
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
    if (CreateDirectoryW(wide(folder).c_str(), nullptr)) return true;
    attributes = GetFileAttributesW(wide(folder).c_str());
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
    HANDLE file = CreateFileW(wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        wchar_t unique[MAX_PATH];
        std::string folder = cut == std::string::npos ? "." : target.substr(0, cut + 1);
        if (!GetTempFileNameW(wide(folder).c_str(), L"omb", 0, unique)) return false;
        temporary = narrow(unique, wcslen(unique));
        file = CreateFileW(wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DeleteFileW(wide(temporary).c_str());
            return false;
        }
    }
    bool ok = writeAll(file, content);
    if (!CloseHandle(file)) ok = false;
    if (ok)
        ok = MoveFileExW(wide(temporary).c_str(), wide(target).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) DeleteFileW(wide(temporary).c_str());
    return ok;
}

} // namespace native
} // namespace platform
