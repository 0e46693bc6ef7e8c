// Lightmap atlas layout: one rectangle per quad, packed into 256 x 256 by the
// rectangle packer (its order and placement rules decide the atlas, so the
// baker and the program must both come through here), then half-texel-inset
// coordinates and a frame record per quad.
#include "scene/lightmap_layout.h"

#include <cstdio>
#include <cstring>

#include "foundation/rect_packer.h"
#include "scene/bsp_tree.h"

// The cast drops the fraction, and adding 4 before clearing the low three bits rounds to the
// nearest multiple of 8. An edge of 342 units gives 19 texels, then 23, then 16; an edge of 360
// gives 20, then 24, which stays 24.
unsigned lightmapSide(float edgeLength) {
    float texels = edgeLength * LIGHTMAP_TEXELS_PER_UNIT;
    // A NaN compares false here and goes on to the negated test below, which catches it.
    if (texels < 8) texels = 8;
    // Huge or not-a-number edges (a damaged level) would overflow the
    // conversion; anything this large fails the packing anyway.
    if (!(texels <= 4096)) texels = 4096;
    return ((unsigned)texels + 4) & ~7u;
}

// Relies on the position being three floats at offset 0, as checkLevelModel demands. The bytes are
// copied out, so the vertex data needs no float alignment.
vec3 levelVertexPosition(const Batch& batch, unsigned index) {
    float p[3];
    memcpy(p, batch.vertices + (size_t)index * batch.vertexSize, sizeof p);
    return vec3{p[0], p[1], p[2]};
}

// A quad takes 12 bytes, six indices of two bytes each with the low byte first: the bytes 0x34,
// 0x12 read as 0x1234 on any host.
void levelQuadIndices(const Batch& batch, unsigned quad, unsigned out[6]) {
    const uint8_t* p = batch.indices + (size_t)quad * 12;
    for (int k = 0; k < 6; k++)
        out[k] = (unsigned)p[2 * k] | (unsigned)p[2 * k + 1] << 8;
}

// Stops at the first broken rule, and the order matters: the index size is settled before the
// indices are read as byte pairs. The other functions here read and write vertex memory without
// checks of their own and depend on this one having passed.
bool checkLevelModel(const Model& model, char* reason, size_t reasonSize) {
    if (model.batches.count > LEVEL_MAX_BATCHES) {
        snprintf(reason, reasonSize, "it has %u batches, a level has at most %u",
                 model.batches.count, LEVEL_MAX_BATCHES);
        return false;
    }
    for (unsigned b = 0; b < model.batches.count; b++) {
        const Batch& batch = *model.batches.items[b];
        if (batch.vertexSize != LEVEL_VERTEX_SIZE) {
            snprintf(reason, reasonSize,
                     "batch %u has %u-byte vertices, a level needs 20-byte vertices", b,
                     batch.vertexSize);
            return false;
        }
        // Finds the first position attribute, and only that one is examined; -1 means there is
        // none.
        int position = -1;
        for (unsigned a = 0; a < batch.attributes.count && position < 0; a++)
            if (batch.attributes.items[a].type == ATTRIBUTE_POSITION) position = (int)a;
        const VertexAttribute* p = position >= 0 ? &batch.attributes.items[position] : nullptr;
        if (!p || p->offset != 0 || p->componentType != COMPONENT_FLOAT || p->componentCount != 3) {
            snprintf(reason, reasonSize,
                     "batch %u does not start its vertices with a float position", b);
            return false;
        }
        if (batch.findAttribute(ATTRIBUTE_TEXCOORD, LIGHTMAP_UNIT) >= 0) {
            snprintf(reason, reasonSize, "batch %u already has texture coordinates on unit 1", b);
            return false;
        }
        // A batch without indices passes whatever its index size, and it contributes no quads to
        // the layout.
        if (batch.indexCount && batch.indexSize != 2) {
            snprintf(reason, reasonSize,
                     "batch %u has %u-byte indices, a level needs 16-bit indices", b,
                     batch.indexSize);
            return false;
        }
        if (batch.indexCount % 6) {
            snprintf(reason, reasonSize, "batch %u has %u indices, not a multiple of 6", b,
                     batch.indexCount);
            return false;
        }
        for (unsigned i = 0; i < batch.indexCount; i++) {
            unsigned index = (unsigned)batch.indices[2 * i] | (unsigned)batch.indices[2 * i + 1]
                                                                  << 8;
            // Four vertices allow the indices 0 to 3, so an index equal to the count is already
            // out. This bound keeps the later position reads and coordinate writes inside the
            // vertex array.
            if (index >= batch.vertexCount) {
                snprintf(reason, reasonSize, "batch %u has index %u past its %u vertices", b, index,
                         batch.vertexCount);
                return false;
            }
        }
    }
    return true;
}

// Has to run between checkLevelModel, which refuses a model that already has this attribute, and
// layoutLightmap, which writes at LIGHTMAP_OFFSET, just past the 20 bytes of a level vertex.
void addLightmapAttribute(Model& model) {
    for (unsigned b = 0; b < model.batches.count; b++)
        model.batches.items[b]->addAttribute(ATTRIBUTE_TEXCOORD, COMPONENT_FLOAT, 2, LIGHTMAP_UNIT);
}

