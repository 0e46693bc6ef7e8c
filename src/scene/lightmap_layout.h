// The lightmap atlas layout of a level model, shared by the program and by the
// lightmap baker so that the baked image and the run-time coordinates agree.
//
// A level model holds quads: every batch has 20-byte vertices starting with a
// float position and 16-bit indices in runs of six, i0..i5, drawn as the
// triangles (i0, i1, i2) and (i3, i4, i5); the quad's corners in order are
// Q0 = i0, Q1 = i1, Q2 = i2, Q3 = i5. Each quad gets one rectangle of the atlas
// at one texel per 18 world units. Nothing here needs a window or a context.
#pragma once

#include <cstddef>

#include "foundation/array.h"
#include "foundation/vector_math.h"
#include "scene/model.h"

class BspTree;

// Where a quad sits in the world and in the lightmap: 15 floats. A point
// origin + s * edgeU + t * edgeV (s, t in 0..1) has the lightmap coordinates
// lightmapOrigin + (scale[0] * s, scale[3] * t).
struct LightmapFrame {
    vec3 origin;         // Q0
    vec3 edgeU;          // Q1 - Q0
    vec3 edgeV;          // Q3 - Q0
    vec2 lightmapOrigin; // (uMin, vMin)
    float scale[4];      // 2 x 2, row by row: (uMax - uMin, 0, 0, vMax - vMin)
};
static_assert(sizeof(LightmapFrame) == 15 * sizeof(float), "a frame record is 15 floats");

// A quad's rectangle in the atlas, in texels.
struct LightmapRect {
    unsigned x, y, width, height;
};

struct LightmapLayout {
    unsigned width = 1, height = 1; // atlas size, powers of two
    Array<LightmapFrame> frames;    // one per quad, in the model's quad order
    Array<LightmapRect> rects;      // the same order
    LightmapLayout() {}
    LightmapLayout(const LightmapLayout&) = delete;
    LightmapLayout& operator=(const LightmapLayout&) = delete;
    ~LightmapLayout() {
        frames.release();
        rects.release();
    }
};

const unsigned LIGHTMAP_AREA = 256;                         // the atlas must fit in 256 x 256
const float LIGHTMAP_TEXELS_PER_UNIT = 0.0555555559694767f; // the float nearest 1/18
const unsigned LIGHTMAP_UNIT = 1;      // texture coordinate set of the lightmap
const unsigned LIGHTMAP_OFFSET = 20;   // byte offset of its coordinates
const unsigned LEVEL_VERTEX_SIZE = 20; // vertex size of a level file
const unsigned LEVEL_MAX_BATCHES = 3;

// The side of a quad's rectangle for an edge of that length: the texel count
// rounded to the nearest multiple of 8 (halves up), at least 8.
unsigned lightmapSide(float edgeLength);

// Checks that a freshly loaded model meets the level rules above (at most three
// batches, 20-byte vertices with a float position first, 16-bit indices in runs
// of six that name existing vertices, no lightmap coordinates yet). On failure
// writes one line naming the broken rule into reason.
bool checkLevelModel(const Model& model, char* reason, size_t reasonSize);

// Adds the lightmap coordinates (float x 2, texture unit 1, zero) to every batch.
void addLightmapAttribute(Model& model);

// Lays the quads out in the atlas, writes every quad's lightmap coordinates into
// its vertices i0, i1, i2 and i5 and fills layout. The model must have passed
// checkLevelModel and have the lightmap attribute. False, with the layout
// incomplete, when the rectangles do not fit into 256 x 256.
bool layoutLightmap(Model& model, LightmapLayout& layout);

// Adds both triangles of every quad to tree, each carrying its quad's frame as
// user value (layout must outlive the tree's use of it).
void addLevelTriangles(const Model& model, const LightmapLayout& layout, BspTree& tree);

// Reads the position of vertex `index` of a level batch.
vec3 levelVertexPosition(const Batch& batch, unsigned index);
// Reads the six indices of quad `quad` of a level batch.
void levelQuadIndices(const Batch& batch, unsigned quad, unsigned out[6]);
