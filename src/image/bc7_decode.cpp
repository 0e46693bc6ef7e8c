// Decoder of BC7 blocks (all eight modes) into RGBA8 pixels, as the format defines it:
// endpoints widened by repeating their top bits, interpolated with the 6-bit weights and
// rounded, rotation of modes 4 and 5 applied last. A block whose mode byte is 0 is not a
// valid block and decodes to transparent black. Levels narrower or lower than 4 pixels use
// the top-left part of their blocks; nothing is written outside a level.
#include "image/image_internal.h"

namespace {

// The shapes of the two- and three-subset partitions (two bits a pixel for three subsets,
// pixel 0 lowest) and the pixels whose index has one bit less (the first pixel of each
// subset but subset 0, whose anchor is always pixel 0).
const uint16_t partition2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80,
    0xE800, 0xFFE8, 0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310,
    0x3100, 0x8CCE, 0x088C, 0x3110, 0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA,
    0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696, 0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC,
    0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720, 0xC936, 0x936C, 0x39C6,
    0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22,
};
const uint32_t partition3[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0, 0x5A5A5050,
    0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250,
    0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200,
    0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50,
    0x500AA550, 0xAAAA4444, 0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};
const unsigned char anchor2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2,  2, 8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8,  2, 2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15,
};
const unsigned char anchor3[2][64] = {
    {
        3,  3,  15, 15, 8, 3,  15, 15, 8,  8,  6, 6,  6, 5,  3, 3,  3,  3,  8,  15, 3,  3,
        6,  10, 5,  8,  8, 6,  8,  5,  15, 15, 8, 15, 3, 5,  6, 10, 8,  15, 15, 3,  15, 5,
        15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5, 10, 5, 10, 8, 13, 15, 12, 3,  3,
    },
    {
        15, 8, 8, 3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
        15, 8, 3, 15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
        3,  6, 6, 8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
    },
};

struct ModeInfo {
    int subsets, partitionBits, rotationBits, selectorBits, colourBits, alphaBits;
    int endpointPBits, sharedPBits, indexBits, secondIndexBits;
};

const ModeInfo modes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

const unsigned char weights2[4] = {0, 21, 43, 64};
const unsigned char weights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
const unsigned char weights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

const unsigned char* weightsFor(int bits) {
    return bits == 2 ? weights2 : bits == 3 ? weights3 : weights4;
}

// The block's 128 bits, read from the lowest bit of byte 0 up.
struct BlockBits {
    uint64_t lo, hi;
    int pos = 0;
    explicit BlockBits(const unsigned char* b) {
        lo = hi = 0;
        for (int i = 0; i < 8; i++) {
            lo |= uint64_t(b[i]) << (8 * i);
            hi |= uint64_t(b[8 + i]) << (8 * i);
        }
    }
    unsigned get(int n) {
        if (n == 0) return 0;
        uint64_t v;
        if (pos >= 64)
            v = hi >> (pos - 64);
        else if (pos + n <= 64)
            v = lo >> pos;
        else
            v = (lo >> pos) | (hi << (64 - pos));
        pos += n;
        return unsigned(v & ((uint64_t(1) << n) - 1));
    }
};

inline unsigned widen(unsigned v, int bits) {
    v <<= 8 - bits;
    return (v | (v >> bits)) & 255;
}

inline unsigned char interpolate(unsigned e0, unsigned e1, unsigned w) {
    return (unsigned char)(((64 - w) * e0 + w * e1 + 32) >> 6);
}

