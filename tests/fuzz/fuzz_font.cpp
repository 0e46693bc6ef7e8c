// Fuzz target: the font file reader and the width measurement over whatever it read.
#include "render/font.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Font font;
    memset(&font, 0, sizeof font);
    if (font.loadFromMemory(data, size)) {
        char text[257];
        for (int i = 0; i < 256; i++)
            text[i] = (char)(i == 0 ? 1 : i);
        text[256] = '\0';
        volatile float width = font.textWidth(text, -1) + font.textWidth(text, 300);
        (void)width;
    }
    return 0;
}
