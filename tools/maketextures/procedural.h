// Procedural pictures for the level: seamless wood boards and stone blocks, and the
// soft glow of the light flares. Everything is drawn from integer seeds with
// periodic noise whose period divides the picture, so a picture tiles without a
// seam and the same recipe always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Recipe {
    std::string kind; // "planks", "boards", "stone" or "glow"
    std::string file; // output file name
    int size = 512;   // square pictures, a power of two
    uint32_t seed = 1;
    int count = 8;  // planks or boards across, stone courses down
    int pieces = 2; // plank pieces or stones along a row
    float color[3] = {0.5f, 0.35f, 0.2f};
    float variation = 0.15f; // brightness spread between planks or stones
    float grain = 0.5f;      // strength of the grain or the stone's mottling
    float joint = 0.35f;     // darkness of the joints (0 none, 1 black)
};

// Parses a recipe file: one "texture" or "sprite" line per output, "key value"
// pairs after the kind and file name; '#' starts a comment.
bool parseRecipes(const std::string& text, std::vector<Recipe>& recipes, std::string& error);

// The picture as RGB8, R first, top row first, size x size.
std::vector<uint8_t> drawPicture(const Recipe& recipe);

// The full mip chain of an RGB8 picture as DXT1 blocks, level 0 first (box
// filtered, wrapping at the edges since the pictures tile).
std::vector<uint8_t> compressWithMips(const std::vector<uint8_t>& rgb, int size, int& levels);
