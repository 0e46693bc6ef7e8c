// BspTree: the build's plane choice and lists, the segment and sphere queries
// at their edges, and agreement with a brute-force search on random levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "scene/bsp_tree.h"

namespace {

vec3 v(float x, float y, float z) {
    return vec3{x, y, z};
}

void* user(int n) {
    return (void*)(intptr_t)(n + 1);
}

unsigned listLength(const BspNode* node) {
    unsigned n = 0;
    for (const BspTriangle* t = node->triangles; t; t = t->next)
        n++;
    return n;
}

unsigned countTriangles(const BspNode* node) {
    if (!node) return 0;
    return listLength(node) + countTriangles(node->front) + countTriangles(node->back);
}

// A triangle in the plane x = x0 facing +x (seen from +x the corners run so
// that the normal is +x), covering y and z in [-size, size] partly.
void addWallX(BspTree& tree, float x0, float size, void* data) {
    tree.addTriangle(v(x0, -size, -size), v(x0, size, -size), v(x0, -size, size), data);
}

// The triangle (0,0,0), (10,0,0), (0,10,0): plane z = 0, normal +z.
void addFloor(BspTree& tree, void* data = nullptr) {
    tree.addTriangle(v(0, 0, 0), v(10, 0, 0), v(0, 10, 0), data);
}

TEST(BspBuild, EmptyTreeAnswersFalseAndTouchesNothing) {
    BspTree tree;
    tree.build(3, 1, 2);
    EXPECT_EQ(nullptr, tree.root);
    vec3 hit = v(7, 7, 7);
    void* data = user(5);
    EXPECT_FALSE(tree.intersect(v(0, 0, -10), v(0, 0, 10), &hit, false, &data));
    EXPECT_EQ(7.0f, hit.x);
    EXPECT_EQ(user(5), data);
    vec3 p = v(1, 2, 3);
    EXPECT_FALSE(tree.pushSphere(p, 48));
    EXPECT_EQ(1.0f, p.x);
    EXPECT_EQ(3.0f, p.z);
}

TEST(BspBuild, OnePlaneGivesOneNodeInReverseOrder) {
    BspTree tree;
    for (int i = 0; i < 5; i++)
        tree.addTriangle(v((float)i, 0, 0), v((float)i + 1, 0, 0), v((float)i, 1, 0), user(i));
    tree.build(3, 1, 2);
    ASSERT_NE(nullptr, tree.root);
    EXPECT_EQ(nullptr, tree.root->front);
    EXPECT_EQ(nullptr, tree.root->back);
    EXPECT_EQ(5u, listLength(tree.root));
    EXPECT_EQ(user(4), tree.root->triangles->userData); // coplanar ones go to the head
    EXPECT_EQ(0u, tree.pending.count);
    EXPECT_EQ(1u, tree.nodeCount());
}

// Walls at x = 0, 10, 20, 30 all facing +x: the middle ones balance best, and
// of the two equal totals (3) the earlier candidate wins.
TEST(BspBuild, ScoresBalanceAndBreaksTiesByOrder) {
    struct Case {
        std::vector<float> walls;
        float rootX;
    };
    const Case cases[] = {
        {{0, 10, 20}, 10},     // totals 4, 2, 4
        {{0, 10, 20, 30}, 10}, // totals 5, 3, 3, 5: earlier wins
        {{30, 20, 10, 0}, 20}, // the same set given in the other order
    };
    for (const Case& c : cases) {
        BspTree tree;
        for (float x : c.walls)
            addWallX(tree, x, 5, nullptr);
        tree.build(3, 1, 2);
        ASSERT_NE(nullptr, tree.root);
        EXPECT_FLOAT_EQ(1.0f, tree.root->normal.x);
        EXPECT_FLOAT_EQ(-c.rootX, tree.root->offset) << c.walls.size() << " walls";
    }
}

// Walls at x = 9, 10, 11 and a floor spanning them: the floor is copied whole
// at every split, and queries find it on either side of the root's plane.
TEST(BspBuild, SpanningTriangleIsCopiedAndFoundFromBothSides) {
    BspTree tree;
    addWallX(tree, 10, 5, user(0));
    addWallX(tree, 11, 5, user(1));
    addWallX(tree, 9, 5, user(2));
    // A floor at y = -1 from x = 0 to x = 20, normal +y.
    tree.addTriangle(v(0, -1, -50), v(0, -1, 50), v(20, -1, -50), user(3));
    tree.build(3, 1, 2);
    ASSERT_NE(nullptr, tree.root);
    EXPECT_FLOAT_EQ(-10.0f, tree.root->offset); // the balanced wall
    // The floor spans the root's plane and then each child's wall as well: one
    // more copy at each of the three splits.
    EXPECT_EQ(7u, countTriangles(tree.root));
    EXPECT_EQ(7u, tree.triangleCount());
    for (float x : {2.0f, 16.0f}) {
        void* data = nullptr;
        vec3 hit;
        EXPECT_TRUE(tree.intersect(v(x, 5, -40), v(x, -5, -40), &hit, true, &data)) << x;
        EXPECT_EQ(user(3), data) << x;
        EXPECT_FLOAT_EQ(-1.0f, hit.y);
    }
}

struct SegmentCase {
    const char* what;
    vec3 p0, p1;
    bool frontOnly;
    bool hit;
};

TEST(BspQuery, SegmentEdges) {
    const SegmentCase cases[] = {
        {"front to back through the middle", v(2, 2, 5), v(2, 2, -5), true, true},
        {"back to front, both sides", v(2, 2, -5), v(2, 2, 5), false, true},
        {"back to front, front only", v(2, 2, -5), v(2, 2, 5), true, false},
        {"ending on the plane", v(2, 2, 5), v(2, 2, 0), false, false},
        {"ending on the plane from behind", v(2, 2, -5), v(2, 2, 0), false, false},
        {"starting on the plane counts as behind", v(2, 2, 0), v(2, 2, 5), false, true},
        {"starting on the plane, front only", v(2, 2, 0), v(2, 2, -5), true, false},
        {"crossing on an edge", v(5, 0, 1), v(5, 0, -1), true, true},
        {"crossing on the diagonal edge", v(5, 5, 1), v(5, 5, -1), true, true},
        {"crossing on a corner", v(0, 0, 1), v(0, 0, -1), true, true},
        {"crossing just outside", v(5.01f, 5.01f, 1), v(5.01f, 5.01f, -1), true, false},
        {"not reaching the plane", v(2, 2, 5), v(2, 2, 1), false, false},
    };
    BspTree tree;
    addFloor(tree, user(9));
    tree.build(3, 1, 2);
    for (const SegmentCase& c : cases) {
        vec3 hit = v(-1, -1, -1);
        void* data = nullptr;
        EXPECT_EQ(c.hit, tree.intersect(c.p0, c.p1, &hit, c.frontOnly, &data)) << c.what;
        if (c.hit) {
            EXPECT_NEAR(0.0f, hit.z, 1e-6f) << c.what;
            EXPECT_EQ(user(9), data) << c.what;
        } else {
            EXPECT_EQ(-1.0f, hit.x) << c.what;
        }
    }
    // Null outputs are allowed.
    EXPECT_TRUE(tree.intersect(v(2, 2, 5), v(2, 2, -5), nullptr, true, nullptr));
}

TEST(BspQuery, ReportsTheNearestOfSeveralWalls) {
    BspTree tree;
    for (int i = 0; i < 6; i++)
        addWallX(tree, 10.0f * i, 100, user(i));
    tree.build(3, 1, 2);
    vec3 hit;
    void* data = nullptr;
    ASSERT_TRUE(tree.intersect(v(55, -1, -1), v(-100, -1, -1), &hit, true, &data));
    EXPECT_FLOAT_EQ(50.0f, hit.x);
    EXPECT_EQ(user(5), data);
    ASSERT_TRUE(tree.intersect(v(-5, -1, -1), v(100, -1, -1), &hit, false, &data));
    EXPECT_FLOAT_EQ(0.0f, hit.x);
    // The plane of the wall met, whichever side the segment came from; and the box
    // around all six.
    vec3 normal;
    ASSERT_TRUE(tree.intersect(v(35, -1, -1), v(25, -1, -1), &hit, false, nullptr, &normal));
    EXPECT_FLOAT_EQ(30.0f, hit.x);
    EXPECT_FLOAT_EQ(1.0f, normal.x);
    ASSERT_TRUE(tree.intersect(v(25, -1, -1), v(35, -1, -1), &hit, false, nullptr, &normal));
    EXPECT_FLOAT_EQ(1.0f, normal.x);
    vec3 low, high;
    ASSERT_TRUE(tree.bounds(low, high));
    EXPECT_EQ(0.0f, low.x);
    EXPECT_EQ(50.0f, high.x);
    BspTree empty;
    EXPECT_FALSE(empty.bounds(low, high));
}

TEST(BspQuery, ReversedWindingInTheSamePlaneIsNeverReported) {
    BspTree tree;
    addFloor(tree, user(0));
    // The same plane, wound the other way, away from the first triangle.
    tree.addTriangle(v(20, 0, 0), v(20, 10, 0), v(30, 0, 0), user(1));
    tree.build(3, 1, 2);
    ASSERT_EQ(nullptr, tree.root->front);
    ASSERT_EQ(nullptr, tree.root->back);
    EXPECT_FALSE(tree.intersect(v(22, 2, 5), v(22, 2, -5), nullptr, false, nullptr));
    EXPECT_FALSE(tree.intersect(v(22, 2, -5), v(22, 2, 5), nullptr, false, nullptr));
    vec3 p = v(22, 2, 10);
    EXPECT_FALSE(tree.pushSphere(p, 48));
    EXPECT_TRUE(tree.intersect(v(2, 2, 5), v(2, 2, -5), nullptr, false, nullptr));
}

TEST(BspQuery, SphereEdges) {
    struct Case {
        const char* what;
        vec3 position;
        bool moved;
        vec3 expected;
    };
    const Case cases[] = {
        {"20 in front is pushed to 48", v(2, 2, 20), true, v(2, 2, 48)},
        {"20 behind is pushed to 48 in front", v(2, 2, -20), true, v(2, 2, 48)},
        {"60 in front stays", v(2, 2, 60), false, v(2, 2, 60)},
        {"exactly at the radius stays", v(2, 2, 48), false, v(2, 2, 48)},
        {"outside the outline stays", v(8, 8, 10), false, v(8, 8, 10)},
        {"beside a corner stays", v(-1, -1, 10), false, v(-1, -1, 10)},
        {"above an edge is inside", v(5, 0, 10), true, v(5, 0, 48)},
    };
    BspTree tree;
    addFloor(tree);
    tree.build(3, 1, 2);
    for (const Case& c : cases) {
        vec3 p = c.position;
        EXPECT_EQ(c.moved, tree.pushSphere(p, 48)) << c.what;
        EXPECT_FLOAT_EQ(c.expected.x, p.x) << c.what;
        EXPECT_FLOAT_EQ(c.expected.y, p.y) << c.what;
        EXPECT_FLOAT_EQ(c.expected.z, p.z) << c.what;
    }
}

// Two walls meeting in a corner: the children see the position the first push
// left, so a point near both ends clear of both.
TEST(BspQuery, SpherePushesOutOfACorner) {
    BspTree tree;
    // Floor z = 0 facing +z and wall x = 0 facing +x, both large.
    tree.addTriangle(v(-100, -100, 0), v(100, -100, 0), v(-100, 100, 0), nullptr);
    tree.addTriangle(v(100, -100, 0), v(100, 100, 0), v(-100, 100, 0), nullptr);
    tree.addTriangle(v(0, -100, -100), v(0, 100, -100), v(0, -100, 100), nullptr);
    tree.addTriangle(v(0, 100, -100), v(0, 100, 100), v(0, -100, 100), nullptr);
    tree.build(3, 1, 2);
    vec3 p = v(10, 5, 10);
    EXPECT_TRUE(tree.pushSphere(p, 48));
    EXPECT_FLOAT_EQ(48.0f, p.x);
    EXPECT_FLOAT_EQ(48.0f, p.z);
}

// ---- Agreement with brute force on random levels --------------------------

struct Triangle {
    vec3 a, b, c;
};

// Boxes, each a closed room of 12 triangles facing inwards, turned about y.
std::vector<Triangle> randomBoxes(std::mt19937& rng, int boxes) {
    std::uniform_real_distribution<float> centre(-600, 600), extent(40, 300), turn(0, 3.14159f);
    std::vector<Triangle> out;
    for (int b = 0; b < boxes; b++) {
        vec3 c = v(centre(rng), centre(rng) * 0.3f, centre(rng));
        vec3 e = v(extent(rng), extent(rng), extent(rng));
        float angle = turn(rng);
        float ca = cosf(angle), sa = sinf(angle);
        auto corner = [&](int i) {
            float x = (i & 1) ? e.x : -e.x, y = (i & 2) ? e.y : -e.y, z = (i & 4) ? e.z : -e.z;
            return v(c.x + ca * x + sa * z, c.y + y, c.z - sa * x + ca * z);
        };
        // Faces as corner indices, ordered so the normal points into the box.
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            vec3 q0 = corner(f[0]), q1 = corner(f[1]), q2 = corner(f[2]), q3 = corner(f[3]);
            // Make sure the face looks into the box.
            vec3 n = cross(q1 - q0, q2 - q0);
            if (dot(n, c - q0) < 0) std::swap(q1, q3);
            out.push_back({q0, q1, q2});
            out.push_back({q0, q2, q3});
        }
    }
    return out;
}

