// The lightmap baker's light model, apart from the command line so that tests can
// bake a level of their own.
//
// Every texel of a quad's rectangle stands for one point of the quad: the texel
// centres run from corner to corner, which is what the program's half-texel inset
// coordinates read, so bilinear filtering never reaches a neighbouring rectangle.
//
// Light at a point, in two passes over the atlas:
// 1. direct light of each lamp: inverse-square falloff softened near the lamp,
//    Lambert's cosine, and shadows from rays towards points of a small sphere
//    around the lamp (soft edges), cast through the program's own collision tree;
// 2. one bounce: rays over the hemisphere (cosine-weighted) pick up the direct light
//    of the surfaces they meet, tinted by those surfaces' colours; the same rays
//    give an ambient term darkened by occlusion where they meet something close.
// A faint warm fill around each lamp keeps corners that no bounce reaches from
// going black. Light is stored with a soft shoulder and the standard sRGB transfer
// curve, so that the frame can sample the lightmap as an sRGB texture (or the
// lighting shader decodes it). Every texel draws its random numbers from its own seed,
// so the result does not depend on the number of threads: the same level gives
// the same bytes.
#pragma once

#include "foundation/vector_math.h"
#include "scene/bsp_tree.h"
#include "scene/lightmap_layout.h"
#include "scene/model.h"

#include <cstdint>
#include <vector>

struct BakeLamp {
    vec3 position;
    vec3 color;   // light at the reference distance, facing the lamp
    float radius; // of the sphere the shadow rays aim at: soft shadow edges
};

struct BakeSettings {
    std::vector<BakeLamp> lamps;
    vec3 albedo[3] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}; // per batch
    float referenceDistance = 300; // distance at which a lamp gives its `color`
    int shadowRays = 24;           // per lamp and texel
    int bounceRays = 64;           // per texel, also the occlusion rays
    float bounceReach = 3000;      // length of the bounce rays
    float bounce = 0.7f;           // strength of the bounced light
    float ambientReach = 260;      // a ray meeting something closer counts as occluded
    vec3 ambient = {0.06f, 0.06f, 0.07f};
    float fill = 0.04f; // strength of the warm fill around each lamp
    float fillDistance = 700;
    float exposure = 0.8f;
    int threads = 0;      // 0: all cores
    bool progress = true; // progress bar on standard error
};

// The direct light of a baked first pass, looked up where a ray meets a quad.
struct DirectLight {
    const LightmapLayout* layout = nullptr;
    const std::vector<vec3>* texels = nullptr; // atlas-sized, linear light
    const std::vector<int>* batchOfQuad = nullptr;
    // The light leaving the surface at `point` of the quad whose frame the tree
    // returned: its direct light times its colour.
    vec3 leaving(const LightmapFrame* frame, const vec3& point, const BakeSettings& settings) const;
};

// The light at one point with its normal; `seed` picks the ray directions.
struct BakeContext {
    const BspTree* tree;
    const BakeSettings* settings;
    const DirectLight* direct = nullptr; // none: no bounce, occlusion only
    uint64_t rays = 0;
    vec3 directAt(const vec3& point, const vec3& normal, uint32_t seed);
    vec3 indirectAt(const vec3& point, const vec3& normal, uint32_t seed);
    vec3 lightAt(const vec3& point, const vec3& normal, uint32_t seed) {
        return directAt(point, normal, seed) + indirectAt(point, normal, seed);
    }
};

struct BakeResult {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb; // width x height x 3, R first, top row first
    uint64_t rays = 0;
    double seconds = 0;
};

// Bakes the lightmap of a level model that already has its layout (and the tree
// built over its triangles).
void bakeLightmap(const Model& model, const LightmapLayout& layout, const BspTree& tree,
                  const BakeSettings& settings, BakeResult& result);

// The standard sRGB transfer curve the lightmap is stored with, on values in [0, 1]
// (clamped): linear light to its encoding and back.
float srgbEncode(float linear);
float srgbDecode(float encoded);

// World position of texel (i, j) of a w x h rectangle over the quad Q0..Q3: the
// same mapping the two drawn triangles give their lightmap coordinates.
vec3 texelPosition(const vec3 q[4], unsigned i, unsigned j, unsigned w, unsigned h);
