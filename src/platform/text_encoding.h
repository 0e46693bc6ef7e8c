// The program's text is Latin-1, one byte a character (the console, the font, typed
// characters); the systems it runs on speak UTF-8 (X11's clipboard, SDL's typed text).
// These two conversions are the one place where text crosses between them, for every
// backend.
#pragma once

#include <string>

namespace platform {

// Bytes below 0x80 stay as they are; each byte from 0x80 up becomes two.
std::string latin1ToUtf8(const char* text);
// Characters up to U+00FF become one byte each; characters above it, NUL and bytes
// that are not well-formed UTF-8 (overlong forms, stray continuation bytes, cut-off
// sequences) are dropped.
std::string utf8ToLatin1(const char* text);
// The same for text shown to the user in the program's font (a folder's name): a character
// it has no byte for shows as '?', and so does a run of bytes that are not UTF-8, so that
// the user sees that something is there.
std::string utf8ToShownLatin1(const char* text);

} // namespace platform
