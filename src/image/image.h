// The in-memory picture: one pixel buffer holding level 0 and, optionally, its mipmap
// chain, plus the readers and writers of DDS, TGA, BMP, PCX and PNG files, and the
// in-place processing steps that prepare pictures for texturing.
//
// Contracts in one sentence each:
// - Levels are packed one after another, level 0 first, rows top row first, no row padding.
// - A pixel buffer handed over with ownership must come from malloc (processing resizes it
//   with realloc); an Image frees its buffer only when `ownsPixels` is true.
// - Every reader parses a byte buffer; the file functions read the whole file and call them.
//   A reader never reads or writes outside a buffer, whatever the bytes hold; a damaged file
//   gives false with the reason in `lastImageError()`.
// - Every operation that returns false for a format it does not handle leaves the Image
//   unchanged. Processing results are fixed bit for bit (textures are made from them).
#pragma once

#include <cstddef>

enum PixelFormat : int {
    FormatNone = 0,
    L8 = 1,
    LA8 = 2,
    RGB8 = 3,
    RGBA8 = 4,
    L16 = 5,
    LA16 = 6,
    RGB16 = 7,
    RGBA16 = 8,
    L16F = 9,
    LA16F = 10,
    RGB16F = 11,
    RGBA16F = 12,
    L32F = 13,
    LA32F = 14,
    RGB32F = 15,
    RGBA32F = 16,
    RGB565 = 17,
    DXT1 = 18,
    DXT3 = 19,
    DXT5 = 20,
    ATI2 = 21,
    OneChannel16 = 22,
    OneChannel24 = 23,
};

// What `Image::load` does about the levels below level 0.
enum MipMode : int {
    MipNone = 0,     // level 0 only
    MipKeep = 1,     // room for all levels, sizes rounded to powers of two, DDS levels kept
    MipGenerate = 2, // as MipKeep, then every level below 0 generated
};

// The `filter` argument of `Image::resize`.
enum ResizeFilter : int {
    FilterNearest = 0,
    FilterBilinear = 1,
    FilterBicubic = 2,
};

// Stands for "all remaining levels" in byteSize and pixelCount.
const int AllLevels = 0x7fffffff;

// Largest width or height any reader accepts; larger files are rejected before allocating.
const int MaxImageSide = 32768;

// Channels of a format (0 for FormatNone and for values outside the table).
int channelCount(int format);
// Bytes per pixel of an uncompressed format, 0 for the compressed formats and unknown values.
int bytesPerPixel(int format);
// Bytes per 4 x 4 block of a compressed format (8 for DXT1, 16 for DXT3, DXT5, ATI2), else 0.
int blockBytes(int format);
bool isCompressedFormat(int format);
// The enumerator's name ("RGBA8", "DXT5", ...), or "unknown".
const char* formatName(int format);

// Why the last failing read, write or processing call of this thread failed, in a few words
// ("unsupported pixel depth 40"); empty when nothing failed yet.
const char* lastImageError();

struct Image {
    unsigned char* pixels;
    int width;
    int height;
    int mipCount; // 1 = level 0 only; 0 = not decided yet (readers with allocateMips)
    PixelFormat format;
    bool ownsPixels;

    Image();
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Releases the buffer if owned and returns to the empty state (owning its next buffer).
    void clear();
    // Adopts `pixels` (from malloc when `owns`); mipCount becomes the full chain length when
    // `withMipmaps`, else 1.
    void setPixels(unsigned char* pixels, int width, int height, PixelFormat format, bool owns,
                   bool withMipmaps);

    int levelWidth(int level) const;
    int levelHeight(int level) const;
    // Levels of a complete chain down to 1 x 1 (256 x 64 gives 9, 1 x 1 gives 1).
    int fullMipCount() const;
    // Bytes of `levelCount` levels from `firstLevel`; format 0 means the Image's own format.
    // Levels under 4 x 4 of a compressed format take a whole block; a chain ends at 1 x 1.
    int byteSize(int firstLevel = 0, int levelCount = 1, int format = FormatNone) const;
    int pixelCount(int firstLevel = 0, int levelCount = 1) const;
    // Start of a level, or null when `level >= mipCount`.
    unsigned char* levelPointer(int level) const;

