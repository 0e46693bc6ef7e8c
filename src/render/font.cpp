// The font file reader and the width measurement (see font.h).
#include "render/font.h"

#include "foundation/native_path.h"
#include "foundation/whole_file.h"

#include <cstdio>
#include <cstring>

namespace {

float readFloat(const unsigned char* p) {
    unsigned bits =
        (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) | ((unsigned)p[3] << 24);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

bool Font::loadFromMemory(const unsigned char* data, size_t size) {
    if (!data || size < FONT_FILE_SIZE) return false;
    const unsigned char* p = data + 4;
    for (int i = 0; i < 256; i++, p += 20) {
        glyphs[i].s0 = readFloat(p);
        glyphs[i].t0 = readFloat(p + 4);
        glyphs[i].s1 = readFloat(p + 8);
        glyphs[i].t1 = readFloat(p + 12);
        glyphs[i].advance = readFloat(p + 16);
    }
    return true;
}

bool Font::load(const char* fileName) {
    // The table is the file's start; what follows it (a newer writer's additions) is
    // left alone, within reason.
    WholeFile file;
    return readWholeFile(fileName, 1 << 20, file) && loadFromMemory(file.data(), file.size());
}

float Font::textWidth(const char* text, int count) const {
    if (!text) return 0.0f;
    if (count < 0) count = (int)strlen(text);
    float sum = 0.0f;
    // A count past the end stops at the terminator rather than reading on.
    for (int i = 0; i < count && text[i]; i++)
        sum += glyphs[(unsigned char)text[i]].advance;
    return sum;
}
