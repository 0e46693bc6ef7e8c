// The built "LightMap.dds": laid out for the atlas the program computes, lit by the
// lamps, with pillar shadows.
#include "bakelight/light_baker.h"
#include "data_files.h"
#include "image/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct Lightmap : ::testing::Test {
    Model model;
    LightmapLayout layout;
    BspTree tree;
    Image image;
    void SetUp() override {
        ASSERT_TRUE(model.load(demoPath("Models/Quarnel/Map.vorn").c_str()));
        addLightmapAttribute(model);
        ASSERT_TRUE(layoutLightmap(model, layout));
        addLevelTriangles(model, layout, tree);
        tree.build(3, 1, 2);
        ASSERT_TRUE(image.load(demoPath("Dof/LightMap.dds").c_str(), true, MipNone))
            << lastImageError();
    }

    // Brightness (sum of R, G, B) of the lightmap texel under a point of the floor.
    int floorTexel(vec3 p) {
        const unsigned char* texel = texelAt(p + vec3{0, 20, 0}, {0, -1, 0});
        return texel ? texel[0] + texel[1] + texel[2] : -1;
    }
    // How much the lighting shader brightens the base texture where a ray from `from`
    // along `direction` meets the level: the brightest channel, decoded.
    float multiplierAt(vec3 from, vec3 direction) {
        const unsigned char* texel = texelAt(from, direction);
        if (!texel) return -1;
        int peak = std::max(std::max(texel[0], texel[1]), texel[2]);
        return srgbDecode((float)peak / 255.0f) * levelBakeSettings().tone.lightScale;
    }
    const unsigned char* texelAt(vec3 from, vec3 direction) {
        void* user = nullptr;
        vec3 hit;
        EXPECT_TRUE(tree.intersect(from, from + direction * 400.0f, &hit, true, &user));
        if (!user) return nullptr;
        const LightmapFrame* f = (const LightmapFrame*)user;
        vec3 d = hit - f->origin;
        float s = dot(d, f->edgeU) / dot(f->edgeU, f->edgeU),
              t = dot(d, f->edgeV) / dot(f->edgeV, f->edgeV);
        int x = (int)std::lround((f->lightmapOrigin.x + f->scale[0] * s) * image.width - 0.5f);
        int y = (int)std::lround((f->lightmapOrigin.y + f->scale[3] * t) * image.height - 0.5f);
        return image.pixels + ((size_t)y * image.width + x) * 3;
    }
};

} // namespace

TEST_F(Lightmap, HasTheLayoutsSizeAndOneLevel) {
    EXPECT_EQ(image.format, RGB8);
    EXPECT_EQ((unsigned)image.width, layout.width);
    EXPECT_EQ((unsigned)image.height, layout.height);
    EXPECT_EQ(image.mipCount, 1);
    std::vector<uint8_t> file = readFile(demoPath("Dof/LightMap.dds"));
    EXPECT_EQ(file.size(), 128 + (size_t)layout.width * layout.height * 3);
}

TEST_F(Lightmap, FloorInTheLampsViewIsBrighterThanInAPillarsShadow) {
    // The southern lamp hangs in the arch west of the pillar at x = -100; the floor
    // just east of that pillar lies in its shadow, the floor west of the lamp does not.
    const vec3 lamp = {-400, 0, 160};
    const vec3 shadowed = {40, -250, 160}, lit = {-470, -250, 160};
    ASSERT_TRUE(tree.intersect(shadowed + vec3{0, 2, 0}, lamp, nullptr, false, nullptr))
        << "not behind the pillar";
    ASSERT_FALSE(tree.intersect(lit + vec3{0, 2, 0}, lamp, nullptr, false, nullptr))
        << "not in view of the lamp";
    int dark = floorTexel(shadowed), bright = floorTexel(lit);
    EXPECT_GT(bright, dark + 60) << "lit " << bright << ", shadowed " << dark;
}

TEST_F(Lightmap, TheEastEndIsLitThroughTheGreatArch) {
    // The dais and the apse lie far from both lamps; the bounces bring them light
    // through the great arch, and the tone curve keeps them from sinking into the
    // dark. (The bake with one bounce and no lift gave the dais floor 0.14.)
    const float nave = multiplierAt({-390, -200, 390}, {0, -1, 0});
    ASSERT_GT(nave, 0.3f);
    struct Place {
        const char* name;
        vec3 from, direction;
    } places[] = {{"the dais floor", {2000, -150, 455}, {0, -1, 0}},
                  {"the dais floor by the north wall", {1950, -150, 650}, {0, -1, 0}},
                  {"the apse's back wall", {2050, -100, 455}, {1, 0, 0}},
                  {"the east wall beside the apse", {2050, 0, 300}, {1, 0, 0}}};
    for (const Place& p : places) {
        float light = multiplierAt(p.from, p.direction);
        EXPECT_GT(light, 0.25f) << p.name;
        EXPECT_GT(light, 0.2f * nave) << p.name << ": " << light << ", the nave " << nave;
    }
}