bool bruteForce(const std::vector<Triangle>& tris, vec3 p0, vec3 p1, bool frontOnly, float* bestT) {
    bool found = false;
    *bestT = INFINITY;
    for (const Triangle& t : tris) {
        vec3 n = normalize(cross(t.b - t.a, t.c - t.a));
        float d = -dot(n, t.a);
        float d0 = dot(n, p0) + d, d1 = dot(n, p1) + d;
        bool crosses = frontOnly ? (d0 > 0 && d1 < 0) : ((d0 > 0 && d1 < 0) || (d0 < 0 && d1 > 0));
        if (!crosses) continue;
        float s = d0 / (d0 - d1);
        vec3 p = p0 + s * (p1 - p0);
        const vec3 corners[3] = {t.a, t.b, t.c};
        bool inside = true;
        for (int k = 0; k < 3; k++) {
            vec3 e = cross(n, corners[k] - corners[(k + 2) % 3]);
            if (dot(e, p) - dot(e, corners[k]) < 0) inside = false;
        }
        if (inside && s < *bestT) {
            *bestT = s;
            found = true;
        }
    }
    return found;
}

TEST(BspQuery, AgreesWithBruteForceOnRandomBoxes) {
    for (unsigned seed = 1; seed <= 12; seed++) {
        std::mt19937 rng(seed);
        std::vector<Triangle> tris = randomBoxes(rng, 2 + (int)(seed % 6));
        BspTree tree;
        for (size_t i = 0; i < tris.size(); i++)
            tree.addTriangle(tris[i].a, tris[i].b, tris[i].c, user((int)i));
        tree.build(3, 1, 2);
        EXPECT_GE(tree.triangleCount(), tris.size());
        std::uniform_real_distribution<float> point(-900, 900);
        int hits = 0, disagreements = 0;
        for (int q = 0; q < 400; q++) {
            vec3 p0 = v(point(rng), point(rng) * 0.3f, point(rng));
            vec3 p1 = v(point(rng), point(rng) * 0.3f, point(rng));
            bool frontOnly = q & 1;
            float bestT;
            bool expected = bruteForce(tris, p0, p1, frontOnly, &bestT);
            vec3 hit;
            bool got = tree.intersect(p0, p1, &hit, frontOnly, nullptr);
            if (got != expected) {
                disagreements++;
                continue;
            }
            if (!got) continue;
            hits++;
            vec3 expectedHit = p0 + bestT * (p1 - p0);
            if (length(hit - expectedHit) > 0.05f) disagreements++;
        }
        EXPECT_EQ(0, disagreements) << "seed " << seed;
        EXPECT_GT(hits, 20) << "seed " << seed;
    }
}

