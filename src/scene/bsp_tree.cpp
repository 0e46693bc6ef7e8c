// BspTree build and queries.
//
// The build chooses each node's plane by scoring every triangle's plane against
// every triangle of the node: quadratic, so the scoring loop is the one place
// that is tuned. It classifies the node's triangles from a structure-of-arrays
// copy of their corners, in chunks the compiler can vectorise, and stops
// scoring a candidate once even the best possible rest cannot beat the best
// total so far (exact: a candidate must be strictly cheaper to win). The chosen
// planes, the lists and their orders are those of the plain algorithm.
//
// Queries run over a flat copy of the finished tree in which each triangle's
// three edge planes (taken with the node's normal) are precomputed.
#include "scene/bsp_tree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"

namespace {

const float PLANE_EPSILON = 0.05f;

// The triangle as the build sees it: its own plane is fixed by its corners,
// so it is computed once and shared by the copies of a spanning triangle.
struct BuildTriangle {
    BspTriangle* triangle;
    vec3 normal;
    float offset;
};

struct BuildState {
    Array<BuildTriangle> table;
    int splitCost, balanceCost, planarCost;
    bool prune;
    unsigned tableLimit; // copies of spanning triangles may not grow the table past this
    bool failed;
};

// Bounds for levels that no sound model produces (huge or degenerate triangles
// that all cut each other): without them the copies of spanning triangles can
// grow without limit and the recursion run off the stack.
const unsigned MAX_DEPTH = 1000;
const unsigned COPY_FACTOR = 8;
const unsigned COPY_ALLOWANCE = 100000;

enum Side { SIDE_COPLANAR, SIDE_FRONT, SIDE_BACK, SIDE_SPANNING };

inline int pointSide(const vec3& n, float d, const vec3& p) {
    float distance = n.x * p.x + n.y * p.y + n.z * p.z + d;
    if (distance > PLANE_EPSILON) return 1;
    if (distance < -PLANE_EPSILON) return 2;
    return 0; // on the plane, also when not a number
}

inline Side classify(const vec3& n, float d, const BspTriangle& t) {
    int sides =
        pointSide(n, d, t.corner0) | pointSide(n, d, t.corner1) | pointSide(n, d, t.corner2);
    return (Side)sides; // 0 coplanar, 1 front, 2 back, 3 spanning
}

// Corners of a node's triangles, one array per coordinate.
struct CornerArrays {
    float* c[9];
    float* block;
    explicit CornerArrays(unsigned n) {
        block = (float*)checkedMalloc(sizeof(float) * 9 * (n ? n : 1));
        for (int k = 0; k < 9; k++)
            c[k] = block + (size_t)k * n;
    }
    ~CornerArrays() { free(block); }
};

struct ChunkCounts {
    unsigned spanning, front, back, coplanar;
};

// Classification counts of triangles [first, last) against one plane. Written
// without branches so that it vectorises; the arithmetic is that of pointSide.
ChunkCounts countSides(const CornerArrays& a, unsigned first, unsigned last, float nx, float ny,
                       float nz, float d) {
    unsigned spanning = 0, front = 0, back = 0, coplanar = 0;
    const float *x0 = a.c[0], *y0 = a.c[1], *z0 = a.c[2];
    const float *x1 = a.c[3], *y1 = a.c[4], *z1 = a.c[5];
    const float *x2 = a.c[6], *y2 = a.c[7], *z2 = a.c[8];
    for (unsigned i = first; i < last; i++) {
        float s0 = nx * x0[i] + ny * y0[i] + nz * z0[i] + d;
        float s1 = nx * x1[i] + ny * y1[i] + nz * z1[i] + d;
        float s2 = nx * x2[i] + ny * y2[i] + nz * z2[i] + d;
        unsigned f = (unsigned)(s0 > PLANE_EPSILON) | (unsigned)(s1 > PLANE_EPSILON) |
                     (unsigned)(s2 > PLANE_EPSILON);
        unsigned b = (unsigned)(s0 < -PLANE_EPSILON) | (unsigned)(s1 < -PLANE_EPSILON) |
                     (unsigned)(s2 < -PLANE_EPSILON);
        spanning += f & b;
        front += f & (b ^ 1u);
        back += b & (f ^ 1u);
        coplanar += (f | b) ^ 1u;
    }
    return {spanning, front, back, coplanar};
}

// Index into `list` of the candidate whose plane gives the smallest total.
unsigned chooseSplitter(const BuildState& state, const Array<uint32_t>& list) {
    const unsigned n = list.count;
    CornerArrays corners(n);
    for (unsigned i = 0; i < n; i++) {
        const BspTriangle& t = *state.table.items[list.items[i]].triangle;
        const vec3* p[3] = {&t.corner0, &t.corner1, &t.corner2};
        for (int k = 0; k < 3; k++) {
            corners.c[3 * k][i] = p[k]->x;
            corners.c[3 * k + 1][i] = p[k]->y;
            corners.c[3 * k + 2][i] = p[k]->z;
        }
    }
    const unsigned CHUNK = 256;
    const uint64_t split = (uint64_t)(int64_t)state.splitCost;
    const uint64_t planar = (uint64_t)(int64_t)state.planarCost;
    const int64_t balanceCost = state.balanceCost;
    uint64_t bestTotal = UINT64_MAX;
    unsigned best = 0;
    for (unsigned c = 0; c < n; c++) {
        const BuildTriangle& candidate = state.table.items[list.items[c]];
        const float nx = candidate.normal.x, ny = candidate.normal.y, nz = candidate.normal.z;
        const float d = candidate.offset;
        uint64_t score = 0;
        int64_t balance = 0;
        bool pruned = false;
        for (unsigned first = 0; first < n; first += CHUNK) {
            unsigned last = first + CHUNK < n ? first + CHUNK : n;
            ChunkCounts counts = countSides(corners, first, last, nx, ny, nz, d);
            score += counts.spanning * split + counts.coplanar * planar;
            balance += ((int64_t)counts.front - (int64_t)counts.back) * balanceCost;
            if (state.prune && last < n) {
                int64_t reach = balanceCost * (int64_t)(n - last);
                int64_t magnitude = balance < 0 ? -balance : balance;
                uint64_t lowerBound = score + (uint64_t)(magnitude > reach ? magnitude - reach : 0);
                if (lowerBound >= bestTotal) {
                    pruned = true;
                    break;
                }
            }
        }
        if (pruned) continue;
        uint64_t total = score + (uint64_t)(balance < 0 ? -balance : balance);
        if (total < bestTotal) {
            bestTotal = total;
            best = c;
        }
    }
    return best;
}

void buildNode(BuildState& state, BspNode* node, Array<uint32_t>& list, unsigned depth) {
    node->front = nullptr;
    node->back = nullptr;
    node->triangles = nullptr;
    if (depth > MAX_DEPTH || state.table.count > state.tableLimit) state.failed = true;
    if (state.failed) {
        // Keep ownership of the triangles so that deleting the tree frees them.
        for (unsigned i = 0; i < list.count; i++) {
            BspTriangle* t = state.table.items[list.items[i]].triangle;
            t->next = node->triangles;
            node->triangles = t;
        }
        list.release();
        return;
    }
    unsigned chosen = chooseSplitter(state, list);
    node->normal = state.table.items[list.items[chosen]].normal;
    node->offset = state.table.items[list.items[chosen]].offset;

    Array<uint32_t> frontList, backList;
    for (unsigned i = 0; i < list.count; i++) {
        uint32_t index = list.items[i];
        BspTriangle* t = state.table.items[index].triangle;
        // The chosen triangle stays in its own node even when rounding (huge
        // coordinates) puts one of its corners off its own plane, so that every
        // child has fewer triangles than its parent and the build ends.
        Side side = i == chosen ? SIDE_COPLANAR : classify(node->normal, node->offset, *t);
        switch (side) {
        case SIDE_SPANNING: {
            frontList.add(index);
            BspTriangle* copy = new BspTriangle(*t);
            copy->next = nullptr;
            BuildTriangle entry = state.table.items[index];
            entry.triangle = copy;
            backList.add(state.table.add(entry));
            break;
        }
        case SIDE_FRONT:
            frontList.add(index);
            break;
        case SIDE_BACK:
            backList.add(index);
            break;
        case SIDE_COPLANAR:
            t->next = node->triangles;
            node->triangles = t;
            break;
        }
    }
    list.release(); // the triangles belong to the nodes from here on
    if (frontList.count) {
        node->front = new BspNode;
        buildNode(state, node->front, frontList, depth + 1);
    }
    frontList.release();
    if (backList.count) {
        node->back = new BspNode;
        buildNode(state, node->back, backList, depth + 1);
    }
    backList.release();
}

void deleteNode(BspNode* node) {
    if (!node) return;
    deleteNode(node->front);
    deleteNode(node->back);
    for (BspTriangle* t = node->triangles; t;) {
        BspTriangle* next = t->next;
        delete t;
        t = next;
    }
    delete node;
}

} // namespace

