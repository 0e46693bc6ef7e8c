// Decoder of the block-compressed formats (DXT1, DXT3, DXT5, ATI2) into 8-bit pixels, with
// the rounding the textures depend on: 5-6-5 colours expanded with zero low bits, the
// interpolated colours and alphas truncated as documented, and ATI2's third channel rebuilt
// from the other two. Levels narrower or lower than 4 pixels use the top-left part of their
// blocks; nothing is written outside a level.
#include "image/image_internal.h"

#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace {

// The four colours of a colour block as little-endian words: red at byte `redAt`, green at
// byte 1, blue at the remaining one of 0 and 2, byte 3 left 0 for the alpha to be or-ed in.
__attribute__((always_inline)) inline void colourTable(const unsigned char* b, bool fourColours,
                                                       int redShift, int blueShift,
                                                       uint32_t table[4]) {
    unsigned c0 = b[0] | (b[1] << 8), c1 = b[2] | (b[3] << 8);
    unsigned r0 = (c0 >> 11) << 3, g0 = ((c0 >> 5) & 63) << 2, b0 = (c0 & 31) << 3;
    unsigned r1 = (c1 >> 11) << 3, g1 = ((c1 >> 5) & 63) << 2, b1 = (c1 & 31) << 3;
    auto pack = [&](unsigned r, unsigned g, unsigned bl) {
        return (r << redShift) | (g << 8) | (bl << blueShift);
    };
    table[0] = pack(r0, g0, b0);
    table[1] = pack(r1, g1, b1);
    if (c0 > c1 || fourColours) {
        table[2] = pack((2 * r0 + r1 + 1) / 3, (2 * g0 + g1 + 1) / 3, (2 * b0 + b1 + 1) / 3);
        table[3] = pack((r0 + 2 * r1 + 1) / 3, (g0 + 2 * g1 + 1) / 3, (b0 + 2 * b1 + 1) / 3);
    } else {
        table[2] = pack((r0 + r1 + 1) >> 1, (g0 + g1 + 1) >> 1, (b0 + b1 + 1) >> 1);
        table[3] = 0;
    }
}