// The plain recursive walk of the node tree, with the query's arithmetic: the answers the
// compact query must give bit for bit, however it is laid out and walked.
struct PlainWalk {
    bool frontOnly;
    vec3 p0, p1;
    float bestT = INFINITY;
    vec3 point{0, 0, 0}, normal{0, 0, 0};
    void* data = nullptr;

    static bool contains(const BspNode* node, const vec3& p, void** data) {
        for (const BspTriangle* t = node->triangles; t; t = t->next) {
            const vec3* c[3] = {&t->corner0, &t->corner1, &t->corner2};
            bool inside = true;
            for (int k = 0; k < 3 && inside; k++) {
                vec3 edge = cross(node->normal, *c[k] - *c[(k + 2) % 3]);
                inside = !(dot(edge, p) - dot(edge, *c[k]) < 0);
            }
            if (inside) {
                if (data) *data = t->userData;
                return true;
            }
        }
        return false;
    }

    void walk(const BspNode* node) {
        if (!node) return;
        float d0 = dot(node->normal, p0) + node->offset;
        float d1 = dot(node->normal, p1) + node->offset;
        walk(d0 > 0 ? node->front : node->back);
        if (d0 > 0 ? !(d1 < 0) : !(d1 > 0)) return;
        float t = d0 / dot(node->normal, p0 - p1);
        if (bestT <= t) return;
        // A crossing the rounding puts off the segment (by more than the slack) is no hit.
        const float slack = 1.0f / 1024;
        if ((d0 > 0 || !frontOnly) && t >= -slack && t <= 1 + slack) {
            vec3 crossing = p0 + t * (p1 - p0);
            void* found = nullptr;
            if (contains(node, crossing, &found)) {
                bestT = t;
                point = crossing;
                normal = node->normal;
                data = found;
                return;
            }
        }
        walk(d0 > 0 ? node->back : node->front);
    }

