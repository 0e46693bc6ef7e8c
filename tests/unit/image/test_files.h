// Builders of small image files in memory, so each test states the header fields it cares
// about and nothing else.
#pragma once

#include "image/image.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Grows a little-endian byte string in memory that the builders below fill in file order and load
// hands to the image loader. Appending methods return the object, so calls chain from left to
// right. The builders add the caller's data without checking it against the header, so a test can
// describe an inconsistent file by changing one field. pixelsOf copies a loaded level back into
// the same type for comparison.
struct Bytes : std::vector<unsigned char> {
    Bytes() {}
    Bytes(std::initializer_list<unsigned char> l) : std::vector<unsigned char>(l) {}
    template <class It> Bytes(It first, It last) : std::vector<unsigned char>(first, last) {}
    Bytes& u8(unsigned v) {
        push_back((unsigned char)v);
        return *this;
    }
    // Low byte first: 0x1234 becomes 34 12. Higher bits are dropped, so -1 is written as FF FF.
    Bytes& u16(unsigned v) { return u8(v & 255).u8((v >> 8) & 255); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& text(const char* s) {
        while (*s)
            u8((unsigned char)*s++);
        return *this;
    }
    Bytes& zeros(size_t n) {
        insert(end(), n, 0);
        return *this;
    }
    Bytes& add(const Bytes& b) {
        insert(end(), b.begin(), b.end());
        return *this;
    }
    Bytes& fill(size_t n, unsigned char v) {
        insert(end(), n, v);
        return *this;
    }
    // Patches bytes already written. Both positions must exist, since operator[] neither grows the
    // vector nor checks the index.
    void set16(size_t at, unsigned v) {
        (*this)[at] = (unsigned char)v;
        (*this)[at + 1] = (unsigned char)(v >> 8);
    }
    void set32(size_t at, uint32_t v) {
        set16(at, v & 0xFFFF);
        set16(at + 2, v >> 16);
    }
};

struct TgaHeader {
    int idLength = 0, mapType = 0, type = 2, mapFirst = 0, mapLength = 0, mapBits = 0;
    int width = 1, height = 1, depth = 24, descriptor = 0;
};

// The fields add up to 18 bytes, so `rest` starts at offset 18 and must itself hold the id, colour
// map and pixels that the header announces.
inline Bytes tgaFile(const TgaHeader& h, const Bytes& rest) {
    Bytes b;
    b.u8(h.idLength).u8(h.mapType).u8(h.type).u16(h.mapFirst).u16(h.mapLength).u8(h.mapBits);
    b.u16(0).u16(0).u16(h.width).u16(h.height).u8(h.depth).u8(h.descriptor);
    return b.add(rest);
}

struct BmpHeader {
    int32_t width = 1, height = 1;
    int bits = 24;
    uint32_t compression = 0, colours = 0, dataOffset = 0, infoSize = 40;
    // Bit fields: inside headers of 52 bytes or more (alpha from 56), else `maskCount` masks
    // right after the 40 bytes.
    uint32_t masks[4] = {0, 0, 0, 0};
    int maskCount = 0;
};

// The header; `dataOffset` 0 puts the rows right after the header, masks and palette.
inline Bytes bmpFile(const BmpHeader& h, const Bytes& palette, const Bytes& rows) {
    Bytes b;
    // Masks after a 40-byte header take room of their own: three masks and no palette put the rows
    // at 14 + 40 + 12 = 66. In larger headers infoSize already covers them.
    uint32_t after = uint32_t(h.infoSize == 40 ? 4 * h.maskCount : 0);
    uint32_t offset =
        h.dataOffset ? h.dataOffset : uint32_t(14 + h.infoSize + after + palette.size());
    b.text("BM").u32(uint32_t(offset + rows.size())).u32(0).u32(offset).u32(h.infoSize);
    b.u32(uint32_t(h.width)).u32(uint32_t(h.height)).u16(1).u16(h.bits).u32(h.compression);
    b.u32(uint32_t(rows.size())).u32(2835).u32(2835).u32(h.colours).u32(0);
    if (h.infoSize == 40) {
        for (int i = 0; i < h.maskCount; i++)
            b.u32(h.masks[i]);
    } else {
        // Writes a mask only if it ends inside the header: 52 bytes hold three, 56 hold all four.
        for (uint32_t i = 0; i < 4 && 40 + 4 * i + 4 <= h.infoSize; i++)
            b.u32(h.masks[i]);
        // 54 bytes are written before the masks, so infoSize must be at least 40 here; a smaller
        // one would wrap the unsigned difference.
        b.zeros(14 + h.infoSize - b.size());
    }
    b.add(palette);
    // Fills the gap when dataOffset lies beyond the palette. With a smaller dataOffset nothing is
    // added, and the header points into earlier bytes.
    while (b.size() < offset)
        b.u8(0);
    return b.add(rows);
}

// A lineBytes of -1 means the width is written; 0 is written as given.
struct PcxHeader {
    int bits = 8, planes = 3, xMin = 0, yMin = 0, width = 1, height = 1, lineBytes = -1;
};

inline Bytes pcxFile(const PcxHeader& h, const Bytes& data, const Bytes& palette = Bytes()) {
    Bytes b;
    b.u8(10).u8(5).u8(1).u8(h.bits).u16(h.xMin).u16(h.yMin);
    // The far corner is inclusive: xMin 0 and width 1 give 0. With the padding the header comes to
    // 128 bytes.
    b.u16(h.xMin + h.width - 1).u16(h.yMin + h.height - 1).u16(72).u16(72).zeros(48).u8(0);
    b.u8(h.planes).u16(h.lineBytes >= 0 ? h.lineBytes : h.width).u16(1).zeros(58);
    b.add(data);
    if (!palette.empty()) b.u8(12).add(palette);
    return b;
}

struct DdsHeader {
    uint32_t width = 4, height = 4, mips = 0, bits = 32, alphaMask = 0;
    const char* code = nullptr; // "DX10" adds the extended header below
    uint32_t pixelFlags = 0;    // 0: 4 with a code, else 0x41 (RGB and alpha)
    uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
    uint32_t caps2 = 0;
    uint32_t dxgi = 0, dimension = 3, misc = 0, arraySize = 1;
};

// The code must have exactly four characters, or the fields after it shift. Data starts at 128, or
// at 148 after the 20 extra bytes of "DX10".
inline Bytes ddsFile(const DdsHeader& h, const Bytes& data) {
    Bytes b;
    b.text("DDS ").u32(124).u32(0x1007).u32(h.height).u32(h.width).u32(0).u32(0).u32(h.mips);
    b.zeros(44).u32(32).u32(h.pixelFlags ? h.pixelFlags : h.code ? 4 : 0x41);
    if (h.code)
        b.text(h.code);
    else
        b.u32(0);
    b.u32(h.bits).u32(h.masks[0]).u32(h.masks[1]).u32(h.masks[2]).u32(h.alphaMask);
    b.u32(0x1000).u32(h.caps2).zeros(12);
    if (h.code && std::string(h.code) == "DX10")
        b.u32(h.dxgi).u32(h.dimension).u32(h.misc).u32(h.arraySize).u32(0);
    return b.add(data);
}

// A grey palette of 256 entries of `entryBytes` bytes each.
inline Bytes greyPalette(int entryBytes) {
    Bytes b;
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < entryBytes; k++)
            b.u8(i);
    return b;
}

// Reads a file built here as if it had the given name.
inline bool load(Image& image, const char* name, const Bytes& b, bool rgbOrder = true,
                 int mode = MipNone) {
    return image.loadFromMemory(name, b.data(), b.size(), rgbOrder, mode);
}

// The bytes of one level.
inline Bytes pixelsOf(const Image& image, int level = 0) {
    Bytes b;
    const unsigned char* p = image.levelPointer(level);
    // A level without a pointer gives an empty result instead of a crash.
    if (p) b.insert(b.end(), p, p + image.byteSize(level, 1));
    return b;
}
