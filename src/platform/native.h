// Backend-neutral pieces of the real platform that need no window system: the user's
// folders, the clocks, whole-file reads and the atomic replacement of a file. One file per
// system implements them (native_posix.cpp, native_windows.cpp; native.cpp holds what is
// the same everywhere). The backends' interface functions forward to them; tests call
// them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace native {

// POSIX: XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
// Windows: the user's roaming application-data folder.
bool configFolder(char* path, size_t capacity);
// POSIX: XDG_DESKTOP_DIR from user-dirs.dirs in the configuration folder, else
// $HOME/Desktop. Windows: the user's desktop folder as the shell names it.
bool desktopFolder(char* path, size_t capacity);
// The settings file of the file-based store: <configuration folder>/Ombrix/settings.reg.
// POSIX only (on Windows the settings live in the registry).
bool settingsFilePath(std::string& path);

// The folder that holds the running program, without a trailing separator (POSIX:
// /proc/self/exe; Windows: the module's own path); false when the system does not say.
bool programFolder(std::string& folder);

// The time-stamp counter where it is invariant, else monotonicNanoseconds().
uint64_t timeStamp();
uint64_t monotonicNanoseconds();

// Makes the folder and its missing parents with the mode (less the umask); true when
// it exists as a folder afterwards (else errno says why).
bool makeFolders(const std::string& folder, unsigned mode);
// Reads a whole file of at most maxSize bytes; false when missing, unreadable, larger, or
// not a regular file (a pipe, a device, a folder), without waiting on any of those.
bool readWholeFile(const char* path, std::string& content, size_t maxSize);
// Writes content to a new file beside path, flushes it and renames it over path, so a
// reader sees either the old file or the new one. Creates missing parent folders. A
// save killed half-way leaves at most one temporary, path + ".tmp", which the next
// save overwrites.
bool replaceFile(const char* path, const std::string& content);

} // namespace native
} // namespace platform
