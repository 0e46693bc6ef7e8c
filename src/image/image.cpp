// The Image object: format tables, level size rules, buffer ownership, and the file-level
// entry points (load and save by extension) that hand bytes to the readers and writers.
#include "image/image_internal.h"

#include "foundation/native_path.h"
#include "foundation/whole_file.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <strings.h>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

// --- Format tables ---------------------------------------------------------------------

namespace {

// One row of the table below. Its `bytes` field means nothing without `compressed`, which is why
// bytesPerPixel and blockBytes each test the flag and give 0 for the other kind.
struct FormatInfo {
    const char* name;
    int channels;
    int bytes; // per pixel, or per block for the compressed formats
    bool compressed;
};

// Indexed directly by PixelFormat value, so the rows must stay in the order of the enum: DXT5 is
// 20 and has to be the row at index 20. A new format needs its row at the matching place.
const FormatInfo formatTable[] = {
    {"FormatNone", 0, 0, false}, {"L8", 1, 1, false},           {"LA8", 2, 2, false},
    {"RGB8", 3, 3, false},       {"RGBA8", 4, 4, false},        {"L16", 1, 2, false},
    {"LA16", 2, 4, false},       {"RGB16", 3, 6, false},        {"RGBA16", 4, 8, false},
    {"L16F", 1, 2, false},       {"LA16F", 2, 4, false},        {"RGB16F", 3, 6, false},
    {"RGBA16F", 4, 8, false},    {"L32F", 1, 4, false},         {"LA32F", 2, 8, false},
    {"RGB32F", 3, 12, false},    {"RGBA32F", 4, 16, false},     {"RGB565", 3, 2, false},
    {"DXT1", 3, 8, true},        {"DXT3", 4, 16, true},         {"DXT5", 4, 16, true},
    {"ATI2", 2, 16, true},       {"OneChannel16", 1, 2, false}, {"OneChannel24", 1, 3, false},
};
const int formatTableSize = int(sizeof(formatTable) / sizeof(formatTable[0]));

// Callers pass plain ints, so values outside the table end here as null, and each caller turns
// that into its own neutral answer.
const FormatInfo* info(int format) {
    return format >= 0 && format < formatTableSize ? &formatTable[format] : nullptr;
}

// One buffer per thread, zeroed at thread start, so it reads as an empty string until the first
// failure. lastImageError hands out this very buffer, so its text changes with the next failure on
// the same thread.
thread_local char errorText[160];

int levelSize(int size, int level) {
    if (level < 0) level = 0;
    // Shifting an int by 32 or more is undefined, and by level 31 any positive size has shrunk to
    // 1 anyway.
    if (level > 30) return 1;
    int s = size >> level;
    // The shorter side stays at 1 while the longer one keeps halving: 5 gives 5, 2, 1, 1. A size
    // of 0 also comes out as 1.
    return s > 1 ? s : 1;
}

// Smallest power of two not below size, or half of it when size is nearer the lower one.
int roundToPowerOfTwo(int size) {
    int p = 1;
    // The second condition stops at 2^30, because one more doubling would overflow an int.
    while (p < size && p < (1 << 30))
        p <<= 1;
    // Three quarters of p is the midpoint between p / 2 and p, and a size exactly there goes up.
    // With p = 128, size 95 gives 380 < 384 and becomes 64, while 96 gives 384 and stays at 128.
    // The products are 64-bit so that large sizes cannot overflow.
    if (4LL * size < 3LL * p) p /= 2;
    return p < 1 ? 1 : p;
}

} // namespace

int channelCount(int format) {
    const FormatInfo* f = info(format);
    return f ? f->channels : 0;
}

int bytesPerPixel(int format) {
    const FormatInfo* f = info(format);
    return f && !f->compressed ? f->bytes : 0;
}

int blockBytes(int format) {
    const FormatInfo* f = info(format);
    return f && f->compressed ? f->bytes : 0;
}

bool isCompressedFormat(int format) {
    // Relies on DXT1, DXT3, DXT5 and ATI2 being neighbours in the enum; a format placed between
    // them would count as compressed.
    return format >= DXT1 && format <= ATI2;
}

const char* formatName(int format) {
    const FormatInfo* f = info(format);
    return f ? f->name : "unknown";
}

const char* lastImageError() {
    return errorText;
}

// The result is false in every case, so a failing function can record its reason and leave in one
// statement: `return imageFail(...)`. Text longer than the buffer is cut off, still terminated.
bool imageFail(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vsnprintf(errorText, sizeof(errorText), fmt, args);
    va_end(args);
    return false;
}

