// Helpers shared by the image sources and nothing else: failure reasons, checked sizes,
// a growable output buffer for the writers, little-endian field access.
#pragma once

#include "image/image.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

class WholeFile;

// Records why an operation failed (printf-style) and returns false, so a failure site reads
// `return imageFail("unsupported pixel depth %d", depth);`. The Windows build formats with
// mingw's C99 printf, whose conversions (%zu among them) the compiler knows as gnu_printf.
#if defined(__MINGW32__)
bool imageFail(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
bool imageFail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#endif

// Byte size of `levelCount` levels of a w x h image in `format`, in 64 bits so that the
// readers can refuse sizes that do not fit before allocating anything.
int64_t chainBytes(int width, int height, int firstLevel, int levelCount, int format);
int fullChainLength(int width, int height);

// Checks a size read from a file: both sides 1 to MaxImageSide and the full chain of the
// format addressable by an int.
bool checkImageSize(int64_t width, int64_t height, int format);

inline uint16_t readU16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t readU32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Copy n 3- or 4-byte pixels exchanging their first and third bytes (the buffers must not
// overlap); vectorised where the processor can shuffle bytes.
void copySwapped3(unsigned char* o, const unsigned char* s, size_t n);
void copySwapped4(unsigned char* o, const unsigned char* s, size_t n);

// Output of the writers: bytes appended in memory, then written in one go.
struct ByteWriter {
    unsigned char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;

    ~ByteWriter() { free(data); }
    // Makes room for n bytes in all, so that a writer can fail cleanly when memory is short;
    // grow beyond it aborts with a message if the heap is exhausted.
    bool reserve(size_t n);
    unsigned char* grow(size_t n); // room for n more bytes, counted as written
    void put(const void* bytes, size_t n) { memcpy(grow(n), bytes, n); }
    void u8(unsigned v) { *grow(1) = (unsigned char)v; }
    void u16(unsigned v) {
        unsigned char* p = grow(2);
        p[0] = (unsigned char)v;
        p[1] = (unsigned char)(v >> 8);
    }
    void u32(uint32_t v) {
        unsigned char* p = grow(4);
        for (int i = 0; i < 4; i++)
            p[i] = (unsigned char)(v >> (8 * i));
    }
    void zeros(size_t n) { memset(grow(n), 0, n); }
    unsigned char* release() {
        unsigned char* p = data;
        data = nullptr;
        size = capacity = 0;
        return p;
    }
};

// The encoders behind the writers; each checks the format first.
bool encodeDDS(const Image& image, bool rgbOrder, ByteWriter& out);
bool encodeTGA(const Image& image, bool rgbOrder, ByteWriter& out);
bool encodeBMP(const Image& image, bool rgbOrder, ByteWriter& out);
bool encodePCX(const Image& image, bool rgbOrder, ByteWriter& out);
bool encodePNG(const Image& image, bool rgbOrder, ByteWriter& out);

// Decodes every level of a block-compressed image into `out` (RGB8 or RGBA8 levels); the
// byte-shuffling path is used where the processor has it unless `allowShuffles` is false
// (tests compare the two).
void decodeBlocks(const Image& image, bool rgbOrder, unsigned char* out, bool allowShuffles = true);

// One level of BC4 blocks (the DXT5 alpha layout) into L8 pixels, and one level of BC7
// blocks into RGBA8 pixels (B, G, R, A unless `rgbOrder`).
void decodeBc4Level(const unsigned char* src, int w, int h, unsigned char* dst);
void decodeBc7Level(const unsigned char* src, int w, int h, bool rgbOrder, unsigned char* dst);

// Whether the processor has the SSSE3 byte shuffle (checked once).
bool cpuHasSsse3();

// Which file kind a name's extension selects: 0 dds, 1 tga, 2 bmp, 3 pcx, 4 png, -1 none.
int fileKind(const char* fileName);
// Whether a name ends in ".png" (any case).
bool isPngName(const char* fileName);

// Reads a whole image file; false with the reason in lastImageError().
bool readImageFile(const char* fileName, WholeFile& file);