// An extent of 200 gives 256, an exact power stays as it is, and 0 gives 1, so the result can be
// divided by.
static unsigned powerOfTwoAtLeast(unsigned extent) {
    unsigned size = 1;
    while (size < extent)
        size <<= 1;
    return size;
}

// Goes over the quads twice in the same order: first to hand every rectangle's size to the packer,
// then, once all are placed, to write coordinates and records.
bool layoutLightmap(Model& model, LightmapLayout& layout) {
    layout.frames.clear();
    layout.rects.clear();
    RectPacker packer;
    for (unsigned b = 0; b < model.batches.count; b++) {
        const Batch& batch = *model.batches.items[b];
        for (unsigned q = 0; q < batch.indexCount / 6; q++) {
            unsigned i[6];
            levelQuadIndices(batch, q, i);
            vec3 q0 = levelVertexPosition(batch, i[0]);
            vec3 q1 = levelVertexPosition(batch, i[1]);
            vec3 q3 = levelVertexPosition(batch, i[5]);
            // Q0 to Q1 sets the width and Q0 to Q3 the height, the same edges that become edgeU
            // and edgeV below.
            packer.addRectangle(lightmapSide(length(q1 - q0)), lightmapSide(length(q3 - q0)));
        }
    }
    unsigned extentW = LIGHTMAP_AREA, extentH = LIGHTMAP_AREA;
    // Nothing in the model has been written yet, so a failed packing leaves its vertices as they
    // were, with frames and rects empty.
    if (!packer.pack(extentW, extentH)) return false;
    const unsigned W = powerOfTwoAtLeast(extentW), H = powerOfTwoAtLeast(extentH);
    layout.width = W;
    layout.height = H;

    // Runs on across batches without a reset, matching the order in which the first pass added the
    // rectangles; the lookup by k relies on the packer keeping that order.
    unsigned k = 0;
    for (unsigned b = 0; b < model.batches.count; b++) {
        Batch& batch = *model.batches.items[b];
        for (unsigned q = 0; q < batch.indexCount / 6; q++, k++) {
            const PackRect& r = *packer.rects.items[k];
            // The coordinates run between the centres of the outermost texels, so linear filtering
            // at a quad's edge does not blend in a neighbouring rectangle. With x = 8, width = 16
            // and W = 256, u goes from 8.5/256 to 23.5/256.
            float uMin = ((float)r.x + 0.5f) / (float)W;
            float uMax = ((float)(r.x + r.width) - 0.5f) / (float)W;
            float vMin = ((float)r.y + 0.5f) / (float)H;
            float vMax = ((float)(r.y + r.height) - 0.5f) / (float)H;
            unsigned i[6];
            levelQuadIndices(batch, q, i);
            const float corners[4][2] = {{uMin, vMin}, {uMax, vMin}, {uMax, vMax}, {uMin, vMax}};
            // Only these four indices are written through; i[3] and i[4] rely on naming vertices
            // that are among the corners.
            const unsigned cornerVertex[4] = {i[0], i[1], i[2], i[5]};
            for (int c = 0; c < 4; c++)
                memcpy(batch.vertices + (size_t)cornerVertex[c] * batch.vertexSize +
                           LIGHTMAP_OFFSET,
                       corners[c], 2 * sizeof(float));
            vec3 q0 = levelVertexPosition(batch, i[0]);
            LightmapFrame frame;
            frame.origin = q0;
            frame.edgeU = levelVertexPosition(batch, i[1]) - q0;
            frame.edgeV = levelVertexPosition(batch, i[5]) - q0;
            frame.lightmapOrigin = vec2{uMin, vMin};
            // The span between the inset edges, 15/256 in the example above, so s = 1 lands on
            // uMax and not on the rectangle's border.
            frame.scale[0] = uMax - uMin;
            frame.scale[1] = 0;
            frame.scale[2] = 0;
            frame.scale[3] = vMax - vMin;
            layout.frames.add(frame);
            layout.rects.add(LightmapRect{r.x, r.y, r.width, r.height});
        }
    }
    return true;
}

void addLevelTriangles(const Model& model, const LightmapLayout& layout, BspTree& tree) {
    unsigned k = 0;
    for (unsigned b = 0; b < model.batches.count; b++) {
        const Batch& batch = *model.batches.items[b];
        // The bound on k means that a layout left empty by a failed packing adds no triangles.
        for (unsigned q = 0; q < batch.indexCount / 6 && k < layout.frames.count; q++, k++) {
            unsigned i[6];
            levelQuadIndices(batch, q, i);
            // Both triangles carry the same pointer, so a hit on either half leads to the quad's
            // one record. It points into the array itself, so frames must not be refilled or
            // released while the tree's user values are in use.
            void* frame = &layout.frames.items[k];
            tree.addTriangle(levelVertexPosition(batch, i[0]), levelVertexPosition(batch, i[1]),
                             levelVertexPosition(batch, i[2]), frame);
            tree.addTriangle(levelVertexPosition(batch, i[3]), levelVertexPosition(batch, i[4]),
                             levelVertexPosition(batch, i[5]), frame);
        }
    }
}