    static bool push(const BspNode* node, vec3& position, float radius) {
        const float s = dot(position, node->normal) + node->offset;
        bool moved = false;
        if (fabsf(s) < radius && contains(node, position, nullptr)) {
            position += node->normal * (radius - s);
            moved = true;
        }
        if (node->front && s > -radius) moved |= push(node->front, position, radius);
        if (node->back && s < radius) moved |= push(node->back, position, radius);
        return moved;
    }
};

bool sameBits(const vec3& a, const vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Rooms of random boxes, and a soup of small triangles at random slopes; segments long and
// short, either way, and spheres anywhere near: every answer as the plain walk gives it.
TEST(BspQuery, AnswersAsThePlainWalkOfTheNodeTreeBitForBit) {
    for (unsigned seed = 1; seed <= 8; seed++) {
        std::mt19937 rng(seed);
        std::vector<Triangle> tris;
        if (seed % 2) {
            tris = randomBoxes(rng, 3 + (int)(seed % 5));
        } else {
            std::uniform_real_distribution<float> place(-800, 800), corner(-60, 60);
            for (int i = 0; i < 600; i++) {
                vec3 c = v(place(rng), place(rng), place(rng));
                tris.push_back({c + v(corner(rng), corner(rng), corner(rng)),
                                c + v(corner(rng), corner(rng), corner(rng)),
                                c + v(corner(rng), corner(rng), corner(rng))});
            }
        }
        BspTree tree;
        for (size_t i = 0; i < tris.size(); i++)
            tree.addTriangle(tris[i].a, tris[i].b, tris[i].c, user((int)i));
        ASSERT_TRUE(tree.build(3, 1, 2)) << "seed " << seed;
        std::uniform_real_distribution<float> point(-900, 900), step(-80, 80);
        int hits = 0, pushes = 0;
        for (int q = 0; q < 1500; q++) {
            vec3 p0 = v(point(rng), point(rng), point(rng));
            vec3 p1 = q % 3 ? v(point(rng), point(rng), point(rng))
                            : p0 + v(step(rng), step(rng), step(rng));
            PlainWalk plain{(q & 1) != 0, p0, p1};
            plain.walk(tree.root);
            vec3 hit{0, 0, 0}, normal{0, 0, 0};
            void* data = nullptr;
            bool got = tree.intersect(p0, p1, &hit, plain.frontOnly, &data, &normal);
            ASSERT_EQ(plain.bestT < INFINITY, got) << "seed " << seed << " segment " << q;
            if (got) {
                hits++;
                EXPECT_TRUE(sameBits(plain.point, hit)) << "seed " << seed << " segment " << q;
                EXPECT_TRUE(sameBits(plain.normal, normal)) << "seed " << seed << " segment " << q;
                EXPECT_EQ(plain.data, data) << "seed " << seed << " segment " << q;
            }
            vec3 expected = p0, position = p0;
            const float radius = 10 + (float)(q % 7) * 8;
            bool expectMoved = PlainWalk::push(tree.root, expected, radius);
            ASSERT_EQ(expectMoved, tree.pushSphere(position, radius))
                << "seed " << seed << " sphere " << q;
            EXPECT_TRUE(sameBits(expected, position)) << "seed " << seed << " sphere " << q;
            pushes += expectMoved;
        }
        EXPECT_GT(hits, 100) << "seed " << seed;
        EXPECT_GT(pushes, seed % 2 ? 0 : 10) << "seed " << seed;
    }
}

// Segments that graze a tilted triangle's plane far from the origin, ending short of the
// triangle: the distances to the plane are then no larger than their rounding, which can put
// the computed crossing well past either end of the segment, onto the triangle. Such a
// crossing is no hit, whichever way the tree is walked.
TEST(BspQuery, GrazingSegmentsAnswerAsThePlainWalk) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1, 1);
    int hits = 0;
    for (int q = 0; q < 3000; q++) {
        const vec3 n = normalize(v(u(rng), u(rng), u(rng)));
        const vec3 c = v(3000 * u(rng), 3000 * u(rng), 3000 * u(rng));
        const vec3 a = normalize(cross(n, v(0.3f, 0.5f, 0.7f))), b = cross(n, a);
        const float size = 20;
        BspTree tree;
        tree.addTriangle(c + a * size, c + b * size, c - a * size - b * size, user(0));
        // Two more, off the line, so that the walk passes over subtrees too.
        tree.addTriangle(c + n * 300.0f, c + n * 300.0f + a * size, c + n * 300.0f + b * size,
                         user(1));
        tree.addTriangle(c - n * 300.0f, c - n * 300.0f + b * size, c - n * 300.0f + a * size,
                         user(2));
        ASSERT_TRUE(tree.build(3, 1, 2)) << "segment " << q;
        const float length = 50 + 2000 * fabsf(u(rng));
        const vec3 along = normalize(a + b * u(rng));
        const vec3 p1 = c - along * (size * 1.2f) + n * (1e-3f * u(rng));
        const vec3 p0 = p1 - along * length + n * (1e-3f * u(rng));
        for (bool frontOnly : {false, true}) {
            PlainWalk plain{frontOnly, p0, p1};
            plain.walk(tree.root);
            vec3 hit{0, 0, 0};
            void* data = nullptr;
            bool got = tree.intersect(p0, p1, &hit, frontOnly, &data);
            ASSERT_EQ(plain.bestT < INFINITY, got) << "segment " << q;
            if (!got) continue;
            hits++;
            EXPECT_TRUE(sameBits(plain.point, hit)) << "segment " << q;
            EXPECT_EQ(plain.data, data) << "segment " << q;
        }
    }
    EXPECT_GT(hits, 0); // some grazing crossings within the slack are hits
}

