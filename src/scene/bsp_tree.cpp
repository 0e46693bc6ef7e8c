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

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    queryOwnBoxes.release();
    queryTriangles.release();
}

void BspTree::clear() {
    deleteNode(root);
    root = nullptr;
    queryNodes.clear();
    queryOwnBoxes.clear();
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
    widenBoxes();
    return true;
}

// Pre-order copy, front subtree before back, so a node's front child follows it.
int32_t BspTree::flatten(const BspNode* node) {
    if (!node) return -1;
    QueryNode q;
    QueryBox own;
    q.normal = node->normal;
    q.offset = node->offset;
    q.front = q.back = -1;
    q.firstTriangle = queryTriangles.count;
    q.triangleCount = 0;
    own.low = vec3{INFINITY, INFINITY, INFINITY};
    own.high = vec3{-INFINITY, -INFINITY, -INFINITY};
    // A corner that is not a number is dropped by the boxes' fminf and fmaxf, yet its
    // triangle's edge tests then reject no point: such a node (a damaged level) is given a
    // box that passes over nothing.
    bool boxless = false;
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
            own.low = vec3{fminf(own.low.x, b.x), fminf(own.low.y, b.y), fminf(own.low.z, b.z)};
            own.high = vec3{fmaxf(own.high.x, b.x), fmaxf(own.high.y, b.y), fmaxf(own.high.z, b.z)};
            const vec3& a = *corner[(k + 2) % 3];
            qt.edge[k] = cross(n, b - a);
            qt.edgeOffset[k] = dot(qt.edge[k], b);
            boxless = boxless || !(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z) &&
                                   std::isfinite(qt.edge[k].x) && std::isfinite(qt.edge[k].y) &&
                                   std::isfinite(qt.edge[k].z) && std::isfinite(qt.edgeOffset[k]));
        }
        qt.userData = t->userData;
        queryTriangles.add(qt);
        q.triangleCount++;
    }
    if (boxless) {
        own.low = vec3{-INFINITY, -INFINITY, -INFINITY};
        own.high = vec3{INFINITY, INFINITY, INFINITY};
    }
    q.low = own.low;
    q.high = own.high;
    int32_t index = (int32_t)queryNodes.add(q);
    queryOwnBoxes.add(own);
    int32_t front = flatten(node->front);
    int32_t back = flatten(node->back);
    QueryNode& made = queryNodes.items[index];
    made.front = front;
    made.back = back;
    for (int32_t child : {front, back}) {
        if (child < 0) continue;
        const QueryNode& c = queryNodes.items[child];
        made.low = vec3{fminf(made.low.x, c.low.x), fminf(made.low.y, c.low.y),
                        fminf(made.low.z, c.low.z)};
        made.high = vec3{fmaxf(made.high.x, c.high.x), fmaxf(made.high.y, c.high.y),
                         fmaxf(made.high.z, c.high.z)};
    }
    return index;
}

