// Camera motion against the walls: see camera_motion.h.
#include "scene/camera_motion.h"

#include <cmath>

namespace {

const float COLLISION_RADIUS = CAMERA_COLLISION_RADIUS;
const int MAX_SLIDES = 4; // walls a swept move slides along before it stops

} // namespace

// The walls push the camera out only where it ends up, so a step longer than
// the collision radius (a slow frame, a fast camera) could carry it through a
// wall in one go. The way there is walked in steps of half the radius, each
// pushed out of the walls; at ordinary frame rates that is a single step.
// Longer moves than the walk covers are first swept against the walls (below).
vec3 moveThroughWalls(const BspTree& walls, const vec3& from, const vec3& to) {
    const float steps = ceilf(length(to - from) / (COLLISION_RADIUS * 0.5f));
    if (!(steps <= CAMERA_MAX_WALK_STEPS)) return sweepThroughWalls(walls, from, to);
    return walkThroughWalls(walls, from, to);
}

vec3 walkThroughWalls(const BspTree& walls, const vec3& from, const vec3& to) {
    const vec3 way = to - from;
    const float steps = ceilf(length(way) / (COLLISION_RADIUS * 0.5f));
    vec3 moved = to;
    if (steps > 1) {
        // Each step goes on from where the last push left the camera, so that it
        // slides along a wall instead of stopping dead.
        const int count = (int)steps;
        const vec3 step = way * (1.0f / (float)count);
        bool pushed = false;
        moved = from;
        for (int i = 1; i < count; i++) {
            moved += step;
            pushed = walls.pushSphere(moved, COLLISION_RADIUS) || pushed;
        }
        // Nothing in the way: the very position asked for, without the rounding
        // of the steps.
        moved = pushed ? moved + step : to;
    }
    walls.pushSphere(moved, COLLISION_RADIUS);
    return moved;
}

namespace {

// The part [enter, leave] of the way from + t (to - from), t in [0, 1], that lies
// in the box; false when none does. In double precision: the way may be huge.
bool clipToBox(const vec3& from, const vec3& to, const vec3& low, const vec3& high, double& enter,
               double& leave) {
    const double start[3] = {from.x, from.y, from.z};
    const double way[3] = {(double)to.x - from.x, (double)to.y - from.y, (double)to.z - from.z};
    const double lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    enter = 0;
    leave = 1;
    for (int k = 0; k < 3; k++) {
        if (way[k] == 0) {
            if (start[k] < lo[k] || start[k] > hi[k]) return false;
            continue;
        }
        double t0 = (lo[k] - start[k]) / way[k], t1 = (hi[k] - start[k]) / way[k];
        if (t0 > t1) {
            double t = t0;
            t0 = t1;
            t1 = t;
        }
        if (t0 > enter) enter = t0;
        if (t1 < leave) leave = t1;
    }
    return enter <= leave;
}

vec3 along(const vec3& from, const vec3& to, double t) {
    return vec3{(float)(from.x + t * ((double)to.x - from.x)),
                (float)(from.y + t * ((double)to.y - from.y)),
                (float)(from.z + t * ((double)to.z - from.z))};
}

} // namespace

// A move too long to walk: the straight way is swept with the segment query, the
// camera walks up to a radius short of the first wall it meets, and the rest of
// the move, less its part into that wall, slides on from there, against at most
// a few walls in turn. Only the part of the way inside the level's box can meet a
// wall, and it is that part that the query sees, so that huge moves lose no
// precision. A move that is not finite is no move.
vec3 sweepThroughWalls(const BspTree& walls, const vec3& from, const vec3& proposed) {
    if (!std::isfinite(proposed.x) || !std::isfinite(proposed.y) || !std::isfinite(proposed.z))
        return from;
    vec3 low, high;
    if (!walls.bounds(low, high)) return proposed;
    const vec3 margin{COLLISION_RADIUS, COLLISION_RADIUS, COLLISION_RADIUS};
    low -= margin;
    high += margin;
    vec3 at = from, target = proposed;
    for (int wall = 0; wall < MAX_SLIDES; wall++) {
        double enter, leave;
        vec3 hit, normal;
        const bool crosses = clipToBox(at, target, low, high, enter, leave);
        // Outside the box no wall can push the camera: the way is taken from where it enters
        // the box, near the walls, where the positions below keep their precision and the
        // walk its few steps.
        const vec3 entry = crosses && enter > 0 ? along(at, target, enter) : at;
        if (!crosses ||
            !walls.intersect(entry, along(at, target, leave), &hit, false, nullptr, &normal)) {
            // Nothing in the way. Within the level the camera still walks, to slide
            // along what it grazes; out of it there is nothing to graze.
            const bool inside = target.x >= low.x && target.x <= high.x && target.y >= low.y &&
                                target.y <= high.y && target.z >= low.z && target.z <= high.z;
            if (inside) return walkThroughWalls(walls, entry, target);
            vec3 end = target;
            walls.pushSphere(end, COLLISION_RADIUS);
            return end;
        }
        // Back along the way by the radius, but not behind where it starts.
        const double wayLength = sqrt(((double)target.x - entry.x) * ((double)target.x - entry.x) +
                                      ((double)target.y - entry.y) * ((double)target.y - entry.y) +
                                      ((double)target.z - entry.z) * ((double)target.z - entry.z));
        const double toHit = length(hit - entry);
        double t = (toHit - COLLISION_RADIUS) / wayLength;
        if (t < 0) t = 0;
        const vec3 stop = along(entry, target, t);
        const vec3 reached = walkThroughWalls(walls, entry, stop);
        // What is left of the move, without its part into the wall.
        const double rest[3] = {((double)target.x - stop.x), ((double)target.y - stop.y),
                                ((double)target.z - stop.z)};
        const double into = rest[0] * normal.x + rest[1] * normal.y + rest[2] * normal.z;
        target = vec3{(float)(reached.x + rest[0] - into * normal.x),
                      (float)(reached.y + rest[1] - into * normal.y),
                      (float)(reached.z + rest[2] - into * normal.z)};
        at = reached;
        if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z))
            return at;
    }
    return at;
}


mat4 cameraView(const vec3& position, const vec3& angles) {
    return rotateXY(-angles.x, -angles.y) * translate(-position);
}