// A damaged level's triangle with a corner that is not a number: its edge tests reject no
// point, so the plain walk finds it wherever the segment crosses its plane. The walk with
// boxes must not pass over it for lack of a box around it.
TEST(BspQuery, TrianglesWithCornersThatAreNotNumbersAnswerAsThePlainWalk) {
    const float n = NAN;
    const Triangle damaged[] = {
        {v(200, 0, 0), v(300, 0, 0), v(n, 100, 0)},
        {v(200, 0, 0), v(300, 0, n), v(200, 100, 0)},
        {v(n, n, n), v(300, 0, 0), v(200, 100, 0)},
        {v(200, 0, 0), v(INFINITY, 0, 0), v(200, 100, 0)},
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    for (unsigned d = 0; d < sizeof damaged / sizeof damaged[0]; d++) {
        BspTree tree;
        tree.addTriangle(v(0, 0, 0), v(100, 0, 0), v(0, 100, 0), user(0));
        tree.addTriangle(v(0, 0, 50), v(0, 100, 50), v(100, 0, 50), user(1));
        tree.addTriangle(damaged[d].a, damaged[d].b, damaged[d].c, user(2));
        tree.addTriangle(v(0, 0, -100), v(0, 100, -100), v(100, 0, -100), user(3));
        tree.build(3, 1, 2);
        for (int q = 0; q < 2000; q++) {
            const vec3 p0 = v(1000 * u(rng), 1000 * u(rng), 200 * u(rng));
            const vec3 p1 = v(1000 * u(rng), 1000 * u(rng), 200 * u(rng));
            PlainWalk plain{(q & 1) != 0, p0, p1};
            plain.walk(tree.root);
            vec3 hit{0, 0, 0};
            void* data = nullptr;
            bool got = tree.intersect(p0, p1, &hit, plain.frontOnly, &data);
            ASSERT_EQ(plain.bestT < INFINITY, got) << "triangle " << d << " segment " << q;
            if (!got) continue;
            EXPECT_TRUE(sameBits(plain.point, hit)) << "triangle " << d << " segment " << q;
            EXPECT_EQ(plain.data, data) << "triangle " << d << " segment " << q;
        }
    }
}

} // namespace

