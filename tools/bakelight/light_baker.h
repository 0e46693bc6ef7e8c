// The lightmap baker's light model, apart from the command line so that tests can
// bake a level of their own.
//
// Every texel of a quad's rectangle stands for one point of the quad: the texel
// centres run from corner to corner, which is what the program's half-texel inset
// coordinates read, so bilinear filtering never reaches a neighbouring rectangle.
// Light at a point: direct light of each lamp (inverse-square falloff softened near
// the lamp, Lambert's cosine, shadows from a few rays towards points of a small
// sphere around the lamp, cast through the program's own collision tree), an
// ambient term darkened by occlusion (short rays over the hemisphere) and a soft
// warm fill around each lamp standing in for its light bounced off the walls.
// Every texel draws its random numbers from its own seed, so the result does not
// depend on the number of threads: the same level gives the same bytes.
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
    float referenceDistance = 300; // distance at which a lamp gives its `color`
    int shadowRays = 24;           // per lamp and texel
    int ambientRays = 64;          // per texel
    float ambientReach = 260;      // length of the occlusion rays
    vec3 ambient = {0.085f, 0.085f, 0.095f};
    float fill = 0.10f; // strength of the bounced light around each lamp
    float fillDistance = 700;
    float exposure = 0.8f;
    int threads = 0;      // 0: all cores
    bool progress = true; // progress bar on standard error
};

// The light at one point with its normal; `seed` picks the ray directions.
struct BakeContext {
    const BspTree* tree;
    const BakeSettings* settings;
    uint64_t rays = 0;
    vec3 lightAt(const vec3& point, const vec3& normal, uint32_t seed);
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

// World position of texel (i, j) of a w x h rectangle over the quad Q0..Q3: the
// same mapping the two drawn triangles give their lightmap coordinates.
vec3 texelPosition(const vec3 q[4], unsigned i, unsigned j, unsigned w, unsigned h);
