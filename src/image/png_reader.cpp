// The PNG reader: every PNG kind (grey, grey and alpha, colour, palette, 1 to 16 bits a
// channel, interlaced) as L8, LA8, RGB8 or RGBA8, through stb_image's decoder, which checks
// the file's sizes, chunks and compressed data against the bytes it is given. 16-bit
// channels keep their high byte; a palette becomes its colours; a colour key (the
// transparency chunk of a grey or colour picture) becomes an alpha channel.
#include "image/image_internal.h"

#include <climits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
// Private to this file, so the tools that compile their own copy link beside it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS MaxImageSide
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

inline uint32_t readBigU32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Walks the chunks up to the end chunk. False when one runs past the end of the file: the
// decoder would make room for it before finding its bytes missing (a few bytes could ask for
// gigabytes). Sets `emptyData` when an image-data chunk holds nothing: the decoder copies an
// empty first one from a buffer it has not yet made.
bool checkChunks(const unsigned char* data, size_t size, bool* emptyData) {
    *emptyData = false;
    for (size_t pos = 8; pos < size;) {
        if (size - pos < 12) return false; // a chunk cut short, its checksum at least
        uint32_t length = readBigU32(data + pos);
        if (length > size - pos - 12) return false;
        const unsigned char* type = data + pos + 4;
        if (length == 0 && memcmp(type, "IDAT", 4) == 0) *emptyData = true;
        if (memcmp(type, "IEND", 4) == 0) break;
        pos += 12 + size_t(length);
    }
    return true;
}

// A copy of the file without its empty image-data chunks (the chunks already checked).
unsigned char* withoutEmptyDataChunks(const unsigned char* data, size_t size, size_t* newSize) {
    unsigned char* copy = (unsigned char*)malloc(size);
    if (!copy) return nullptr;
    size_t pos = 8, out = 8;
    memcpy(copy, data, 8);
    while (size - pos >= 12) {
        uint32_t length = readBigU32(data + pos);
        if (length > size - pos - 12) break;
        size_t chunk = 12 + size_t(length);
        if (length != 0 || memcmp(data + pos + 4, "IDAT", 4) != 0) {
            memcpy(copy + out, data + pos, chunk);
            out += chunk;
        }
        pos += chunk;
    }
    memcpy(copy + out, data + pos, size - pos); // whatever follows, as it is
    *newSize = out + (size - pos);
    return copy;
}

// The decoding proper, of a file without empty image-data chunks.
bool decodePng(Image& image, const unsigned char* data, size_t size, bool rgbOrder,
               bool allocateMips) {
    int w, h, channels;
    if (!stbi_info_from_memory(data, int(size), &w, &h, &channels))
        return imageFail("damaged PNG file (%s)", stbi_failure_reason());
    static const PixelFormat formats[5] = {FormatNone, L8, LA8, RGB8, RGBA8};
    if (channels < 1 || channels > 4) return imageFail("PNG of %d channels", channels);
    PixelFormat fmt = formats[channels];
    if (!checkImageSize(w, h, fmt)) return false;
    unsigned char* decoded = stbi_load_from_memory(data, int(size), &w, &h, &channels, 0);
    if (!decoded) return imageFail("damaged PNG file (%s)", stbi_failure_reason());
    // A colour key (a transparency chunk of a grey or colour picture) adds an alpha
    // channel that the header does not show.
    bool keyed = (fmt == L8 && channels == 2) || (fmt == RGB8 && channels == 4);
    if (channels < 1 || channels > 4 || (formats[channels] != fmt && !keyed)) {
        stbi_image_free(decoded);
        return imageFail("damaged PNG file (its header and data disagree)");
    }
    fmt = formats[channels];
    if (keyed && !checkImageSize(w, h, fmt)) {
        stbi_image_free(decoded);
        return false;
    }
    size_t level0 = size_t(chainBytes(w, h, 0, 1, fmt));
    size_t total = allocateMips ? size_t(chainBytes(w, h, 0, AllLevels, fmt)) : level0;
    unsigned char* p = (unsigned char*)malloc(total);
    if (!p) {
        stbi_image_free(decoded);
        return imageFail("out of memory for %dx%d %s", w, h, formatName(fmt));
    }
    if (!rgbOrder && channels >= 3) {
        if (channels == 3)
            copySwapped3(p, decoded, size_t(w) * h);
        else
            copySwapped4(p, decoded, size_t(w) * h);
    } else {
        memcpy(p, decoded, level0);
    }
    stbi_image_free(decoded);
    memset(p + level0, 0, total - level0);
    image.setPixels(p, w, h, fmt, true, false);
    image.mipCount = allocateMips ? 0 : 1;
    return true;
}

} // namespace

bool Image::readPNG(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips) {
    clear();
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || memcmp(data, signature, 8) != 0) return imageFail("not a PNG file");
    if (size > size_t(INT_MAX)) return imageFail("the file is larger than 2 GiB");
    bool emptyData;
    if (!checkChunks(data, size, &emptyData))
        return imageFail("damaged PNG file (a chunk runs past the end of the file)");
    size_t cleanSize = 0;
    unsigned char* clean = emptyData ? withoutEmptyDataChunks(data, size, &cleanSize) : nullptr;
    if (emptyData && !clean) return imageFail("out of memory for a PNG file of %zu bytes", size);
    bool ok =
        decodePng(*this, clean ? clean : data, clean ? cleanSize : size, rgbOrder, allocateMips);
    free(clean);
    return ok;
}