namespace {

// Damaged levels must not hang or overflow the stack: huge coordinates put a
// triangle's own corners off its plane by rounding, and a soup of large
// triangles through one point makes every split copy nearly all of them.
TEST(BspBuild, PathologicalSoupsEndAndLeaveAUsableTree) {
    {
        BspTree tree;
        for (int i = 0; i < 50; i++) {
            float s = 1e12f * (float)(i + 1);
            tree.addTriangle(v(s, 3 * s, -s), v(-2 * s, s, 7 * s), v(5 * s, -s, 2 * s), nullptr);
        }
        tree.build(3, 1, 2);
        EXPECT_GE(tree.nodeCount(), 1u);
        tree.intersect(v(0, 0, 0), v(1, 2, 3), nullptr, false, nullptr);
    }
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> unit(-1, 1);
        BspTree tree;
        for (int i = 0; i < 400; i++) {
            vec3 a = 1000.0f * v(unit(rng), unit(rng), unit(rng));
            vec3 b = 1000.0f * v(unit(rng), unit(rng), unit(rng));
            tree.addTriangle(a, b, -1.0f * (a + b), nullptr);
        }
        bool built = tree.build(3, 1, 2);
        if (!built) {
            EXPECT_EQ(nullptr, tree.root);
            EXPECT_FALSE(tree.intersect(v(0, 0, -5000), v(0, 0, 5000), nullptr, false, nullptr));
        }
        EXPECT_EQ(0u, tree.pending.count);
    }
}

} // namespace

