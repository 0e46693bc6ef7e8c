// Folders, clocks and the atomic file replacement on POSIX systems (Linux and the like).
// The Windows counterparts are in native_windows.cpp; whole-file reads in native.cpp.
#include "platform/native.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace native {

// Copies text with its terminator, so "/tmp" needs a capacity of 5. An empty text counts as
// failure, which is how an unknown folder reaches the caller; path is then left as it was.
static bool copyOut(const std::string& text, char* path, size_t capacity) {
    if (text.empty() || text.size() + 1 > capacity) return false;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return true;
}

bool programFolder(std::string& folder) {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator and cuts a long path without an error, so a result that fills
    // all 4095 bytes is taken as cut.
    if (length <= 0 || length >= (ssize_t)sizeof path - 1) return false;
    path[length] = '\0';
    char* cut = strrchr(path, '/');
    if (!cut) return false;
    // For "/prog" the only slash is the first character and is kept, giving "/" rather than an
    // empty folder.
    folder.assign(path, cut == path ? 1 : size_t(cut - path));
    return true;
}

static std::string homeFolder() {
    const char* home = getenv("HOME");
    // A relative HOME would depend on the working folder, so it is passed over for the user
    // database's entry.
    if (home && home[0] == '/') return home;
    struct passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/') return entry->pw_dir;
    return std::string();
}

static std::string configFolderText() {
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;
    std::string home = homeFolder();
    return home.empty() ? home : home + "/.config";
}

bool configFolder(char* path, size_t capacity) {
    return copyOut(configFolderText(), path, capacity);
}

// One XDG_DESKTOP_DIR="..." line: "$HOME/..." or an absolute path, with \" \\ \$ escapes.
static bool parseDesktopLine(const std::string& line, const std::string& home, std::string& out) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        i++;
    static const char key[] = "XDG_DESKTOP_DIR=\"";
    // A commented-out line fails here, since only blanks may come before the key.
    if (line.compare(i, sizeof key - 1, key) != 0) return false;
    i += sizeof key - 1;
    std::string value;
    if (line.compare(i, 5, "$HOME") == 0) {
        if (home.empty()) return false;
        value = home;
        i += 5;
    }
    for (; i < line.size(); i++) {
        char c = line[i];
        if (c == '"') break;
        // The character after a backslash is taken literally, so an escaped quote does not end the
        // value.
        if (c == '\\' && i + 1 < line.size()) c = line[++i];
        value.push_back(c);
    }
    // Reaching the end of the line means the closing quote is missing.
    if (i >= line.size() || value.empty() || value[0] != '/') return false;
    // "/home/u/" becomes "/home/u", while "/" alone stays.
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    out = value;
    return true;
}

bool desktopFolder(char* path, size_t capacity) {
    std::string home = homeFolder();
    std::string config = configFolderText();
    std::string content;
    // The first line that parses decides, even if its folder then does not fit in path. A missing
    // file, or one over 1 MiB, leads to the fallback below.
    if (!config.empty() && readWholeFile((config + "/user-dirs.dirs").c_str(), content, 1 << 20)) {
        size_t start = 0;
        while (start < content.size()) {
            size_t end = content.find('\n', start);
            // The last line may lack a newline.
            if (end == std::string::npos) end = content.size();
            std::string found;
            if (parseDesktopLine(content.substr(start, end - start), home, found))
                return copyOut(found, path, capacity);
            start = end + 1;
        }
    }
    if (home.empty()) return false;
    return copyOut(home + "/Desktop", path, capacity);
}

bool settingsFilePath(std::string& path) {
    std::string config = configFolderText();
    if (config.empty()) return false;
    path = config + "/Ombrix/settings.reg";
    return true;
}

uint64_t monotonicNanoseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The cast comes first so that the product is 64-bit: 2 s and 5 ns give 2000000005.
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

bool makeFolders(const std::string& folder, unsigned mode) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat info;
    if (stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    size_t slash = folder.find_last_of('/');
    // Parents are made first, by recursion: "/a/b" asks for "/a", whose slash at 0 ends the climb.
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash), mode))
        return false;
    if (mkdir(folder.c_str(), (mode_t)mode) == 0) return true;
    // Another process may have made the folder since the first stat, which counts as success.
    return errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool replaceFile(const char* path, const std::string& content) {
    std::string target = path;
    size_t slash = target.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(target.substr(0, slash), 0700))
        return false;
    // One temporary of a fixed name, written under an exclusive lock on the folder, so a
    // save killed half-way leaves at most that one file and the next save reuses it.
    // Where the lock or that file cannot be had, a temporary of a unique name stands in
    // (a crash then leaves it behind, but two writers never share one).
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : target.substr(0, slash);
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int locked = folderFd >= 0 ? flock(folderFd, LOCK_EX) : -1;
    // An interrupted wait for the lock is retried. The descriptor test makes sure that errno comes
    // from flock and not from a failed open.
    while (locked != 0 && folderFd >= 0 && errno == EINTR)
        locked = flock(folderFd, LOCK_EX);
    std::string temporary = target + ".tmp";
    int fd = -1;
    // The lock must be held before the open, because O_TRUNC would empty a temporary that another
    // writer is still filling.
    if (locked == 0) {
        // O_NOFOLLOW makes the open fail on a symbolic link, so the file it points to is not
        // emptied.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat info;
            // The mode given to open applies only to a new file; a leftover temporary keeps its
            // old one until fchmod sets it.
            if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fchmod(fd, 0600) != 0) {
                close(fd);
                fd = -1;
            }
        }
    }
    if (fd < 0) {
        temporary = target + ".XXXXXX";
        // mkstemp replaces the X's in the string itself, so temporary then holds the real name for
        // the rename or unlink below.
        fd = mkstemp(&temporary[0]);
    }
    if (fd < 0) {
        if (folderFd >= 0) close(folderFd);
        return false;
    }
    bool ok = true;
    size_t written = 0;
    while (ok && written < content.size()) {
        // A write may take only part of the bytes, so each turn continues after those already
        // written.
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            written += (size_t)n;
    }
    // The data is flushed before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (ok) ok = fsync(fd) == 0;
    // close can report a late write error, so its result counts too, and it runs even after a
    // failure.
    if (close(fd) != 0) ok = false;
    if (ok) ok = rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    // Closing comes after the rename: released earlier, the lock would let the next writer
    // truncate this temporary before it had been moved.
    if (folderFd >= 0) close(folderFd); // releases the lock
    return ok;
}

} // namespace native
} // namespace platform
