// The four file writers, encoding into memory; Image::save and the write* functions put the
// bytes into the file in one go. TGA, BMP and PCX carry level 0 only, DDS every level.
// RGB565 is refused by the DDS writer: its 24-bit header would not describe 5-6-5 pixels.
// PCX planes are R, G, B: save() takes them from the bytes its rgbOrder names, so that a
// B, G, R image is not written with red and blue exchanged; writePCX(name) takes memory order.
#include "image/image_internal.h"

namespace {

// Each encoder calls this before it reads pixels or does arithmetic on the dimensions, so the code
// after it can rely on non-null pixels and a width and height of at least 1. The format is tested
// first, so an empty image in a refused format reports the format.
bool checkWritable(const Image& image, bool accepted, const char* kind) {
    if (!accepted)
        return imageFail("%s files cannot hold %s pixels", kind, formatName(image.format));
    if (!image.pixels || image.width <= 0 || image.height <= 0) return imageFail("empty image");
    return true;
}

// Appends one row of 3- or 4-byte pixels with the first and third byte exchanged or not.
void putRow(ByteWriter& out, const unsigned char* src, int width, int b, bool swap) {
    if (!swap) {
        out.put(src, size_t(width) * b);
        return;
    }
    unsigned char* o = out.grow(size_t(width) * b);
    if (b == 3)
        copySwapped3(o, src, size_t(width));
    else
        copySwapped4(o, src, size_t(width));
}

} // namespace

// --- DDS -------------------------------------------------------------------------------

bool encodeDDS(const Image& image, bool rgbOrder, ByteWriter& out) {
    PixelFormat f = image.format;
    bool accepted = f == L8 || f == LA8 || f == RGB8 || f == RGBA8 || isCompressedFormat(f);
    if (!checkWritable(image, accepted, "DDS")) return false;
    int c = channelCount(f);
    int full = image.fullMipCount();
    // Clamps the stored count to 1..full: with full at 9, a mipCount of 0 gives 1 and 12 gives 9.
    int levels = image.mipCount < 1 ? 1 : image.mipCount > full ? full : image.mipCount;
    bool mips = levels > 1;
    bool compressed = isCompressedFormat(f);
    // 128 is the 4-byte signature plus the 124-byte header.
    if (!out.reserve(128 + size_t(image.byteSize(0, levels)))) return false;
    out.put("DDS ", 4);
    out.u32(124);
    out.u32(mips ? 0x21007 : 0x1007);
    out.u32(image.height);
    out.u32(image.width);
    out.u32(0);
    out.u32(0);
    out.u32(mips ? levels : 0);
    out.zeros(44);
    out.u32(32);
    out.u32(compressed ? 4 : c == 1 ? 0x20000 : c == 2 ? 0x20001 : c == 3 ? 0x40 : 0x41);
    // Four bytes of the name go into the file, so renaming a compressed enumerator would change
    // the output.
    if (compressed)
        out.put(formatName(f), 4); // the enumerator names are the codes
    else
        out.u32(0);
    out.u32(8 * c);
    // With 3 or 4 channels the masks put red in the third byte and blue in the first, so pixels
    // must leave in B, G, R order. That is what the exchange for rgbOrder below provides.
    out.u32(c < 3 ? 0xFF : 0xFF0000);
    out.u32(c >= 3 ? 0xFF00 : 0);
    out.u32(c >= 3 ? 0xFF : 0);
    out.u32(c >= 3 ? 0xFF000000u : c == 2 ? 0xFF00 : 0);
    out.u32(mips ? 0x401008 : 0x1000);
    out.zeros(16);
    // The levels lie back to back without row padding, so they can be written as one run of n
    // bytes, or as one long row of n / b pixels.
    size_t n = size_t(image.byteSize(0, levels));
    if (rgbOrder && (f == RGB8 || f == RGBA8)) {
        int b = bytesPerPixel(f);
        // Exchanged on the way out, so the Image itself is never touched.
        putRow(out, image.pixels, int(n / b), b, true);
    } else {
        out.put(image.pixels, n);
    }
    return true;
}

// --- TGA -------------------------------------------------------------------------------

bool encodeTGA(const Image& image, bool rgbOrder, ByteWriter& out) {
    PixelFormat f = image.format;
    if (!checkWritable(image, f == L8 || f == RGB8 || f == RGBA8, "TGA")) return false;
    // Both dimensions are stored in 16-bit fields.
    if (image.width > 65535 || image.height > 65535) return imageFail("image too large for TGA");
    int b = bytesPerPixel(f);
    bool grey = f == L8;
    if (!out.reserve(18 + 768 + size_t(image.width) * image.height * b)) return false;
    out.u8(0);
    out.u8(grey ? 1 : 0);
    out.u8(grey ? 1 : 2);
    out.u16(0);
    out.u16(grey ? 256 : 0);
    out.u8(grey ? 24 : 0);
    out.u16(0);
    out.u16(0);
    out.u16(image.width);
    out.u16(image.height);
    out.u8(8 * b);
    out.u8(0);
    // Entry i is the grey i, so the L8 bytes can be written unchanged as palette indices.
    if (grey)
        for (int i = 0; i < 256; i++) {
            unsigned char e[3] = {(unsigned char)i, (unsigned char)i, (unsigned char)i};
            out.put(e, 3);
        }
    size_t rowBytes = size_t(image.width) * b;
    // Rows go out bottom first, matching the zero descriptor byte above. Excluding grey from the
    // exchange keeps 1-byte pixels off putRow's 4-byte path.
    for (int y = image.height - 1; y >= 0; y--)
        putRow(out, image.pixels + y * rowBytes, image.width, b, rgbOrder && !grey);
    return true;
}

