// The baker's light model on a small level of its own: an L-shaped room with the lamp
// in one arm. The other arm gets no direct light; the bounce lights it, coloured by
// the walls the light comes off. And the tone curve that turns light into bytes.
#include "bakelight/light_baker.h"
#include "makelevel/level_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
    // The baked texel under a point of the floor, and its linear light.
    const uint8_t* floorTexel(const BakeResult& baked, vec3 p) {
        return &baked.rgb[floorIndex(baked, p) * 3];
    }
    vec3 floorLight(const BakeResult& baked, vec3 p) { return baked.light[floorIndex(baked, p)]; }
    size_t floorIndex(const BakeResult& baked, vec3 p) {
        void* user = nullptr;
        vec3 hit;
        EXPECT_TRUE(tree.intersect(p + vec3{0, 20, 0}, p - vec3{0, 20, 0}, &hit, true, &user));
        const LightmapFrame* f = (const LightmapFrame*)user;
        vec3 d = hit - f->origin;
        float s = dot(d, f->edgeU) / dot(f->edgeU, f->edgeU);
        float t = dot(d, f->edgeV) / dot(f->edgeV, f->edgeV);
        int x = (int)std::lround((f->lightmapOrigin.x + f->scale[0] * s) * baked.width - 0.5f);
        int y = (int)std::lround((f->lightmapOrigin.y + f->scale[3] * t) * baked.height - 0.5f);
        return (size_t)y * baked.width + x;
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

TEST_F(SmallBake, EachBounceAddsLightAroundTheCorner) {
    // In linear light, before the tone curve: a second and third bounce carry more
    // light into the arm the lamp cannot see, and the lit arm keeps its direct light.
    const vec3 around = {300, 0, 250};
    float dark[4], lit[4];
    for (int bounces = 0; bounces < 4; bounces++) {
        BakeSettings s = settings(1);
        s.bounces = bounces;
        BakeResult baked;
        bakeLightmap(model, layout, tree, s, baked);
        ASSERT_EQ(baked.light.size(), (size_t)baked.width * baked.height);
        dark[bounces] = floorLight(baked, around).x;
        lit[bounces] = floorLight(baked, {500, 0, 450}).x;
    }
    EXPECT_EQ(dark[0], 0) << "no bounces, no ambient: nothing around the corner";
    EXPECT_GT(dark[1], 0.01f);
    EXPECT_GT(dark[2], dark[1] * 1.1f) << "the second bounce adds light";
    EXPECT_GT(dark[3], dark[2]) << "and the third";
    for (int b = 1; b < 4; b++)
        EXPECT_GE(lit[b], lit[0]);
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

TEST(ToneCurve, NeverClipsAndNeverTurnsBack) {
    // Over six decades of light, for each of the level's surface colours and lights
    // of several hues: what the picture shows (colour x shader scale x stored) rises
    // with the light and levels off below the curve's white, no channel is cut off at
    // the top of the stored range on the way, and the light keeps its hue.
    const BakeSettings level = levelBakeSettings();
    const ToneCurve& tone = level.tone;
    ASSERT_LT(tone.white, 1.0f);
    ASSERT_LT(tone.knee, tone.white);
    const vec3 lights[] = {{1, 1, 1}, level.lamps[0].color, level.lamps[1].color, {0.2f, 0.5f, 1}};
    for (const vec3& albedo : level.albedo)
        for (const vec3& colour : lights) {
            float before = 0, slope = 1;
            for (float x = 1e-4f; x < 1000; x *= 1.05f) {
                vec3 stored = tone.store(colour * x, albedo);
                vec3 shown = {albedo.x * tone.lightScale * stored.x,
                              albedo.y * tone.lightScale * stored.y,
                              albedo.z * tone.lightScale * stored.z};
                float peak = std::max(std::max(shown.x, shown.y), shown.z);
                ASSERT_LE(peak, tone.white + 1e-5f) << "light " << x;
                ASSERT_GE(peak, before - 1e-6f) << "light " << x;
                ASSERT_GE(std::min(std::min(stored.x, stored.y), stored.z), 0.0f);
                ASSERT_LE(std::max(std::max(stored.x, stored.y), stored.z), 1.0f);
                if (x < 5) {
                    // Still rising, nowhere held flat at the top of the range.
                    ASSERT_GT(peak, before) << "cut off at light " << x;
                    ASSERT_LT(std::max(std::max(stored.x, stored.y), stored.z), 1.0f);
                    ASSERT_NEAR(stored.y / stored.x, colour.y / colour.x, 1e-3f) << "light " << x;
                    ASSERT_NEAR(stored.z / stored.x, colour.z / colour.x, 1e-3f) << "light " << x;
                }
                if (before > 0) slope = peak / before;
                before = peak;
            }
            EXPECT_LT(slope, 1.001f) << "levelled off";
            EXPECT_GT(before, tone.knee * 0.5f);
        }
    // The curve itself: continuous at the knee, nothing below zero.
    float kneeLight = std::pow(tone.knee, 1.0f / tone.lift);
    EXPECT_NEAR(tone.map(kneeLight * 0.9999f), tone.map(kneeLight * 1.0001f), 1e-3f);
    EXPECT_EQ(tone.map(0), 0);
    EXPECT_EQ(tone.map(-1), 0);
}
