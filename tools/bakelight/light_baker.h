// The lightmap baker's light model, apart from the command line so that tests can
// bake a level of their own.
//
// Every texel of a quad's rectangle stands for one point of the quad: the texel
// centres run from corner to corner, which is what the program's half-texel inset
// coordinates read, so bilinear filtering never reaches a neighbouring rectangle.
//
// Light at a point, in passes over the atlas:
// 1. direct light of each lamp: inverse-square falloff softened near the lamp,
//    Lambert's cosine, and shadows from rays towards points of a small sphere
//    around the lamp (soft edges), cast through the program's own collision tree;
// 2. bounces: rays over the hemisphere (cosine-weighted) pick up the light leaving
//    the surfaces they meet (the previous pass's light times those surfaces'
//    colours). The first bounce gathers the direct light, each further one the
//    direct light plus the bounces before it, so light turns corners: through the
//    arches into the aisles and through the great arch onto the dais and into the
//    apse. The same rays give a small ambient term, darkened by occlusion where
//    they meet something close, for what the bounces leave out.
// The result is exposed and tone-mapped as the picture shows it: the brightest
// channel of light times the batch's colour follows a curve that is linear in the
// dim parts and bends into a soft shoulder below white, so that no lit surface
// clips and colours keep their hue. It is stored as the lighting shader's
// multiplier of the base texture, with the standard sRGB transfer curve, so that
// the frame can sample the lightmap as an sRGB texture (or the lighting shader
// decodes it). Every texel draws its random numbers from its own seed, so the
// result does not depend on the number of threads: the same level gives the same
// bytes.
#pragma once

#include "foundation/vector_math.h"
#include "scene/bsp_tree.h"
#include "scene/lightmap_layout.h"
#include "scene/model.h"

#include <cstdint>
#include <vector>

// From light to what the picture shows, and to the byte stored.
struct ToneCurve {
    float exposure = 0.75f;
    float lift = 0.68f;      // power on the exposed brightness: below 1 lifts the dim parts
    float knee = 0.65f;      // displayed brightness where the shoulder begins
    float white = 0.95f;     // displayed brightness the shoulder approaches, never reaches
    float lightScale = 1.8f; // the lighting shader's LIGHT_SCALE: a stored 1 brightens by it
    // Displayed brightness of exposed brightness x >= 0: x to the power `lift` up to the
    // knee, then a soft shoulder that keeps the slope continuous, rising towards
    // `ceiling` (`white` unless given; the knee moves down when the ceiling is low).
    float map(float x) const;
    float map(float x, float ceiling) const;
    // What is stored for `light` on a surface of colour `albedo`, per channel in 0..1
    // before the sRGB curve: the exposed colour's brightest channel is mapped, the
    // others follow it in proportion, and the result is divided by the colour and
    // the shader's scale. For a colour too dark to reach white even when fully
    // stored, the shoulder approaches what a stored 1 shows, so no channel clips.
    vec3 store(const vec3& light, const vec3& albedo) const;
};

struct BakeLamp {
    vec3 position;
    vec3 color;   // light at the reference distance, facing the lamp
    float radius; // of the sphere the shadow rays aim at: soft shadow edges
};

struct BakeSettings {
    std::vector<BakeLamp> lamps;
    vec3 albedo[3] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}; // per batch
    float referenceDistance = 300;         // distance at which a lamp gives its `color`
    float pool = 1.0f; // softening of the inverse square near a lamp: its light there is 1 + 1/pool
    int shadowRays = 24;                   // per lamp and texel
    int bounceRays = 96;                   // per texel and bounce, also the occlusion rays
    int bounces = 3;                       // 0: direct light and ambient only
    float bounceReach = 3000;              // length of the bounce rays
    float bounce = 1.0f;                   // strength of the bounced light (1: as much as reflects)
    float ambientReach = 260;              // a ray meeting something closer counts as occluded
    vec3 ambient = {0.04f, 0.04f, 0.046f}; // what the bounces leave out
    float fill = 0.04f; // strength of the warm fill around each lamp (no shadows)
    float fillDistance = 700;
    ToneCurve tone;
    int threads = 0;      // 0: all cores
    bool progress = true; // progress bar on standard error
};

// The light of a baked pass, looked up where a ray meets a quad.
struct PassLight {
    const LightmapLayout* layout = nullptr;
    const std::vector<vec3>* texels = nullptr; // atlas-sized, linear light
    const std::vector<int>* batchOfQuad = nullptr;
    const std::vector<vec3>* corners = nullptr; // Q0..Q3 of every quad, in the layout's order
    // The light leaving the surface at `point` of the quad whose frame the tree
    // returned: the pass's light there times its colour.
    vec3 leaving(const LightmapFrame* frame, const vec3& point, const BakeSettings& settings) const;
    // Whether a ray along `direction` meets the front of that quad.
    bool facing(const LightmapFrame* frame, const vec3& direction) const;
};

// The light at one point with its normal; `seed` picks the ray directions.
struct BakeContext {
    const BspTree* tree;
    const BakeSettings* settings;
    const PassLight* direct = nullptr; // what the bounce gathers; none: occlusion only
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
    std::vector<vec3> light;  // the same texels' linear light, before the tone curve
    uint64_t rays = 0;
    double seconds = 0;
};

// The bake of the demo's level: its lamps (the two where the program draws its flares,
// and those under the lanterns of the dais and the aisles) and the average colours of the
// batches' base textures.
BakeSettings levelBakeSettings();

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

// The other way: where a point of the quad Q0..Q3 lies in its rectangle, as s and t in
// 0..1 (each of the two triangles maps affinely, so this is exact for any quad the level
// draws, the vaults' trapezoids and the two-facet quads above them too).
void quadCoordinates(const vec3 q[4], const vec3& p, float& s, float& t);

// The side a quad is seen from: the normal of its triangle (Q0, Q1, Q2), unnormalised.
// (The frame's two edges from Q0 make it only where the quad is convex at Q0.)
vec3 quadNormal(const vec3 q[4]);

// The four corners of every quad of a level model, in the layout's order.
std::vector<vec3> levelQuadCorners(const Model& model);
