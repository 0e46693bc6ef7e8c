// Camera motion against the walls, on the tree alone: the collision distance, long
// moves that must not tunnel, positions that must not change, huge and non-finite
// moves, and a camera held against a flat face that must not creep along it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "level_fixture.h"
#include "scene/camera_motion.h"
#include "scene/lightmap_layout.h"

namespace {

vec3 v(float x, float y, float z) {
    return vec3{x, y, z};
}

// One closed room from (0, 0, 0) to (1000, 1000, 1000).
Model* roomLevel() {
    Model* level = new Model;
    fixture::addRoom(*level, v(0, 0, 0), v(1000, 1000, 1000));
    return level;
}

Model* hallLevel() {
    Model* level = new Model;
    fixture::addHall(*level);
    return level;
}

class CameraMotion : public ::testing::Test {
  protected:
    // The walls of a level, as the scene builds them.
    void build(Model* level) {
        model.reset(level);
        addLightmapAttribute(*model);
        ASSERT_TRUE(layoutLightmap(*model, layout));
        addLevelTriangles(*model, layout, walls);
        ASSERT_TRUE(walls.build(3, 1, 2));
    }
    void moveTo(const vec3& to) { position = moveThroughWalls(walls, position, to); }

    std::unique_ptr<Model> model;
    LightmapLayout layout;
    BspTree walls;
    vec3 position{0, 0, 0};
};

TEST_F(CameraMotion, CameraKeepsItsDistanceFromTheWalls) {
    build(roomLevel());
    const struct {
        float proposedY, expectedY;
    } cases[] = {{20, 48}, {60, 60}, {-20, 48}, {48, 48}};
    for (const auto& c : cases) {
        position = v(500, 500, 500);
        moveTo(v(500, c.proposedY, 500));
        EXPECT_FLOAT_EQ(c.expectedY, position.y) << c.proposedY;
        EXPECT_FLOAT_EQ(500.0f, position.x);
    }
    // Into a corner: pushed out of the floor and both walls.
    position = v(500, 500, 500);
    moveTo(v(10, 10, 10));
    EXPECT_FLOAT_EQ(48.0f, position.x);
    EXPECT_FLOAT_EQ(48.0f, position.y);
    EXPECT_FLOAT_EQ(48.0f, position.z);
}

// A slow frame asks for a long step: the camera must not pass through a wall
// it would have stopped at with short steps, and it slides along it.
TEST_F(CameraMotion, LongStepsDoNotTunnelThroughWalls) {
    build(roomLevel());
    position = v(500, 500, 500);
    moveTo(v(500, -300, 500)); // 800 units down, through the floor
    EXPECT_FLOAT_EQ(48.0f, position.y);
    position = v(500, 500, 500);
    moveTo(v(900, -300, 600)); // down and sideways: slides along the floor
    EXPECT_NEAR(48.0f, position.y, 1e-3f);
    EXPECT_NEAR(900.0f, position.x, 1e-2f);
    EXPECT_NEAR(600.0f, position.z, 1e-2f);
    // A short step is the plain push of the proposed position.
    position = v(500, 60, 500);
    moveTo(v(500, 40, 500));
    EXPECT_FLOAT_EQ(48.0f, position.y);
}

// Moves of up to 6144 units, walked in steps of half the collision radius, in the
// hall of the fixture level: the positions they gave when they were first measured,
// bit for bit. Any change to the long moves must leave these alone.
TEST_F(CameraMotion, ShortAndMediumMovesEndWhereTheyAlwaysDid) {
    build(hallLevel());
    const struct {
        const char* what;
        vec3 from, to, expected;
    } cases[] = {
        {"open, short", v(-390, -120, 390), v(-380, -118, 385), v(-380, -118, 385)},
        {"into the floor", v(0, -190, 200), v(0, -215, 200), v(0, -202, 200)},
        {"against a pillar", v(-160, 0, 350), v(-140, 0, 350), v(-148, 0, 350)},
        {"90 units into a wall", v(1000, 0, 500), v(1090, 0, 500), v(1052, 0, 500)},
        {"sliding past a pillar's corner", v(0, -100, 200), v(700, -400, 900),
         v(700.000244f, -202, 854.273254f)},
        {"into a corner of the hall", v(0, 0, 500), v(4000, 3000, 2000), v(1052, 252, 952)},
        {"6100 units along x", v(0, 0, 500), v(6100, 0, 500), v(1052, 0, 500)},
        {"6144 units along x", v(0, 0, 500), v(6144, 0, 500), v(1052, 0, 500)},
        {"through a pillar", v(-200, 0, 350), v(100, 0, 350), v(-148, 0, 350)},
        {"grazing a wall", v(1040, 0, 0), v(1060, 0, 900), v(1052, 0, 899.999817f)},
        {"up through the ceiling", v(500, 200, 500), v(520, 2000, 480),
         v(520.000549f, 252, 480.000366f)},
    };
    for (const auto& c : cases) {
        position = c.from;
        moveTo(c.to);
        EXPECT_EQ(c.expected.x, position.x) << c.what;
        EXPECT_EQ(c.expected.y, position.y) << c.what;
        EXPECT_EQ(c.expected.z, position.z) << c.what;
    }
}

// However long one frame's move, the camera ends inside: `setspeed 100000000`
// and a 0.3 s frame ask for 3e7 units, far past the walk's last sub-step.
TEST_F(CameraMotion, HugeMovesNeverLeaveTheLevel) {
    build(hallLevel());
    const vec3 starts[] = {v(-390, -120, 390), v(500, 0, 500), v(1000, 200, 900),
                           v(-160, -200, 350), v(200, 250, 650)};
    const float lengths[] = {7000, 1e5f, 3e7f, 1e12f, 1e30f};
    int moves = 0;
    for (const vec3& start : starts)
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                for (int dz = -1; dz <= 1; dz++)
                    for (float skew : {0.0f, 0.37f}) {
                        vec3 dir = v((float)dx + skew, (float)dy, (float)dz - 0.5f * skew);
                        if (dot(dir, dir) == 0) continue;
                        dir = normalize(dir);
                        for (float along : lengths) {
                            position = start;
                            moveTo(start + along * dir);
                            moves++;
                            EXPECT_TRUE(fixture::insideTheHall(position))
                                << "from " << start.x << ", " << start.y << ", " << start.z
                                << " by " << along << " along " << dir.x << ", " << dir.y << ", "
                                << dir.z << " to " << position.x << ", " << position.y
                                << ", " << position.z;
                        }
                    }
    EXPECT_EQ(5 * 26 * 2 * 5 + 5 * 5, moves); // the still direction has a skewed twin

    // Straight at a wall: stopped at the collision distance before it.
    position = v(500, 0, 500);
    moveTo(v(500 + 3e7f, 0, 500));
    EXPECT_NEAR(1052.0f, position.x, 1e-2f);
    EXPECT_FLOAT_EQ(0.0f, position.y);
    EXPECT_FLOAT_EQ(500.0f, position.z);
    // Slanted at the floor: slides along it to the far wall.
    position = v(500, 0, 500);
    moveTo(v(500 + 3e7f, -3e7f, 500));
    EXPECT_NEAR(1052.0f, position.x, 1e-2f);
    EXPECT_NEAR(-202.0f, position.y, 1e-2f);
    // A move that is not a number of units at all leaves the camera where it is.
    for (vec3 nonsense : {v(INFINITY, 0, 0), v(NAN, 0, 0), v(-INFINITY, INFINITY, 0)}) {
        position = v(500, 0, 500);
        moveTo(nonsense);
        EXPECT_TRUE(fixture::insideTheHall(position));
    }
}

// A camera put far outside the level (`setpos 4e10 500 500`) and flown back at it in one
// frame: the way outside the level's box, where no wall can push, is not walked step by
// step (1.7e9 steps of half the radius), and the camera stops at the collision distance
// outside the wall it meets.
TEST_F(CameraMotion, ALongMoveFromFarOutsideEndsAtOnce) {
    build(roomLevel());
    std::promise<vec3> done;
    std::future<vec3> result = done.get_future();
    const BspTree& room = walls;
    std::thread move([&room, &done] {
        done.set_value(moveThroughWalls(room, v(4e10f, 500, 500), v(500, 500, 500)));
    });
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // The thread cannot be stopped, and the test must not hang the run.
        ADD_FAILURE() << "the move from 4e10 units away had not ended after 60 s";
        move.detach();
        fflush(stdout);
        std::_Exit(1);
    }
    move.join();
    const vec3 end = result.get();
    EXPECT_NEAR(1048.0f, end.x, 1.0f);
    EXPECT_NEAR(500.0f, end.y, 1.0f);
    EXPECT_NEAR(500.0f, end.z, 1.0f);
}

