// The level description: parsing, its checks, and the quads it makes, tested on small
// plans: every quad faces into the room and the rooms are closed.
#include "makelevel/level_plan.h"
#include "scene/bsp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

const char* RoomWithNiche = R"(
// a room with a pillar, a raised corner and an arched niche in its north wall
x 0 100 200 300 400
z 500 400 300 200 100 0
solid #  walls
solid o  stone
open  .  0 200 walls
open  r  40 160 stone
arch  c  0 50 120 x stone
row ####
row ##c#
row #..#
row #or#
row ####
inside 150 100 250
)";

// Casts rays in many directions from a point and returns how many missed every quad
// or met one from behind.
int leaksFrom(const std::vector<LevelQuad>& quads, vec3 from, int rays) {
    BspTree tree;
    for (size_t i = 0; i < quads.size(); i++) {
        const LevelQuad& q = quads[i];
        tree.addTriangle(q.corner[0], q.corner[1], q.corner[2], (void*)&quads[i]);
        tree.addTriangle(q.corner[0], q.corner[2], q.corner[3], (void*)&quads[i]);
    }
    tree.build(3, 1, 2);
    std::mt19937 random(7);
    std::normal_distribution<float> normal;
    int bad = 0;
    for (int i = 0; i < rays; i++) {
        vec3 dir = normalize(vec3{normal(random), normal(random), normal(random)});
        vec3 hit;
        void* user = nullptr;
        if (!tree.intersect(from, from + dir * 100000.0f, &hit, false, &user)) {
            bad++;
            continue;
        }
        const LevelQuad* q = (const LevelQuad*)user;
        vec3 n = cross(q->corner[1] - q->corner[0], q->corner[2] - q->corner[0]);
        if (dot(n, dir) >= 0) bad++;
    }
    return bad;
}

} // namespace

TEST(LevelPlan, SmallRoomIsClosedAndFacesInwards) {
    LevelPlan plan;
    std::string error;
    ASSERT_TRUE(parseLevelPlan(RoomWithNiche, plan, error)) << error;
    ASSERT_TRUE(checkLevelPlan(plan, error)) << error;
    std::vector<LevelQuad> quads = buildLevelQuads(plan);
    ASSERT_GT(quads.size(), 10u);
    ASSERT_TRUE(checkLevelQuads(quads, error)) << error;
    for (const LevelQuad& q : quads) {
        EXPECT_GT(length(cross(q.corner[1] - q.corner[0], q.corner[2] - q.corner[0])), 1.0f);
        EXPECT_GT(length(cross(q.corner[2] - q.corner[0], q.corner[3] - q.corner[0])), 1.0f);
    }
    // Batches come in order, and the quads of the raised corner and the niche exist.
    for (size_t i = 1; i < quads.size(); i++)
        EXPECT_LE(quads[i - 1].batch, quads[i].batch);
    EXPECT_EQ(leaksFrom(quads, {150, 100, 250}, 3000), 0);
    EXPECT_EQ(leaksFrom(quads, {250, 30, 350}, 3000), 0);  // inside the niche, under its vault
    EXPECT_EQ(leaksFrom(quads, {250, 100, 150}, 3000), 0); // above the raised corner
}

TEST(LevelPlan, FloorsAndCeilingsMergeIntoLargeQuads) {
    LevelPlan plan;
    std::string error;
    ASSERT_TRUE(
        parseLevelPlan("x 0 100 200 300 400\nz 300 200 100 0\nsolid # walls\nopen . 0 100 walls\n"
                       "row ####\nrow #..#\nrow ####\n",
                       plan, error));
    ASSERT_TRUE(checkLevelPlan(plan, error)) << error;
    std::vector<LevelQuad> quads = buildLevelQuads(plan);
    // One floor, one ceiling, four walls: the two cells' faces merge.
    EXPECT_EQ(quads.size(), 6u);
}

TEST(LevelPlan, BadPlansAreRefusedWithAReason) {
    const std::string three =
        "x 0 100 200 300\nz 300 200 100 0\nsolid # walls\nopen . 0 100 walls\n";
    const std::string four =
        "x 0 100 200 300 400\nz 300 200 100 0\nsolid # walls\nopen . 0 100 walls\n"
        "arch c 0 20 60 x stone\nopen l 0 50 walls\n";
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {three + "row ###\nrow #.#\nrow #..\n", "border of the plan must be solid"},
        {three + "row ###\nrow #x#\nrow ###\n", "unknown cell 'x'"},
        {three + "row ###\nrow #.\nrow ###\n", "has 2 cells"},
        {three + "row ###\nrow #.#\n", "the plan has 2 rows"},
        {three + "row ###\nrow #.#\nrow ###\ninside 50 50 150\n", "is not inside the level"},
        {three + "row ###\nrow #.#\nrow ###\ninside 150 150 150\n", "is not inside the level"},
        {three + "row ###\nrow #.#\nrow ###\nwindow 3\n", "unknown keyword"},
        {four + "row ####\nrow #c.#\nrow ####\n", "must end on solid cells"},
        {"x 0 100 200 300 400\nz 400 300 200 100 0\nsolid # walls\nopen l 0 50 walls\narch c 0 20 "
         "60 x stone\n"
         "row ####\nrow #c##\nrow #l##\nrow ####\n",
         "rise above its top"},
        {"arch c 0 20 60 x stone 3\n", "number of facets, 4 to 32"},
        {"arch c 0 20 60 x stone 8x\n", "number of facets, 4 to 32"},
        {"arch c 0 20 60 x stone 40\n", "number of facets, 4 to 32"},
    };
    for (const Case& c : cases) {
        LevelPlan plan;
        std::string error;
        bool ok = parseLevelPlan(c.text, plan, error) && checkLevelPlan(plan, error);
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
    }
}

