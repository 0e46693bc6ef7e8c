// The four file readers. Each parses a byte buffer and checks every size and count it reads
// against the bytes that remain, so a damaged or hostile file gives false, never a read or
// write outside a buffer; a file shorter than its header announces is rejected.
//
// Choices where the formats leave room (the same for every caller):
// - Zero sizes, sides above MaxImageSide and chains over 2 GiB are refused before allocating.
// - DDS: the levels read are min(header count, full chain) when mips are wanted. The
//   extended ("DX10") header is read for the DXGI formats the Image holds; BC4 blocks are
//   decoded to L8 and BC7 blocks to RGBA8 as they are read. 16-bit pixels with colour masks
//   (and 24- or 32-bit ones with other than the B, G, R(, A) masks) are placed by them;
//   32 bits without an alpha mask or flag are opaque. Cube maps, volumes, arrays, palettes
//   and every other format are refused with a message that names them.
// - TGA: the ID field is skipped and the colour map read as stored (15, 16, 24 or 32-bit
//   entries, from its first-entry index); indices the map does not cover give black. Both
//   origin bits of the descriptor are honoured; 16-bit grey files are grey and alpha (LA8).
//   Run-length packets reaching past the image are clipped; a stream that ends before the
//   image is full is rejected.
// - BMP: the info-header size, colours-used count (at most 256) and pixel-data offset are
//   honoured; a negative height means top-down rows; indices past the palette give black.
//   Bit fields (compression 3 and 6, masks inside the header or after a 40-byte one) place
//   each channel of 16- and 32-bit pixels; without an alpha mask the picture is opaque, and
//   plain 16-bit pixels are 5-5-5. A plain 32-bit picture whose fourth bytes are all 0 is
//   opaque (writers leave the unused byte 0); otherwise they are its alpha.
// - PCX: the width is max x - min x + 1; each plane line is bytes-per-line long (at least
//   the width; the bytes past the width are dropped); runs continue across line ends and are
//   clipped at the end of the image; counts of 0 write nothing.
#include "image/image_internal.h"

#include <cstdio>
#include <utility>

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

// --- Channels placed by bit masks (BMP bit fields, DDS pixel formats) -------------------

namespace {

// One channel of a packed pixel: where its bits are and how they become 8 bits. A channel
// of at most 8 bits is widened by repeating its bits (5 bits abcde give abcdeabc), as other
// decoders do; a wider one keeps its top 8 bits.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    unsigned char widened[256];

    void setup(uint32_t m) {
        mask = m;
        shift = bits = 0;
        widened[0] = 0;
        if (!m) return;
        while (!((m >> shift) & 1))
            shift++;
        while (bits + shift < 32 && ((m >> (shift + bits)) & 1))
            bits++;
        if (bits <= 8)
            for (unsigned v = 0; v < (1u << bits); v++) {
                unsigned out = 0;
                for (int at = 8 - bits; at > -bits; at -= bits)
                    out |= at >= 0 ? v << at : v >> -at;
                widened[v] = (unsigned char)out;
            }
    }
    unsigned char get(uint32_t pixel) const {
        uint32_t v = (pixel & mask) >> shift;
        return bits <= 8 ? widened[v] : (unsigned char)(v >> (bits - 8));
    }
};

// The red, green, blue and alpha masks of a packed pixel of `pixelBits` bits. A channel
// without a mask reads 0 (alpha: 255, opaque).
struct MaskLayout {
    MaskChannel channel[4];
    bool hasAlpha = false;
};

// Checks that the masks can place the channels: each one run of bits inside the pixel, no two
// overlapping, some colour at all. `kind` names the file for the message.
bool setupMasks(MaskLayout& layout, const uint32_t masks[4], int pixelBits, const char* kind) {
    static const char* const names[] = {"red", "green", "blue", "alpha"};
    uint32_t used = 0;
    uint32_t inside = pixelBits >= 32 ? 0xFFFFFFFFu : (1u << pixelBits) - 1;
    if (!(masks[0] | masks[1] | masks[2]))
        return imageFail("%s bit fields cannot be placed: no red, green or blue mask", kind);
    for (int c = 0; c < 4; c++) {
        uint32_t m = masks[c];
        if (m & ~inside)
            return imageFail("%s bit fields cannot be placed: %s mask 0x%X lies outside the "
                             "%d-bit pixel",
                             kind, names[c], m, pixelBits);
        if (m & used)
            return imageFail("%s bit fields cannot be placed: %s mask 0x%X overlaps another", kind,
                             names[c], m);
        uint32_t low = m & (~m + 1); // lowest set bit; one run means m + low is a power of two
        uint32_t next = m + low;
        if (m && (next & (next - 1)) != 0)
            return imageFail("%s bit fields cannot be placed: %s mask 0x%X is not one run of bits",
                             kind, names[c], m);
        used |= m;
        layout.channel[c].setup(m);
    }
    layout.hasAlpha = masks[3] != 0;
    return true;
}