// One block into 16 pixels as little-endian words, red at bit `redShift`, green at 8, blue
// at `blueShift`, alpha at 24.
void decodeBlock(const unsigned char* block, int redShift, int blueShift, uint32_t out[16]) {
    int mode = 0;
    while (mode < 8 && !(block[0] & (1 << mode)))
        mode++;
    if (mode == 8) {
        memset(out, 0, 16 * 4);
        return;
    }
    const ModeInfo& m = modes[mode];
    BlockBits bits(block);
    bits.get(mode + 1);
    unsigned partition = bits.get(m.partitionBits);
    unsigned rotation = bits.get(m.rotationBits);
    unsigned selector = bits.get(m.selectorBits);

    int endpoints = 2 * m.subsets;
    unsigned e[6][4];
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < endpoints; i++)
            e[i][c] = bits.get(m.colourBits);
    for (int i = 0; i < endpoints; i++)
        e[i][3] = bits.get(m.alphaBits);
    int colourBits = m.colourBits, alphaBits = m.alphaBits;
    if (m.endpointPBits || m.sharedPBits) {
        unsigned p[6];
        if (m.endpointPBits)
            for (int i = 0; i < endpoints; i++)
                p[i] = bits.get(1);
        else
            for (int s = 0; s < m.subsets; s++)
                p[2 * s] = p[2 * s + 1] = bits.get(1);
        for (int i = 0; i < endpoints; i++)
            for (int c = 0; c < 4; c++)
                e[i][c] = (e[i][c] << 1) | p[i];
        colourBits++;
        if (alphaBits) alphaBits++;
    }
    for (int i = 0; i < endpoints; i++) {
        for (int c = 0; c < 3; c++)
            e[i][c] = widen(e[i][c], colourBits);
        e[i][3] = alphaBits ? widen(e[i][3], alphaBits) : 255;
    }

    unsigned subset[16];
    uint32_t anchors = 1; // the pixels whose index has one bit less
    if (m.subsets == 2) {
        for (int i = 0; i < 16; i++)
            subset[i] = (partition2[partition] >> i) & 1;
        anchors |= 1u << anchor2[partition];
    } else if (m.subsets == 3) {
        for (int i = 0; i < 16; i++)
            subset[i] = (partition3[partition] >> (2 * i)) & 3;
        anchors |= (1u << anchor3[0][partition]) | (1u << anchor3[1][partition]);
    } else {
        memset(subset, 0, sizeof subset);
    }
    unsigned index[16], second[16];
    for (int i = 0; i < 16; i++)
        index[i] = bits.get(m.indexBits - int((anchors >> i) & 1));
    for (int i = 0; m.secondIndexBits && i < 16; i++)
        second[i] = bits.get(m.secondIndexBits - (i == 0 ? 1 : 0));

    int colourIndexBits = m.indexBits, alphaIndexBits = m.indexBits;
    const unsigned* colourIndex = index;
    const unsigned* alphaIndex = index;
    if (m.secondIndexBits) {
        // Mode 4's selector bit swaps which index set (2 or 3 bits) serves colour and alpha.
        if (selector) {
            colourIndexBits = m.secondIndexBits;
            colourIndex = second;
        } else {
            alphaIndexBits = m.secondIndexBits;
            alphaIndex = second;
        }
    }
    // Every colour and alpha the indices can pick, per subset, interpolated once.
    unsigned char colours[3][16][3], alphas[3][16];
    const unsigned char* cw = weightsFor(colourIndexBits);
    const unsigned char* aw = weightsFor(alphaIndexBits);
    for (int s = 0; s < m.subsets; s++) {
        const unsigned* e0 = e[2 * s];
        const unsigned* e1 = e[2 * s + 1];
        for (int k = 0; k < (1 << colourIndexBits); k++)
            for (int c = 0; c < 3; c++)
                colours[s][k][c] = interpolate(e0[c], e1[c], cw[k]);
        for (int k = 0; k < (1 << alphaIndexBits); k++)
            alphas[s][k] = interpolate(e0[3], e1[3], aw[k]);
    }
    for (int i = 0; i < 16; i++) {
        const unsigned char* c = colours[subset[i]][colourIndex[i]];
        unsigned px[4] = {c[0], c[1], c[2], alphas[subset[i]][alphaIndex[i]]};
        if (rotation) {
            unsigned t = px[3];
            px[3] = px[rotation - 1];
            px[rotation - 1] = t;
        }
        out[i] = (px[0] << redShift) | (px[1] << 8) | (px[2] << blueShift) | (px[3] << 24);
    }
}

} // namespace

void decodeBc7Level(const unsigned char* src, int w, int h, bool rgbOrder, unsigned char* dst) {
    int bw = (w + 3) / 4, bh = (h + 3) / 4;
    int redShift = rgbOrder ? 0 : 16, blueShift = rgbOrder ? 16 : 0;
    size_t rowBytes = size_t(w) * 4;
    for (int by = 0; by < bh; by++) {
        int rows = h - by * 4 < 4 ? h - by * 4 : 4;
        for (int bx = 0; bx < bw; bx++, src += 16) {
            int cols = w - bx * 4 < 4 ? w - bx * 4 : 4;
            uint32_t px[16];
            decodeBlock(src, redShift, blueShift, px);
            unsigned char* o = dst + size_t(by) * 4 * rowBytes + size_t(bx) * 16;
            for (int r = 0; r < rows; r++)
                memcpy(o + r * rowBytes, px + 4 * r, size_t(cols) * 4);
        }
    }
}