BspTree::~BspTree() {
    clear();
    for (unsigned i = 0; i < pending.count; i++)
        delete pending.items[i];
    pending.release();
    queryNodes.release();
    queryTriangles.release();
}

void BspTree::clear() {
    deleteNode(root);
    root = nullptr;
    queryNodes.clear();
    queryTriangles.clear();
}

void BspTree::addTriangle(const vec3& p0, const vec3& p1, const vec3& p2, void* userData) {
    BspTriangle* t = new BspTriangle;
    t->corner0 = p0;
    t->corner1 = p1;
    t->corner2 = p2;
    t->next = nullptr;
    t->userData = userData;
    pending.add(t);
}

bool BspTree::build(int splitCost, int balanceCost, int planarCost) {
    clear();
    if (pending.count == 0) return true;
    BuildState state;
    state.splitCost = splitCost;
    state.balanceCost = balanceCost;
    state.planarCost = planarCost;
    state.prune = splitCost >= 0 && balanceCost >= 0 && planarCost >= 0;
    state.tableLimit = pending.count * COPY_FACTOR + COPY_ALLOWANCE;
    state.failed = false;
    Array<uint32_t> list;
    for (unsigned i = 0; i < pending.count; i++) {
        BspTriangle* t = pending.items[i];
        BuildTriangle entry;
        entry.triangle = t;
        entry.normal = normalize(cross(t->corner1 - t->corner0, t->corner2 - t->corner0));
        entry.offset = -dot(entry.normal, t->corner0);
        list.add(state.table.add(entry));
    }
    root = new BspNode;
    buildNode(state, root, list, 0);
    pending.count = 0;
    state.table.release();
    if (state.failed) {
        clear();
        return false;
    }
    flatten(root);
    return true;
}