// --- BMP -------------------------------------------------------------------------------

bool encodeBMP(const Image& image, bool rgbOrder, ByteWriter& out) {
    PixelFormat f = image.format;
    if (!checkWritable(image, f == L8 || f == RGB8 || f == RGBA8, "BMP")) return false;
    int b = bytesPerPixel(f);
    bool grey = f == L8;
    // Rounds each row up to a multiple of 4: 5 RGB8 pixels take 15 bytes and become 16, while 4
    // pixels take 12 and stay 12.
    size_t rowBytes = size_t(image.width) * b, padded = (rowBytes + 3) & ~size_t(3);
    size_t imageSize = padded * image.height, paletteSize = grey ? 1024 : 0;
    // The total file size has to fit the 32-bit field written below.
    if (54 + paletteSize + imageSize > 0xFFFFFFFFu) return imageFail("image too large for BMP");
    if (!out.reserve(54 + paletteSize + imageSize)) return false;
    out.put("BM", 2);
    out.u32(uint32_t(54 + paletteSize + imageSize));
    out.u16(0);
    out.u16(0);
    // Offset of the first pixel row: 54 for colour, 1078 when the 1024-byte grey palette comes
    // between.
    out.u32(uint32_t(54 + paletteSize));
    out.u32(40);
    out.u32(image.width);
    out.u32(image.height);
    out.u16(1);
    out.u16(8 * b);
    out.u32(0);
    out.u32(uint32_t(imageSize));
    out.u32(2835);
    out.u32(2835);
    out.u32(0);
    out.u32(0);
    if (grey)
        for (int i = 0; i < 256; i++) {
            unsigned char e[4] = {(unsigned char)i, (unsigned char)i, (unsigned char)i,
                                  (unsigned char)i};
            out.put(e, 4);
        }
    // A positive height in the header means the bottom row comes first.
    for (int y = image.height - 1; y >= 0; y--) {
        putRow(out, image.pixels + y * rowBytes, image.width, b, rgbOrder && !grey);
        out.zeros(padded - rowBytes);
    }
    return true;
}

// --- PCX -------------------------------------------------------------------------------

namespace {

// Run-length encodes one plane line (bytes `stride` apart); at most 2 x width bytes out.
void encodePcxLine(ByteWriter& out, const unsigned char* src, int width, int stride) {
    int x = 0;
    while (x < width) {
        unsigned char v = src[size_t(x) * stride];
        int run = 1;
        while (x + run < width && src[size_t(x + run) * stride] == v)
            run++;
        x += run;
        // A lone value of 0xC0 or more would be read back as a run count, so it falls through and
        // is written as a run of 1.
        if (run == 1 && v < 0xC0) {
            out.u8(v);
            continue;
        }
        while (run > 0) {
            // A count byte holds at most 63 (0xC0 + 63 = 0xFF), so a run of 130 is split into 63,
            // 63 and 4.
            int n = run > 63 ? 63 : run;
            out.u8(0xC0 + n);
            out.u8(v);
            run -= n;
        }
    }
}

} // namespace

bool encodePCX(const Image& image, bool rgbOrder, ByteWriter& out) {
    PixelFormat f = image.format;
    if (!checkWritable(image, f == L8 || f == RGB8 || f == RGBA8, "PCX")) return false;
    if (image.width > 65535 || image.height > 65535) return imageFail("image too large for PCX");
    int b = bytesPerPixel(f);
    int planes = f == L8 ? 1 : 3;
    // Header, worst-case lines, and 769 bytes for the grey palette with its marker; colour images
    // reserve that tail too.
    if (!out.reserve(128 + 2 * size_t(image.width) * planes * image.height + 769)) return false;
    out.u8(10);
    out.u8(5);
    out.u8(1);
    out.u8(8);
    out.u16(0);
    out.u16(0);
    // The header stores the last column and row, not the size: a width of 320 is written as 319.
    out.u16(image.width - 1);
    out.u16(image.height - 1);
    out.u16(72);
    out.u16(72);
    for (int j = 0; j < 16; j++) {
        unsigned char e[3] = {(unsigned char)(15 - j), (unsigned char)(15 - j),
                              (unsigned char)(15 - j)};
        out.put(e, 3);
    }
    out.u8(0);
    out.u8(planes);
    out.u16(image.width);
    out.u16(1);
    // Fills the header from byte 70 to 128, where the line data starts.
    out.zeros(58);
    size_t rowBytes = size_t(image.width) * b;
    // Each row is written plane by plane. For B, G, R memory the offsets run 2, 1, 0, so red still
    // comes first. The stride b steps over the alpha byte of RGBA8, which is not stored.
    for (int y = 0; y < image.height; y++)
        for (int p = 0; p < planes; p++)
            encodePcxLine(out, image.pixels + y * rowBytes + (rgbOrder || planes == 1 ? p : 2 - p),
                          image.width, b);
    // The palette must be the last thing written, since readers look for the marker 12 at 769
    // bytes before the end of the file.
    if (f == L8) {
        out.u8(12);
        for (int i = 0; i < 256; i++) {
            unsigned char e[3] = {(unsigned char)i, (unsigned char)i, (unsigned char)i};
            out.put(e, 3);
        }
    }
    return true;
}