// The interpolated-alpha layout of DXT5 (and of both halves of ATI2): the eight values, and
// the 48 bits of 3-bit indices, pixel 0 lowest.
__attribute__((always_inline)) inline uint64_t alphaTable(const unsigned char* b,
                                                          unsigned table[8]) {
    unsigned a0 = b[0], a1 = b[1];
    table[0] = a0;
    table[1] = a1;
    if (a0 > a1) {
        for (int i = 2; i < 8; i++)
            table[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
    } else {
        for (int i = 2; i < 6; i++)
            table[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; i++)
        bits |= uint64_t(b[2 + i]) << (8 * i);
    return bits;
}

inline void put4(unsigned char* o, uint32_t v) {
    memcpy(o, &v, 4);
}
inline void put3(unsigned char* o, uint32_t v) {
    o[0] = (unsigned char)v;
    o[1] = (unsigned char)(v >> 8);
    o[2] = (unsigned char)(v >> 16);
}

// Writes one decoded block row of up to 4 pixels; 3-byte pixels are written as overlapping
// 4-byte words except the last, so nothing lands past the row.
template <int OutBytes> inline void putRow(unsigned char* o, const uint32_t px[4], int cols) {
    if (OutBytes == 4) {
        if (cols == 4)
            memcpy(o, px, 16);
        else
            for (int c = 0; c < cols; c++)
                put4(o + 4 * c, px[c]);
    } else {
        for (int c = 0; c + 1 < cols; c++)
            put4(o + 3 * c, px[c]);
        put3(o + 3 * (cols - 1), px[cols - 1]);
    }
}

// Decodes one block into 16 little-endian pixel words, row-major.
template <int Format>
__attribute__((always_inline)) inline void decodeBlock(const unsigned char* src, int redShift,
                                                       int blueShift, uint32_t px[16]) {
    uint32_t colours[4];
    unsigned alphas[8], second[8];
    if (Format == ATI2) {
        uint64_t g = alphaTable(src, alphas), r = alphaTable(src + 8, second);
        for (int i = 0; i < 16; i++, g >>= 3, r >>= 3)
            px[i] = alphas[g & 7] << 8 | second[r & 7] << redShift;
        return;
    }
    const unsigned char* colourBlock = Format == DXT1 ? src : src + 8;
    colourTable(colourBlock, Format != DXT1, redShift, blueShift, colours);
    uint32_t indices = readU32(colourBlock + 4);
    for (int i = 0; i < 16; i++, indices >>= 2)
        px[i] = colours[indices & 3];
    if (Format == DXT3) {
        uint64_t a = 0;
        for (int i = 0; i < 8; i++)
            a |= uint64_t(src[i]) << (8 * i);
        for (int i = 0; i < 16; i++, a >>= 4)
            px[i] |= uint32_t((a & 15) * 17) << 24;
    } else if (Format == DXT5) {
        uint64_t a = alphaTable(src, alphas);
        for (int i = 0; i < 16; i++, a >>= 3)
            px[i] |= alphas[a & 7] << 24;
    }
}

template <int Format>
void decodeLevel(const unsigned char* src, int w, int h, bool rgbOrder, unsigned char* dst) {
    const int outBytes = Format == DXT1 || Format == ATI2 ? 3 : 4;
    const int blockSize = Format == DXT1 ? 8 : 16;
    int redAt = rgbOrder ? 0 : 2, blueAt = rgbOrder ? 2 : 0;
    int redShift = 8 * redAt, blueShift = 8 * blueAt;
    int bw = (w + 3) / 4, bh = (h + 3) / 4;
    size_t rowBytes = size_t(w) * outBytes;
    for (int by = 0; by < bh; by++) {
        int rows = h - by * 4 < 4 ? h - by * 4 : 4;
        unsigned char* o = dst + size_t(by) * 4 * rowBytes;
        for (int bx = 0; bx < bw; bx++, src += blockSize, o += 4 * outBytes) {
            int cols = w - bx * 4 < 4 ? w - bx * 4 : 4;
            uint32_t px[16];
            decodeBlock<Format>(src, redShift, blueShift, px);
            if (rows == 4 && cols == 4) {
                for (int r = 0; r < 4; r++)
                    putRow<outBytes>(o + r * rowBytes, px + 4 * r, 4);
            } else {
                for (int r = 0; r < rows; r++)
                    putRow<outBytes>(o + r * rowBytes, px + 4 * r, cols);
            }
        }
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

#if defined(__x86_64__) || defined(__i386__)
#define IMAGE_HAVE_SHUFFLE_DECODER 1

// Shuffle controls indexed by one block row's index byte: control4 picks the four 4-byte
// colours of the row's pixels, control3 their first three bytes, packed (12 bytes).
struct ShuffleControls {
    unsigned char control4[256][16], control3[256][16];
    ShuffleControls() {
        for (int b = 0; b < 256; b++) {
            memset(control3[b], 0x80, 16);
            for (int c = 0; c < 4; c++) {
                int i = (b >> (2 * c)) & 3;
                for (int k = 0; k < 4; k++)
                    control4[b][4 * c + k] = (unsigned char)(4 * i + k);
                for (int k = 0; k < 3; k++)
                    control3[b][3 * c + k] = (unsigned char)(4 * i + k);
            }
        }
    }
};

const ShuffleControls& shuffleControls() {
    static const ShuffleControls controls;
    return controls;
}

// Whole blocks through byte shuffles (the colour table stays the scalar one, so the values
// are the same); partial blocks at the right and bottom edges through decodeBlock.
template <int Format>
__attribute__((target("ssse3"))) void decodeLevelShuffled(const unsigned char* src, int w, int h,
                                                          bool rgbOrder, unsigned char* dst) {
    const int outBytes = Format == DXT1 ? 3 : 4;
    const int blockSize = Format == DXT1 ? 8 : 16;
    const ShuffleControls& controls = shuffleControls();
    int redShift = rgbOrder ? 0 : 16, blueShift = rgbOrder ? 16 : 0;
    int bw = (w + 3) / 4, bh = (h + 3) / 4;
    size_t rowBytes = size_t(w) * outBytes;
    // Moves bytes 4r .. 4r + 3 of the alpha vector into the alpha bytes of row r's pixels.
    const __m128i alphaRow[4] = {
        _mm_setr_epi8(-1, -1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3),
        _mm_setr_epi8(-1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, 7),
        _mm_setr_epi8(-1, -1, -1, 8, -1, -1, -1, 9, -1, -1, -1, 10, -1, -1, -1, 11),
        _mm_setr_epi8(-1, -1, -1, 12, -1, -1, -1, 13, -1, -1, -1, 14, -1, -1, -1, 15),
    };
    for (int by = 0; by < bh; by++) {
        int rows = h - by * 4 < 4 ? h - by * 4 : 4;
        unsigned char* o = dst + size_t(by) * 4 * rowBytes;
        for (int bx = 0; bx < bw; bx++, src += blockSize, o += 4 * outBytes) {
            int cols = w - bx * 4 < 4 ? w - bx * 4 : 4;
            if (rows < 4 || cols < 4) {
                uint32_t px[16];
                decodeBlock<Format>(src, redShift, blueShift, px);
                for (int r = 0; r < rows; r++)
                    putRow<outBytes>(o + r * rowBytes, px + 4 * r, cols);
                continue;
            }
            const unsigned char* colourBlock = Format == DXT1 ? src : src + 8;
            uint32_t table[4];
            colourTable(colourBlock, Format != DXT1, redShift, blueShift, table);
            // Built in registers: loading the table just stored would stall on the stores.
            __m128i colours =
                _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(table[0])),
                                                      _mm_cvtsi32_si128(int(table[1]))),
                                   _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(table[2])),
                                                      _mm_cvtsi32_si128(int(table[3]))));
            __m128i alpha = _mm_setzero_si128();
            if (Format == DXT5) {
                // The eight alphas without a branch on a0 > a1: both sets in 16-bit lanes, the
                // divisions by 7 and 5 as exact multiply-highs (x * 9363 >> 16 is x / 7 for
                // x up to 7 x 255; x * 13108 >> 16 is x / 5 for x up to 4 x 255).
                __m128i a0 = _mm_set1_epi16(src[0]), a1 = _mm_set1_epi16(src[1]);
                __m128i seven = _mm_mulhi_epu16(
                    _mm_add_epi16(_mm_mullo_epi16(a0, _mm_setr_epi16(0, 0, 6, 5, 4, 3, 2, 1)),
                                  _mm_mullo_epi16(a1, _mm_setr_epi16(0, 0, 1, 2, 3, 4, 5, 6))),
                    _mm_set1_epi16(9363));
                __m128i five = _mm_mulhi_epu16(
                    _mm_add_epi16(_mm_mullo_epi16(a0, _mm_setr_epi16(0, 0, 4, 3, 2, 1, 0, 0)),
                                  _mm_mullo_epi16(a1, _mm_setr_epi16(0, 0, 1, 2, 3, 4, 0, 0))),
                    _mm_set1_epi16(13108));
                five = _mm_or_si128(five, _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 255));
                __m128i useSeven = src[0] > src[1] ? _mm_set1_epi16(-1) : _mm_setzero_si128();
                __m128i values =
                    _mm_or_si128(_mm_and_si128(useSeven, seven), _mm_andnot_si128(useSeven, five));
                values = _mm_or_si128(values, _mm_setr_epi16(src[0], src[1], 0, 0, 0, 0, 0, 0));
                __m128i table = _mm_packus_epi16(values, values);
                uint64_t bits = 0;
                for (int i = 0; i < 6; i++)
                    bits |= uint64_t(src[2 + i]) << (8 * i);
                // Each 3-bit index into a byte of its own, eight at a time, in registers.
                auto spread = [](uint64_t v) {
                    v = (v | (v << 20)) & 0x00000FFF00000FFFull;
                    v = (v | (v << 10)) & 0x003F003F003F003Full;
                    return (v | (v << 5)) & 0x0707070707070707ull;
                };
                __m128i indices = _mm_set_epi64x((long long)spread((bits >> 24) & 0xFFFFFF),
                                                 (long long)spread(bits & 0xFFFFFF));
                alpha = _mm_shuffle_epi8(table, indices);
            } else if (Format == DXT3) {
                unsigned char bytes[16];
                for (int i = 0; i < 8; i++) {
                    bytes[2 * i] = (unsigned char)((src[i] & 15) * 17);
                    bytes[2 * i + 1] = (unsigned char)((src[i] >> 4) * 17);
                }
                alpha = _mm_loadu_si128((const __m128i*)bytes);
            }
            for (int r = 0; r < 4; r++) {
                unsigned char* row = o + r * rowBytes;
                if (Format == DXT1) {
                    __m128i px = _mm_shuffle_epi8(
                        colours,
                        _mm_loadu_si128((const __m128i*)controls.control3[colourBlock[4 + r]]));
                    _mm_storel_epi64((__m128i*)row, px);
                    uint32_t last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(px, 8)));
                    memcpy(row + 8, &last, 4);
                } else {
                    __m128i px = _mm_shuffle_epi8(
                        colours,
                        _mm_loadu_si128((const __m128i*)controls.control4[colourBlock[4 + r]]));
                    px = _mm_or_si128(px, _mm_shuffle_epi8(alpha, alphaRow[r]));
                    _mm_storeu_si128((__m128i*)row, px);
                }
            }
        }
    }
}
#endif

} // namespace