// --- Level size rules ------------------------------------------------------------------

int64_t chainBytes(int width, int height, int firstLevel, int levelCount, int format) {
    if (firstLevel < 0) return 0;
    // Starts at twice the size of the first level because the loop halves before it adds. This
    // also lets a 1 x 1 first level be counted once: it starts as 2 x 2 and so passes the end
    // test.
    int64_t w = 2 * int64_t(levelSize(width, firstLevel));
    int64_t h = 2 * int64_t(levelSize(height, firstLevel));
    bool compressed = isCompressedFormat(format);
    int64_t sum = 0;
    for (int i = 0; i < levelCount; i++) {
        // Ends the chain after its 1 x 1 level, which is what makes AllLevels usable as a count. A
        // 4 x 2 image adds 8 + 2 + 1 = 11 pixels and stops, however many levels were asked for.
        if (w == 1 && h == 1) break;
        if (w > 1) w >>= 1;
        if (h > 1) h >>= 1;
        // Compressed sides round up to whole blocks: 5 x 5 pixels take 2 x 2 = 4 blocks, and 1 x 1
        // takes one.
        sum += compressed ? ((w + 3) / 4) * ((h + 3) / 4) : w * h;
    }
    const FormatInfo* f = info(format);
    return f ? sum * f->bytes : 0;
}

// Counts the bits of the larger side, as each halving down to 1 is one level: 5 goes 5, 2, 1 and
// gives 3. Sides of 0 give 0.
int fullChainLength(int width, int height) {
    int size = width > height ? width : height;
    int n = 0;
    while (size > 0) {
        size >>= 1;
        n++;
    }
    return n;
}

// The order of the tests matters: the sides are limited while still 64-bit, and only then narrowed
// to int for chainBytes.
bool checkImageSize(int64_t width, int64_t height, int format) {
    if (width <= 0 || height <= 0)
        return imageFail("empty image (%lldx%lld)", (long long)width, (long long)height);
    if (width > MaxImageSide || height > MaxImageSide)
        return imageFail("image too large (%lldx%lld)", (long long)width, (long long)height);
    // Tests the complete chain even if only level 0 is wanted, so that byteSize and level offsets
    // fit an int. At 32768 x 32768, L8 needs about 1.43 billion bytes and passes; LA8 needs twice
    // that and is refused.
    if (chainBytes(int(width), int(height), 0, AllLevels, format) > INT_MAX)
        return imageFail("image too large (%lldx%lld %s)", (long long)width, (long long)height,
                         formatName(format));
    return true;
}

// --- Red and blue ----------------------------------------------------------------------

namespace {

// Each 4-byte store's fourth byte is overwritten by the next pixel; the last pixel goes
// byte-wise so that nothing is read or written past either buffer.
void copySwapped3Scalar(unsigned char* __restrict o, const unsigned char* __restrict s, size_t n) {
    // The code after the loop writes one pixel unconditionally, so zero pixels must leave here.
    if (n == 0) return;
    for (size_t i = 0; i + 1 < n; i++, s += 3, o += 3) {
        uint32_t w;
        memcpy(&w, s, 4);
        // Swaps the outer two of the three colour bytes and leaves the middle one, so 10 20 30
        // becomes 30 20 10. This assumes the little-endian byte order, in which the first byte in
        // memory is the lowest.
        w = ((w >> 16) & 0xFF) | (w & 0xFF00) | ((w & 0xFF) << 16);
        memcpy(o, &w, 4);
    }
    o[0] = s[2];
    o[1] = s[1];
    o[2] = s[0];
}

// `__restrict` promises the compiler that the two buffers do not overlap, so the caller must see
// to that.
void copySwapped4Scalar(unsigned char* __restrict o, const unsigned char* __restrict s, size_t n) {
    for (size_t i = 0; i < n; i++, s += 4, o += 4) {
        uint32_t w;
        memcpy(&w, s, 4);
        // The mask keeps the second and fourth bytes in place, so alpha passes through unchanged.
        w = ((w >> 16) & 0xFF) | (w & 0xFF00FF00u) | ((w & 0xFF) << 16);
        memcpy(o, &w, 4);
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define IMAGE_HAVE_SSSE3_PATH 1
// Five 3-byte pixels per 16-byte load and store (the 16th byte is rewritten by the next
// step), four 4-byte pixels per step; the tails go through the scalar forms.
__attribute__((target("ssse3"))) void copySwapped3Ssse3(unsigned char* o, const unsigned char* s,
                                                        size_t n) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t i = 0;
    // Asks for six pixels though it converts five, because the 16-byte access reaches one byte
    // into the sixth. At least one pixel is therefore left to rewrite that byte: 6 pixels take one
    // step and leave 1, and 5 go wholly through the scalar form.
    for (; i + 6 <= n; i += 5, s += 15, o += 15)
        _mm_storeu_si128((__m128i*)o, _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)s), order));
    copySwapped3Scalar(o, s, n - i);
}

