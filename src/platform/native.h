// Backend-neutral pieces of the real platform that need no window system: the user's
// folders, the clocks and the settings file. The SDL backend's interface functions
// forward to them; tests call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
namespace native {

// XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
bool configFolder(char* path, size_t capacity);
// XDG_DESKTOP_DIR from user-dirs.dirs in the configuration folder, else $HOME/Desktop.
bool desktopFolder(char* path, size_t capacity);
// The settings file: <configuration folder>/Ombrix/settings.reg.
bool settingsFilePath(std::string& path);

// The time-stamp counter where it is invariant, else monotonicNanoseconds().
uint64_t timeStamp();
uint64_t monotonicNanoseconds();

// Makes the folder and its missing parents with the mode (less the umask); true when
// it exists as a folder afterwards (else errno says why).
bool makeFolders(const std::string& folder, unsigned mode);
// Reads a whole file of at most maxSize bytes; false when missing, unreadable or larger.
bool readWholeFile(const char* path, std::string& content, size_t maxSize);
// Writes content to a new file beside path, flushes it and renames it over path, so a
// reader sees either the old file or the new one. Creates missing parent folders. A
// save killed half-way leaves at most one temporary, path + ".tmp", which the next
// save overwrites.
bool replaceFile(const char* path, const std::string& content);

} // namespace native
} // namespace platform
