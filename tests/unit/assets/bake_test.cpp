// The baker's light model on a small level of its own: an L-shaped room with the lamp
// in one arm. The other arm gets no direct light; the bounce lights it, coloured by
// the walls the light comes off.
#include "bakelight/light_baker.h"
#include "makelevel/level_model.h"

#include <gtest/gtest.h>

namespace {

const char* LShape = R"(
x 0 200 400 600 800
z 800 600 400 200 0
solid # walls
open  . 0 200 walls
row ####
row #..#
row #.##
row ####
)";

struct SmallBake : ::testing::Test {
    Model model;
    LightmapLayout layout;
    BspTree tree;
    void SetUp() override {
        LevelPlan plan;
        std::string error;
        ASSERT_TRUE(parseLevelPlan(LShape, plan, error)) << error;
        ASSERT_TRUE(checkLevelPlan(plan, error)) << error;
        ASSERT_TRUE(buildLevelModel(buildLevelQuads(plan), model, error)) << error;
        addLightmapAttribute(model);
        ASSERT_TRUE(layoutLightmap(model, layout));
        addLevelTriangles(model, layout, tree);
        tree.build(3, 1, 2);
    }
    BakeSettings settings(float bounce) {
        BakeSettings s;
        s.lamps.push_back({{500, 100, 500}, {1, 1, 1}, 5});
        s.albedo[0] = {0.5f, 0.5f, 0.5f};
        s.albedo[1] = {0.9f, 0.1f, 0.1f}; // red walls
        s.bounce = bounce;
        s.fill = 0;
        s.ambient = {0, 0, 0};
        s.threads = 2;
        s.progress = false;
        return s;
    }
    // The baked texel under a point of the floor.
    const uint8_t* floorTexel(const BakeResult& baked, vec3 p) {
        void* user = nullptr;
        vec3 hit;
        EXPECT_TRUE(tree.intersect(p + vec3{0, 20, 0}, p - vec3{0, 20, 0}, &hit, true, &user));
        const LightmapFrame* f = (const LightmapFrame*)user;
        vec3 d = hit - f->origin;
        float s = dot(d, f->edgeU) / dot(f->edgeU, f->edgeU);
        float t = dot(d, f->edgeV) / dot(f->edgeV, f->edgeV);
        int x = (int)std::lround((f->lightmapOrigin.x + f->scale[0] * s) * baked.width - 0.5f);
        int y = (int)std::lround((f->lightmapOrigin.y + f->scale[3] * t) * baked.height - 0.5f);
        return &baked.rgb[((size_t)y * baked.width + x) * 3];
    }
};

} // namespace

TEST_F(SmallBake, BounceLightsTheArmTheLampCannotSee) {
    const vec3 lamp = {500, 100, 500}, lit = {500, 0, 450}, around = {300, 0, 250};
    ASSERT_FALSE(tree.intersect(lit + vec3{0, 2, 0}, lamp, nullptr, false, nullptr));
    ASSERT_TRUE(tree.intersect(around + vec3{0, 2, 0}, lamp, nullptr, false, nullptr));

    BakeResult direct, bounced;
    bakeLightmap(model, layout, tree, settings(0), direct);
    bakeLightmap(model, layout, tree, settings(1), bounced);
    ASSERT_EQ(direct.width, layout.width);
    ASSERT_EQ(direct.height, layout.height);
    EXPECT_GT(direct.rays, 0u);

    const uint8_t* litTexel = floorTexel(direct, lit);
    EXPECT_GT(litTexel[0] + litTexel[1] + litTexel[2], 300);
    const uint8_t* dark = floorTexel(direct, around);
    EXPECT_EQ(dark[0] + dark[1] + dark[2], 0) << "no light reaches around the corner directly";
    const uint8_t* bounce = floorTexel(bounced, around);
    EXPECT_GT(bounce[0], 20) << "the bounce lights it";
    EXPECT_GT(bounce[0], bounce[2] + 10) << "in the red of the walls it came off";
}

TEST_F(SmallBake, SameBytesWhateverTheThreads) {
    BakeSettings one = settings(1), three = settings(1);
    one.threads = 1;
    three.threads = 3;
    BakeResult a, b;
    bakeLightmap(model, layout, tree, one, a);
    bakeLightmap(model, layout, tree, three, b);
    EXPECT_EQ(a.rgb, b.rgb);
}
