// Opening the files a user names, and writing into the working folder without reaching
// the data tree: see user_files.h.
#include "framework/user_files.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "foundation/native_path.h"
#include "framework/main_loop.h"

void cannotWriteLine(const char* name, const char* reason, String& line) {
    line.assign("Cannot write ");
    line.append(name);
    line.append(": ");
    line.append(reason);
}

namespace {

void say(String& reason, const char* text) {
    reason.assign(text);
}

const char* openFailure(int error) {
    return error == ENOENT ? "no such file" : strerror(error);
}

const char* kindRefused(unsigned mode) {
    return S_ISDIR(mode) ? "it is a folder" : "it is not a regular file";
}

// True, with the reason, when name would be written into the program's data: a folder of
// the data tree, or one of the data files itself.
bool refusedAsData(const char* name, String& reason);

} // namespace

#if defined(_WIN32)

namespace {

// A name as its full path, with "\" between its parts and "." and ".." folded away (links,
// rare on Windows, are not followed); names that differ only in case are one.
std::string resolvedPath(const std::string& path) {
    std::string text = path;
    for (char& c : text)
        if (c == '/') c = '\\';
    const bool rooted = (text.size() >= 2 && text[1] == ':') || (!text.empty() && text[0] == '\\');
    if (!rooted) {
        char folder[4096];
        if (!currentFolder(folder, sizeof folder)) return std::string();
        std::string base = folder;
        for (char& c : base)
            if (c == '/') c = '\\';
        text = base + "\\" + text;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (parts.size() > 1) parts.pop_back();
        } else if (part != "." && (!part.empty() || parts.empty())) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (size_t i = 0; i < parts.size(); i++) {
        if (i) full += '\\';
        full += parts[i];
    }
    return full;
}

bool sameLetters(const std::string& a, size_t count, const std::string& b) {
    for (size_t i = 0; i < count; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool within(const std::string& path, const std::string& root) {
    if (path.size() < root.size() || !sameLetters(path, root.size(), root)) return false;
    return path.size() == root.size() || path[root.size()] == '\\';
}

bool isDataFile(const char* name) {
    if (!requiredDataFiles || pathKind(name) != PATH_FILE) return false;
    const std::string full = resolvedPath(name);
    for (const char* const* file = requiredDataFiles; *file; file++) {
        const std::string data = resolvedPath(*file);
        if (data.size() == full.size() && sameLetters(data, data.size(), full)) return true;
    }
    return false;
}

void dataFolders(std::vector<std::string>& roots);

// The data folder that the name's folder lies in, or "" when it lies in none.
std::string dataTreeHolding(const char* name) {
    const std::string full = resolvedPath(name);
    const size_t separator = full.find_last_of('\\');
    if (separator == std::string::npos) return std::string();
    const std::string folder = full.substr(0, separator);
    std::vector<std::string> roots;
    dataFolders(roots);
    for (const std::string& root : roots)
        if (within(folder, root)) return root;
    return std::string();
}

} // namespace

// Windows has no named pipes or devices among a user's file names; folders are refused.
FILE* openUserFileForReading(const char* name, String& reason) {
    const PathKind kind = pathKind(name);
    if (kind != PATH_FILE) {
        say(reason, kind == PATH_MISSING  ? openFailure(errno)
                    : kind == PATH_FOLDER ? "it is a folder"
                                          : "it is not a regular file");
        return nullptr;
    }
    FILE* file = openFile(name, "rb");
    if (!file) say(reason, openFailure(errno));
    return file;
}

FILE* createUserFile(const char* name, String& reason) {
    if (refusedAsData(name, reason)) return nullptr;
    const PathKind kind = pathKind(name);
    if (kind == PATH_FOLDER || kind == PATH_OTHER) {
        say(reason, kind == PATH_FOLDER ? "it is a folder" : "it is not a regular file");
        return nullptr;
    }
    FILE* file = openFile(name, "wb");
    if (!file) say(reason, strerror(errno));
    return file;
}

#else

namespace {

// The file stream of a descriptor opened without waiting, once it has been found to be
// a regular file; its reads and writes wait as a file's do.
FILE* regularStream(int fd, const char* mode, String& reason) {
    struct stat info;
    const bool measured = fstat(fd, &info) == 0;
    if (!measured || !S_ISREG(info.st_mode)) {
        say(reason, measured ? kindRefused(info.st_mode) : strerror(errno));
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, mode);
    if (!file) {
        say(reason, strerror(errno));
        close(fd);
    }
    return file;
}

std::string resolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool within(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// What the links of one folder point into: a linked folder itself, the folder of a
// linked file.
void linkedRoots(const std::string& folder, std::vector<std::string>& roots) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return;
    while (struct dirent* entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) continue;
        std::string target = resolvedPath(path);
        if (target.empty() || stat(target.c_str(), &info) != 0) continue;
        if (!S_ISDIR(info.st_mode)) target = target.substr(0, target.find_last_of('/'));
        if (!target.empty()) roots.push_back(target);
    }
    closedir(listing);
}

// True when name is itself one of the data files (not a link to one, which is replaced).
bool isDataFile(const char* name) {
    struct stat info, data;
    if (!requiredDataFiles || lstat(name, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    for (const char* const* file = requiredDataFiles; *file; file++)
        if (stat(*file, &data) == 0 && data.st_dev == info.st_dev && data.st_ino == info.st_ino)
            return true;
    return false;
}

void dataFolders(std::vector<std::string>& roots);

// The part of the data tree that the name's folder lies in, or "" when it lies in none.
std::string dataTreeHolding(const char* name) {
    const std::string text = name;
    const size_t slash = text.find_last_of('/');
    const std::string folder = resolvedPath(slash == std::string::npos ? "."
                                            : slash == 0               ? "/"
                                                                       : text.substr(0, slash));
    const std::string working = resolvedPath(".");
    if (folder.empty() || working.empty()) return std::string();
    std::vector<std::string> roots;
    linkedRoots(".", roots);
    linkedRoots("..", roots);
    dataFolders(roots);
    for (const std::string& root : roots) {
        // A link back to the working folder or above it is no data tree: everything
        // the program writes would lie in it.
        if (root == "/" || within(working, root)) continue;
        if (within(folder, root)) return root;
    }
    return std::string();
}

} // namespace

FILE* openUserFileForReading(const char* name, String& reason) {
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        say(reason, openFailure(errno));
        return nullptr;
    }
    return regularStream(fd, "rb", reason);
}

FILE* createUserFile(const char* name, String& reason) {
    if (refusedAsData(name, reason)) return nullptr;
    struct stat info;
    if (lstat(name, &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            if (unlink(name) != 0) {
                say(reason, strerror(errno));
                return nullptr;
            }
        } else if (!S_ISREG(info.st_mode)) {
            say(reason, kindRefused(info.st_mode));
            return nullptr;
        }
    }
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                            O_CLOEXEC,
                  0666);
    if (fd < 0) {
        say(reason, strerror(errno));
        return nullptr;
    }
    return regularStream(fd, "wb", reason);
}

#endif

namespace {

// The folders of the data files that lie outside the working folder ("../Models", ...).
// Started with --data at the data tree itself (or from the program's own folder), the
// working folder has no links, and these are the data tree.
void dataFolders(std::vector<std::string>& roots) {
    if (!requiredDataFiles) return;
    for (const char* const* file = requiredDataFiles; *file; file++) {
        if (strncmp(*file, "../", 3) != 0) continue;
        const char* end = strchr(*file + 3, '/');
        if (!end) continue;
        const std::string top = resolvedPath(std::string(*file, size_t(end - *file)));
        if (!top.empty()) roots.push_back(top);
    }
}

bool refusedAsData(const char* name, String& reason) {
    const std::string tree = dataTreeHolding(name);
    if (!tree.empty()) {
        reason.assign("it would be written into the program's data in ");
        reason.append(tree.c_str());
        return true;
    }
    if (isDataFile(name)) {
        say(reason, "it is one of the program's data files");
        return true;
    }
    return false;
}

} // namespace