// A camera flown at a flat face for ten seconds (1024 units a second, 60 frames a
// second) stays where the face stopped it; flown at it slantwise, it slides along the
// face by the part of its way that runs along it.
TEST_F(CameraMotion, HeldAgainstAFlatFaceItStaysAndSlantwiseItSlides) {
    build(roomLevel());
    const struct {
        const char* what;
        vec3 start, direction, settled, along;
    } cases[] = {
        {"into a wall", v(500, 500, 500), v(0, 0, -1), v(500, 500, 48), v(0, 0, 0)},
        {"into the floor", v(300, 500, 700), v(0, -1, 0), v(300, 48, 700), v(0, 0, 0)},
        {"into the ceiling", v(300, 500, 700), v(0, 1, 0), v(300, 952, 700), v(0, 0, 0)},
        {"slantwise into a wall", v(100, 500, 500), v(0.05f, 0, -0.99875f), v(0, 500, 48),
         v(0.05f, 0, 0)},
    };
    const float step = 1024.0f / 60;
    for (const auto& c : cases) {
        position = c.start;
        for (int frame = 0; frame < 60; frame++) // a second to reach the face
            moveTo(position + step * normalize(c.direction));
        const vec3 reached = position;
        if (c.along.x == 0) {
            EXPECT_NEAR(c.settled.x, reached.x, 1e-3f) << c.what;
        }
        EXPECT_NEAR(c.settled.y, reached.y, 1e-3f) << c.what;
        EXPECT_NEAR(c.settled.z, reached.z, 1e-3f) << c.what;
        for (int frame = 0; frame < 600; frame++)
            moveTo(position + step * normalize(c.direction));
        const vec3 expected = reached + (600 * step / length(c.direction)) * c.along;
        EXPECT_NEAR(0.0f, length(position - expected), 1.0f)
            << c.what << ": from " << reached.x << ", " << reached.y << ", " << reached.z
            << " to " << position.x << ", " << position.y << ", " << position.z;
    }
}

} // namespace

