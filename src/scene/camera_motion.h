// Camera motion against the level's walls: where a camera that wants to go from one
// place to another ends up, kept at the collision radius from every wall and never
// through one, however long the move. Only the collision tree is needed, so the motion
// is checked without a window, a model or an application.
#pragma once

#include "foundation/vector_math.h"
#include "scene/bsp_tree.h"

// The camera is a sphere of this radius.
const float CAMERA_COLLISION_RADIUS = 48.0f;
// Moves of up to this many steps of half the radius (6144 units) are walked; longer ones
// are swept first.
const int CAMERA_MAX_WALK_STEPS = 256;

// The position a camera at `from` reaches when it moves to `to` through `walls`: a walk
// for ordinary moves, a sweep for longer ones. A move that is not finite is no move.
vec3 moveThroughWalls(const BspTree& walls, const vec3& from, const vec3& to);

// from -> to in steps of half the collision radius, each pushed out of the walls, so that
// the camera slides along what it meets.
vec3 walkThroughWalls(const BspTree& walls, const vec3& from, const vec3& to);

// The straight way swept against the walls first: the camera walks up to a radius short
// of the first wall it meets and slides on along it, against at most a few walls in turn.
vec3 sweepThroughWalls(const BspTree& walls, const vec3& from, const vec3& to);

// The camera's own view, world to camera, with no turn about the focus point:
// rotateXY(-pitch, -yaw) · translate(-position) (angles.x the pitch, angles.y the yaw).
// Its rows are the right, up and viewing directions that the movement keys follow.
mat4 cameraView(const vec3& position, const vec3& angles);
