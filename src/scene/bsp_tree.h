// BspTree: a binary space partitioning tree over the level's triangles, built
// once at scene start. It answers where a segment first meets a triangle (the
// focus probe, the lightmap baker's shadow rays) and pushes a sphere's centre
// out of the walls (the camera collision).
//
// Triangles are never clipped: one that crosses a splitting plane is copied
// whole into both halves. The node tree below is the build's result; queries
// run over a compact copy of it made at the end of `build`, with each
// triangle's edge planes precomputed and a box around each subtree (the
// segment query walks it with a stack of its own), and allocate nothing.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "foundation/vector_math.h"

struct BspTriangle {
    vec3 corner0, corner1, corner2;
    BspTriangle* next;
    void* userData; // the caller's; returned by `intersect`, never owned
};

struct BspNode {
    vec3 normal;
    float offset;           // signed distance of p is dot(normal, p) + offset
    BspNode* front;         // owned
    BspNode* back;          // owned
    BspTriangle* triangles; // owned list of the triangles in this node's plane
};

class BspTree {
  public:
    Array<BspTriangle*> pending; // added, not yet built
    BspNode* root = nullptr;

    BspTree() {}
    BspTree(const BspTree&) = delete;
    BspTree& operator=(const BspTree&) = delete;
    ~BspTree();

    // Copies the corners; userData is handed back by `intersect`.
    void addTriangle(const vec3& p0, const vec3& p1, const vec3& p2, void* userData);

    // Replaces any earlier tree with one over the pending triangles, which then
    // belong to the nodes. A candidate plane costs splitCost per triangle it
    // splits, planarCost per triangle in it (itself included) and balanceCost
    // per triangle of imbalance between its sides; the cheapest candidate wins,
    // the earliest on a tie. The scene builds with (3, 1, 2). False, with the
    // tree left empty, for triangle soups whose copies would grow without bound
    // (each triangle cutting most others) or nest over a thousand levels deep.
    bool build(int splitCost, int balanceCost, int planarCost);

    // True when the segment p0 -> p1 meets a triangle; the first one met on the
    // way from p0 gives hitPoint and userData (either may be null). With
    // frontOnly, only crossings from a triangle's front to its back count.
    // Outputs are untouched on a miss. hitNormal, when given, receives the normal
    // of the plane the hit triangle lies in.
    bool intersect(const vec3& p0, const vec3& p1, vec3* hitPoint, bool frontOnly, void** userData,
                   vec3* hitNormal = nullptr) const;

    // The box around every corner of the built tree; false for an empty tree.
    bool bounds(vec3& low, vec3& high) const;

    // Moves position to radius in front of every triangle that lies closer than
    // radius and whose outline its projection falls into; true when it moved.
    bool pushSphere(vec3& position, float radius) const;

    unsigned nodeCount() const { return queryNodes.count; }
    unsigned triangleCount() const { return queryTriangles.count; }

  private:
    // A node as the walks read it: its plane, the box around every triangle of its subtree
    // (widened a little beyond rounding), which lets a walk pass over a subtree that its
    // segment cannot reach, its children and its triangles. The plane and the box's corners
    // are read four floats at a time, so they come one after the other.
    struct QueryNode {
        vec3 normal;
        float offset;
        vec3 low, high;
        int32_t front, back; // indices into queryNodes, -1 for none
        uint32_t firstTriangle, triangleCount;
    };
    // The box around a node's own triangles (widened likewise), read where the segment
    // crosses its plane: a crossing away from them passes without a triangle test.
    struct QueryBox {
        vec3 low, high;
    };
    // Corner test for a point P: for each edge k, dot(edge[k], P) - edgeOffset[k]
    // must not be negative (a NaN does not reject).
    struct QueryTriangle {
        vec3 edge[3];
        float edgeOffset[3];
        void* userData;
    };
    Array<QueryNode> queryNodes;
    Array<QueryBox> queryOwnBoxes; // beside queryNodes, one a node
    Array<QueryTriangle> queryTriangles;
    vec3 boundsLow{0, 0, 0}, boundsHigh{0, 0, 0};

    void clear();
    int32_t flatten(const BspNode* node);
    void widenBoxes();
    struct SegmentHit {
        float t; // along p0 -> p1
        vec3 point;
        vec3 normal;
        void* userData;
    };
    void segment(const vec3& p0, const vec3& p1, SegmentHit& best, bool frontOnly) const;
    bool push(int32_t node, vec3& position, float radius) const;
    bool containsPoint(const QueryNode& node, const vec3& p, void** userData) const;
};
