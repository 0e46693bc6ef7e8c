// Fixture data tree for the scene's real-GL tests, benchmarks and a hand run.
#include "scene_data.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "image/image.h"
#include "level_fixture.h"
#include "scene/bsp_tree.h"
#include "scene/lightmap_layout.h"

namespace scenedata {

namespace {

// Creates the path one prefix at a time, since mkdir makes a single level: "/tmp/x" tries "/tmp/",
// then "/tmp/x/". A folder that already exists counts as success, so a tree can be written over an
// earlier one. Empty parts from doubled slashes are skipped.
bool makeDirs(const std::string& path) {
    std::string partial;
    std::stringstream parts(path);
    std::string part;
    if (!path.empty() && path[0] == '/') partial = "/";
    while (std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        partial += part + "/";
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool copyText(const std::string& text, const std::string& to) {
    std::ofstream out(to, std::ios::binary);
    out << text;
    return (bool)out;
}

// The range is cut before scaling, so the cast cannot wrap. Halves round up: 0.5 gives 127.5,
// stored as 128.
unsigned char clampByte(float v) {
    return (unsigned char)(v <= 0 ? 0 : v >= 1 ? 255 : lroundf(v * 255));
}

// Patterns with plenty of fine detail, so that blur shows in a sharpness figure.
void baseTexel(int kind, int x, int y, float rgb[3]) {
    switch (kind) {
    case 0: { // floor: planks with grain
        int plank = y / 32;
        // The plank number shifts the phase, so the grain breaks at each plank edge; the inner
        // sine bends it along y. The result stays within 0 to 1.
        float grain =
            0.5f + 0.5f * sinf((float)x * 0.35f + (float)plank * 1.7f + sinf((float)y * 0.2f) * 2);
        // End joints are staggered by half a plank length: plank 0 has them at x = 0 and 160,
        // plank 1 at x = 80 and 240.
        float seam = (y % 32 == 0 || (x + plank * 80) % 160 == 0) ? 0.4f : 1.0f;
        rgb[0] = (0.55f + 0.2f * grain) * seam;
        rgb[1] = (0.36f + 0.12f * grain) * seam;
        rgb[2] = (0.2f + 0.06f * grain) * seam;
        break;
    }
    case 1: { // walls: bricks
        int row = y / 16;
        // Odd rows move by half a brick, so in row 1 the upright mortar starts at x = 16 instead
        // of 0.
        int shift = (row & 1) * 16;
        bool mortar = y % 16 < 2 || (x + shift) % 32 < 2;
        // Gives each brick one of five tones from 0.85 to 1. Brick 1 of row 0 has 7 % 5 = 2, hence
        // 0.925.
        float tone = 0.85f + 0.15f * (float)(((x + shift) / 32 * 7 + row * 13) % 5) / 4;
        rgb[0] = mortar ? 0.75f : 0.62f * tone;
        rgb[1] = mortar ? 0.72f : 0.32f * tone;
        rgb[2] = mortar ? 0.66f : 0.24f * tone;
        break;
    }
    default: { // stone: checker of fine squares
        bool dark = ((x / 8) + (y / 8)) & 1;
        float v = dark ? 0.45f : 0.8f;
        rgb[0] = v;
        rgb[1] = v * 0.97f;
        rgb[2] = v * 0.92f;
        break;
    }
    }
}

bool writeBaseTexture(const std::string& path, int kind) {
    const int size = 256;
    unsigned char* pixels = (unsigned char*)malloc(size * size * 3);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float rgb[3];
            baseTexel(kind, x, y, rgb);
            for (int c = 0; c < 3; c++)
                pixels[(y * size + x) * 3 + c] = clampByte(rgb[c]);
        }
    Image image;
    image.setPixels(pixels, size, size, RGB8, true, false);
    // The mipmaps must exist before the save; if making them fails, no file is written.
    return image.generateMipmaps() && image.save(path.c_str(), true);
}

bool writeFlare(const std::string& path) {
    const int size = 64;
    unsigned char* pixels = (unsigned char*)malloc(size * size * 4);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Samples at texel centres, which keeps the sprite symmetric: x = 0 maps to -0.984 and
            // x = 63 to 0.984.
            float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            float r = sqrtf(dx * dx + dy * dy);
            // The corners lie beyond radius 1, where powf would get a negative base with a
            // fractional exponent and return NaN.
            float glow = r >= 1 ? 0 : powf(1 - r, 2.5f);
            unsigned char* p = pixels + (y * size + x) * 4;
            p[0] = clampByte(glow);
            p[1] = clampByte(glow * 0.85f);
            p[2] = clampByte(glow * 0.6f);
            p[3] = clampByte(glow);
        }
    Image image;
    image.setPixels(pixels, size, size, RGBA8, true, false);
    return image.save(path.c_str(), true);
}

// Two lamps at the flare positions, inverse-square light with hard shadows cast
// through the level's own tree, plus an ambient term; stored with the sRGB
// curve, as the baker stores it.
float srgbEncode(float v) {
    return v <= 0.0031308f ? v * 12.92f : 1.055f * powf(v, 1 / 2.4f) - 0.055f;
}

// Changes the level it is given: the lightmap attribute goes in first, then the layout is made,
// and the tree takes its triangles with that layout before it is built.
bool writeLightmap(const std::string& path, Model& level) {
    addLightmapAttribute(level);
    LightmapLayout layout;
    if (!layoutLightmap(level, layout)) return false;
    BspTree tree;
    addLevelTriangles(level, layout, tree);
    tree.build(3, 1, 2);
    const unsigned W = layout.width, H = layout.height;
    // Zeroed, so texels outside every rectangle stay black.
    unsigned char* pixels = (unsigned char*)calloc((size_t)W * H, 3);
    const vec3 lamps[2] = {vec3{800, 0, 750}, vec3{-400, 0, 160}};
    // Frames and rectangles run in parallel: item k of one belongs to item k of the other.
    for (unsigned k = 0; k < layout.frames.count; k++) {
        const LightmapFrame& f = layout.frames.items[k];
        const LightmapRect& r = layout.rects.items[k];
        vec3 n = normalize(cross(f.edgeU, f.edgeV));
        for (unsigned j = 0; j < r.height; j++)
            for (unsigned i = 0; i < r.width; i++) {
                // The first and last texels lie exactly on the patch's edges: a width of 5 gives
                // 0, 0.25, 0.5, 0.75 and 1. A width of 1 would divide by zero, so it takes the
                // middle.
                float s = r.width > 1 ? (float)i / (float)(r.width - 1) : 0.5f;
                float t = r.height > 1 ? (float)j / (float)(r.height - 1) : 0.5f;
                vec3 p = f.origin + s * f.edgeU + t * f.edgeV;
                float light = 0.12f;
                for (const vec3& lamp : lamps) {
                    vec3 toLamp = lamp - p;
                    float d = length(toLamp);
                    float facing = dot(n, toLamp) / d;
                    if (facing <= 0) continue;
                    // The ray starts 2 units off the surface, or the patch could shadow itself.
                    if (tree.intersect(p + 2.0f * n, lamp, nullptr, false, nullptr)) continue;
                    // The added 40000 bounds the light close to a lamp: facing it, a point gets
                    // 3.125 at distance 200 and stays below 6.25 however near.
                    light += facing * 250000.0f / (d * d + 40000.0f);
                }
                // Light above 0.8 is compressed towards 1 instead of clipping; both parts meet
                // with the same slope. A light of 1.0 becomes about 0.926.
                float mapped =
                    light < 0.8f ? light : 0.8f + 0.2f * (1 - expf(-(light - 0.8f) / 0.2f));
                unsigned char* px = pixels + ((size_t)(r.y + j) * W + r.x + i) * 3;
                px[0] = clampByte(srgbEncode(mapped));
                px[1] = clampByte(srgbEncode(mapped * 0.92f));
                px[2] = clampByte(srgbEncode(mapped * 0.8f));
            }
    }
    Image image;
    image.setPixels(pixels, (int)W, (int)H, RGB8, true, false);
    return image.save(path.c_str(), true);
}

} // namespace

// A file that cannot be opened yields an empty string.
std::string shaderSource(const char* name) {
    std::ifstream in(std::string(SCENE_ASSETS_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeDataTree(const std::string& root, const Model* level) {
    // Declared outside the branch because level may point to it until the function returns.
    Model hall;
    if (!level) {
        fixture::addHall(hall);
        level = &hall;
    }
    if (!makeDirs(root + "/Models/Quarnel") || !makeDirs(root + "/Textures/Fonts") ||
        !makeDirs(root + "/Dof")) {
        fprintf(stderr, "scene data: cannot create folders under %s\n", root.c_str());
        return false;
    }
    const std::string model = root + "/Models/Quarnel/Map.vorn";
    if (!saveModel(*level, model.c_str())) {
        fprintf(stderr, "scene data: cannot write %s\n", model.c_str());
        return false;
    }
    // The lightmap is laid out from the model as the program will read it.
    Model reread;
    if (!reread.load(model.c_str())) return false;
    const char* textures[3] = {"floor_wood_4.dds", "floor_wood_3.dds", "floor6.dds"};
    // The index is also the pattern: 0 planks, 1 bricks, 2 the checker.
    for (int i = 0; i < 3; i++)
        if (!writeBaseTexture(root + "/Textures/" + textures[i], i)) {
            fprintf(stderr, "scene data: cannot write %s: %s\n", textures[i], lastImageError());
            return false;
        }
    // The lightmap attribute is added to the reread copy in memory only; the model file already
    // written keeps its contents.
    if (!writeFlare(root + "/Textures/Particle.tga") ||
        !writeLightmap(root + "/Dof/LightMap.dds", reread)) {
        fprintf(stderr, "scene data: cannot write the flare or the lightmap: %s\n",
                lastImageError());
        return false;
    }
    return copyText(shaderSource("lighting.shd"), root + "/Dof/lighting.shd") &&
           copyText(shaderSource("combine.shd"), root + "/Dof/combine.shd");
}

} // namespace scenedata
