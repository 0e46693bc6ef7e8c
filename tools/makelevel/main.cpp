// makelevel: turns the level description (assets/quarnel.level) into the level
// model "Map.vorn" and checks that its lightmap rectangles fit the atlas with the
// program's own layout code.
//
//   makelevel <level description> <output .vorn>
#include "makelevel/level_plan.h"
#include "scene/lightmap_layout.h"
#include "scene/model.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

int fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "makelevel: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    return 1;
}

void appendBytes(Array<uint8_t>& out, const void* data, size_t size) {
    const uint8_t* bytes = (const uint8_t*)data;
    for (size_t i = 0; i < size; i++)
        out.add(bytes[i]);
}

// One batch of quads: four vertices and six indices a quad, position then the base
// texture coordinates (20 bytes a vertex).
bool fillBatch(Batch& batch, const std::vector<LevelQuad>& quads, int which, std::string& error) {
    Array<uint8_t> vertices, indices;
    unsigned quadCount = 0;
    for (const LevelQuad& q : quads) {
        if (q.batch != which) continue;
        unsigned base = quadCount * 4;
        if (base + 3 > 0xffff) {
            error = "batch " + std::to_string(which) + " needs more than 65536 vertices";
            return false;
        }
        for (int k = 0; k < 4; k++) {
            float v[5] = {q.corner[k].x, q.corner[k].y, q.corner[k].z, q.uv[k].x, q.uv[k].y};
            appendBytes(vertices, v, sizeof v);
        }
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
    batch.vertices = (uint8_t*)std::malloc(vertices.count ? vertices.count : 1);
    batch.indices = quadCount ? (uint8_t*)std::malloc(indices.count) : nullptr;
    if (vertices.count) std::memcpy(batch.vertices, vertices.items, vertices.count);
    if (quadCount) std::memcpy(batch.indices, indices.items, indices.count);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: makelevel <level description> <output .vorn>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail("cannot read", argv[1]);
    std::stringstream text;
    text << in.rdbuf();

    LevelPlan plan;
    std::string error;
    if (!parseLevelPlan(text.str(), plan, error) || !checkLevelPlan(plan, error))
        return fail(argv[1], error);
    std::vector<LevelQuad> quads = buildLevelQuads(plan);
    if (!checkLevelQuads(quads, error)) return fail("the plan makes a bad quad", error);

    Model model;
    unsigned counts[BatchCount] = {};
    for (const LevelQuad& q : quads)
        counts[q.batch]++;
    for (int b = 0; b < BatchCount; b++) {
        Batch* batch = model.createBatch();
        model.batches.add(batch);
        if (!fillBatch(*batch, quads, b, error)) return fail("level too large", error);
    }

    // The program's own layout: the level must fit the atlas it computes at start-up.
    char reason[200] = "";
    if (!checkLevelModel(model, reason, sizeof reason))
        return fail("the level breaks a rule", reason);
    {
        Model copy;
        Array<uint8_t> bytes;
        encodeModel(model, bytes);
        if (!copy.loadFromMemory(bytes.items, bytes.count))
            return fail("the model does not read back", "");
        addLightmapAttribute(copy);
        LightmapLayout layout;
        if (!layoutLightmap(copy, layout)) {
            unsigned long need = 0, perBatch[BatchCount] = {};
            for (const LevelQuad& q : quads) {
                unsigned a = lightmapSide(length(q.corner[1] - q.corner[0])) *
                             lightmapSide(length(q.corner[3] - q.corner[0]));
                need += a;
                perBatch[q.batch] += a;
                if (getenv("MAKELEVEL_DEBUG"))
                    std::printf("%d %u  %g %g %g\n", q.batch, a, q.corner[0].x, q.corner[0].y,
                                q.corner[0].z);
            }
            std::printf("texels by batch: %lu %lu %lu\n", perBatch[0], perBatch[1], perBatch[2]);
            return fail("Lightmap too small", "the rectangles of " + std::to_string(quads.size()) +
                                                  " quads need " + std::to_string(need) +
                                                  " texels, more than 256 x 256 can hold");
        }
        unsigned long used = 0;
        for (unsigned i = 0; i < layout.rects.count; i++)
            used += layout.rects.items[i].width * layout.rects.items[i].height;
        std::printf("makelevel: %u quads (floor %u, walls %u, stone %u), atlas %u x %u, %.1f%% of "
                    "it in use\n",
                    (unsigned)quads.size(), counts[0], counts[1], counts[2], layout.width,
                    layout.height, 100.0 * used / (layout.width * layout.height));
    }

    if (!saveModel(model, argv[2])) return fail("cannot write", argv[2]);
    return 0;
}
