// In-place processing: mipmap generation, resampling, normal maps from height maps, greyscale.
// The results are fixed bit for bit because textures are made from them: shifts are
// arithmetic, divisions truncate, and the fixed-point units are 8 bits (bilinear), 7 bits
// (bicubic, with a 21-bit cubic scale) and 13 bits (normal scale). Products that would
// overflow 32 bits at the largest sizes are formed in 64 bits, which gives the same values.
//
// Formats the operations do not handle (the 16-bit integer and half-float formats and
// OneChannel16/24 included) give false and leave the Image unchanged.
#include "image/image_internal.h"

#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Moves the Image onto an owned buffer of `bytes`, keeping the first `keep` bytes.
bool resizeBuffer(Image& image, size_t bytes, size_t keep) {
    if (image.ownsPixels) {
        unsigned char* p = (unsigned char*)realloc(image.pixels, bytes ? bytes : 1);
        if (!p) return imageFail("out of memory");
        image.pixels = p;
        return true;
    }
    unsigned char* p = (unsigned char*)malloc(bytes ? bytes : 1);
    if (!p) return imageFail("out of memory");
    memcpy(p, image.pixels, keep < bytes ? keep : bytes);
    image.pixels = p;
    image.ownsPixels = true;
    return true;
}

// Levels the buffer is taken to hold: mipCount, at least 1, at most the full chain.
int levelsPresent(const Image& image) {
    int full = image.fullMipCount();
    return image.mipCount < 1 ? 1 : image.mipCount > full ? full : image.mipCount;
}

// Releases the old buffer (if owned) and installs an owned new one.
void installBuffer(Image& image, unsigned char* p) {
    if (image.ownsPixels) free(image.pixels);
    image.pixels = p;
    image.ownsPixels = true;
}

// --- Box filter ------------------------------------------------------------------------

