// Files and folders by path, for every part of the program. A path is bytes, as String
// holds them. POSIX systems take those bytes as they are. On Windows they are UTF-8 and go
// to the system's wide-character (UTF-16) calls, so that any folder a user has works,
// whatever the system's ANSI code page (a desktop under C:\users\Michał, data under
// Загрузки); bytes that are not well-formed UTF-8 are taken as Latin-1, the program's own
// text (a name typed into the console), one character a byte.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// fopen on the path; null (errno set) when it cannot be opened.
FILE* openFile(const char* path, const char* mode);
// Creates a file for writing only if nothing is there, not even a dangling link; the file
// descriptor, or -1 (errno set).
int createNewFile(const char* path);
// Removes a file; false when it cannot be removed.
bool removeFile(const char* path);

enum PathKind { PATH_MISSING, PATH_FILE, PATH_FOLDER, PATH_OTHER };
// What the path names now (links followed); PATH_MISSING, with errno saying why, also
// when it cannot be looked at.
PathKind pathKind(const char* path);

// The program's arguments, argv[0] first. POSIX: argv as it is. Windows: the wide command
// line as the system splits it, in UTF-8, since argv holds the ANSI code page's text, in
// which a name outside that code page arrives as question marks.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);

// The working folder: changed (false, errno set, when it cannot be) and read (false when
// it does not fit capacity bytes with its terminator).
bool changeFolder(const char* path);
bool currentFolder(char* path, size_t capacity);

// The conversions the Windows calls need, here for every system so that they are tested
// everywhere. utf8ToUtf16 decodes well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) and otherwise takes each byte as a Latin-1 character;
// utf16ToUtf8 encodes, with an unpaired surrogate becoming U+FFFD.
std::u16string utf8ToUtf16(const char* text);
std::string utf16ToUtf8(const char16_t* text, size_t length);
