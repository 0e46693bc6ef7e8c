// The lightmap atlas layout: rectangle sizes, atlas size, coordinates, frame
// records, the level rules, and the tree built from a laid-out level.
#include <gtest/gtest.h>

#include <cstring>

#include "level_fixture.h"
#include "scene/bsp_tree.h"
#include "scene/lightmap_layout.h"

namespace {

vec3 v(float x, float y, float z) {
    return vec3{x, y, z};
}

// Reads the two lightmap floats of one vertex. The batch must have been through
// addLightmapAttribute and layoutLightmap first: in a 20-byte vertex there is no room for them.
// The stride comes from vertexSize because widening changes it.
void lightmapCoords(const Batch& batch, unsigned vertex, float out[2]) {
    memcpy(out, batch.vertices + (size_t)vertex * batch.vertexSize + LIGHTMAP_OFFSET, 8);
}

// A model of one flat quad w x h in the plane y = 0.
void oneQuad(Model& model, float w, float h) {
    Batch* batch = fixture::levelBatch();
    // The first edge runs along x with length w and the last along z with length h, so w decides
    // the rectangle's width and h its height.
    vec3 q[4] = {v(0, 0, 0), v(w, 0, 0), v(w, 0, h), v(0, 0, h)};
    fixture::addQuad(*batch, q);
    // Each call adds a batch of its own, so several calls can exceed the three batches that
    // checkLevelModel accepts; layoutLightmap itself takes them.
    model.batches.add(batch);
}

TEST(LightmapLayout, RectangleSides) {
    // The sides follow one texel per 18 units, rounded to the nearest multiple of 8 with halves
    // going up: 215 / 18 is just under 12 and gives 8, while 216 / 18 = 12 gives 16. Zero still
    // gets 8, and a huge or NaN edge lands on 4096, so no edge yields an undefined conversion to
    // an integer.
    const struct {
        float edge;
        unsigned side;
    } cases[] = {{0, 8},    {100, 8},  {200, 8},    {215, 8},    {216, 16},     {288, 16},
                 {359, 16}, {360, 24}, {1800, 104}, {4608, 256}, {1e30f, 4096}, {NAN, 4096}};
    for (const auto& c : cases)
        EXPECT_EQ(c.side, lightmapSide(c.edge)) << c.edge;
}

TEST(LightmapLayout, AtlasIsThePackedExtentRoundedToPowersOfTwo) {
    // 18 * 200 by 18 * 136 units become 200 x 136 texels, and each side then grows on its own to a
    // power of two: 256 x 256. The 100 unit quad is 5.6 texels, raised to the smallest side, 8.
    const struct {
        float w, h;
        unsigned atlasW, atlasH;
    } cases[] = {
        {18 * 200, 18 * 136, 256, 256}, // extent 200 x 136
        {18 * 96, 18 * 64, 128, 64},
        {18 * 64, 18 * 8, 64, 8},
        {100, 100, 8, 8},
    };
    for (const auto& c : cases) {
        Model model;
        oneQuad(model, c.w, c.h);
        addLightmapAttribute(model);
        LightmapLayout layout;
        ASSERT_TRUE(layoutLightmap(model, layout));
        EXPECT_EQ(c.atlasW, layout.width) << c.w;
        EXPECT_EQ(c.atlasH, layout.height) << c.h;
    }
    // With no batches the layout still succeeds, and its size is 1 x 1 rather than 0 x 0, so
    // dividing by the width or height stays defined.
    Model empty;
    LightmapLayout layout;
    EXPECT_TRUE(layoutLightmap(empty, layout));
    EXPECT_EQ(1u, layout.width);
    EXPECT_EQ(1u, layout.height);
    EXPECT_EQ(0u, layout.frames.count);
}

TEST(LightmapLayout, CoordinatesSitHalfATexelInsideAndFramesDescribeTheQuad) {
    Model model;
    fixture::addRoom(model, v(-300, 0, -200), v(300, 250, 400));
    char reason[200];
    // The rules must be checked before the attribute is added: they demand 20-byte vertices and
    // refuse coordinates on unit 1, so a widened level would fail.
    ASSERT_TRUE(checkLevelModel(model, reason, sizeof reason)) << reason;
    addLightmapAttribute(model);
    LightmapLayout layout;
    ASSERT_TRUE(layoutLightmap(model, layout));
    ASSERT_EQ(6u, layout.frames.count);
    // k counts quads across all batches and is not reset per batch. addRoom puts the floor in
    // batch 0, the walls in 1 and the ceiling in 2, so the floor is record 0, the walls 1 to 4 and
    // the ceiling 5.
    unsigned k = 0;
    for (unsigned b = 0; b < model.batches.count; b++) {
        const Batch& batch = *model.batches.items[b];
        EXPECT_EQ(28u, batch.vertexSize);
        for (unsigned q = 0; q < batch.indexCount / 6; q++, k++) {
            unsigned i[6];
            // Of the six indices, 0, 1, 2 and 5 name the four corners in order; 3 and 4 repeat
            // corners 0 and 2.
            levelQuadIndices(batch, q, i);
            const LightmapRect& r = layout.rects.items[k];
            const LightmapFrame& f = layout.frames.items[k];
            float W = (float)layout.width, H = (float)layout.height;
            // Coordinates stop at the centres of the border texels, so bilinear filtering does not
            // blend in a neighbouring rectangle. A rectangle at x = 0, 32 wide in an atlas of 128,
            // runs from 0.5 / 128 to 31.5 / 128.
            float uMin = (r.x + 0.5f) / W, uMax = (r.x + r.width - 0.5f) / W;
            float vMin = (r.y + 0.5f) / H, vMax = (r.y + r.height - 0.5f) / H;
            float c[2];
            lightmapCoords(batch, i[0], c);
            EXPECT_FLOAT_EQ(uMin, c[0]);
            EXPECT_FLOAT_EQ(vMin, c[1]);
            lightmapCoords(batch, i[1], c);
            EXPECT_FLOAT_EQ(uMax, c[0]);
            EXPECT_FLOAT_EQ(vMin, c[1]);
            lightmapCoords(batch, i[2], c);
            EXPECT_FLOAT_EQ(uMax, c[0]);
            EXPECT_FLOAT_EQ(vMax, c[1]);
            lightmapCoords(batch, i[5], c);
            EXPECT_FLOAT_EQ(uMin, c[0]);
            EXPECT_FLOAT_EQ(vMax, c[1]);
            EXPECT_LE(r.x + r.width, layout.width);
            EXPECT_LE(r.y + r.height, layout.height);

            vec3 q0 = levelVertexPosition(batch, i[0]);
            // Compared byte for byte, because the origin is expected to be the stored corner
            // itself, without rounding.
            EXPECT_EQ(0, memcmp(&q0, &f.origin, sizeof q0));
            vec3 e1 = levelVertexPosition(batch, i[1]) - q0,
                 e3 = levelVertexPosition(batch, i[5]) - q0;
            EXPECT_FLOAT_EQ(e1.x, f.edgeU.x);
            EXPECT_FLOAT_EQ(e1.z, f.edgeU.z);
            EXPECT_FLOAT_EQ(e3.y, f.edgeV.y);
            EXPECT_FLOAT_EQ(uMin, f.lightmapOrigin.x);
            EXPECT_FLOAT_EQ(vMin, f.lightmapOrigin.y);
            // scale works as a 2 x 2 matrix: the first edge moves only u and the second only v.
            // The zeros hold because rectangles are placed without rotation.
            EXPECT_FLOAT_EQ(uMax - uMin, f.scale[0]);
            EXPECT_EQ(0.0f, f.scale[1]);
            EXPECT_EQ(0.0f, f.scale[2]);
            EXPECT_FLOAT_EQ(vMax - vMin, f.scale[3]);
            // The rectangle's size follows from the quad's edges.
            EXPECT_EQ(lightmapSide(length(e1)), r.width);
            EXPECT_EQ(lightmapSide(length(e3)), r.height);
        }
    }
    // No two rectangles overlap.
    for (unsigned a = 0; a < layout.rects.count; a++)
        for (unsigned b = a + 1; b < layout.rects.count; b++) {
            const LightmapRect &r = layout.rects.items[a], &s = layout.rects.items[b];
            // Touching is allowed: a rectangle ending at x = 32 and another starting there share
            // no texel.
            bool apart = r.x + r.width <= s.x || s.x + s.width <= r.x || r.y + r.height <= s.y ||
                         s.y + s.height <= r.y;
            EXPECT_TRUE(apart) << a << " and " << b;
        }
}

TEST(LightmapLayout, OverflowingTheAreaFails) {
    Model model;
    // Five quads of 128 x 128 texels cannot share 256 x 256.
    for (int i = 0; i < 5; i++)
        oneQuad(model, 18 * 128, 18 * 128);
    addLightmapAttribute(model);
    LightmapLayout layout;
    EXPECT_FALSE(layoutLightmap(model, layout));
    // Four such quads fill the area exactly, 4 * 16384 = 65536 texels, so the refusal above is due
    // to the fifth quad and not to space lost in packing.
    Model fits;
    for (int i = 0; i < 4; i++)
        oneQuad(fits, 18 * 128, 18 * 128);
    addLightmapAttribute(fits);
    EXPECT_TRUE(layoutLightmap(fits, layout));
    EXPECT_EQ(256u, layout.width);
}

TEST(LightmapLayout, BothTrianglesOfAQuadCarryItsFrame) {
    Model model;
    fixture::addRoom(model, v(-300, 0, -200), v(300, 250, 400));
    addLightmapAttribute(model);
    LightmapLayout layout;
    ASSERT_TRUE(layoutLightmap(model, layout));
    BspTree tree;
    // The triangles carry pointers into layout.frames, so the layout must outlive the tree and its
    // frames must not move.
    addLevelTriangles(model, layout, tree);
    EXPECT_EQ(12u, tree.pending.count);
    tree.build(3, 1, 2);
    // Only a lower bound, since building a BSP tree may split triangles.
    EXPECT_GE(tree.triangleCount(), 12u);
    // The floor is quad 0: probe both of its halves from the room's centre.
    const LightmapFrame* floor = &layout.frames.items[0];
    // The floor's diagonal runs from (-300, -200) to (300, 400) in x and z, that is z = x + 100.
    // The first target lies beyond it and the second before it, so each ray meets a different
    // triangle. Both targets are at y = -10 so that the segment crosses the floor.
    for (vec3 target : {v(-250, -10, 350), v(250, -10, -150)}) {
        void* data = nullptr;
        vec3 hit;
        ASSERT_TRUE(tree.intersect(v(0, 125, 100), target, &hit, true, &data));
        EXPECT_EQ((void*)floor, data);
        EXPECT_NEAR(0.0f, hit.y, 1e-3f);
    }
}

TEST(LevelRules, BrokenRulesAreNamed) {
    struct Case {
        const char* what;
        void (*damage)(Model&);
        const char* mentions;
    };
    // Each entry breaks one rule in an otherwise sound room. Byte 4 of the indices is the low byte
    // of the third index, so 200 goes far past the floor's four vertices.
    const Case cases[] = {
        {"four batches", [](Model& m) { m.batches.add(fixture::levelBatch()); }, "batches"},
        {"32-bit indices", [](Model& m) { m.batches.items[0]->indexSize = 4; }, "16-bit"},
        {"24-byte vertices", [](Model& m) { m.batches.items[1]->vertexSize = 24; }, "20-byte"},
        {"index count not a multiple of 6", [](Model& m) { m.batches.items[2]->indexCount = 5; },
         "multiple of 6"},
        {"index past the vertices", [](Model& m) { m.batches.items[0]->indices[4] = 200; }, "past"},
        {"no position first", [](Model& m) { m.batches.items[0]->attributes.items[0].offset = 8; },
         "position"},
        {"lightmap coordinates present",
         [](Model& m) { m.batches.items[1]->attributes.items[1].textureUnit = 1; }, "unit 1"},
    };
    for (const Case& c : cases) {
        Model model;
        fixture::addRoom(model, v(0, 0, 0), v(100, 100, 100));
        char reason[200] = "";
        // Passing before the damage shows that the refusal afterwards comes from the damage alone.
        ASSERT_TRUE(checkLevelModel(model, reason, sizeof reason));
        c.damage(model);
        EXPECT_FALSE(checkLevelModel(model, reason, sizeof reason)) << c.what;
        EXPECT_NE(nullptr, strstr(reason, c.mentions)) << c.what << ": " << reason;
    }
}

} // namespace