#if defined(__SSE2__)
// Four destination RGBA8 pixels from 8 x 2 source pixels, in bytes throughout. With
// avg(x, y) = (x + y + 1) >> 1 (pavgb), the vertical averages t and their lost low bits e
// (a sum a + b is 2 avg(a, b) - ((a ^ b) & 1)), the box (a + b + c + d + 2) >> 2 is
// avg(t1, t2) less 1 exactly where a low bit was lost and t1 + t2 is odd: the same bytes as
// the scalar form.
inline __m128i boxFourRgba(const unsigned char* r0, const unsigned char* r1) {
    const __m128i a0 = _mm_loadu_si128((const __m128i*)r0);
    const __m128i a1 = _mm_loadu_si128((const __m128i*)(r0 + 16));
    const __m128i b0 = _mm_loadu_si128((const __m128i*)r1);
    const __m128i b1 = _mm_loadu_si128((const __m128i*)(r1 + 16));
    const __m128i t0 = _mm_avg_epu8(a0, b0), t1 = _mm_avg_epu8(a1, b1);
    const __m128i e0 = _mm_xor_si128(a0, b0), e1 = _mm_xor_si128(a1, b1);
    // Even and odd pixels (32-bit lanes) of the eight.
    const __m128i tEven = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(t0), _mm_castsi128_ps(t1), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i tOdd = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(t0), _mm_castsi128_ps(t1), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i eEven = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(e0), _mm_castsi128_ps(e1), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i eOdd = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(e0), _mm_castsi128_ps(e1), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i lost = _mm_or_si128(eEven, eOdd);
    const __m128i odd = _mm_xor_si128(tEven, tOdd);
    const __m128i fix = _mm_and_si128(_mm_and_si128(lost, odd), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(tEven, tOdd), fix);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define BOX_FILTER_AVX2 1
// The same as boxFourRgba, eight destination pixels at a time.
__attribute__((target("avx2"))) int boxRowRgbaAvx2(const unsigned char* r0, const unsigned char* r1,
                                                   unsigned char* o, int dw) {
    int x = 0;
    for (; x + 8 <= dw; x += 8) {
        const unsigned char* p0 = r0 + 8 * x;
        const unsigned char* p1 = r1 + 8 * x;
        _mm_prefetch((const char*)p0 + 2048, _MM_HINT_T0);
        _mm_prefetch((const char*)p1 + 2048, _MM_HINT_T0);
        const __m256i a0 = _mm256_loadu_si256((const __m256i*)p0);
        const __m256i a1 = _mm256_loadu_si256((const __m256i*)(p0 + 32));
        const __m256i b0 = _mm256_loadu_si256((const __m256i*)p1);
        const __m256i b1 = _mm256_loadu_si256((const __m256i*)(p1 + 32));
        const __m256i t0 = _mm256_avg_epu8(a0, b0), t1 = _mm256_avg_epu8(a1, b1);
        const __m256i e0 = _mm256_xor_si256(a0, b0), e1 = _mm256_xor_si256(a1, b1);
        // Within each 128-bit half: even and odd pixels; the halves are put in order last.
        const __m256 ft0 = _mm256_castsi256_ps(t0), ft1 = _mm256_castsi256_ps(t1);
        const __m256 fe0 = _mm256_castsi256_ps(e0), fe1 = _mm256_castsi256_ps(e1);
        const __m256i tEven = _mm256_castps_si256(_mm256_shuffle_ps(ft0, ft1, 0x88));
        const __m256i tOdd = _mm256_castps_si256(_mm256_shuffle_ps(ft0, ft1, 0xDD));
        const __m256i eEven = _mm256_castps_si256(_mm256_shuffle_ps(fe0, fe1, 0x88));
        const __m256i eOdd = _mm256_castps_si256(_mm256_shuffle_ps(fe0, fe1, 0xDD));
        const __m256i fix = _mm256_and_si256(
            _mm256_and_si256(_mm256_or_si256(eEven, eOdd), _mm256_xor_si256(tEven, tOdd)),
            _mm256_set1_epi8(1));
        const __m256i box = _mm256_sub_epi8(_mm256_avg_epu8(tEven, tOdd), fix);
        _mm256_storeu_si256((__m256i*)(o + 4 * x), _mm256_permute4x64_epi64(box, 0xD8));
    }
    return x;
}

const bool hasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Rows of at least 2 x 2 source pixels; returns how many destination pixels it wrote.
inline int boxRowRgbaSse2(const unsigned char* r0, const unsigned char* r1, unsigned char* o,
                          int dw) {
    int x = 0;
#if defined(BOX_FILTER_AVX2)
    if (hasAvx2) x = boxRowRgbaAvx2(r0, r1, o, dw);
#endif
    for (; x + 4 <= dw; x += 4)
        _mm_storeu_si128((__m128i*)(o + 4 * x), boxFourRgba(r0 + 8 * x, r1 + 8 * x));
    return x;
}
#endif

// One destination row of each filter, from source rows r0 and r1 (the same row where the
// source is one pixel high) of a level w pixels wide.
template <int B>
void boxRow8(const unsigned char* r0, const unsigned char* r1, int w, unsigned char* o) {
    int dw = w > 1 ? w / 2 : 1;
    int dx = w > 1 ? B : 0;
    int x = 0;
#if defined(__SSE2__)
    if (B == 4 && w > 1) {
        x = boxRowRgbaSse2(r0, r1, o, dw);
        r0 += 2 * B * x;
        r1 += 2 * B * x;
        o += B * x;
    }
#endif
    for (; x < dw; x++, r0 += 2 * B, r1 += 2 * B, o += B)
        for (int c = 0; c < B; c++)
            o[c] = (unsigned char)((r0[c] + r0[c + dx] + r1[c] + r1[c + dx] + 2) >> 2);
}

void boxRowFloat(const unsigned char* r0Bytes, const unsigned char* r1Bytes, int w, int channels,
                 unsigned char* oBytes) {
    const float* r0 = (const float*)r0Bytes;
    const float* r1 = (const float*)r1Bytes;
    float* o = (float*)oBytes;
    int dw = w > 1 ? w / 2 : 1;
    int dx = w > 1 ? channels : 0;
    for (int x = 0; x < dw; x++, r0 += 2 * channels, r1 += 2 * channels, o += channels)
        for (int c = 0; c < channels; c++)
            o[c] = (r0[c] + r0[c + dx] + r1[c] + r1[c + dx]) * 0.25f;
}

void boxRow565(const unsigned char* r0, const unsigned char* r1, int w, unsigned char* o) {
    int dw = w > 1 ? w / 2 : 1;
    int dx = w > 1 ? 1 : 0;
    for (int x = 0; x < dw; x++, o += 2) {
        unsigned s[4] = {readU16(r0 + 4 * x), readU16(r0 + 2 * (2 * x + dx)), readU16(r1 + 4 * x),
                         readU16(r1 + 2 * (2 * x + dx))};
        unsigned r = 0, g = 0, b = 0;
        for (unsigned v : s) {
            r += v >> 11;
            g += (v >> 5) & 63;
            b += v & 31;
        }
        unsigned v = ((r >> 2) << 11) | ((g >> 2) << 5) | (b >> 2);
        o[0] = (unsigned char)v;
        o[1] = (unsigned char)(v >> 8);
    }
}

// The whole chain below level 0, made row by row: as soon as two rows of a level are made,
// the row of the next level they give is made from them, while they are still in the cache,
// so that only level 0 is read from memory. Each byte is the same as level by level.
struct MipChain {
    enum { MOST_LEVELS = 32 };
    int format, channels, pixelBytes;
    int levels;
    int width[MOST_LEVELS], height[MOST_LEVELS];
    unsigned char* level[MOST_LEVELS];

    unsigned char* row(int l, int y) const {
        return level[l] + size_t(y) * size_t(width[l]) * pixelBytes;
    }

    // Row y of level l + 1 from rows y0 and y1 of level l.
    void filterRow(int l, int y0, int y1, int y) const {
        const unsigned char* r0 = row(l, y0);
        const unsigned char* r1 = row(l, y1);
        unsigned char* o = row(l + 1, y);
        const int w = width[l];
        switch (format) {
        case L8:
            boxRow8<1>(r0, r1, w, o);
            break;
        case LA8:
            boxRow8<2>(r0, r1, w, o);
            break;
        case RGB8:
            boxRow8<3>(r0, r1, w, o);
            break;
        case RGBA8:
            boxRow8<4>(r0, r1, w, o);
            break;
        case RGB565:
            boxRow565(r0, r1, w, o);
            break;
        default:
            boxRowFloat(r0, r1, w, channels, o);
            break;
        }
    }

    // Row y of level l has been made: make what it completes below.
    void rowMade(int l, int y) const {
        for (; l + 1 < levels; l++) {
            if (height[l] > 1) {
                if ((y & 1) == 0 || y / 2 >= height[l + 1]) return;
                filterRow(l, y - 1, y, y / 2);
                y /= 2;
            } else {
                filterRow(l, 0, 0, 0);
            }
        }
    }

    void make() const {
        if (levels < 2) return;
        const bool tall = height[0] > 1;
        for (int y = 0; y < height[1]; y++) {
            filterRow(0, tall ? 2 * y : 0, tall ? 2 * y + 1 : 0, y);
            rowMade(1, y);
        }
    }
};

} // namespace

