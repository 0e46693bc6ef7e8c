// The built level "Map.vorn": within the program's limits, inside its lightmap atlas,
// closed around the camera's start and the lamps, every face wound towards the room.
#include "bakelight/light_baker.h"
#include "data_files.h"
#include "scene/bsp_tree.h"
#include "scene/lightmap_layout.h"
#include "scene/model.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Level : ::testing::Test {
    Model model;
    LightmapLayout layout;
    BspTree tree;
    void SetUp() override {
        const char* reason = nullptr;
        ASSERT_TRUE(model.load(demoPath("Models/Quarnel/Map.vorn").c_str(), &reason)) << reason;
        char rule[200] = "";
        ASSERT_TRUE(checkLevelModel(model, rule, sizeof rule)) << rule;
        addLightmapAttribute(model);
        ASSERT_TRUE(layoutLightmap(model, layout));
        addLevelTriangles(model, layout, tree);
        tree.build(3, 1, 2);
    }
};

} // namespace

TEST_F(Level, MeetsTheProgramsLimits) {
    ASSERT_GE(model.batches.count, 1u);
    EXPECT_LE(model.batches.count, 3u);
    for (unsigned b = 0; b < model.batches.count; b++) {
        const Batch& batch = *model.batches.items[b];
        EXPECT_EQ(batch.vertexSize, 28u); // 20 in the file, plus the lightmap coordinates
        EXPECT_EQ(batch.indexSize, 2u);
        EXPECT_GT(batch.indexCount, 0u);
        EXPECT_EQ(batch.indexCount % 6, 0u);
        EXPECT_LE(batch.vertexCount, 65536u);
        EXPECT_EQ(batch.primitiveType, (uint32_t)PRIMITIVE_TRIANGLES);
        EXPECT_GE(batch.findAttribute(ATTRIBUTE_TEXCOORD, 0), 0);
    }
    EXPECT_LE(layout.width, 256u);
    EXPECT_LE(layout.height, 256u);
}

TEST_F(Level, IsClosedAndWoundTowardsTheRoomFromTheStartAndTheLamps) {
    // The start, the two lamps, a niche on each side, both ends of an aisle, the dais
    // and the apse behind it.
    const vec3 points[] = {{-390, -120, 390},  {800, 0, 750},      {-400, 0, 160},
                           {-400, -100, 1010}, {-400, -100, -100}, {-850, -100, 30},
                           {1700, -100, 880},  {1950, 0, 455},     {2130, 0, 455}};
    const std::vector<vec3> corners = levelQuadCorners(model);
    std::mt19937 random(11);
    std::normal_distribution<float> normal;
    for (const vec3& from : points) {
        int misses = 0, backFaces = 0;
        for (int i = 0; i < 2000; i++) {
            vec3 dir = normalize(vec3{normal(random), normal(random), normal(random)});
            vec3 hit;
            void* user = nullptr;
            if (!tree.intersect(from, from + dir * 32768.0f, &hit, false, &user)) {
                misses++;
                continue;
            }
            const size_t k = (size_t)((const LightmapFrame*)user - layout.frames.items);
            if (dot(quadNormal(&corners[k * 4]), dir) >= 0) backFaces++;
        }
        EXPECT_EQ(misses, 0) << "rays escape from (" << from.x << ", " << from.y << ", " << from.z
                             << ")";
        EXPECT_EQ(backFaces, 0) << "faces seen from behind from (" << from.x << ", " << from.y
                                << ", " << from.z << ")";
    }
}

TEST_F(Level, StartViewHasNearPillarsAndAFarEnd) {
    // Along the starting view the focus probe finds something far away, while the
    // view's right half meets a pillar close by: depth of field has both to work on.
    vec3 eye = {-390, -120, 390}, hit;
    float yaw = -1.9f;
    vec3 forward = {std::sin(-yaw), 0, std::cos(-yaw)},
         right = {std::cos(-yaw), 0, -std::sin(-yaw)};
    float nearest = 1e9f, farthest = 0;
    for (int i = -10; i <= 10; i++) {
        vec3 dir = normalize(forward + (i / 10.0f) * 0.9f * right);
        ASSERT_TRUE(tree.intersect(eye, eye + dir * 32768.0f, &hit, true, nullptr));
        float d = length(hit - eye);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    EXPECT_LT(nearest, 500.0f);
    EXPECT_GT(farthest, 1500.0f);
}

TEST_F(Level, CameraStartsClearOfTheWalls) {
    vec3 start = {-390, -120, 390};
    EXPECT_FALSE(tree.pushSphere(start, 48))
        << "the start is within the camera's collision radius of a wall";
    for (vec3 lamp : {vec3{800, 0, 750}, vec3{-400, 0, 160}}) {
        // The flare (half-size 50) hangs free.
        EXPECT_FALSE(tree.pushSphere(lamp, 50)) << lamp.x;
    }
}
