// The level description: parsing, its checks, and the quads it makes, tested on small
// plans: every quad faces into the room and the rooms are closed.
#include "makelevel/level_plan.h"
#include "scene/bsp_tree.h"

#include <gtest/gtest.h>

#include <random>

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