namespace {

// A hit is a point that the triangle test, with its rounding, finds inside a triangle; such
// a point may lie a little outside the triangle's exact box, and the walk's segment points
// are rounded too. Boxes are widened by far more than either, relative to the size of the
// coordinates, so that a box that is passed over could never have held a hit.
const float BOX_MARGIN_RELATIVE = 1e-4f;
const float BOX_MARGIN_ABSOLUTE = 1e-3f;
// A segment that grazes a plane has distances to it no larger than their rounding, and the
// crossing computed from them may then lie anywhere along the line, off the segment and off
// the plane, yet over one of the node's triangles. A crossing beyond this share of the
// segment from either end is no hit; within it, it is near the plane, and the box test
// takes the segment as reaching that far too.
const float CROSSING_SLACK = 1.0f / 1024;

// The segment p0 + s (p1 - p0) for s in [-CROSSING_SLACK, reach], as the box test takes
// it. A direction of 0 along an axis is given a huge inverse instead, for which the slab
// test below says whether p0 lies between the box's faces on that axis.
struct SegmentSlabs {
    bool usable;
    static float inverseOf(float d) {
        float inverse = 1 / d;
        return std::isfinite(inverse) ? inverse : 1e30f; // a direction too small to move
    }
#if defined(__SSE2__)
    __m128 origin, inverse, xyz;
    SegmentSlabs(const vec3& p0, const vec3& p1) {
        const vec3 d = p1 - p0;
        origin = _mm_setr_ps(p0.x, p0.y, p0.z, 0);
        inverse = _mm_setr_ps(inverseOf(d.x), inverseOf(d.y), inverseOf(d.z), 0);
        xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        usable = finite(p0, d);
        startW = _mm_andnot_ps(xyz, _mm_set1_ps(-CROSSING_SLACK));
        setReach(1 + CROSSING_SLACK);
    }
    __m128 startW; // (0, 0, 0, -CROSSING_SLACK)
    __m128 reachW; // (0, 0, 0, reach)
    void setReach(float reach) {
        reachW = _mm_andnot_ps(xyz, _mm_set1_ps(reach));
    }
    // False only where the segment up to reach surely misses the box, whose six floats come
    // one after the other. Each corner is read as four floats, the fourth (a coordinate of
    // the other corner, never a denormal as other fields might be) masked out: there the
    // entry is -CROSSING_SLACK and the exit is reach.
    bool mayMeet(const vec3& low, const vec3&) const {
        if (!usable) return true;
        const __m128 lows = _mm_loadu_ps(&low.x);    // low, high.x
        const __m128 shifted = _mm_loadu_ps(&low.z); // low.z, high
        const __m128 highs = _mm_shuffle_ps(shifted, shifted, _MM_SHUFFLE(0, 3, 2, 1));
        const __m128 t0 = _mm_mul_ps(_mm_sub_ps(lows, origin), inverse);
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(highs, origin), inverse);
        const __m128 enters = _mm_or_ps(_mm_and_ps(_mm_min_ps(t0, t1), xyz), startW);
        const __m128 leaves = _mm_or_ps(_mm_and_ps(_mm_max_ps(t0, t1), xyz), reachW);
        __m128 enter = _mm_max_ps(enters, _mm_movehl_ps(enters, enters));
        enter = _mm_max_ss(enter, _mm_shuffle_ps(enter, enter, 1));
        __m128 leave = _mm_min_ps(leaves, _mm_movehl_ps(leaves, leaves));
        leave = _mm_min_ss(leave, _mm_shuffle_ps(leave, leave, 1));
        return !_mm_comigt_ss(enter, leave);
    }
#else
    vec3 origin, inverse;
    SegmentSlabs(const vec3& p0, const vec3& p1) : origin(p0) {
        const vec3 d = p1 - p0;
        inverse = vec3{inverseOf(d.x), inverseOf(d.y), inverseOf(d.z)};
        usable = finite(p0, d);
    }
    float reach = 1 + CROSSING_SLACK;
    void setReach(float r) {
        reach = r;
    }
    // False only where the segment up to reach surely misses the box.
    bool mayMeet(const vec3& low, const vec3& high) const {
        if (!usable) return true;
        float t0x = (low.x - origin.x) * inverse.x, t1x = (high.x - origin.x) * inverse.x;
        float t0y = (low.y - origin.y) * inverse.y, t1y = (high.y - origin.y) * inverse.y;
        float t0z = (low.z - origin.z) * inverse.z, t1z = (high.z - origin.z) * inverse.z;
        float enter = std::max(std::max(std::min(t0x, t1x), std::min(t0y, t1y)),
                               std::max(std::min(t0z, t1z), -CROSSING_SLACK));
        float leave = std::min(std::min(std::max(t0x, t1x), std::max(t0y, t1y)),
                               std::min(std::max(t0z, t1z), reach));
        return !(enter > leave);
    }
#endif
    // A segment with an infinite or NaN coordinate is walked without the boxes.
    static bool finite(const vec3& p0, const vec3& d) {
        return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) &&
               std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p0.z);
    }
};

} // namespace

void BspTree::widenBoxes() {
    for (unsigned i = 0; i < queryNodes.count; i++) {
        QueryNode& node = queryNodes.items[i];
        QueryBox& own = queryOwnBoxes.items[i];
        float size = std::max(std::max(std::max(fabsf(node.low.x), fabsf(node.high.x)),
                                       std::max(fabsf(node.low.y), fabsf(node.high.y))),
                              std::max(fabsf(node.low.z), fabsf(node.high.z)));
        float margin = BOX_MARGIN_ABSOLUTE + BOX_MARGIN_RELATIVE * size;
        if (!std::isfinite(margin)) {
            // Corners of a damaged level: a box that passes over nothing.
            node.low = own.low = vec3{-INFINITY, -INFINITY, -INFINITY};
            node.high = own.high = vec3{INFINITY, INFINITY, INFINITY};
            continue;
        }
        const vec3 widen{margin, margin, margin};
        node.low = node.low - widen;
        node.high = node.high + widen;
        own.low = own.low - widen;
        own.high = own.high + widen;
    }
}

