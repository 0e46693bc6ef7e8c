// The PNG writer: level 0 of an L8, LA8, RGB8 or RGBA8 image, top row first, through
// stb_image_write's encoder (zlib-compressed, one filter chosen per row). The encoder
// works in memory only; the file, if any, is written by the caller, as for the other
// writers.
#include "image/image_internal.h"

#include <climits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
// Private to this file, so the tools that compile their own copy link beside it.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

struct PngSink {
    ByteWriter* out;
    bool ok;
};

void appendToSink(void* context, void* data, int size) {
    PngSink* sink = static_cast<PngSink*>(context);
    if (size < 0 || !sink->out->reserve(sink->out->size + size_t(size))) {
        sink->ok = false;
        return;
    }
    sink->out->put(data, size_t(size));
}

} // namespace

bool encodePNG(const Image& image, bool rgbOrder, ByteWriter& out) {
    PixelFormat f = image.format;
    if (f != L8 && f != LA8 && f != RGB8 && f != RGBA8)
        return imageFail("PNG files cannot hold %s pixels", formatName(f));
    if (!image.pixels || image.width <= 0 || image.height <= 0) return imageFail("empty image");
    int n = bytesPerPixel(f);
    // The encoder counts in int: the filtered rows and their compressed form must fit.
    if ((size_t(image.width) * n + 1) * size_t(image.height) > size_t(INT_MAX) / 2)
        return imageFail("image too large for PNG");
    int stride = image.width * n;
    const unsigned char* pixels = image.pixels;
    unsigned char* swapped = nullptr;
    if (!rgbOrder && n >= 3) {
        // PNG stores R, G, B: exchange a copy, so the Image itself is never touched.
        size_t bytes = size_t(stride) * size_t(image.height);
        swapped = static_cast<unsigned char*>(malloc(bytes));
        if (!swapped) return imageFail("out of memory for %zu bytes of pixels", bytes);
        size_t count = size_t(image.width) * size_t(image.height);
        if (n == 3)
            copySwapped3(swapped, pixels, count);
        else
            copySwapped4(swapped, pixels, count);
        pixels = swapped;
    }
    PngSink sink{&out, true};
    int encoded =
        stbi_write_png_to_func(appendToSink, &sink, image.width, image.height, n, pixels, stride);
    free(swapped);
    if (!encoded) return imageFail("out of memory while encoding PNG");
    if (!sink.ok) return imageFail("out of memory for the PNG file");
    return true;
}