__attribute__((target("ssse3"))) void copySwapped4Ssse3(unsigned char* o, const unsigned char* s,
                                                        size_t n) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    size_t i = 0;
    // Four pixels fill the 16 bytes exactly, so no spare pixel is needed here: 7 pixels take one
    // step and leave 3.
    for (; i + 4 <= n; i += 4, s += 16, o += 16)
        _mm_storeu_si128((__m128i*)o, _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)s), order));
    copySwapped4Scalar(o, s, n - i);
}

#endif

} // namespace

// The processor is asked once and the answer kept. The SSSE3 functions may only be called when
// this is true, since the instructions fault on a processor that lacks them.
bool cpuHasSsse3() {
#ifdef IMAGE_HAVE_SSSE3_PATH
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
#else
    return false;
#endif
}

void copySwapped3(unsigned char* o, const unsigned char* s, size_t n) {
#ifdef IMAGE_HAVE_SSSE3_PATH
    if (cpuHasSsse3()) return copySwapped3Ssse3(o, s, n);
#endif
    copySwapped3Scalar(o, s, n);
}

void copySwapped4(unsigned char* o, const unsigned char* s, size_t n) {
#ifdef IMAGE_HAVE_SSSE3_PATH
    if (cpuHasSsse3()) return copySwapped4Ssse3(o, s, n);
#endif
    copySwapped4Scalar(o, s, n);
}

// --- Image -----------------------------------------------------------------------------

Image::Image()
    : pixels(nullptr), width(0), height(0), mipCount(0), format(FormatNone), ownsPixels(true) {}

Image::~Image() {
    if (ownsPixels) free(pixels);
}

void Image::clear() {
    if (ownsPixels) free(pixels);
    pixels = nullptr;
    ownsPixels = true;
    width = height = mipCount = 0;
    format = FormatNone;
}

// clear() runs first and frees an owned buffer, so `newPixels` must not be the buffer this Image
// already owns. Nothing is allocated here: with `withMipmaps` the buffer must already have room
// for the full chain.
void Image::setPixels(unsigned char* newPixels, int newWidth, int newHeight, PixelFormat newFormat,
                      bool owns, bool withMipmaps) {
    clear();
    pixels = newPixels;
    width = newWidth;
    height = newHeight;
    format = newFormat;
    ownsPixels = owns;
    // Must follow the width and height assignments, which fullMipCount reads.
    mipCount = withMipmaps ? fullMipCount() : 1;
}

int Image::levelWidth(int level) const {
    return levelSize(width, level);
}
int Image::levelHeight(int level) const {
    return levelSize(height, level);
}
int Image::fullMipCount() const {
    return fullChainLength(width, height);
}

// Totals beyond INT_MAX are reported as INT_MAX instead of wrapping to a negative number.
int Image::byteSize(int firstLevel, int levelCount, int fmt) const {
    int64_t n = chainBytes(width, height, firstLevel, levelCount, fmt ? fmt : format);
    return n > INT_MAX ? INT_MAX : int(n);
}

int Image::pixelCount(int firstLevel, int levelCount) const {
    // Same walk as byteSize with one "byte" per pixel and no block rule.
    int64_t n = chainBytes(width, height, firstLevel, levelCount, L8);
    return n > INT_MAX ? INT_MAX : int(n);
}

unsigned char* Image::levelPointer(int level) const {
    // While mipCount is still 0, even level 0 gives null here; code running at that stage has to
    // use `pixels` itself.
    if (level < 0 || level >= mipCount || !pixels) return nullptr;
    // The offset is the size of all levels before this one. For a 4 x 4 RGB8 image, level 2 starts
    // at 48 + 12 = 60.
    return pixels + byteSize(0, level);
}

// --- Files -----------------------------------------------------------------------------

int fileKind(const char* fileName) {
    const char* dot = fileName ? strrchr(fileName, '.') : nullptr;
    if (!dot) return -1;
    // The position in this list is the kind number that the switches in readMemory, saveToMemory
    // and save use, so the order must match their cases.
    static const char* const extensions[] = {".dds", ".tga", ".bmp", ".pcx", ".png"};
    for (int i = 0; i < 5; i++)
        if (strcasecmp(dot, extensions[i]) == 0) return i;
    return -1;
}

