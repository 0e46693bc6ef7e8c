// Files and folders by path (see native_path.h): the C library's calls on POSIX systems,
// the wide-character ones on Windows.
#include "foundation/native_path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <fcntl.h>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <direct.h>
#include <io.h>
#include <shellapi.h>
#include <wchar.h>
#else
#include <unistd.h>
#endif

namespace {

// The length of the well-formed UTF-8 sequence at text and its code point; 0 when the
// bytes there are not one.
size_t decodeUtf8(const unsigned char* text, char32_t& code) {
    // The lead byte sets the length, its payload bits and the least code point that needs that
    // length. For C5 82: 0xC5 & 0x1F = 5, then (5 << 6) | 2 = 0x142.
    unsigned char first = text[0];
    size_t length;
    char32_t least;
    if (first < 0x80) {
        code = first;
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2, least = 0x80, code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, code = first & 0x07;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; i++) {
        if ((text[i] & 0xC0) != 0x80) return 0; // also stops at the terminator
        code = (code << 6) | (text[i] & 0x3F);
    }
    // A code below least is an overlong form: C0 80 decodes to 0, under 0x80, and is refused. The
    // last test keeps out surrogates, which are only meaningful in UTF-16.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

std::u16string utf8ToUtf16(const char* text) {
    // Unsigned bytes, so that those from 0x80 up are not sign-extended when widened to a char16_t
    // in the Latin-1 pass.
    const unsigned char* bytes = (const unsigned char*)text;
    std::u16string wide;
    bool wellFormed = true;
    for (size_t i = 0; bytes[i];) {
        char32_t code;
        size_t length = decodeUtf8(bytes + i, code);
        if (!length) {
            wellFormed = false;
            break;
        }
        // Code points past 16 bits become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction: the top ten bits, 0x3D, give D83D and the low ten, 0x200, give DE00.
        if (code >= 0x10000) {
            wide.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            wide.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(char16_t(code));
        }
        i += length;
    }
    if (wellFormed) return wide;
    // One bad byte makes the whole text Latin-1, so the units decoded so far are thrown away. C3
    // A9 FF becomes three characters, not an é followed by one more.
    wide.clear();
    for (size_t i = 0; bytes[i]; i++)
        wide.push_back(char16_t(bytes[i]));
    return wide;
}

std::string utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; i++) {
        char32_t code = text[i];
        // The i + 1 test keeps a high surrogate at the end from reading past length. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra i++ skips the second half.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            i++;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Only the unpaired half is replaced; the unit after it is still converted on its own
            // in the next round.
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | (code >> 6)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | (code >> 12)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

#if defined(_WIN32)

static std::wstring wide(const char* text) {
    std::u16string w = utf8ToUtf16(text);
    // wchar_t is 16 bits on Windows, so the units carry over one for one, surrogate pairs
    // included.
    return std::wstring(w.begin(), w.end());
}

FILE* openFile(const char* path, const char* mode) {
    return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
    int count = 0;
    LPWSTR* wideArguments = CommandLineToArgvW(GetCommandLineW(), &count);
    // argc and argv serve only as the fallback when the system cannot split the command line.
    if (!wideArguments) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; i++) {
        std::u16string w(wideArguments[i], wideArguments[i] + wcslen(wideArguments[i]));
        arguments.push_back(utf16ToUtf8(w.data(), w.size()));
    }
    // The array is the caller's to free with LocalFree; the arguments have been copied into
    // strings by now.
    LocalFree(wideArguments);
    return arguments;
}

int createNewFile(const char* path) {
    // _O_EXCL makes the check and the creation one step, so no other process can slip a file in
    // between. _O_BINARY keeps line feeds from being written as CR LF.
    return _wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}

bool removeFile(const char* path) {
    return _wremove(wide(path).c_str()) == 0;
}

PathKind pathKind(const char* path) {
    struct _stat64 info;
    if (_wstat64(wide(path).c_str(), &info) != 0) return PATH_MISSING;
    if (info.st_mode & _S_IFDIR) return PATH_FOLDER;
    return (info.st_mode & _S_IFREG) ? PATH_FILE : PATH_OTHER;
}

bool changeFolder(const char* path) {
    return _wchdir(wide(path).c_str()) == 0;
}

bool currentFolder(char* path, size_t capacity) {
    // Given null, _wgetcwd allocates a buffer of the size it needs with malloc, hence the free
    // below.
    wchar_t* found = _wgetcwd(nullptr, 0);
    if (!found) return false;
    std::u16string w(found, found + wcslen(found));
    free(found);
    std::string text = utf16ToUtf8(w.data(), w.size());
    // The size is measured in UTF-8 bytes after conversion, plus the terminator; path is left
    // untouched when it does not fit.
    if (text.size() + 1 > capacity) return false;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return true;
}

#else

FILE* openFile(const char* path, const char* mode) {
    return fopen(path, mode);
}

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
    return std::vector<std::string>(argv, argv + argc);
}

int createNewFile(const char* path) {
    // With O_CREAT, O_EXCL fails on any existing name, a symbolic link included. The process's
    // umask takes its bits away from 0666.
    return open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
}

bool removeFile(const char* path) {
    return remove(path) == 0;
}

PathKind pathKind(const char* path) {
    struct stat info;
    // stat follows links, so a dangling link counts as PATH_MISSING although createNewFile refuses
    // its name.
    if (stat(path, &info) != 0) return PATH_MISSING;
    if (S_ISDIR(info.st_mode)) return PATH_FOLDER;
    return S_ISREG(info.st_mode) ? PATH_FILE : PATH_OTHER;
}

bool changeFolder(const char* path) {
    return chdir(path) == 0;
}

bool currentFolder(char* path, size_t capacity) {
    return getcwd(path, capacity) != nullptr;
}

#endif