// Pre-order copy, front subtree before back, so a node's front child follows it.
int32_t BspTree::flatten(const BspNode* node) {
    if (!node) return -1;
    QueryNode q;
    q.normal = node->normal;
    q.offset = node->offset;
    q.front = q.back = -1;
    q.firstTriangle = queryTriangles.count;
    q.triangleCount = 0;
    const vec3& n = node->normal;
    for (const BspTriangle* t = node->triangles; t; t = t->next) {
        QueryTriangle qt;
        const vec3* corner[3] = {&t->corner0, &t->corner1, &t->corner2};
        for (int k = 0; k < 3; k++) {
            const vec3& b = *corner[k];
            if (queryTriangles.count == 0 && k == 0) boundsLow = boundsHigh = b;
            boundsLow =
                vec3{fminf(boundsLow.x, b.x), fminf(boundsLow.y, b.y), fminf(boundsLow.z, b.z)};
            boundsHigh =
                vec3{fmaxf(boundsHigh.x, b.x), fmaxf(boundsHigh.y, b.y), fmaxf(boundsHigh.z, b.z)};
            const vec3& a = *corner[(k + 2) % 3];
            qt.edge[k] = cross(n, b - a);
            qt.edgeOffset[k] = dot(qt.edge[k], b);
        }
        qt.userData = t->userData;
        queryTriangles.add(qt);
        q.triangleCount++;
    }
    int32_t index = (int32_t)queryNodes.add(q);
    int32_t front = flatten(node->front);
    int32_t back = flatten(node->back);
    queryNodes.items[index].front = front;
    queryNodes.items[index].back = back;
    return index;
}