bool Image::generateMipmaps() {
    if (isCompressedFormat(format))
        return imageFail("cannot generate mipmaps of %s pixels", formatName(format));
    bool byteFormat = format >= L8 && format <= RGBA8;
    bool floatFormat = format >= L32F && format <= RGBA32F;
    if (!byteFormat && !floatFormat && format != RGB565)
        return imageFail("cannot generate mipmaps of %s pixels", formatName(format));
    if (!pixels || width <= 0 || height <= 0) return imageFail("empty image");
    int full = fullMipCount();
    if (mipCount < full) {
        // Also for a partial chain: the filter below walks every level down to 1 x 1.
        size_t have = size_t(byteSize(0, mipCount > 1 ? mipCount : 1));
        if (!resizeBuffer(*this, size_t(byteSize(0, AllLevels)), have)) return false;
        mipCount = full;
    }
    MipChain chain;
    chain.format = format;
    chain.channels = channelCount(format);
    chain.pixelBytes = bytesPerPixel(format);
    chain.levels = 0;
    int w = width, h = height;
    unsigned char* at = pixels;
    for (;;) {
        chain.width[chain.levels] = w;
        chain.height[chain.levels] = h;
        chain.level[chain.levels] = at;
        chain.levels++;
        if ((w <= 1 && h <= 1) || chain.levels == MipChain::MOST_LEVELS) break;
        at += chainBytes(w, h, 0, 1, format);
        if (w >= 2) w /= 2;
        if (h >= 2) h /= 2;
    }
    chain.make();
    return true;
}

