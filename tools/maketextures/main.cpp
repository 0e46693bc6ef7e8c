// maketextures: draws the level's base textures and the flare sprite from the
// recipes in assets/textures.recipe. Textures become DXT1 DDS files with their full
// mip chain, sprites 24-bit TGA files.
//
//   maketextures <recipe file> <output folder> [--png <folder>]
//
// --png also writes each picture as a PNG, to look at. Missing folders are made.
#include "image/image.h"
#include "maketextures/procedural.h"
#include "platform/native.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

// Turns each recipe into a picture file. The whole recipe file is parsed and the folders are made
// before anything is drawn, so a bad line stops the run with no picture written. Each picture is
// then drawn as RGB, compressed with its mips if it is a texture, handed to an Image and saved;
// the optional PNG comes from the uncompressed pixels. An error in the loop ends the run and
// leaves the files of earlier recipes in place.
int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && !std::strcmp(argv[3], "--png"))) {
        std::fprintf(stderr,
                     "usage: maketextures <recipe file> <output folder> [--png <folder>]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "maketextures: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Recipe> recipes;
    std::string error;
    if (!parseRecipes(text.str(), recipes, error)) {
        std::fprintf(stderr, "maketextures: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Steps over argv[3], the --png switch: index 2 is the output folder and 4, if given, the PNG
    // folder.
    for (int folder = 2; folder < argc; folder += 2) {
        if (!platform::native::makeFolders(argv[folder], 0777)) {
            std::fprintf(stderr, "maketextures: cannot make the folder %s: %s\n", argv[folder],
                         std::strerror(errno));
            return 1;
        }
    }
    for (const Recipe& r : recipes) {
        std::vector<uint8_t> rgb = drawPicture(r);
        std::string path = std::string(argv[2]) + "/" + r.file;
        Image image;
        size_t bytes;
        unsigned char* pixels;
        // The kind alone decides the format; the parser checks the word 'texture' or 'sprite' but
        // does not keep it.
        bool texture = r.kind != "glow";
        int levels = 1;
        if (texture) {
            std::vector<uint8_t> blocks = compressWithMips(rgb, r.size, levels);
            bytes = blocks.size();
            // blocks ends with this branch, so its bytes are copied to storage that is still there
            // when setPixels gets the pointer.
            pixels = (unsigned char*)std::malloc(bytes);
            if (pixels) std::memcpy(pixels, blocks.data(), bytes);
        } else {
            bytes = rgb.size();
            pixels = (unsigned char*)std::malloc(bytes);
            if (pixels) std::memcpy(pixels, rgb.data(), bytes);
        }
        if (!pixels) {
            std::fprintf(stderr, "maketextures: out of memory\n");
            return 1;
        }
        image.setPixels(pixels, r.size, r.size, texture ? DXT1 : RGB8, true, texture);
        // Both sides work out the chain separately and must agree: a 4 x 4 texture has levels of
        // 4, 2 and 1 pixels with one 8-byte block each, so 3 levels and 24 bytes.
        if (texture && (image.mipCount != levels || image.byteSize(0, AllLevels) != (int)bytes)) {
            std::fprintf(stderr,
                         "maketextures: %s: the mip chain does not match the image's levels\n",
                         r.file.c_str());
            return 1;
        }
        if (!image.save(path.c_str(), true)) {
            std::fprintf(stderr, "maketextures: cannot write %s\n", path.c_str());
            return 1;
        }
        if (argc == 5) {
            std::string png = std::string(argv[4]) + "/" + r.file + ".png";
            if (!stbi_write_png(png.c_str(), r.size, r.size, 3, rgb.data(), r.size * 3)) {
                std::fprintf(stderr, "maketextures: cannot write %s\n", png.c_str());
                return 1;
            }
        }
    }
    return 0;
}