bool BspTree::containsPoint(const QueryNode& node, const vec3& p, void** userData) const {
    const QueryTriangle* t = queryTriangles.items + node.firstTriangle;
    for (uint32_t i = 0; i < node.triangleCount; i++, t++) {
        // "< 0" is false for a NaN, which therefore does not reject.
        if (dot(t->edge[0], p) - t->edgeOffset[0] < 0) continue;
        if (dot(t->edge[1], p) - t->edgeOffset[1] < 0) continue;
        if (dot(t->edge[2], p) - t->edgeOffset[2] < 0) continue;
        if (userData) *userData = t->userData;
        return true;
    }
    return false;
}

// Near side of p0 first, as a BSP walk does. One refinement keeps the answer
// the first meeting along the segment: a triangle that spans a plane is held
// by both children, so the near child can report a hit that lies beyond this
// node's plane. Such a hit is only the best so far: the node's own triangles
// and the far child may still give a nearer one. A known hit no farther than
// a node's crossing ends the search there, as any hit did in the plain walk.
void BspTree::segment(int32_t index, const vec3& p0, const vec3& p1, SegmentHit& best,
                      bool frontOnly) const {
    if (index < 0) return;
    const QueryNode& node = queryNodes.items[index];
    float d0 = dot(node.normal, p0) + node.offset;
    float d1 = dot(node.normal, p1) + node.offset;
    int32_t nearSide, farSide;
    if (d0 > 0) {
        nearSide = node.front;
        farSide = node.back;
    } else {
        nearSide = node.back;
        farSide = node.front;
    }
    segment(nearSide, p0, p1, best, frontOnly);
    if (d0 > 0 ? !(d1 < 0) : !(d1 > 0)) return;
    float t = d0 / dot(node.normal, p0 - p1);
    if (best.t <= t) return;
    if (d0 > 0 || !frontOnly) {
        vec3 crossing = p0 + t * (p1 - p0);
        void* userData = nullptr;
        if (containsPoint(node, crossing, &userData)) {
            best.t = t;
            best.point = crossing;
            best.normal = node.normal;
            best.userData = userData;
            return;
        }
    }
    segment(farSide, p0, p1, best, frontOnly);
}

bool BspTree::intersect(const vec3& p0, const vec3& p1, vec3* hitPoint, bool frontOnly,
                        void** userData, vec3* hitNormal) const {
    if (queryNodes.count == 0) return false;
    SegmentHit best;
    best.t = INFINITY;
    best.userData = nullptr;
    segment(0, p0, p1, best, frontOnly);
    if (!(best.t < INFINITY)) return false;
    if (hitPoint) *hitPoint = best.point;
    if (userData) *userData = best.userData;
    if (hitNormal) *hitNormal = best.normal;
    return true;
}

bool BspTree::bounds(vec3& low, vec3& high) const {
    if (queryTriangles.count == 0) return false;
    low = boundsLow;
    high = boundsHigh;
    return true;
}

bool BspTree::push(int32_t index, vec3& position, float radius) const {
    const QueryNode& node = queryNodes.items[index];
    const float s = dot(position, node.normal) + node.offset;
    bool moved = false;
    if (fabsf(s) < radius && containsPoint(node, position, nullptr)) {
        position += node.normal * (radius - s);
        moved = true;
    }
    if (node.front >= 0 && s > -radius) moved |= push(node.front, position, radius);
    if (node.back >= 0 && s < radius) moved |= push(node.back, position, radius);
    return moved;
}

bool BspTree::pushSphere(vec3& position, float radius) const {
    if (queryNodes.count == 0) return false;
    return push(0, position, radius);
}