void decodeBlocks(const Image& image, bool rgbOrder, unsigned char* out, bool allowShuffles) {
#ifdef IMAGE_HAVE_SHUFFLE_DECODER
    bool shuffled = allowShuffles && cpuHasSsse3();
#else
    bool shuffled = false;
    (void)allowShuffles;
#endif
    PixelFormat to = image.format == DXT1 || image.format == ATI2 ? RGB8 : RGBA8;
    for (int level = 0; const unsigned char* src = image.levelPointer(level); level++) {
        int w = image.levelWidth(level), h = image.levelHeight(level);
        unsigned char* dst = out + image.byteSize(0, level, to);
#ifdef IMAGE_HAVE_SHUFFLE_DECODER
        if (shuffled && image.format != ATI2) {
            if (image.format == DXT1)
                decodeLevelShuffled<DXT1>(src, w, h, rgbOrder, dst);
            else if (image.format == DXT3)
                decodeLevelShuffled<DXT3>(src, w, h, rgbOrder, dst);
            else
                decodeLevelShuffled<DXT5>(src, w, h, rgbOrder, dst);
            continue;
        }
#endif
        switch (image.format) {
        case DXT1:
            decodeLevel<DXT1>(src, w, h, rgbOrder, dst);
            break;
        case DXT3:
            decodeLevel<DXT3>(src, w, h, rgbOrder, dst);
            break;
        case DXT5:
            decodeLevel<DXT5>(src, w, h, rgbOrder, dst);
            break;
        case ATI2:
            decodeLevel<ATI2>(src, w, h, rgbOrder, dst);
            break;
        default:
            return;
        }
    }
}

void decodeBc4Level(const unsigned char* src, int w, int h, unsigned char* dst) {
    int bw = (w + 3) / 4, bh = (h + 3) / 4;
    for (int by = 0; by < bh; by++)
        for (int bx = 0; bx < bw; bx++, src += 8) {
            unsigned values[8];
            uint64_t indices = alphaTable(src, values);
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 4; x++, indices >>= 3)
                    if (by * 4 + y < h && bx * 4 + x < w)
                        dst[size_t(by * 4 + y) * w + bx * 4 + x] =
                            (unsigned char)values[indices & 7];
        }
}