namespace {

// dot(normal, p) + offset for p0 and p1, from the plane's four floats (normal, offset) that
// a node holds one after the other: the products formed side by side, then added in the
// order the scalar form adds them, so that both come out bit for bit the same.
#if defined(__SSE2__)
struct SegmentPoints {
    __m128 p0, p1; // (x, y, z, 1)
    SegmentPoints(const vec3& a, const vec3& b)
        : p0(_mm_setr_ps(a.x, a.y, a.z, 1)), p1(_mm_setr_ps(b.x, b.y, b.z, 1)) {}
};
inline void planeDistances(const float* plane, const SegmentPoints& points, float& d0, float& d1) {
    const __m128 n = _mm_loadu_ps(plane);
    const __m128 a = _mm_mul_ps(n, points.p0);
    const __m128 b = _mm_mul_ps(n, points.p1);
    const __m128 low = _mm_unpacklo_ps(a, b);  // a.x b.x a.y b.y
    const __m128 high = _mm_unpackhi_ps(a, b); // a.z b.z a.w b.w
    __m128 sum = _mm_add_ps(low, _mm_movehl_ps(low, low));
    sum = _mm_add_ps(sum, high);
    sum = _mm_add_ps(sum, _mm_movehl_ps(high, high));
    d0 = _mm_cvtss_f32(sum);
    d1 = _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, 1));
}
#else
struct SegmentPoints {
    vec3 p0, p1;
    SegmentPoints(const vec3& a, const vec3& b) : p0(a), p1(b) {}
};
inline void planeDistances(const float* plane, const SegmentPoints& points, float& d0, float& d1) {
    const vec3 normal{plane[0], plane[1], plane[2]};
    d0 = dot(normal, points.p0) + plane[3];
    d1 = dot(normal, points.p1) + plane[3];
}
#endif

// False only for a point that is surely outside the box (a NaN is never outside).
inline bool insideBox(const vec3& p, const vec3& low, const vec3& high) {
    return !(p.x < low.x || p.x > high.x || p.y < low.y || p.y > high.y || p.z < low.z ||
             p.z > high.z);
}

// Depth of the walks' stacks: a built tree is at most MAX_DEPTH deep, and each level puts
// at most one node on the stack.
const unsigned WALK_STACK = MAX_DEPTH + 2;

} // namespace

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
// The walk is the recursive one with its pending nodes on a stack: a node goes
// on it when its near side is entered and comes off once that side is done. A
// subtree whose box the segment, up to the best hit so far, does not meet is
// passed over as if it were empty: it could give no hit, so the answer is the
// plain walk's bit for bit.
void BspTree::segment(const vec3& p0, const vec3& p1, SegmentHit& best, bool frontOnly) const {
    static_assert(sizeof(vec3) == 3 * sizeof(float) &&
                      offsetof(QueryNode, offset) == offsetof(QueryNode, normal) + sizeof(vec3) &&
                      offsetof(QueryNode, high) == offsetof(QueryNode, low) + sizeof(vec3),
                  "the plane and the box are read four floats at a time");
    struct Pending {
        int32_t node;
        float d0; // the crossed plane's distance to p0
    };
    Pending stack[WALK_STACK];
    unsigned depth = 0;
    SegmentSlabs slabs(p0, p1);
    if (best.t < 1 + CROSSING_SLACK) slabs.setReach(best.t);
    const SegmentPoints points(p0, p1);
    const vec3 across = p0 - p1;
    const QueryNode* nodes = queryNodes.items;
    int32_t index = 0;
    for (;;) {
        while (index >= 0) {
            const QueryNode& node = nodes[index];
            if (!slabs.mayMeet(node.low, node.high)) break;
            float d0, d1;
            planeDistances(&node.normal.x, points, d0, d1);
            // A plane the segment does not cross leaves only the near side to walk. (The
            // entry is written either way and kept only where crossed: the sides of planes
            // along a segment follow no pattern a branch predictor could learn.)
            const bool front = d0 > 0;
            const bool crossed = front ? d1 < 0 : d1 > 0;
            stack[depth] = Pending{index, d0};
            depth += crossed;
            index = front ? node.front : node.back;
        }
        if (depth == 0) return;
        const Pending pending = stack[--depth];
        const QueryNode& node = nodes[pending.node];
        const float d0 = pending.d0;
        index = -1;
        float t = d0 / dot(node.normal, across);
        if (best.t <= t) continue;
        if ((d0 > 0 || !frontOnly) && t >= -CROSSING_SLACK && t <= 1 + CROSSING_SLACK) {
            vec3 crossing = p0 + t * (p1 - p0);
            void* userData = nullptr;
            const QueryBox& own = queryOwnBoxes.items[pending.node];
            if (insideBox(crossing, own.low, own.high) &&
                containsPoint(node, crossing, &userData)) {
                best.t = t;
                best.point = crossing;
                best.normal = node.normal;
                best.userData = userData;
                slabs.setReach(t);
                continue;
            }
        }
        index = d0 > 0 ? node.back : node.front;
    }
}

bool BspTree::intersect(const vec3& p0, const vec3& p1, vec3* hitPoint, bool frontOnly,
                        void** userData, vec3* hitNormal) const {
    if (queryNodes.count == 0) return false;
    SegmentHit best;
    best.t = INFINITY;
    best.userData = nullptr;
    segment(p0, p1, best, frontOnly);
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

// The node first, then its front side and its back side, each entered by the node's own
// distance as it was before anything below moved the position.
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
