// Decoder of the block-compressed formats (DXT1, DXT3, DXT5, ATI2) into 8-bit pixels, with
// the rounding the textures depend on: 5-6-5 colours expanded with zero low bits, the
// interpolated colours and alphas truncated as documented, and ATI2's third channel rebuilt
// from the other two. Levels narrower or lower than 4 pixels use the top-left part of their
// blocks; nothing is written outside a level.
#include "image/image_internal.h"

#include <cmath>

namespace {

typedef unsigned char Pixels[16][4]; // one decoded block, row-major

inline void decodeColours(const unsigned char* b, bool fourColours, int redAt, int blueAt, Pixels px) {
    unsigned c0 = b[0] | (b[1] << 8), c1 = b[2] | (b[3] << 8);
    int r0 = (c0 >> 11) << 3, g0 = ((c0 >> 5) & 63) << 2, b0 = (c0 & 31) << 3;
    int r1 = (c1 >> 11) << 3, g1 = ((c1 >> 5) & 63) << 2, b1 = (c1 & 31) << 3;
    unsigned char table[4][4];
    table[0][redAt] = (unsigned char)r0, table[0][1] = (unsigned char)g0, table[0][blueAt] = (unsigned char)b0;
    table[1][redAt] = (unsigned char)r1, table[1][1] = (unsigned char)g1, table[1][blueAt] = (unsigned char)b1;
    if (c0 > c1 || fourColours) {
        table[2][redAt] = (unsigned char)((2 * r0 + r1 + 1) / 3);
        table[2][1] = (unsigned char)((2 * g0 + g1 + 1) / 3);
        table[2][blueAt] = (unsigned char)((2 * b0 + b1 + 1) / 3);
        table[3][redAt] = (unsigned char)((r0 + 2 * r1 + 1) / 3);
        table[3][1] = (unsigned char)((g0 + 2 * g1 + 1) / 3);
        table[3][blueAt] = (unsigned char)((b0 + 2 * b1 + 1) / 3);
    } else {
        table[2][redAt] = (unsigned char)((r0 + r1 + 1) >> 1);
        table[2][1] = (unsigned char)((g0 + g1 + 1) >> 1);
        table[2][blueAt] = (unsigned char)((b0 + b1 + 1) >> 1);
        table[3][0] = table[3][1] = table[3][2] = 0;
    }
    table[0][3] = table[1][3] = table[2][3] = table[3][3] = 255;
    for (int r = 0; r < 4; r++) {
        unsigned bits = b[4 + r];
        for (int c = 0; c < 4; c++, bits >>= 2) memcpy(px[r * 4 + c], table[bits & 3], 4);
    }
}

// The interpolated-alpha layout of DXT5 (and of both halves of ATI2), into channel `at`.
inline void decodeAlpha(const unsigned char* b, int at, Pixels px) {
    unsigned a0 = b[0], a1 = b[1];
    unsigned char table[8];
    table[0] = (unsigned char)a0;
    table[1] = (unsigned char)a1;
    if (a0 > a1) {
        for (int i = 2; i < 8; i++) table[i] = (unsigned char)(((8 - i) * a0 + (i - 1) * a1) / 7);
    } else {
        for (int i = 2; i < 6; i++) table[i] = (unsigned char)(((6 - i) * a0 + (i - 1) * a1) / 5);
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; i++) bits |= uint64_t(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; i++, bits >>= 3) px[i][at] = table[bits & 7];
}

inline void decodeExplicitAlpha(const unsigned char* b, Pixels px) {
    for (int r = 0; r < 4; r++) {
        unsigned word = b[2 * r] | (b[2 * r + 1] << 8);
        for (int c = 0; c < 4; c++, word >>= 4) px[r * 4 + c][3] = (unsigned char)((word & 15) * 17);
    }
}

template <int OutBytes>
void storeBlock(const Pixels px, unsigned char* dst, int x0, int y0, int w, int h) {
    int cols = w - x0 < 4 ? w - x0 : 4, rows = h - y0 < 4 ? h - y0 : 4;
    for (int r = 0; r < rows; r++) {
        unsigned char* o = dst + (size_t(y0 + r) * w + x0) * OutBytes;
        if (OutBytes == 4 && cols == 4) {
            memcpy(o, px[r * 4], 16);
            continue;
        }
        for (int c = 0; c < cols; c++, o += OutBytes) memcpy(o, px[r * 4 + c], OutBytes);
    }
}

template <int Format>
void decodeLevel(const unsigned char* src, int w, int h, bool rgbOrder, unsigned char* dst) {
    const int outBytes = Format == DXT1 || Format == ATI2 ? 3 : 4;
    const int blockSize = Format == DXT1 ? 8 : 16;
    int redAt = rgbOrder ? 0 : 2, blueAt = rgbOrder ? 2 : 0;
    int bw = (w + 3) / 4, bh = (h + 3) / 4;
    Pixels px;
    for (int by = 0; by < bh; by++)
        for (int bx = 0; bx < bw; bx++, src += blockSize) {
            switch (Format) {
            case DXT1: decodeColours(src, false, redAt, blueAt, px); break;
            case DXT3:
                decodeColours(src + 8, true, redAt, blueAt, px);
                decodeExplicitAlpha(src, px);
                break;
            case DXT5:
                decodeColours(src + 8, true, redAt, blueAt, px);
                decodeAlpha(src, 3, px);
                break;
            default:
                decodeAlpha(src, 1, px);
                decodeAlpha(src + 8, redAt, px);
                break;
            }
            storeBlock<outBytes>(px, dst, bx * 4, by * 4, w, h);
        }
    if (Format == ATI2) {
        // The third channel of a unit normal, from the two stored ones.
        size_t n = size_t(w) * h;
        for (size_t i = 0; i < n; i++, dst += 3) {
            double x = dst[redAt] - 127.5, y = dst[1] - 127.5;
            double d = 16256.25 - x * x - y * y;
            dst[blueAt] = (unsigned char)(int)(127.5 + std::sqrt(d > 0 ? d : 0));
        }
    }
}

} // namespace

void decodeBlocks(const Image& image, bool rgbOrder, unsigned char* out) {
    PixelFormat to = image.format == DXT1 || image.format == ATI2 ? RGB8 : RGBA8;
    for (int level = 0; const unsigned char* src = image.levelPointer(level); level++) {
        int w = image.levelWidth(level), h = image.levelHeight(level);
        unsigned char* dst = out + image.byteSize(0, level, to);
        switch (image.format) {
        case DXT1: decodeLevel<DXT1>(src, w, h, rgbOrder, dst); break;
        case DXT3: decodeLevel<DXT3>(src, w, h, rgbOrder, dst); break;
        case DXT5: decodeLevel<DXT5>(src, w, h, rgbOrder, dst); break;
        case ATI2: decodeLevel<ATI2>(src, w, h, rgbOrder, dst); break;
        default: return;
        }
    }
}