bool Image::decompress(bool rgbOrder) {
    if (!isCompressedFormat(format)) return true;
    if (!pixels || width <= 0 || height <= 0) return imageFail("empty image");
    PixelFormat to = format == DXT1 || format == ATI2 ? RGB8 : RGBA8;
    int levels = levelsPresent(*this);
    unsigned char* out = (unsigned char*)malloc(size_t(byteSize(0, levels, to)));
    if (!out) return imageFail("out of memory");
    mipCount = levels; // levelPointer walks mipCount levels
    decodeBlocks(*this, rgbOrder, out);
    installBuffer(*this, out);
    format = to;
    return true;
}

// --- Resampling ------------------------------------------------------------------------

namespace {

inline int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Source position of target index i in `unit` fixed point: first and last pixels map onto
// the first and last source pixels; a target size of 1 maps to 0.
inline int sourcePosition(int i, int from, int to, int unit) {
    if (to <= 1) return 0;
    return int(int64_t(i) * (from - 1) * unit / (to - 1));
}

// The cubic through q0..q3 at e / 128, in the 21-bit scale.
inline int cubic(int64_t q0, int64_t q1, int64_t q2, int64_t q3, int64_t e) {
    int64_t i = ((q0 - q1) * 128 + (e - 128) * (q3 + q1 - q0 - q2)) * e + (q2 - q0) * 16384;
    return int((e * i + q1 * 2097152) >> 21);
}

void resizeNearest(const unsigned char* src, int w, int h, int b, unsigned char* dst, int nw,
                   int nh) {
    for (int y = 0; y < nh; y++) {
        const unsigned char* row = src + size_t(sourcePosition(y, h, nh, 1)) * w * b;
        for (int x = 0; x < nw; x++, dst += b)
            memcpy(dst, row + size_t(sourcePosition(x, w, nw, 1)) * b, b);
    }
}

bool resizeBilinear(const unsigned char* src, int w, int h, int b, unsigned char* dst, int nw,
                    int nh) {
    // Column offsets and weights are the same for every row.
    int* columns = (int*)malloc(sizeof(int) * 3 * size_t(nw));
    if (!columns) return false;
    for (int x = 0; x < nw; x++) {
        int fx = sourcePosition(x, w, nw, 256);
        int sx = fx >> 8;
        columns[3 * x] = clampInt(sx, 0, w - 1) * b;
        columns[3 * x + 1] = clampInt(sx + 1, 0, w - 1) * b;
        columns[3 * x + 2] = fx & 255;
    }
    for (int y = 0; y < nh; y++) {
        int fy = sourcePosition(y, h, nh, 256);
        if (y == nh - 1) fy -= 1;
        int sy = fy >> 8, wy = fy & 255;
        const unsigned char* r0 = src + size_t(clampInt(sy, 0, h - 1)) * w * b;
        const unsigned char* r1 = src + size_t(clampInt(sy + 1, 0, h - 1)) * w * b;
        for (int x = 0; x < nw; x++, dst += b) {
            int c0 = columns[3 * x], c1 = columns[3 * x + 1], wx = columns[3 * x + 2];
            int w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy,
                w11 = wx * wy;
            for (int c = 0; c < b; c++)
                dst[c] = (unsigned char)((r0[c0 + c] * w00 + r0[c1 + c] * w10 + r1[c0 + c] * w01 +
                                          r1[c1 + c] * w11) >>
                                         16);
        }
    }
    free(columns);
    return true;
}

// The horizontal pass of the bicubic filter for one source row: one value per target column
// and channel, kept unclamped for the vertical pass.
void cubicRow(const unsigned char* row, int b, const int* columns, int nw, int* out) {
    for (int x = 0; x < nw; x++, columns += 5, out += b)
        for (int c = 0; c < b; c++)
            out[c] = cubic(row[columns[0] + c], row[columns[1] + c], row[columns[2] + c],
                           row[columns[3] + c], columns[4]);
}

bool resizeBicubic(const unsigned char* src, int w, int h, int b, unsigned char* dst, int nw,
                   int nh) {
    // Per column: the four source offsets and the fraction. Rows of horizontal values are
    // cached in four slots: the source rows a target row needs only move downwards.
    int* columns = (int*)malloc(sizeof(int) * 5 * size_t(nw));
    int* slots = (int*)malloc(sizeof(int) * 4 * size_t(nw) * b);
    if (!columns || !slots) {
        free(columns);
        free(slots);
        return false;
    }
    for (int x = 0; x < nw; x++) {
        int fx = sourcePosition(x, w, nw, 128);
        int sx = fx >> 7;
        for (int k = 0; k < 4; k++)
            columns[5 * x + k] = clampInt(sx - 1 + k, 0, w - 1) * b;
        columns[5 * x + 4] = fx & 127;
    }
    int slotRow[4] = {-1, -1, -1, -1};
    size_t slotSize = size_t(nw) * b;
    for (int y = 0; y < nh; y++) {
        int fy = sourcePosition(y, h, nh, 128);
        int sy = fy >> 7, ty = fy & 127;
        // Rows sy - 1 .. sy + 2; above the top row sy stands in, below the bottom sy + 1.
        int rowIndex[4];
        rowIndex[1] = clampInt(sy, 0, h - 1);
        rowIndex[2] = clampInt(sy + 1, 0, h - 1);
        rowIndex[0] = sy >= 1 ? sy - 1 : rowIndex[1];
        rowIndex[3] = sy + 2 < h ? sy + 2 : rowIndex[2];
        const int* rows[4];
        for (int k = 0; k < 4; k++) {
            int slot = -1;
            for (int i = 0; i < 4 && slot < 0; i++)
                if (slotRow[i] == rowIndex[k]) slot = i;
            if (slot < 0) {
                for (int i = 0; i < 4 && slot < 0; i++) {
                    bool needed = false;
                    for (int j = 0; j < 4; j++)
                        needed = needed || slotRow[i] == rowIndex[j];
                    if (!needed) slot = i;
                }
                slotRow[slot] = rowIndex[k];
                cubicRow(src + size_t(rowIndex[k]) * w * b, b, columns, nw,
                         slots + slot * slotSize);
            }
            rows[k] = slots + slot * slotSize;
        }
        for (size_t i = 0; i < slotSize; i++)
            dst[i] = (unsigned char)clampInt(
                cubic(rows[0][i], rows[1][i], rows[2][i], rows[3][i], ty), 0, 255);
        dst += slotSize;
    }
    free(columns);
    free(slots);
    return true;
}

} // namespace