TEST_F(Lightmap, NoTexelIsStoredAtTheTopOfTheRange) {
    // The shoulder approaches white without reaching it: a stored 255 would mean the
    // light was cut off there.
    int top = 0;
    for (size_t i = 0; i < (size_t)image.width * image.height * 3; i++)
        top = std::max(top, (int)image.pixels[i]);
    EXPECT_LT(top, 255);
}

TEST(LightBaker, ToneCurveKnowsTheLightingShadersScale) {
    // The baker divides by the shader's LIGHT_SCALE so that base x light stays below
    // white; were the two to differ, the shoulder would be cut off or fall short.
    std::vector<uint8_t> file = readFile(demoPath("Dof/lighting.shd"));
    std::string text(file.begin(), file.end());
    const std::string name = "const float LIGHT_SCALE = ";
    size_t at = text.find(name);
    ASSERT_NE(at, std::string::npos) << "lighting.shd defines no LIGHT_SCALE";
    EXPECT_FLOAT_EQ(std::strtof(text.c_str() + at + name.size(), nullptr),
                    levelBakeSettings().tone.lightScale);
}

TEST(LightBaker, TexelsRunFromCornerToCornerOfTheQuad) {
    const vec3 q[4] = {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}};
    vec3 first = texelPosition(q, 0, 0, 8, 8), last = texelPosition(q, 7, 7, 8, 8),
         mid = texelPosition(q, 7, 0, 8, 8);
    EXPECT_FLOAT_EQ(first.x, 0);
    EXPECT_FLOAT_EQ(last.x, 100);
    EXPECT_FLOAT_EQ(last.y, 50);
    EXPECT_FLOAT_EQ(mid.x, 100);
    EXPECT_FLOAT_EQ(mid.y, 0);
    // A trapezoid follows its two drawn triangles: the top edge is shorter.
    const vec3 trapezoid[4] = {{0, 0, 0}, {100, 0, 0}, {75, 50, 0}, {25, 50, 0}};
    vec3 topRight = texelPosition(trapezoid, 7, 7, 8, 8),
         topLeft = texelPosition(trapezoid, 0, 7, 8, 8);
    EXPECT_FLOAT_EQ(topRight.x, 75);
    EXPECT_FLOAT_EQ(topLeft.x, 25);
}

// Where a ray meets a quad, the bounce reads the texel that was baked for that point, on
// every kind of quad the level draws: rectangles, the vaults' trapezoids and the quads of
// two facets above them, which are not convex (their first corner is where the facets
// meet, so the edges from it turn the wrong way round for a normal).
TEST(LightBaker, QuadCoordinatesFindTheTexelOfEveryPoint) {
    const struct {
        const char* name;
        vec3 q[4];
    } quads[] = {
        {"rectangle", {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}},
        {"trapezoid", {{0, 0, 0}, {100, 0, 0}, {75, 50, 0}, {25, 50, 0}}},
        {"two facets", {{60, 40, 0}, {100, 50, 0}, {0, 300, 0}, {30, 10, 0}}},
    };
    for (const auto& c : quads) {
        SCOPED_TRACE(c.name);
        for (unsigned j = 0; j < 8; j++)
            for (unsigned i = 0; i < 8; i++) {
                float s = -1, t = -1;
                quadCoordinates(c.q, texelPosition(c.q, i, j, 8, 8), s, t);
                EXPECT_NEAR(s, i / 7.0f, 1e-4f) << i << ", " << j;
                EXPECT_NEAR(t, j / 7.0f, 1e-4f) << i << ", " << j;
            }
        // Both triangles, and so the quad, face +z; the frame's edges say so only where the
        // quad is convex at its first corner.
        EXPECT_GT(quadNormal(c.q).z, 0);
        EXPECT_GT(cross(c.q[2] - c.q[0], c.q[3] - c.q[0]).z, 0);
    }
    const vec3* dart = quads[2].q;
    EXPECT_LT(cross(dart[1] - dart[0], dart[3] - dart[0]).z, 0);
}

TEST(LightBaker, StoredCurveIsSrgbAndEveryByteSurvivesTheRoundTrip) {
    // The frame samples the lightmap as an sRGB texture, so the baker's curve must be
    // the standard one: its fixed points, and every byte decoded and encoded again.
    EXPECT_FLOAT_EQ(srgbEncode(0), 0);
    EXPECT_FLOAT_EQ(srgbEncode(1), 1);
    EXPECT_NEAR(srgbEncode(0.5f), 0.7354f, 1e-4);
    EXPECT_NEAR(srgbDecode(0.5f), 0.2140f, 1e-4);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(std::lround(srgbEncode(srgbDecode(b / 255.0f)) * 255.0f), b) << b;
}
