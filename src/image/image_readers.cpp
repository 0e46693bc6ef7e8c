// The four file readers. Each parses a byte buffer and checks every size and count it reads
// against the bytes that remain, so a damaged or hostile file gives false, never a read or
// write outside a buffer; a file shorter than its header announces is rejected.
//
// Choices where the formats leave room (the same for every caller):
// - Zero sizes, sides above MaxImageSide and chains over 2 GiB are refused before allocating.
// - DDS: the levels read are min(header count, full chain) when mips are wanted.
// - TGA: the ID field is skipped and the colour map read as stored (15, 16, 24 or 32-bit
//   entries, from its first-entry index); indices the map does not cover give black. The
//   origin bit of the descriptor is honoured. Run-length packets reaching past the image are
//   clipped; a stream that ends before the image is full is rejected.
// - BMP: the info-header size, colours-used count (at most 256) and pixel-data offset are
//   honoured; a negative height means top-down rows; indices past the palette give black.
// - PCX: the width is max x - min x + 1; each plane line is bytes-per-line long (at least
//   the width; the bytes past the width are dropped); runs continue across line ends and are
//   clipped at the end of the image; counts of 0 write nothing.
#include "image/image_internal.h"

namespace {

// Installs a fresh buffer for level 0 (or the whole chain, levels below 0 zeroed).
bool allocatePixels(Image& image, int width, int height, PixelFormat format, bool allocateMips) {
    if (!checkImageSize(width, height, format)) return false;
    size_t level0 = size_t(chainBytes(width, height, 0, 1, format));
    size_t total = allocateMips ? size_t(chainBytes(width, height, 0, AllLevels, format)) : level0;
    unsigned char* p = (unsigned char*)malloc(total);
    if (!p) return imageFail("out of memory for %dx%d %s", width, height, formatName(format));
    memset(p + level0, 0, total - level0);
    image.setPixels(p, width, height, format, true, false);
    image.mipCount = allocateMips ? 0 : 1;
    return true;
}

void swapRedBlue(unsigned char* p, size_t pixelCount, int stride) {
    for (size_t i = 0; i < pixelCount; i++, p += stride) {
        unsigned char t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

} // namespace

// --- DDS -------------------------------------------------------------------------------

bool Image::readDDS(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips) {
    clear();
    if (size < 128) return imageFail("file too short for a DDS header");
    if (memcmp(data, "DDS ", 4) != 0) return imageFail("not a DDS file");
    uint32_t h = readU32(data + 12), w = readU32(data + 16), headerMips = readU32(data + 28);
    uint32_t bits = readU32(data + 88), alphaMask = readU32(data + 104);
    const unsigned char* code = data + 84;
    PixelFormat fmt;
    if (memcmp(code, "DXT1", 4) == 0)
        fmt = DXT1;
    else if (memcmp(code, "ATI2", 4) == 0)
        fmt = ATI2;
    else if (memcmp(code, "DXT3", 4) == 0)
        fmt = DXT3;
    else if (memcmp(code, "DXT5", 4) == 0)
        fmt = DXT5;
    else if (bits == 8)
        fmt = L8;
    else if (bits == 16)
        fmt = alphaMask ? LA8 : L16;
    else if (bits == 24)
        fmt = RGB8;
    else if (bits == 32)
        fmt = RGBA8;
    else
        return imageFail("unsupported DDS bits per pixel %u", bits);
    if (!checkImageSize(w, h, fmt)) return false;

    int full = fullChainLength(int(w), int(h));
    int levels = 1;
    if (headerMips > 0 && allocateMips)
        levels = headerMips < uint32_t(full) ? int(headerMips) : full;
    size_t n = size_t(chainBytes(int(w), int(h), 0, levels, fmt));
    if (size - 128 < n)
        return imageFail("file too short: %d level%s of %ux%u %s need %zu bytes, %zu present",
                         levels, levels > 1 ? "s" : "", w, h, formatName(fmt), n, size - 128);
    // Uncompressed images get room for the whole chain so that it can be generated in place.
    size_t total =
        allocateMips && fmt <= RGBA32F ? size_t(chainBytes(int(w), int(h), 0, AllLevels, fmt)) : n;
    unsigned char* p = (unsigned char*)malloc(total);
    if (!p) return imageFail("out of memory for %ux%u %s", w, h, formatName(fmt));
    memcpy(p, data + 128, n);
    memset(p + n, 0, total - n);
    setPixels(p, int(w), int(h), fmt, true, false);
    mipCount = levels;
    if (rgbOrder && (fmt == RGB8 || fmt == RGBA8))
        swapRedBlue(pixels, n / bytesPerPixel(fmt), bytesPerPixel(fmt));
    return true;
}

// --- TGA -------------------------------------------------------------------------------

namespace {

// Expands a 5-5-5 word of a 16-bit pixel or colour-map entry into B, G, R, A bytes.
inline void expand555(const unsigned char* p, unsigned char* bgra) {
    unsigned w = p[0] | (p[1] << 8);
    bgra[0] = (unsigned char)((w & 31) << 3);
    bgra[1] = (unsigned char)(((w >> 5) & 31) << 3);
    bgra[2] = (unsigned char)(((w >> 10) & 31) << 3);
    bgra[3] = (w & 0x8000) ? 255 : 0;
}

// Puts stored pixels, in the order the file holds them, straight into their rows of the
// image in its output format, so that a run-length file needs no unpacked copy beside
// the image. Rows are stored bottom first unless the descriptor says top-down.
struct TgaPixelWriter {
    unsigned char* pixels;
    size_t width, height;
    bool topDown;
    int depth, storedBytes, outBytes;
    bool rgbOrder, hasMap;
    const unsigned char* palette; // 256 entries of B, G, R
    size_t x = 0, row = 0;        // the next pixel, by stored row

    unsigned char* next() const {
        size_t y = topDown ? row : height - 1 - row;
        return pixels + (y * width + x) * outBytes;
    }
    void advance(size_t n) {
        x += n;
        if (x == width) {
            x = 0;
            row++;
        }
    }
    // n stored pixels, all in one row, into o.
    void convert(unsigned char* o, const unsigned char* s, size_t n) const {
        int redAt = rgbOrder ? 0 : 2, blueAt = rgbOrder ? 2 : 0;
        switch (depth) {
        case 32:
            if (rgbOrder)
                copySwapped4(o, s, n);
            else
                memcpy(o, s, n * 4);
            break;
        case 24:
            if (rgbOrder)
                copySwapped3(o, s, n);
            else
                memcpy(o, s, n * 3);
            break;
        case 16:
            for (size_t i = 0; i < n; i++, s += 2, o += 4) {
                unsigned char bgra[4];
                expand555(s, bgra);
                o[blueAt] = bgra[0];
                o[1] = bgra[1];
                o[redAt] = bgra[2];
                o[3] = bgra[3];
            }
            break;
        default:
            if (hasMap)
                for (size_t i = 0; i < n; i++, o += 3) {
                    const unsigned char* p = palette + s[i] * 3;
                    o[blueAt] = p[0];
                    o[1] = p[1];
                    o[redAt] = p[2];
                }
            else
                memcpy(o, s, n);
            break;
        }
    }
    // n pixels stored one after the other; the caller keeps n within the image.
    void literal(const unsigned char* s, size_t n) {
        while (n > 0) {
            size_t k = n < width - x ? n : width - x;
            convert(next(), s, k);
            s += k * storedBytes;
            advance(k);
            n -= k;
        }
    }
    // One stored pixel n times.
    void run(const unsigned char* s, size_t n) {
        unsigned char one[4];
        convert(one, s, 1);
        while (n > 0) {
            size_t k = n < width - x ? n : width - x;
            unsigned char* o = next();
            if (outBytes == 1)
                memset(o, one[0], k);
            else
                for (size_t i = 0; i < k; i++, o += outBytes)
                    memcpy(o, one, outBytes);
            advance(k);
            n -= k;
        }
    }
};

// Decodes run-length packets into the writer until count pixels are written; packets
// that reach past the image are clipped. False when the stream ends first.
bool unpackTgaRle(const unsigned char* src, size_t available, TgaPixelWriter& out, size_t count) {
    const size_t b = size_t(out.storedBytes);
    size_t pos = 0, done = 0;
    while (done < count) {
        if (pos >= available) return false;
        unsigned header = src[pos++];
        size_t n = (header & 0x7F) + 1;
        if (n > count - done) n = count - done;
        if (header & 0x80) {
            if (available - pos < b) return false;
            out.run(src + pos, n);
            pos += b;
        } else {
            size_t bytes = n * b;
            if (available - pos < bytes) return false;
            out.literal(src + pos, n);
            pos += bytes;
        }
        done += n;
    }
    return true;
}

} // namespace

bool Image::readTGA(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips) {
    clear();
    if (size < 18) return imageFail("file too short for a TGA header");
    unsigned idLength = data[0], type = data[2];
    unsigned mapFirst = readU16(data + 3), mapLength = readU16(data + 5), mapEntryBits = data[7];
    int w = readU16(data + 12), h = readU16(data + 14);
    int depth = data[16];
    bool topDown = (data[17] & 0x20) != 0;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return imageFail("unsupported pixel depth %d", depth);

    size_t pos = 18 + idLength;
    size_t mapEntryBytes = (mapEntryBits + 7) / 8;
    size_t mapBytes = size_t(mapLength) * mapEntryBytes;
    bool hasMap = mapBytes > 0;
    if (hasMap && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 &&
        mapEntryBits != 32)
        return imageFail("unsupported colour-map entry size %u", mapEntryBits);
    if (pos > size || size - pos < mapBytes) return imageFail("file too short for its colour map");

    // The palette as B, G, R; entries the map does not cover stay black.
    unsigned char palette[256 * 3] = {0};
    for (unsigned i = 0; hasMap && i < mapLength && mapFirst + i < 256; i++) {
        const unsigned char* e = data + pos + i * mapEntryBytes;
        unsigned char* p = palette + (mapFirst + i) * 3;
        if (mapEntryBytes == 2) {
            unsigned char bgra[4];
            expand555(e, bgra);
            memcpy(p, bgra, 3);
        } else {
            memcpy(p, e, 3);
        }
    }
    pos += mapBytes;

    PixelFormat fmt = depth == 32 || depth == 16 ? RGBA8 : depth == 24 ? RGB8 : hasMap ? RGB8 : L8;
    if (!checkImageSize(w, h, fmt)) return false;
    int b = depth / 8;
    size_t count = size_t(w) * h;
    size_t available = size - pos;
    const unsigned char* stored = data + pos;
    bool runLength = (type & 8) != 0;
    if (runLength) {
        // A packet covers at most 128 pixels, which bounds what a short file can ask for.
        if (available < (count + 127) / 128 * (1 + b))
            return imageFail("run-length data too short for %dx%d", w, h);
    } else if (available < count * b) {
        return imageFail("file too short: %dx%d pixels of %d bits need %zu bytes, %zu present", w,
                         h, depth, count * b, available);
    }

    if (!allocatePixels(*this, w, h, fmt, allocateMips)) return false;
    TgaPixelWriter out{pixels, size_t(w),          size_t(h), topDown, depth,
                       b,      bytesPerPixel(fmt), rgbOrder,  hasMap,  palette};
    if (!runLength) {
        out.literal(stored, count);
    } else if (!unpackTgaRle(stored, available, out, count)) {
        clear();
        return imageFail("run-length data ends before the image is full");
    }
    return true;
}

// --- BMP -------------------------------------------------------------------------------

bool Image::readBMP(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips) {
    clear();
    if (size < 54) return imageFail("file too short for a BMP header");
    if (data[0] != 'B' || data[1] != 'M') return imageFail("not a BMP file");
    uint32_t dataOffset = readU32(data + 10), infoSize = readU32(data + 14);
    int64_t w = int32_t(readU32(data + 18)), h = int32_t(readU32(data + 22));
    int bits = readU16(data + 28);
    uint32_t compression = readU32(data + 30), colours = readU32(data + 46);
    bool topDown = h < 0;
    if (topDown) h = -h;
    if (infoSize < 40 || infoSize > size - 14)
        return imageFail("unsupported BMP header size %u", infoSize);

    PixelFormat fmt;
    if (bits == 24)
        fmt = RGB8;
    else if (bits == 32)
        fmt = RGBA8;
    else if (bits == 8 && compression == 0)
        fmt = RGB8;
    else if (bits == 8)
        return imageFail("compressed 8-bit BMP (method %u)", compression);
    else
        return imageFail("unsupported BMP bit depth %d", bits);
    if (!checkImageSize(w, h, fmt)) return false;

    size_t pos = 14 + size_t(infoSize);
    unsigned char palette[256 * 4] = {0};
    if (bits == 8) {
        if (colours == 0) colours = 256;
        if (colours > 256) return imageFail("BMP palette of %u colours", colours);
        if (size - pos < colours * 4) return imageFail("file too short for its palette");
        memcpy(palette, data + pos, colours * 4);
        pos += colours * 4;
        if (rgbOrder) swapRedBlue(palette, 256, 4);
    }
    if (dataOffset >= pos) pos = dataOffset; // else the field is unset or points into the header
    int b = bits / 8;
    size_t rowBytes = size_t(w) * b, stride = (rowBytes + 3) & ~size_t(3);
    if (pos > size || size - pos < stride * (h - 1) + rowBytes)
        return imageFail("file too short: %lldx%lld pixels of %d bits", (long long)w, (long long)h,
                         bits);

    if (!allocatePixels(*this, int(w), int(h), fmt, allocateMips)) return false;
    int outBytes = bytesPerPixel(fmt);
    for (int64_t k = 0; k < h; k++) {
        const unsigned char* s = data + pos + k * stride;
        unsigned char* o = pixels + size_t(topDown ? k : h - 1 - k) * w * outBytes;
        if (bits == 8) {
            for (int64_t x = 0; x < w; x++, o += 3)
                memcpy(o, palette + s[x] * 4, 3);
        } else if (rgbOrder) {
            if (b == 3)
                copySwapped3(o, s, size_t(w));
            else
                copySwapped4(o, s, size_t(w));
        } else {
            memcpy(o, s, rowBytes);
        }
    }
    return true;
}

// --- PCX -------------------------------------------------------------------------------

bool Image::readPCX(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips) {
    clear();
    if (size < 128) return imageFail("file too short for a PCX header");
    int bits = data[3], planes = data[65];
    int xMin = readU16(data + 4), yMin = readU16(data + 6);
    int xMax = readU16(data + 8), yMax = readU16(data + 10);
    size_t lineBytes = readU16(data + 66);
    if (bits != 8 || (planes != 1 && planes != 3))
        return imageFail("unsupported PCX layout: %d bits x %d planes", bits, planes);
    if (xMax < xMin || yMax < yMin) return imageFail("PCX window is empty");
    int w = xMax - xMin + 1, h = yMax - yMin + 1;
    if (!checkImageSize(w, h, RGB8)) return false;
    if (lineBytes < size_t(w))
        return imageFail("PCX bytes per line %zu below the width %d", lineBytes, w);

    const unsigned char* palette = nullptr;
    size_t end = size;
    if (planes == 1) {
        if (size < 128 + 768) return imageFail("file too short for a PCX palette");
        end = size - 768;
        palette = data + end;
    }
    size_t total = size_t(h) * planes * lineBytes; // values the stream must deliver
    // Two bytes give at most 63 values, which bounds what a short file can ask for.
    if ((end - 128) * 32 < total) return imageFail("run-length data too short for %dx%d", w, h);
    if (!allocatePixels(*this, w, h, RGB8, allocateMips)) return false;

    int redAt = rgbOrder ? 0 : 2, blueAt = rgbOrder ? 2 : 0;
    size_t pos = 128, x = 0;
    int plane = 0, row = 0;
    unsigned char* line = pixels;
    while (row < h) {
        if (pos >= end) return imageFail("run-length data ends before the image is full");
        unsigned value = data[pos++], count = 1;
        if (value >= 0xC0) {
            count = value - 0xC0;
            if (pos >= end) return imageFail("run-length data ends before the image is full");
            value = data[pos++];
        }
        for (; count > 0 && row < h; count--) {
            if (x < size_t(w)) {
                if (palette) {
                    const unsigned char* p = palette + value * 3;
                    unsigned char* o = line + x * 3;
                    o[redAt] = p[0];
                    o[1] = p[1];
                    o[blueAt] = p[2];
                } else {
                    line[x * 3 + (rgbOrder ? plane : 2 - plane)] = (unsigned char)value;
                }
            }
            if (++x == lineBytes) {
                x = 0;
                if (++plane == planes) {
                    plane = 0;
                    row++;
                    line += size_t(w) * 3;
                }
            }
        }
    }
    return true;
}