namespace {

// The view the movement follows: the camera at the origin, its rows the camera's own
// right, up and viewing directions (the viewing one as the scene computes it).
TEST(CameraView, IsTheCamerasOwnViewWithoutAnyTurn) {
    const vec3 position = v(-390, -120, 390);
    for (vec3 angles : {v(0, -1.9f, 0), v(0.4f, 3.1416f, 0), v(-1.2f, 0.3f, 0)}) {
        const mat4 view = cameraView(position, angles);
        const mat4 rotation = rotateXY(-angles.x, -angles.y);
        for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            EXPECT_FLOAT_EQ(rotation.m[k], view.m[k]) << k;
        const vec3 looking{-sinf(angles.y) * cosf(angles.x), -sinf(angles.x),
                           cosf(angles.x) * cosf(angles.y)};
        EXPECT_NEAR(looking.x, view.m[8], 1e-6f);
        EXPECT_NEAR(looking.y, view.m[9], 1e-6f);
        EXPECT_NEAR(looking.z, view.m[10], 1e-6f);
        // The camera's own position maps to the origin.
        for (int row = 0; row < 3; row++) {
            const float* r = view.m + 4 * row;
            EXPECT_NEAR(0.0f, r[0] * position.x + r[1] * position.y + r[2] * position.z + r[3],
                        1e-3f);
        }
    }
}

} // namespace
