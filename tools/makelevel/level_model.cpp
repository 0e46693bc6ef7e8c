// The level's quads packed into the batches of a model; see level_model.h.
#include "makelevel/level_model.h"

#include "foundation/memory.h"
#include "scene/lightmap_layout.h"

#include <cstdint>
#include <cstring>

namespace {

// Sorts a flat list of quads into indexed triangle batches. buildLevelModel makes the batches in
// number order, and fillBatch goes through the whole list for each, collecting the matching quads
// as bytes before copying them into the batch's own blocks. Quads keep their list order within a
// batch.
void appendBytes(Array<uint8_t>& out, const void* data, size_t size) {
    const uint8_t* bytes = (const uint8_t*)data;
    for (size_t i = 0; i < size; i++)
        out.add(bytes[i]);
}

bool fillBatch(Batch& batch, const std::vector<LevelQuad>& quads, int which, std::string& error) {
    Array<uint8_t> vertices, indices;
    unsigned quadCount = 0;
    for (const LevelQuad& q : quads) {
        if (q.batch != which) continue;
        unsigned base = quadCount * 4;
        // base + 3 is the quad's highest index. The 16384th quad has base 65532 and ends at 65535,
        // which still fits; one more would start at 65536.
        if (base + 3 > 0xffff) {
            error = "batch " + std::to_string(which) + " needs more than 65536 vertices";
            return false;
        }
        for (int k = 0; k < 4; k++) {
            float v[5] = {q.corner[k].x, q.corner[k].y, q.corner[k].z, q.uv[k].x, q.uv[k].y};
            appendBytes(vertices, v, sizeof v);
        }
        // The second quad, with base 4, gets 4, 5, 6 and 4, 6, 7.
        uint16_t six[6] = {(uint16_t)base, (uint16_t)(base + 1), (uint16_t)(base + 2),
                           (uint16_t)base, (uint16_t)(base + 2), (uint16_t)(base + 3)};
        appendBytes(indices, six, sizeof six);
        quadCount++;
    }
    batch.vertexCount = quadCount * 4;
    batch.indexCount = quadCount * 6;
    batch.vertexSize = LEVEL_VERTEX_SIZE;
    batch.indexSize = 2;
    batch.primitiveType = PRIMITIVE_TRIANGLES;
    batch.attributes.add({ATTRIBUTE_POSITION, COMPONENT_FLOAT, 3, 0, 0});
    batch.attributes.add({ATTRIBUTE_TEXCOORD, COMPONENT_FLOAT, 2, 12, 0});
    // A batch without quads still gets a one-byte vertex block; its indices are left as
    // createBatch set them.
    batch.vertices = (uint8_t*)checkedMalloc(vertices.count ? vertices.count : 1);
    if (vertices.count) std::memcpy(batch.vertices, vertices.items, vertices.count);
    if (quadCount) {
        batch.indices = (uint8_t*)checkedMalloc(indices.count);
        std::memcpy(batch.indices, indices.items, indices.count);
    }
    return true;
}

} // namespace

bool buildLevelModel(const std::vector<LevelQuad>& quads, Model& model, std::string& error) {
    for (int b = 0; b < BatchCount; b++) {
        Batch* batch = model.createBatch();
        // The batch joins the model before it is filled, so after a failure the model still holds
        // it.
        model.batches.add(batch);
        if (!fillBatch(*batch, quads, b, error)) return false;
    }
    return true;
}