    // --- Reading -----------------------------------------------------------------------
    // `rgbOrder` true delivers 3- and 4-channel pixels as R, G, B(, A), false as B, G, R(, A).
    // The format is chosen by the extension (.dds .tga .bmp .pcx .png, any case).
    bool load(const char* fileName, bool rgbOrder, int mipMode);
    // As load, from bytes already in memory; `fileName` only chooses the reader.
    bool loadFromMemory(const char* fileName, const unsigned char* data, size_t size, bool rgbOrder,
                        int mipMode);

    // `allocateMips` makes room for the full chain after level 0 (levels zeroed, mipCount 0)
    // so that mipmaps can be generated in place; a DDS file's own levels are read instead (as
    // many as its header counts, at most the full chain). Without it mipCount is 1.
    bool readDDS(const char* fileName, bool rgbOrder, bool allocateMips);
    bool readTGA(const char* fileName, bool rgbOrder, bool allocateMips);
    bool readBMP(const char* fileName, bool rgbOrder, bool allocateMips);
    bool readPCX(const char* fileName, bool rgbOrder, bool allocateMips);
    bool readPNG(const char* fileName, bool rgbOrder, bool allocateMips);
    bool readDDS(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips);
    bool readTGA(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips);
    bool readBMP(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips);
    bool readPCX(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips);
    // Grey, grey and alpha, colour and palette PNG files as L8, LA8, RGB8 and RGBA8 (16-bit
    // channels keep their high byte; a colour key gives grey or colour an alpha channel).
    bool readPNG(const unsigned char* data, size_t size, bool rgbOrder, bool allocateMips);

    // --- Writing -----------------------------------------------------------------------
    // `rgbOrder` true says the Image's 3- and 4-channel pixels are R, G, B(, A); the DDS, TGA
    // and BMP files get B, G, R(, A), the PCX planes R, G, B. The Image is unchanged afterwards. A
    // format a writer does not take gives false and creates no file. `extra` is accepted and
    // unused.
    bool save(const char* fileName, bool rgbOrder, int extra = 0);
    // As save, into a malloc'ed buffer that the caller frees; `fileName` only chooses the
    // writer.
    bool saveToMemory(const char* fileName, bool rgbOrder, unsigned char** data,
                      size_t* size) const;

    bool writeDDS(const char* fileName, bool rgbOrder); // L8 LA8 RGB8 RGBA8 DXT1 DXT3 DXT5 ATI2
    bool writeTGA(const char* fileName, bool rgbOrder); // L8 RGB8 RGBA8 (level 0)
    bool writeBMP(const char* fileName, bool rgbOrder); // L8 RGB8 RGBA8 (level 0)
    bool writePCX(const char* fileName);                // L8 RGB8 RGBA8 (level 0, no alpha;
                                                        // pixels taken as R, G, B)
    // L8 LA8 RGB8 RGBA8 (level 0), top row first, R, G, B(, A) in the file.
    bool writePNG(const char* fileName, bool rgbOrder);

    // --- Processing (in place) ---------------------------------------------------------
    // Box-filters every level below 0 (8-bit, 32-bit float and RGB565 formats); grows the
    // buffer to the full chain when it holds fewer levels.
    bool generateMipmaps();
    // DXT1 and ATI2 become RGB8, DXT3 and DXT5 RGBA8; other formats are left alone (true).
    bool decompress(bool rgbOrder);
    // Resamples level 0 of an 8-bit image (formats 1 to 4) to one level of the new size.
    bool resize(int newWidth, int newHeight, int filter);
    // L8 height map to a tangent-space normal map (RGB8, or RGBA8 keeping the height in A).
    bool toNormalMap(bool rgbOrder, bool keepHeight);
    // RGB8 or RGBA8 to L8, every level; `shrink` gives the spare bytes back to the heap.
    bool toGreyscale(bool rgbOrder, bool shrink);
};