TEST(LevelPlan, FacesBackToBackInOnePlaneAreRefused) {
    // A niche's side wall and a raised corner's wall in the same plane x = 200, the
    // one looking west and the other east.
    LevelPlan plan;
    std::string error;
    ASSERT_TRUE(parseLevelPlan(
        "x 0 100 200 300 400\nz 500 400 300 200 100 0\nsolid # walls\nsolid o stone\n"
        "open . 0 200 walls\nopen r 40 160 stone\narch c 0 50 120 x stone\n"
        "row ####\nrow #c##\nrow #..#\nrow #or#\nrow ####\n",
        plan, error));
    ASSERT_TRUE(checkLevelPlan(plan, error)) << error;
    EXPECT_FALSE(checkLevelQuads(buildLevelQuads(plan), error));
    EXPECT_NE(error.find("back to back"), std::string::npos) << error;
}

TEST(LevelPlan, SyntaxErrorsNameTheLine) {
    LevelPlan plan;
    std::string error;
    EXPECT_FALSE(parseLevelPlan("x 0 100\nopen . 10 5 walls\n", plan, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    LevelPlan other;
    EXPECT_FALSE(parseLevelPlan("solid # marble\n", other, error));
    EXPECT_NE(error.find("batch"), std::string::npos) << error;
}

// A vault between a high room and a low one, of any number of facets: the faces above it
// on both sides (cut in strips, strips and rectangles, or fans of two facets a quad,
// whichever costs the atlas least) cover exactly the wall between the vault's curve and
// each room's ceiling, face the room and leave no gap a ray could pass.
TEST(LevelPlan, VaultsOfAnyFacetCountCloseTheWallsAboveThem) {
    for (int facets : {4, 5, 6, 8, 10, 12, 16}) {
        SCOPED_TRACE(facets);
        const std::string text = "x 0 100 420 520\nz 600 500 400 340 240 140\n"
                                 "solid # walls\nopen h 0 400 walls\nopen l 0 130 walls\n"
                                 "arch A 0 50 120 x stone " +
                                 std::to_string(facets) +
                                 "\nrow ###\nrow #h#\nrow #A#\nrow #l#\nrow ###\n";
        LevelPlan plan;
        std::string error;
        ASSERT_TRUE(parseLevelPlan(text, plan, error)) << error;
        ASSERT_TRUE(checkLevelPlan(plan, error)) << error;
        std::vector<LevelQuad> quads = buildLevelQuads(plan);
        ASSERT_TRUE(checkLevelQuads(quads, error)) << error;
        int soffit = 0;
        double underCurve = 0, above[2] = {0, 0};
        for (const LevelQuad& q : quads) {
            const vec3* c = q.corner;
            bool front = false, back = false;
            for (int k = 0; k < 4; k++) {
                front = front || c[k].z == 400;
                back = back || c[k].z == 340;
            }
            if (front && back && c[0].y > 0) {
                // A facet of the curve (a flat one at the top too, with an odd count).
                soffit++;
                float a0 = c[0].x, a1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
                for (int k = 1; k < 4; k++) {
                    if (c[k].x < a0) a0 = c[k].x, y0 = c[k].y;
                    if (c[k].x > a1) a1 = c[k].x, y1 = c[k].y;
                }
                underCurve += (a1 - a0) * (y0 + y1) * 0.5;
                continue;
            }
            for (int side = 0; side < 2; side++) {
                const float z = side == 0 ? 400.0f : 340.0f;
                bool inPlane = true;
                for (int k = 0; k < 4; k++)
                    inPlane = inPlane && c[k].z == z && c[k].x >= 100 && c[k].x <= 420;
                if (inPlane)
                    above[side] += 0.5 * (length(cross(c[1] - c[0], c[2] - c[0])) +
                                          length(cross(c[2] - c[0], c[3] - c[0])));
            }
        }
        EXPECT_EQ(soffit, facets);
        EXPECT_NEAR(above[0], 320.0 * 400 - underCurve, 1.0) << "towards the high room";
        EXPECT_NEAR(above[1], 320.0 * 130 - underCurve, 1.0) << "towards the low room";
        EXPECT_EQ(leaksFrom(quads, {260, 200, 450}, 3000), 0);
        EXPECT_EQ(leaksFrom(quads, {260, 60, 290}, 3000), 0);
        EXPECT_EQ(leaksFrom(quads, {260, 80, 370}, 3000), 0); // under the vault
    }
}

// A fixture drops the face it is open at: "open" its bottom, "hung" its top.
TEST(LevelPlan, FixturesLeaveOutTheFacesTheyAreOpenAt) {
    const struct {
        const char* words;
        size_t faces;
        bool bottom, top;
    } cases[] = {{"", 6, true, true},
                 {" open", 5, false, true},
                 {" hung", 5, true, false},
                 {" open hung", 4, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        LevelPlan plan;
        std::string error;
        ASSERT_TRUE(parseLevelPlan(
            std::string("box 0 10 0 20 50 20 stone") + c.words + "  // a lantern\n", plan, error))
            << error;
        std::vector<LevelQuad> quads = buildLevelQuads(plan);
        EXPECT_EQ(quads.size(), c.faces);
        bool bottom = false, top = false;
        for (const LevelQuad& q : quads) {
            vec3 n = cross(q.corner[1] - q.corner[0], q.corner[2] - q.corner[0]);
            bottom = bottom || n.y < 0;
            top = top || n.y > 0;
        }
        EXPECT_EQ(bottom, c.bottom);
        EXPECT_EQ(top, c.top);
    }
}