bool Image::resize(int newWidth, int newHeight, int filter) {
    if (format < L8 || format > RGBA8)
        return imageFail("cannot resize %s pixels", formatName(format));
    if (filter < FilterNearest || filter > FilterBicubic)
        return imageFail("unknown resize filter %d", filter);
    if (!pixels || width <= 0 || height <= 0) return imageFail("empty image");
    if (!checkImageSize(newWidth, newHeight, format)) return false;
    int b = bytesPerPixel(format);
    unsigned char* out = (unsigned char*)malloc(size_t(newWidth) * newHeight * b);
    if (!out) return imageFail("out of memory");
    bool ok = true;
    if (filter == FilterNearest)
        resizeNearest(pixels, width, height, b, out, newWidth, newHeight);
    else if (filter == FilterBilinear)
        ok = resizeBilinear(pixels, width, height, b, out, newWidth, newHeight);
    else
        ok = resizeBicubic(pixels, width, height, b, out, newWidth, newHeight);
    if (!ok) {
        free(out);
        return imageFail("out of memory");
    }
    installBuffer(*this, out);
    width = newWidth;
    height = newHeight;
    mipCount = 1;
    return true;
}

// --- Normal maps -----------------------------------------------------------------------

namespace {

// One Newton step from the classic bit-level first guess; the exact float steps matter
// because the result ends up in textures.
inline float approximateInverseSqrt(float v) {
    uint32_t i;
    memcpy(&i, &v, 4);
    i = 0x5F3759DF - (i >> 1);
    float y0;
    memcpy(&y0, &i, 4);
    float half = 0.5f * v;
    return y0 * (1.5f - half * y0 * y0);
}

void normalMapLevel(const unsigned char* heights, int w, int h, bool rgbOrder, bool keepHeight,
                    unsigned char* out) {
    int b = keepHeight ? 4 : 3;
    int xAt = rgbOrder ? 0 : 2, zAt = rgbOrder ? 2 : 0;
    for (int y = 0; y < h; y++) {
        const unsigned char* up = heights + size_t(y == 0 ? h - 1 : y - 1) * w;
        const unsigned char* mid = heights + size_t(y) * w;
        const unsigned char* down = heights + size_t(y == h - 1 ? 0 : y + 1) * w;
        for (int x = 0; x < w; x++, out += b) {
            int l = x == 0 ? w - 1 : x - 1, r = x == w - 1 ? 0 : x + 1;
            int dx = 2 * (mid[l] - mid[r]) + up[l] + down[l] - up[r] - down[r];
            int dy = 2 * (up[x] - down[x]) + up[l] + up[r] - down[l] - down[r];
            float v = float(dx * dx + dy * dy + 65536);
            int t = int(1044480.0 * approximateInverseSqrt(v));
            out[xAt] = (unsigned char)((t * dx + 0xFF000) >> 13);
            out[1] = (unsigned char)((t * dy + 0xFF000) >> 13);
            out[zAt] = (unsigned char)((t + 0xFF0) >> 5);
            if (keepHeight) out[3] = mid[x];
        }
    }
}

} // namespace

