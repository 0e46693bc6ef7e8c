// Small level models for the scene's tests and benchmarks: closed rooms of
// quads laid out exactly as a level file holds them (20-byte vertices, float
// position then base texture coordinates, six 16-bit indices per quad with i3,
// i4 repeating i0, i2), facing into the rooms.
#pragma once

#include <cstdlib>
#include <cstring>

#include <cmath>

#include "foundation/vector_math.h"
#include "scene/model.h"

namespace fixture {

inline Batch* levelBatch() {
    Batch* batch = new Batch;
    batch->vertexSize = 20;
    batch->indexSize = 2;
    batch->primitiveType = PRIMITIVE_TRIANGLES;
    batch->attributes.add(VertexAttribute{ATTRIBUTE_POSITION, COMPONENT_FLOAT, 3, 0, 0});
    batch->attributes.add(VertexAttribute{ATTRIBUTE_TEXCOORD, COMPONENT_FLOAT, 2, 12, 0});
    return batch;
}

// Appends the quad q0..q3 (in order around it) to batch; its front is the side
// cross(q1 - q0, q2 - q0) points to.
inline void addQuad(Batch& batch, const vec3 q[4]) {
    uint32_t base = batch.vertexCount;
    batch.vertexCount += 4;
    batch.vertices = (uint8_t*)realloc(batch.vertices, (size_t)batch.vertexCount * 20);
    vec3 n = cross(q[1] - q[0], q[2] - q[0]);
    float an[3] = {fabsf(n.x), fabsf(n.y), fabsf(n.z)};
    for (int k = 0; k < 4; k++) {
        // Planar texture coordinates along the two axes the quad spans most.
        float u, v;
        if (an[0] >= an[1] && an[0] >= an[2]) {
            u = q[k].z / 256;
            v = q[k].y / 256;
        } else if (an[1] >= an[2]) {
            u = q[k].x / 256;
            v = q[k].z / 256;
        } else {
            u = q[k].x / 256;
            v = q[k].y / 256;
        }
        float data[5] = {q[k].x, q[k].y, q[k].z, u, v};
        memcpy(batch.vertices + (size_t)(base + k) * 20, data, 20);
    }
    uint32_t first = batch.indexCount;
    batch.indexCount += 6;
    batch.indices = (uint8_t*)realloc(batch.indices, (size_t)batch.indexCount * 2);
    const uint16_t run[6] = {(uint16_t)base, (uint16_t)(base + 1), (uint16_t)(base + 2),
                             (uint16_t)base, (uint16_t)(base + 2), (uint16_t)(base + 3)};
    memcpy(batch.indices + (size_t)first * 2, run, 12);
}

// A quad facing towards `inside`.
inline void addQuadFacing(Batch& batch, vec3 q0, vec3 q1, vec3 q2, vec3 q3, vec3 inside) {
    vec3 q[4] = {q0, q1, q2, q3};
    if (dot(cross(q1 - q0, q2 - q0), inside - q0) < 0) {
        q[1] = q3;
        q[3] = q1;
    }
    addQuad(batch, q);
}

// A closed box room from lo to hi: floor into floorBatch, ceiling into
// ceilingBatch, the four walls into wallBatch; all faces look inwards.
inline void addRoom(Model& model, vec3 lo, vec3 hi, unsigned floorBatch = 0, unsigned wallBatch = 1,
                    unsigned ceilingBatch = 2) {
    while (model.batches.count <= floorBatch || model.batches.count <= wallBatch ||
           model.batches.count <= ceilingBatch)
        model.batches.add(levelBatch());
    auto corner = [&](int i) {
        return vec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
    vec3 centre = 0.5f * (lo + hi);
    const int faces[6][4] = {{0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 3, 1},
                             {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const unsigned target[6] = {floorBatch, ceilingBatch, wallBatch,
                                wallBatch,  wallBatch,    wallBatch};
    for (int f = 0; f < 6; f++)
        addQuadFacing(*model.batches.items[target[f]], corner(faces[f][0]), corner(faces[f][1]),
                      corner(faces[f][2]), corner(faces[f][3]), centre);
}

} // namespace fixture

namespace fixture {

// A closed box standing in a room, its faces looking out of it.
inline void addPillar(Model& model, vec3 lo, vec3 hi, unsigned batch = 2) {
    while (model.batches.count <= batch)
        model.batches.add(levelBatch());
    auto corner = [&](int i) {
        return vec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
    vec3 centre = 0.5f * (lo + hi);
    const int faces[6][4] = {{0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 3, 1},
                             {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        vec3 faceCentre = 0.25f * (corner(f[0]) + corner(f[1]) + corner(f[2]) + corner(f[3]));
        addQuadFacing(*model.batches.items[batch], corner(f[0]), corner(f[1]), corner(f[2]),
                      corner(f[3]), faceCentre + (faceCentre - centre));
    }
}

// The fixture level of the program's tests: one hall around the camera's start
// (-390, -120, 390) and both flares, with a few pillars, in three batches.
inline void addHall(Model& model) {
    addRoom(model, vec3{-800, -250, -100}, vec3{1100, 300, 1000});
    addPillar(model, vec3{-100, -250, 300}, vec3{0, 300, 400});
    addPillar(model, vec3{300, -250, 600}, vec3{400, 300, 700});
    addPillar(model, vec3{-700, -250, 700}, vec3{-600, 300, 800});
}

// Inside the fixture hall and outside its pillars, at the collision distance
// (less a little for rounding) from every wall.
inline bool insideTheHall(const vec3& p) {
    const float r = 47.9f;
    auto within = [&](vec3 lo, vec3 hi, float grow) {
        return p.x > lo.x - grow && p.x < hi.x + grow && p.y > lo.y - grow && p.y < hi.y + grow &&
               p.z > lo.z - grow && p.z < hi.z + grow;
    };
    if (!within(vec3{-800, -250, -100}, vec3{1100, 300, 1000}, -r)) return false;
    for (const vec3& lo : {vec3{-100, -250, 300}, vec3{300, -250, 600}, vec3{-700, -250, 700}})
        if (within(lo, lo + vec3{100, 550, 100}, r)) return false;
    return true;
}


} // namespace fixture
