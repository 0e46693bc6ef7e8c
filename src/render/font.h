// The bitmap font's glyph table: for each of the 256 byte values, the rectangle of the font
// texture that shows the character and its drawn width as a multiple of the character width.
//
// Font file (little-endian): a 4-byte header word that is not interpreted, then the 256 glyph
// records in character order, five 32-bit floats each (s0, t0, s1, t1, advance): 5124 bytes.
// Bytes after that are not read. A shorter file is damaged and is rejected whole.
#pragma once

#include <cstddef>

struct Glyph {
    float s0, t0;  // texture coordinates of the top-left corner
    float s1, t1;  // and of the bottom-right corner
    float advance; // 0 for characters the font does not have
};

enum { FONT_FILE_SIZE = 4 + 256 * 20 };

struct Font {
    Glyph glyphs[256];

    // False, with the table unchanged, when the file cannot be read or is too short.
    bool load(const char* fileName);
    // As load, from bytes in memory.
    bool loadFromMemory(const unsigned char* data, size_t size);
    Glyph glyph(unsigned char ch) const { return glyphs[ch]; }
    // Sum of the advances of the first `count` bytes of `text`, or of all of them when `count`
    // is negative; times a character width it is the drawn width.
    float textWidth(const char* text, int count) const;
};