bool Image::toNormalMap(bool rgbOrder, bool keepHeight) {
    if (format != L8) return imageFail("a normal map needs L8 heights, not %s", formatName(format));
    if (!pixels || width <= 0 || height <= 0) return imageFail("empty image");
    PixelFormat to = keepHeight ? RGBA8 : RGB8;
    int levels = levelsPresent(*this);
    unsigned char* out = (unsigned char*)malloc(size_t(byteSize(0, levels, to)));
    if (!out) return imageFail("out of memory");
    for (int level = 0; level < levels; level++) {
        int w = levelWidth(level), h = levelHeight(level);
        normalMapLevel(pixels + byteSize(0, level), w, h, rgbOrder, keepHeight,
                       out + byteSize(0, level, to));
    }
    installBuffer(*this, out);
    format = to;
    return true;
}

// --- Greyscale -------------------------------------------------------------------------

bool Image::toGreyscale(bool rgbOrder, bool shrink) {
    if (format != RGB8 && format != RGBA8)
        return imageFail("cannot turn %s pixels grey", formatName(format));
    if (!pixels || width <= 0 || height <= 0) return imageFail("empty image");
    int levels = levelsPresent(*this);
    size_t count = size_t(pixelCount(0, levels));
    int b = bytesPerPixel(format);
    int redAt = rgbOrder ? 0 : 2, blueAt = rgbOrder ? 2 : 0;
    // Written over the buffer from its start: pixel i's grey byte never overtakes its source.
    const unsigned char* s = pixels;
    for (size_t i = 0; i < count; i++, s += b)
        pixels[i] = (unsigned char)((77 * s[redAt] + 151 * s[1] + 28 * s[blueAt] + 128) >> 8);
    format = L8;
    if (shrink) resizeBuffer(*this, count, count); // on failure the larger buffer stays valid
    return true;
}