// n packed little-endian pixels of `storedBytes` bytes into 3- or 4-byte output pixels.
void decodeMasked(const MaskLayout& layout, const unsigned char* s, size_t n, int storedBytes,
                  unsigned char* o, int outBytes, bool rgbOrder) {
    int redAt = rgbOrder ? 0 : 2, blueAt = rgbOrder ? 2 : 0;
    for (size_t i = 0; i < n; i++, s += storedBytes, o += outBytes) {
        uint32_t p = s[0] | (uint32_t(s[1]) << 8);
        if (storedBytes > 2) p |= uint32_t(s[2]) << 16;
        if (storedBytes > 3) p |= uint32_t(s[3]) << 24;
        o[redAt] = layout.channel[0].get(p);
        o[1] = layout.channel[1].get(p);
        o[blueAt] = layout.channel[2].get(p);
        if (outBytes == 4) o[3] = layout.hasAlpha ? layout.channel[3].get(p) : 255;
    }
}

} // namespace

// --- DDS -------------------------------------------------------------------------------

namespace {

// Names of the DXGI format numbers of the extended header, for the messages that refuse one.
const char* dxgiName(uint32_t f) {
    static const char* const names[] = {
        "UNKNOWN",
        "R32G32B32A32_TYPELESS",
        "R32G32B32A32_FLOAT",
        "R32G32B32A32_UINT",
        "R32G32B32A32_SINT",
        "R32G32B32_TYPELESS",
        "R32G32B32_FLOAT",
        "R32G32B32_UINT",
        "R32G32B32_SINT",
        "R16G16B16A16_TYPELESS",
        "R16G16B16A16_FLOAT",
        "R16G16B16A16_UNORM",
        "R16G16B16A16_UINT",
        "R16G16B16A16_SNORM",
        "R16G16B16A16_SINT",
        "R32G32_TYPELESS",
        "R32G32_FLOAT",
        "R32G32_UINT",
        "R32G32_SINT",
        "R32G8X24_TYPELESS",
        "D32_FLOAT_S8X24_UINT",
        "R32_FLOAT_X8X24_TYPELESS",
        "X32_TYPELESS_G8X24_UINT",
        "R10G10B10A2_TYPELESS",
        "R10G10B10A2_UNORM",
        "R10G10B10A2_UINT",
        "R11G11B10_FLOAT",
        "R8G8B8A8_TYPELESS",
        "R8G8B8A8_UNORM",
        "R8G8B8A8_UNORM_SRGB",
        "R8G8B8A8_UINT",
        "R8G8B8A8_SNORM",
        "R8G8B8A8_SINT",
        "R16G16_TYPELESS",
        "R16G16_FLOAT",
        "R16G16_UNORM",
        "R16G16_UINT",
        "R16G16_SNORM",
        "R16G16_SINT",
        "R32_TYPELESS",
        "D32_FLOAT",
        "R32_FLOAT",
        "R32_UINT",
        "R32_SINT",
        "R24G8_TYPELESS",
        "D24_UNORM_S8_UINT",
        "R24_UNORM_X8_TYPELESS",
        "X24_TYPELESS_G8_UINT",
        "R8G8_TYPELESS",
        "R8G8_UNORM",
        "R8G8_UINT",
        "R8G8_SNORM",
        "R8G8_SINT",
        "R16_TYPELESS",
        "R16_FLOAT",
        "D16_UNORM",
        "R16_UNORM",
        "R16_UINT",
        "R16_SNORM",
        "R16_SINT",
        "R8_TYPELESS",
        "R8_UNORM",
        "R8_UINT",
        "R8_SNORM",
        "R8_SINT",
        "A8_UNORM",
        "R1_UNORM",
        "R9G9B9E5_SHAREDEXP",
        "R8G8_B8G8_UNORM",
        "G8R8_G8B8_UNORM",
        "BC1_TYPELESS",
        "BC1_UNORM",
        "BC1_UNORM_SRGB",
        "BC2_TYPELESS",
        "BC2_UNORM",
        "BC2_UNORM_SRGB",
        "BC3_TYPELESS",
        "BC3_UNORM",
        "BC3_UNORM_SRGB",
        "BC4_TYPELESS",
        "BC4_UNORM",
        "BC4_SNORM",
        "BC5_TYPELESS",
        "BC5_UNORM",
        "BC5_SNORM",
        "B5G6R5_UNORM",
        "B5G5R5A1_UNORM",
        "B8G8R8A8_UNORM",
        "B8G8R8X8_UNORM",
        "R10G10B10_XR_BIAS_A2_UNORM",
        "B8G8R8A8_TYPELESS",
        "B8G8R8A8_UNORM_SRGB",
        "B8G8R8X8_TYPELESS",
        "B8G8R8X8_UNORM_SRGB",
        "BC6H_TYPELESS",
        "BC6H_UF16",
        "BC6H_SF16",
        "BC7_TYPELESS",
        "BC7_UNORM",
        "BC7_UNORM_SRGB",
        "AYUV",
        "Y410",
        "Y416",
        "NV12",
        "P010",
        "P016",
        "420_OPAQUE",
        "YUY2",
        "Y210",
        "Y216",
        "NV11",
        "AI44",
        "IA44",
        "P8",
        "A8P8",
        "B4G4R4A4_UNORM",
    };
    return f < sizeof(names) / sizeof(names[0]) ? names[f] : "unknown";
}

// The older numeric format codes some writers put where the four characters go.
const char* d3dFormatName(uint32_t f) {
    switch (f) {
    case 36:
        return "A16B16G16R16";
    case 110:
        return "Q16W16V16U16";
    case 111:
        return "R16F";
    case 112:
        return "G16R16F";
    case 113:
        return "A16B16G16R16F";
    case 114:
        return "R32F";
    case 115:
        return "G32R32F";
    case 116:
        return "A32B32G32R32F";
    case 117:
        return "CxV8U8";
    default:
        return "unknown";
    }
}

// How the stored bytes of a DDS file become the Image's pixels.
enum class DdsData {
    AsStored,     // the bytes are the format's (B, G, R(, A) for RGB8 and RGBA8)
    RgbaOrder,    // RGBA8 stored R, G, B, A
    Bc4,          // one-channel blocks of the DXT5 alpha layout, decoded to L8
    Bc7,          // BC7 blocks, decoded to RGBA8
    Masked,       // packed pixels placed by the header's masks, to RGB8 or RGBA8
    OpaqueStored, // 32-bit B, G, R and an unused byte: RGBA8 with alpha 255
};

bool isCode(const unsigned char* code, const char* text) {
    return memcmp(code, text, 4) == 0;
}

bool refuseCode(const unsigned char* code) {
    bool printable = true;
    for (int i = 0; i < 4; i++)
        printable = printable && code[i] >= 32 && code[i] < 127;
    if (printable)
        return imageFail("unsupported DDS format '%c%c%c%c'", code[0], code[1], code[2], code[3]);
    uint32_t n = readU32(code);
    return imageFail("unsupported DDS format: D3DFMT %u (%s)", n, d3dFormatName(n));
}

} // namespace