bool isPngName(const char* fileName) {
    const char* dot = fileName ? strrchr(fileName, '.') : nullptr;
    return dot && strcasecmp(dot, ".png") == 0;
}

bool readImageFile(const char* fileName, WholeFile& file) {
    // Sizes and offsets inside the formats are 32-bit.
    if (!readWholeFile(fileName, size_t(1) << 31, file)) return imageFail("%s", file.reason());
    return true;
}

namespace {

// kind as returned by fileKind.
bool readMemory(Image& image, int kind, const unsigned char* data, size_t size, bool rgbOrder,
                bool allocateMips) {
    switch (kind) {
    case 0:
        return image.readDDS(data, size, rgbOrder, allocateMips);
    case 1:
        return image.readTGA(data, size, rgbOrder, allocateMips);
    case 2:
        return image.readBMP(data, size, rgbOrder, allocateMips);
    case 3:
        return image.readPCX(data, size, rgbOrder, allocateMips);
    case 4:
        return image.readPNG(data, size, rgbOrder, allocateMips);
    default:
        return imageFail("unknown file extension");
    }
}

bool readFile(Image& image, int kind, const char* fileName, bool rgbOrder, bool allocateMips) {
    // Done before the file is opened, so a file that cannot be read leaves an empty Image and not
    // the previous picture.
    image.clear();
    WholeFile file;
    if (!readImageFile(fileName, file)) return false;
    return readMemory(image, kind, file.data(), file.size(), rgbOrder, allocateMips);
}

bool writeFile(const char* fileName, const ByteWriter& out) {
    FILE* f = openFile(fileName, "wb");
    if (!f) return imageFail("cannot create the file: %s", strerror(errno));
    // A short write or a failing close (a full disk shows only there) is a failure: the file
    // on disk is not the picture. What was written stays; the caller decides what to do with it.
    bool written = fwrite(out.data, 1, out.size, f) == out.size;
    // Saved at once, because fclose may change errno.
    int writeErrno = errno;
    // The file is closed whether or not the write succeeded, but a close error is only taken over
    // when the write was good, so the first failure is the one reported.
    if (fclose(f) != 0 && written) {
        written = false;
        writeErrno = errno;
    }
    if (!written) return imageFail("cannot write the file: %s", strerror(writeErrno));
    return true;
}

} // namespace

// The readers that take a file name fix the kind themselves and ignore the extension.
bool Image::readDDS(const char* fileName, bool rgbOrder, bool allocateMips) {
    return readFile(*this, 0, fileName, rgbOrder, allocateMips);
}
bool Image::readTGA(const char* fileName, bool rgbOrder, bool allocateMips) {
    return readFile(*this, 1, fileName, rgbOrder, allocateMips);
}
bool Image::readBMP(const char* fileName, bool rgbOrder, bool allocateMips) {
    return readFile(*this, 2, fileName, rgbOrder, allocateMips);
}
bool Image::readPCX(const char* fileName, bool rgbOrder, bool allocateMips) {
    return readFile(*this, 3, fileName, rgbOrder, allocateMips);
}
bool Image::readPNG(const char* fileName, bool rgbOrder, bool allocateMips) {
    return readFile(*this, 4, fileName, rgbOrder, allocateMips);
}

bool Image::load(const char* fileName, bool rgbOrder, int mipMode) {
    clear();
    if (!fileName || !strrchr(fileName, '.')) return imageFail("no file extension");
    // Names that no reader handles are refused before the disk is touched.
    if (fileKind(fileName) < 0) return imageFail("unknown file extension");
    WholeFile file;
    if (!readImageFile(fileName, file)) return false;
    return loadFromMemory(fileName, file.data(), file.size(), rgbOrder, mipMode);
}

bool Image::loadFromMemory(const char* fileName, const unsigned char* data, size_t size,
                           bool rgbOrder, int mipMode) {
    clear();
    if (!fileName || !strrchr(fileName, '.')) return imageFail("no file extension");
    int kind = fileKind(fileName);
    if (kind < 0) return imageFail("unknown file extension");
    if (!readMemory(*this, kind, data, size, rgbOrder, mipMode > 0)) return false;
    if (mipMode <= 0) {
        mipCount = 1;
        return true;
    }
    // Each side is rounded on its own, so 90 x 100 becomes 64 x 128.
    int w = roundToPowerOfTwo(width), h = roundToPowerOfTwo(height);
    if (w != width || h != height) resize(w, h, FilterBilinear); // other formats keep their size
    // A count of 0 means the reader made room but found no levels of its own. It is settled after
    // the resize because the chain length depends on the final size.
    if (mipCount == 0) mipCount = fullMipCount();
    if (mipMode == MipGenerate) generateMipmaps();
    return true;
}