namespace {

// The build's plain form, straight from its rules, to check that the tuned
// build chooses the same planes and fills the same lists in the same order.
struct RefNode {
    vec3 n;
    float d;
    std::vector<const void*> list; // user values, in list order
    std::unique_ptr<RefNode> front, back;
};

struct RefTri {
    vec3 a, b, c;
    const void* data;
};

int refSide(vec3 n, float d, vec3 p) {
    float s = dot(n, p) + d;
    return s > 0.05f ? 1 : (s < -0.05f ? 2 : 0);
}

std::unique_ptr<RefNode> refBuild(const std::vector<RefTri>& list) {
    size_t best = 0;
    unsigned bestTotal = ~0u;
    for (size_t c = 0; c < list.size(); c++) {
        vec3 n = normalize(cross(list[c].b - list[c].a, list[c].c - list[c].a));
        float d = -dot(n, list[c].a);
        unsigned score = 0;
        int balance = 0;
        for (const RefTri& t : list) {
            int s = refSide(n, d, t.a) | refSide(n, d, t.b) | refSide(n, d, t.c);
            if (s == 3)
                score += 3;
            else if (s == 1)
                balance += 1;
            else if (s == 2)
                balance -= 1;
            else
                score += 2;
        }
        unsigned total = score + (unsigned)std::abs(balance);
        if (total < bestTotal) {
            bestTotal = total;
            best = c;
        }
    }
    auto node = std::make_unique<RefNode>();
    node->n = normalize(cross(list[best].b - list[best].a, list[best].c - list[best].a));
    node->d = -dot(node->n, list[best].a);
    std::vector<RefTri> front, back;
    for (const RefTri& t : list) {
        int s = refSide(node->n, node->d, t.a) | refSide(node->n, node->d, t.b) |
                refSide(node->n, node->d, t.c);
        if (s == 3) {
            front.push_back(t);
            back.push_back(t);
        } else if (s == 1) {
            front.push_back(t);
        } else if (s == 2) {
            back.push_back(t);
        } else {
            node->list.insert(node->list.begin(), t.data);
        }
    }
    if (!front.empty()) node->front = refBuild(front);
    if (!back.empty()) node->back = refBuild(back);
    return node;
}

void expectSameTree(const RefNode* ref, const BspNode* node, int& nodes) {
    ASSERT_EQ(ref == nullptr, node == nullptr);
    if (!ref) return;
    nodes++;
    ASSERT_EQ(0, memcmp(&ref->n, &node->normal, sizeof(vec3)));
    ASSERT_EQ(ref->d, node->offset);
    size_t i = 0;
    for (const BspTriangle* t = node->triangles; t; t = t->next, i++) {
        ASSERT_LT(i, ref->list.size());
        ASSERT_EQ(ref->list[i], t->userData);
    }
    ASSERT_EQ(ref->list.size(), i);
    expectSameTree(ref->front.get(), node->front, nodes);
    expectSameTree(ref->back.get(), node->back, nodes);
}

TEST(BspBuild, TunedBuildMatchesThePlainRules) {
    for (unsigned seed = 1; seed <= 6; seed++) {
        std::mt19937 rng(100 + seed);
        // Enough triangles that the scoring runs over several chunks.
        std::vector<Triangle> tris = randomBoxes(rng, 12 + 4 * (int)seed);
        std::vector<RefTri> ref;
        BspTree tree;
        for (size_t i = 0; i < tris.size(); i++) {
            ref.push_back({tris[i].a, tris[i].b, tris[i].c, user((int)i)});
            tree.addTriangle(tris[i].a, tris[i].b, tris[i].c, user((int)i));
        }
        ASSERT_TRUE(tree.build(3, 1, 2));
        std::unique_ptr<RefNode> root = refBuild(ref);
        int nodes = 0;
        expectSameTree(root.get(), tree.root, nodes);
        EXPECT_EQ((unsigned)nodes, tree.nodeCount()) << "seed " << seed;
    }
}

} // namespace
