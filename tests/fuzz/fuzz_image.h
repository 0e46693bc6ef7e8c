// Shared body of the five image-reader fuzz targets: the bytes go through Image::load's
// in-memory form in every mip mode and both channel orders, and whatever loads is pushed
// through the processing steps and the writers, which must accept what the readers make.
#pragma once

#include "image/image.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

inline void fuzzImageBytes(const char* name, const uint8_t* data, size_t size) {
    static const char* const kinds[] = {"x.dds", "x.tga", "x.bmp", "x.pcx", "x.png"};
    for (int mode : {MipNone, MipKeep, MipGenerate}) {
        bool rgbOrder = mode != MipKeep;
        Image image;
        if (!image.loadFromMemory(name, data, size, rgbOrder, mode)) continue;
        if (mode == MipNone) {
            for (const char* kind : kinds) {
                unsigned char* out;
                size_t outSize;
                if (image.saveToMemory(kind, rgbOrder, &out, &outSize)) free(out);
            }
        }
        image.decompress(rgbOrder);
        if (mode == MipKeep) {
            image.toGreyscale(rgbOrder, false);
            image.toNormalMap(rgbOrder, true);
            image.generateMipmaps();
        } else if (mode == MipGenerate) {
            image.resize(image.width / 2 + 1, image.height + 1, FilterBicubic);
        }
    }
}