// The outputs are null and 0 from the start and are set only after a successful encode, so the
// caller may free `*data` after a failure too.
bool Image::saveToMemory(const char* fileName, bool rgbOrder, unsigned char** data,
                         size_t* size) const {
    *data = nullptr;
    *size = 0;
    if (!fileName || !strrchr(fileName, '.')) return imageFail("no file extension");
    int kind = fileKind(fileName);
    ByteWriter out;
    bool ok = false;
    if (isPngName(fileName)) kind = 4;
    switch (kind) {
    case 0:
        ok = encodeDDS(*this, rgbOrder, out);
        break;
    case 1:
        ok = encodeTGA(*this, rgbOrder, out);
        break;
    case 2:
        ok = encodeBMP(*this, rgbOrder, out);
        break;
    case 3:
        ok = encodePCX(*this, rgbOrder, out);
        break;
    case 4:
        ok = encodePNG(*this, rgbOrder, out);
        break;
    default:
        return imageFail("unknown file extension");
    }
    if (!ok) return false;
    *size = out.size;
    *data = out.release();
    return true;
}

bool Image::save(const char* fileName, bool rgbOrder, int /*extra*/) {
    if (!fileName || !strrchr(fileName, '.')) return imageFail("no file extension");
    if (isPngName(fileName)) return writePNG(fileName, rgbOrder);
    switch (fileKind(fileName)) {
    case 0:
        return writeDDS(fileName, rgbOrder);
    case 1:
        return writeTGA(fileName, rgbOrder);
    case 2:
        return writeBMP(fileName, rgbOrder);
    // Encodes directly because writePCX has no order argument and takes the pixels as R, G, B;
    // here the caller's `rgbOrder` must reach the encoder.
    case 3: {
        ByteWriter out;
        return encodePCX(*this, rgbOrder, out) && writeFile(fileName, out);
    }
    default:
        return imageFail("unknown file extension");
    }
}

bool Image::writeDDS(const char* fileName, bool rgbOrder) {
    ByteWriter out;
    // The whole file is encoded in memory before writeFile opens it, as in the writers below.
    // Opening with "wb" empties an existing file, so a failed encode must stop before that.
    return encodeDDS(*this, rgbOrder, out) && writeFile(fileName, out);
}
bool Image::writeTGA(const char* fileName, bool rgbOrder) {
    ByteWriter out;
    return encodeTGA(*this, rgbOrder, out) && writeFile(fileName, out);
}
bool Image::writeBMP(const char* fileName, bool rgbOrder) {
    ByteWriter out;
    return encodeBMP(*this, rgbOrder, out) && writeFile(fileName, out);
}
bool Image::writePCX(const char* fileName) {
    ByteWriter out;
    return encodePCX(*this, true, out) && writeFile(fileName, out);
}
bool Image::writePNG(const char* fileName, bool rgbOrder) {
    ByteWriter out;
    return encodePNG(*this, rgbOrder, out) && writeFile(fileName, out);
}

// Makes room without changing `size`. If realloc fails, the old block and its contents remain
// valid, and the caller gets false, unlike in grow.
bool ByteWriter::reserve(size_t n) {
    if (n <= capacity) return true;
    unsigned char* p = (unsigned char*)realloc(data, n);
    if (!p) return imageFail("out of memory for %zu bytes of file", n);
    data = p;
    capacity = n;
    return true;
}

// Appends `n` bytes and returns where they start, for the caller to fill. The pointer holds only
// until the next grow or reserve, as realloc may move the block.
unsigned char* ByteWriter::grow(size_t n) {
    if (size + n > capacity) {
        size_t c = capacity ? capacity : 256;
        // Doubling keeps the number of reallocations small for many short appends. From 256 bytes
        // with 250 used, asking for 600 needs 850 and gives 1024.
        while (c < size + n)
            c *= 2;
        unsigned char* p = (unsigned char*)realloc(data, c);
        // Callers write through the returned pointer and have no failure result to test, so
        // running out of memory ends the program here.
        if (!p) {
            fprintf(stderr, "image: out of memory writing %zu bytes\n", c);
            abort();
        }
        data = p;
        capacity = c;
    }
    unsigned char* at = data + size;
    size += n;
    return at;
}