bool Image::readDDS(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips) {
    clear();
    if (size < 128) return imageFail("file too short for a DDS header");
    if (memcmp(data, "DDS ", 4) != 0) return imageFail("not a DDS file");
    uint32_t h = readU32(data + 12), w = readU32(data + 16), headerMips = readU32(data + 28);
    uint32_t pixelFlags = readU32(data + 80), bits = readU32(data + 88);
    uint32_t masks[4] = {readU32(data + 92), readU32(data + 96), readU32(data + 100),
                         readU32(data + 104)};
    uint32_t alphaMask = masks[3], caps2 = readU32(data + 112);
    const unsigned char* code = data + 84;
    const uint32_t fourCCFlag = 0x4, paletteFlag = 0x20, rgbFlag = 0x40, alphaFlag = 0x1;
    if (caps2 & 0x200) return imageFail("unsupported DDS format: cube map");
    if (caps2 & 0x200000) return imageFail("unsupported DDS format: volume texture");

    size_t offset = 128;
    PixelFormat fmt;
    DdsData stored = DdsData::AsStored;
    MaskLayout layout;
    if (isCode(code, "DXT1")) {
        fmt = DXT1;
    } else if (isCode(code, "ATI2") || isCode(code, "BC5U")) {
        fmt = ATI2;
    } else if (isCode(code, "DXT3")) {
        fmt = DXT3;
    } else if (isCode(code, "DXT5")) {
        fmt = DXT5;
    } else if (isCode(code, "ATI1") || isCode(code, "BC4U")) {
        fmt = L8;
        stored = DdsData::Bc4;
    } else if (isCode(code, "DX10")) {
        if (size < 148) return imageFail("file too short for a DDS extended header");
        uint32_t dxgi = readU32(data + 128), dimension = readU32(data + 132);
        uint32_t misc = readU32(data + 136), arraySize = readU32(data + 140);
        offset = 148;
        if (dimension == 4)
            return imageFail("unsupported DDS format: volume texture of DXGI %u (%s)", dxgi,
                             dxgiName(dxgi));
        if (misc & 0x4)
            return imageFail("unsupported DDS format: cube map of DXGI %u (%s)", dxgi,
                             dxgiName(dxgi));
        if (arraySize > 1)
            return imageFail("unsupported DDS format: array of %u textures", arraySize);
        switch (dxgi) {
        case 70:
        case 71:
        case 72:
            fmt = DXT1;
            break;
        case 73:
        case 74:
        case 75:
            fmt = DXT3;
            break;
        case 76:
        case 77:
        case 78:
            fmt = DXT5;
            break;
        case 82:
        case 83:
            fmt = ATI2;
            break;
        case 79:
        case 80:
            fmt = L8;
            stored = DdsData::Bc4;
            break;
        case 97:
        case 98:
        case 99:
            fmt = RGBA8;
            stored = DdsData::Bc7;
            break;
        case 27:
        case 28:
        case 29:
            fmt = RGBA8;
            stored = DdsData::RgbaOrder;
            break;
        case 87:
        case 90:
        case 91:
            fmt = RGBA8;
            break;
        case 60:
        case 61:
            fmt = L8;
            break;
        case 48:
        case 49:
            fmt = LA8;
            break;
        default:
            return imageFail("unsupported DDS format: DXGI %u (%s)", dxgi, dxgiName(dxgi));
        }
    } else if (readU32(code) != 0 && ((pixelFlags & fourCCFlag) || bits == 0)) {
        return refuseCode(code);
    } else if (pixelFlags & paletteFlag) {
        return imageFail("unsupported DDS format: %u-bit palette indices", bits);
    } else if (bits == 8) {
        fmt = L8;
    } else if (bits == 16) {
        // Colour masks (5-6-5, 5-5-5, 4-4-4-4, 1-5-5-5, ...) are placed by them; otherwise
        // one 16-bit channel, or grey and alpha bytes.
        bool colour = (masks[1] || masks[2]) && setupMasks(layout, masks, 16, "DDS");
        if (colour) {
            fmt = layout.hasAlpha ? RGBA8 : RGB8;
            stored = DdsData::Masked;
        } else {
            fmt = alphaMask ? LA8 : L16;
        }
    } else if (bits == 24 || bits == 32) {
        fmt = bits == 24 ? RGB8 : RGBA8;
        bool plain = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF &&
                     (bits == 24 || alphaMask == 0xFF000000u || alphaMask == 0);
        bool noAlpha =
            bits == 32 && (pixelFlags & rgbFlag) && !(pixelFlags & alphaFlag) && alphaMask == 0;
        if ((pixelFlags & rgbFlag) && !plain && setupMasks(layout, masks, int(bits), "DDS")) {
            stored = DdsData::Masked;
            if (noAlpha) layout.hasAlpha = false;
        } else if (noAlpha) {
            stored = DdsData::OpaqueStored;
        }
    } else {
        return imageFail("unsupported DDS bits per pixel %u", bits);
    }
    if (!checkImageSize(w, h, fmt)) return false;

    int full = fullChainLength(int(w), int(h));
    int levels = 1;
    if (headerMips > 0 && allocateMips)
        levels = headerMips < uint32_t(full) ? int(headerMips) : full;
    // What the file must hold: the blocks of the decoded kinds are sized as the formats of
    // the same block size.
    int storedFormat = stored == DdsData::Bc4      ? DXT1
                       : stored == DdsData::Bc7    ? DXT5
                       : stored == DdsData::Masked ? (bits == 16   ? L16
                                                      : bits == 24 ? RGB8
                                                                   : RGBA8)
                                                   : fmt;
    size_t need = size_t(chainBytes(int(w), int(h), 0, levels, storedFormat));
    size_t n = size_t(chainBytes(int(w), int(h), 0, levels, fmt));
    if (size - offset < need) {
        // The kind named is what the file stores, whose size is the one that is short.
        char kind[24];
        if (stored == DdsData::Masked)
            snprintf(kind, sizeof kind, "%u-bit pixels", bits);
        else
            snprintf(kind, sizeof kind, "%s",
                     stored == DdsData::Bc4   ? "BC4 blocks"
                     : stored == DdsData::Bc7 ? "BC7 blocks"
                                              : formatName(fmt));
        return imageFail("file too short: %d level%s of %ux%u %s need %zu bytes, %zu present",
                         levels, levels > 1 ? "s" : "", w, h, kind, need, size - offset);
    }
    // Uncompressed images get room for the whole chain so that it can be generated in place.
    size_t total =
        allocateMips && fmt <= RGBA32F ? size_t(chainBytes(int(w), int(h), 0, AllLevels, fmt)) : n;
    unsigned char* p = (unsigned char*)malloc(total);
    if (!p) return imageFail("out of memory for %ux%u %s", w, h, formatName(fmt));
    memset(p + n, 0, total - n);
    setPixels(p, int(w), int(h), fmt, true, false);
    mipCount = levels;
    const unsigned char* src = data + offset;
    switch (stored) {
    case DdsData::AsStored:
    case DdsData::OpaqueStored:
        memcpy(p, src, n);
        if (rgbOrder && (fmt == RGB8 || fmt == RGBA8))
            swapRedBlue(pixels, n / bytesPerPixel(fmt), bytesPerPixel(fmt));
        if (stored == DdsData::OpaqueStored)
            for (size_t i = 3; i < n; i += 4)
                p[i] = 255;
        break;
    case DdsData::RgbaOrder:
        memcpy(p, src, n);
        if (!rgbOrder) swapRedBlue(pixels, n / 4, 4);
        break;
    default:
        for (int level = 0; level < levels; level++) {
            int lw = levelWidth(level), lh = levelHeight(level);
            unsigned char* dst = levelPointer(level);
            if (stored == DdsData::Bc4)
                decodeBc4Level(src, lw, lh, dst);
            else if (stored == DdsData::Bc7)
                decodeBc7Level(src, lw, lh, rgbOrder, dst);
            else
                decodeMasked(layout, src, size_t(lw) * lh, int(bits / 8), dst, bytesPerPixel(fmt),
                             rgbOrder);
            src += chainBytes(int(w), int(h), level, 1, storedFormat);
        }
        break;
    }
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
    bool greyAlpha;               // 16-bit grey pictures: a grey byte and an alpha byte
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
            if (greyAlpha) {
                memcpy(o, s, n * 2);
                break;
            }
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
    bool topDown = (data[17] & 0x20) != 0, rightToLeft = (data[17] & 0x10) != 0;
    bool grey = (type & ~8u) == 3;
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

    PixelFormat fmt = depth == 32             ? RGBA8
                      : depth == 16 && grey   ? LA8
                      : depth == 16           ? RGBA8
                      : depth == 24 || hasMap ? RGB8
                                              : L8;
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
    TgaPixelWriter out{pixels,   size_t(w), size_t(h),  topDown, depth, b, bytesPerPixel(fmt),
                       rgbOrder, hasMap,    fmt == LA8, palette};
    if (!runLength) {
        out.literal(stored, count);
    } else if (!unpackTgaRle(stored, available, out, count)) {
        clear();
        return imageFail("run-length data ends before the image is full");
    }
    if (rightToLeft) {
        int n = bytesPerPixel(fmt);
        for (int y = 0; y < h; y++) {
            unsigned char* row = pixels + size_t(y) * w * n;
            for (int l = 0, r = w - 1; l < r; l++, r--)
                for (int c = 0; c < n; c++)
                    std::swap(row[l * n + c], row[r * n + c]);
        }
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
    if (compression == 4) return imageFail("BMP with JPEG data inside (compression 4) is not read");
    if (compression == 5) return imageFail("BMP with PNG data inside (compression 5) is not read");

    size_t pos = 14 + size_t(infoSize);
    PixelFormat fmt;
    MaskLayout layout;
    bool masked = false;     // 16-bit pixels and 32-bit bit fields: channels placed by masks
    bool plainOrder = false; // 32-bit bit fields in the B, G, R(, A) bytes of the plain layout
    if (bits == 24) {
        fmt = RGB8;
    } else if (bits == 8 && compression == 0) {
        fmt = RGB8;
    } else if (bits == 8) {
        return imageFail("compressed 8-bit BMP (method %u)", compression);
    } else if ((bits == 16 || bits == 32) && (compression == 3 || compression == 6)) {
        // The masks lie inside a header of 52 bytes or more, else right after the 40 bytes.
        int count = compression == 6 || infoSize >= 56 ? 4 : 3;
        size_t end = 54 + 4 * size_t(count);
        if (size < end) return imageFail("file too short for its BMP bit fields");
        if (end > pos) pos = end;
        uint32_t masks[4] = {readU32(data + 54), readU32(data + 58), readU32(data + 62),
                             count == 4 ? readU32(data + 66) : 0};
        if (!setupMasks(layout, masks, bits, "BMP")) return false;
        masked = true;
        plainOrder = bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF &&
                     (masks[3] == 0xFF000000u || masks[3] == 0);
        fmt = bits == 32 || layout.hasAlpha ? RGBA8 : RGB8;
    } else if (bits == 16 && compression == 0) {
        const uint32_t masks[4] = {0x7C00, 0x3E0, 0x1F, 0}; // 5-5-5, the top bit unused
        setupMasks(layout, masks, 16, "BMP");
        masked = true;
        fmt = RGB8;
    } else if (bits == 32) {
        fmt = RGBA8;
    } else if (bits == 16) {
        return imageFail("unsupported BMP compression %u for 16-bit pixels", compression);
    } else {
        return imageFail("unsupported BMP bit depth %d", bits);
    }
    if (!checkImageSize(w, h, fmt)) return false;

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

    // The fourth byte of a plain 32-bit pixel is unused, and writers leave it 0: a picture
    // whose fourth bytes are all 0 is opaque, any other keeps them as its alpha.
    bool opaque = masked ? !layout.hasAlpha : false;
    if (bits == 32 && !masked) {
        opaque = true;
        for (int64_t k = 0; k < h && opaque; k++) {
            const unsigned char* s = data + pos + k * stride;
            for (int64_t x = 0; x < w; x++)
                if (s[4 * x + 3]) {
                    opaque = false;
                    break;
                }
        }
    }

    if (!allocatePixels(*this, int(w), int(h), fmt, allocateMips)) return false;
    int outBytes = bytesPerPixel(fmt);
    for (int64_t k = 0; k < h; k++) {
        const unsigned char* s = data + pos + k * stride;
        unsigned char* o = pixels + size_t(topDown ? k : h - 1 - k) * w * outBytes;
        if (bits == 8) {
            for (int64_t x = 0; x < w; x++, o += 3)
                memcpy(o, palette + s[x] * 4, 3);
        } else if (masked && !plainOrder) {
            decodeMasked(layout, s, size_t(w), b, o, outBytes, rgbOrder);
        } else if (rgbOrder) {
            if (b == 3)
                copySwapped3(o, s, size_t(w));
            else
                copySwapped4(o, s, size_t(w));
        } else {
            memcpy(o, s, rowBytes);
        }
    }
    if (bits == 32 && opaque)
        for (size_t i = 0, n = size_t(w) * h; i < n; i++)
            pixels[4 * i + 3] = 255;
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
