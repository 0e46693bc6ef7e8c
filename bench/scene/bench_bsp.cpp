// BspTree build time and query rates on generated levels of about 1 000, 4 000
// and 16 000 triangles, beside a brute-force loop over every triangle running
// the same queries in the same process. The generated levels' queries are short
// in effect: focus probes from inside a room, which end at its first wall, and
// spheres near a wall. The shipped level (the build's Models/Quarnel/Map.vorn) is
// also asked long segments between random points of its box, either way through a
// wall, as the baker's shadow rays are: many cross open space and whole subtrees.
//
// The same long segments, and segments through a soup of 16 000 random triangles, are also
// asked of Embree (Debian's libembree-dev, the comparison only: the program does not use
// it), with the hits compared segment by segment ("sameHits" is the share that agree: both
// miss, or both hit within 0.01 units of each other).
//
//   build/bench/scene/bench_scene --benchmark_filter=Bsp
//   build/bench/scene/bench_scene --benchmark_filter=LongSegments
//   build/bench/scene/bench_scene --benchmark_filter='LongSegments|Soup'
// Prints the time of ours over Embree's for each pair at the end.
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fastest_runs.h"
#include "level_fixture.h"
#include "scene/bsp_tree.h"
#include "scene/lightmap_layout.h"
#include "scene/model.h"

namespace {

// The corner order matters: cross(b - a, c - a) points to the front side, which the brute-force
// loops test against.
struct Triangle {
    vec3 a, b, c;
};

// Statistic callback for the repetitions. An empty list gives 0, because min_element would return
// the end iterator, which cannot be dereferenced.
double minimum(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The pairs against Embree: five repetitions each, the ratio from the fastest (CPU time),
// the least disturbed by whatever else the machine runs.
#define PAIRED_BENCHMARK(fn)                                                                       \
    BENCHMARK(fn)->Repetitions(5)->DisplayAggregatesOnly(true)->ComputeStatistics("min", minimum)

// A grid of rooms, each wall split into 2 x 2 quads: 48 triangles a room.
struct Level {
    std::vector<Triangle> triangles;
    std::vector<vec3> roomCentres;
    // Half extents, parallel to roomCentres: a room spans its centre minus and plus this on each
    // axis.
    std::vector<vec3> roomSizes;
};

// Adds the eight triangles of one wall, all facing the point inside. If the normal of q0, q1, q2
// points away from it, swapping q1 and q3 walks the same quad the other way round and so turns the
// front.
void splitQuad(std::vector<Triangle>& out, vec3 q0, vec3 q1, vec3 q2, vec3 q3, vec3 inside) {
    if (dot(cross(q1 - q0, q2 - q0), inside - q0) < 0) std::swap(q1, q3);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            // Only q0, q1 and q3 span the surface, so the quad must be a parallelogram; q2 serves
            // the facing test alone. The cell i = 1, j = 0 covers s from 0.5 to 1 and t from 0 to
            // 0.5.
            auto at = [&](float s, float t) { return q0 + s * (q1 - q0) + t * (q3 - q0); };
            float s0 = i * 0.5f, s1 = s0 + 0.5f, t0 = j * 0.5f, t1 = t0 + 0.5f;
            vec3 a = at(s0, t0), b = at(s1, t0), c = at(s1, t1), d = at(s0, t1);
            out.push_back({a, b, c});
            out.push_back({a, c, d});
        }
}

Level makeLevel(int triangles) {
    Level level;
    // Rounds up to whole rooms, so the level is slightly larger than asked: 1000 gives 21 rooms
    // and 1008 triangles, laid out on a grid 5 rooms wide.
    int rooms = (triangles + 47) / 48;
    int side = (int)ceil(sqrt((double)rooms));
    // The fixed seed gives every benchmark of one size the same level, which makes the tree and
    // brute-force times comparable.
    std::mt19937 rng(42);
    // Half extents stay below 450 while centres are 1000 apart, so neighbouring rooms keep a gap
    // of at least 100 units and never share a wall.
    std::uniform_real_distribution<float> size(150, 450);
    for (int r = 0; r < rooms; r++) {
        vec3 centre = vec3{(float)(r % side) * 1000.0f, 0, (float)(r / side) * 1000.0f};
        vec3 half = vec3{size(rng), size(rng) * 0.5f, size(rng)};
        level.roomCentres.push_back(centre);
        level.roomSizes.push_back(half);
        // Bits 0, 1 and 2 of the index choose the high side in x, y and z: corner 5 is high x, low
        // y, high z.
        auto corner = [&](int i) {
            return vec3{centre.x + ((i & 1) ? half.x : -half.x),
                        centre.y + ((i & 2) ? half.y : -half.y),
                        centre.z + ((i & 4) ? half.z : -half.z)};
        };
        // Each row goes round the edge of one face, as splitQuad needs. The direction may differ
        // from row to row, because splitQuad turns every face towards the room's centre.
        const int faces[6][4] = {{0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 3, 1},
                                 {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces)
            splitQuad(level.triangles, corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3]),
                      centre);
    }
    return level;
}

// Only hands the triangles over; each caller has to call build before it queries the tree.
void fillTree(BspTree& tree, const Level& level) {
    for (const Triangle& t : level.triangles)
        tree.addTriangle(t.a, t.b, t.c, nullptr);
}

// Queries as the scene makes them: probes from inside a room in any direction,
// 32768 long, and camera positions near the walls.
struct Queries {
    // from[i] and to[i] are the ends of one probe. spheres holds centres only; the radius is given
    // by the benchmark.
    std::vector<vec3> from, to, spheres;
};

Queries makeQueries(const Level& level, int count) {
    Queries q;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int i = 0; i < count; i++) {
        size_t room = rng() % level.roomCentres.size();
        vec3 c = level.roomCentres[room], h = level.roomSizes[room];
        // The factor 0.9 keeps the start off the walls, so a probe begins clearly in front of all
        // six.
        vec3 p = c + vec3{unit(rng) * h.x * 0.9f, unit(rng) * h.y * 0.9f, unit(rng) * h.z * 0.9f};
        // The smaller y range makes most probes run closer to horizontal, towards the side walls.
        vec3 dir = normalize(vec3{unit(rng), unit(rng) * 0.3f, unit(rng)});
        q.from.push_back(p);
        q.to.push_back(p + 32768.0f * dir);
        // A sphere centre within 60 units of a wall of the room.
        vec3 s = c + vec3{(h.x - 30.0f) * (unit(rng) < 0 ? -1.0f : 1.0f), unit(rng) * h.y * 0.8f,
                          unit(rng) * h.z * 0.8f};
        // The centre lies 30 units inside one of the two x walls, so the radius of 48 used by the
        // push benchmarks reaches past that wall by 18.
        q.spheres.push_back(s);
    }
    return q;
}

// The nearest crossing of a triangle from its front (or, without frontOnly, either way).
bool bruteIntersect(const std::vector<Triangle>& tris, vec3 p0, vec3 p1, vec3* hit,
                    bool frontOnly = true) {
    // The fraction of the segment at the nearest crossing so far, 0 at p0 and 1 at p1; infinity
    // means no hit yet.
    float best = INFINITY;
    for (const Triangle& t : tris) {
        vec3 n = normalize(cross(t.b - t.a, t.c - t.a));
        float d = -dot(n, t.a);
        float d0 = dot(n, p0) + d, d1 = dot(n, p1) + d;
        // The ends must lie on opposite sides of the plane. The front case needs a start strictly
        // in front; the other direction also accepts a start on the plane. Because the condition
        // is negated as a whole, a NaN distance skips the triangle too.
        if (!((d0 > 0 && d1 < 0) || (!frontOnly && d0 <= 0 && d1 > 0))) continue;
        // The signs differ here, so the divisor is not zero. With d0 = 3 and d1 = -1 the crossing
        // is at 3 / 4 = 0.75 of the way; with -3 and 1 it is 0.75 again.
        float s = d0 / (d0 - d1);
        if (s >= best) continue;
        vec3 p = p0 + s * (p1 - p0);
        const vec3 c[3] = {t.a, t.b, t.c};
        bool inside = true;
        for (int k = 0; k < 3 && inside; k++) {
            // The edge runs from the previous corner to corner k (for k = 0, from c to a), and its
            // cross product with the normal points into the triangle. A point exactly on an edge
            // counts as inside, so a segment cannot slip between two triangles that share it.
            vec3 e = cross(n, c[k] - c[(k + 2) % 3]);
            inside = dot(e, p) - dot(e, c[k]) >= 0;
        }
        if (inside) {
            best = s;
            *hit = p;
        }
    }
    return best < INFINITY;
}

// Moves p in place, and later triangles test the moved position, so the result depends on the
// triangle order. Only contact over a triangle's face counts: a sphere that merely overlaps an
// edge from beside it is not moved.
bool brutePush(const std::vector<Triangle>& tris, vec3& p, float radius) {
    bool moved = false;
    for (const Triangle& t : tris) {
        vec3 n = normalize(cross(t.b - t.a, t.c - t.a));
        // Signed distance, positive in front. With radius 48, a centre at 30 moves 18 along the
        // normal, and one at -10, already behind the wall, moves 58 and ends up in front.
        float s = dot(p, n) - dot(n, t.a);
        if (!(fabsf(s) < radius)) continue;
        const vec3 c[3] = {t.a, t.b, t.c};
        bool inside = true;
        for (int k = 0; k < 3 && inside; k++) {
            // This edge vector is perpendicular to the normal, so the centre's height above the
            // plane does not affect the test and p needs no projection first.
            vec3 e = cross(n, c[k] - c[(k + 2) % 3]);
            inside = dot(e, p) - dot(e, c[k]) >= 0;
        }
        if (inside) {
            p += n * (radius - s);
            moved = true;
        }
    }
    return moved;
}

// Each pass starts with an empty tree, so adding the triangles and destroying the tree are timed
// along with the build.
void BM_BspBuild(benchmark::State& state) {
    Level level = makeLevel((int)state.range(0));
    for (auto _ : state) {
        BspTree tree;
        fillTree(tree, level);
        tree.build(3, 1, 2);
        benchmark::DoNotOptimize(tree.root);
        state.counters["nodes"] = tree.nodeCount();
        state.counters["stored"] = tree.triangleCount();
    }
    state.counters["triangles"] = (double)level.triangles.size();
}
BENCHMARK(BM_BspBuild)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_BspIntersect(benchmark::State& state) {
    Level level = makeLevel((int)state.range(0));
    BspTree tree;
    fillTree(tree, level);
    tree.build(3, 1, 2);
    Queries q = makeQueries(level, 1024);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        vec3 hit;
        // Adding the result counts the hits and also keeps the call's answer in use.
        hits += tree.intersect(q.from[i], q.to[i], &hit, true, nullptr);
        // The mask wraps the index after 1023, which works because the query count is 1024, a
        // power of two; the two numbers must change together.
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = (double)hits / (double)state.iterations();
}
BENCHMARK(BM_BspIntersect)->Arg(1000)->Arg(4000)->Arg(16000);

// Same seeds as the tree's benchmark, hence the same level and probes. The hit rates of the two
// should nearly agree; they can differ a little when a run stops partway through the 1024 queries.
void BM_BruteIntersect(benchmark::State& state) {
    Level level = makeLevel((int)state.range(0));
    Queries q = makeQueries(level, 1024);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        vec3 hit;
        hits += bruteIntersect(level.triangles, q.from[i], q.to[i], &hit);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = (double)hits / (double)state.iterations();
}
BENCHMARK(BM_BruteIntersect)->Arg(1000)->Arg(4000)->Arg(16000);

void BM_BspPushSphere(benchmark::State& state) {
    Level level = makeLevel((int)state.range(0));
    BspTree tree;
    fillTree(tree, level);
    tree.build(3, 1, 2);
    Queries q = makeQueries(level, 1024);
    size_t i = 0, moved = 0;
    for (auto _ : state) {
        // A fresh copy each time, because the push changes its argument and a sphere already moved
        // out would no longer touch the wall.
        vec3 p = q.spheres[i];
        moved += tree.pushSphere(p, 48);
        benchmark::DoNotOptimize(p);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pushRate"] = (double)moved / (double)state.iterations();
}
BENCHMARK(BM_BspPushSphere)->Arg(1000)->Arg(4000)->Arg(16000);

void BM_BrutePushSphere(benchmark::State& state) {
    Level level = makeLevel((int)state.range(0));
    Queries q = makeQueries(level, 1024);
    size_t i = 0, moved = 0;
    for (auto _ : state) {
        vec3 p = q.spheres[i];
        moved += brutePush(level.triangles, p, 48);
        benchmark::DoNotOptimize(p);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pushRate"] = (double)moved / (double)state.iterations();
}
BENCHMARK(BM_BrutePushSphere)->Arg(1000)->Arg(4000)->Arg(16000);

// The shipped level as the scene builds its tree, its triangles for the brute force,
// and 1024 segments between random points of its bounding box.
struct ShippedLevel {
    // Stays false when any step of the constructor fails. The segment lists may then be empty, so
    // users must check it before indexing them.
    bool ok = false;
    std::vector<Triangle> triangles;
    BspTree tree;
    std::vector<vec3> from, to;
    ShippedLevel() {
        Model model;
        if (!model.load(SCENE_DEMO_ROOT "/Models/Quarnel/Map.vorn")) return;
        addLightmapAttribute(model);
        LightmapLayout layout;
        if (!layoutLightmap(model, layout)) return;
        addLevelTriangles(model, layout, tree);
        // Copied while the triangles are still in the pending list, before build runs. The brute
        // force and Embree thus get the very triangles the tree is built from.
        for (unsigned i = 0; i < tree.pending.count; i++) {
            const BspTriangle& t = *tree.pending.items[i];
            triangles.push_back({t.corner0, t.corner1, t.corner2});
        }
        if (!tree.build(3, 1, 2)) return;
        vec3 low, high;
        if (!tree.bounds(low, high)) return;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> unit(0, 1);
        // Each coordinate is drawn evenly between the low and high side of the box, so a point may
        // fall in a room, in a wall or outside the level's walls altogether.
        auto point = [&] {
            return vec3{low.x + unit(rng) * (high.x - low.x), low.y + unit(rng) * (high.y - low.y),
                        low.z + unit(rng) * (high.z - low.z)};
        };
        for (int i = 0; i < 1024; i++) {
            from.push_back(point());
            to.push_back(point());
        }
        ok = true;
    }
};

// An Embree scene of the triangles, built for the best query speed.
struct EmbreeScene {
    // Both handles are released by the destructor, so the object is passed by reference and must
    // not be copied.
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    explicit EmbreeScene(const std::vector<Triangle>& triangles) {
        // One thread, to match the single-threaded queries being compared.
        device = rtcNewDevice("threads=1");
        scene = rtcNewScene(device);
        rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
        RTCGeometry mesh = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // The geometry owns this buffer and the index buffer; they are filled in place before the
        // commit.
        float* vertices =
            (float*)rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                            3 * sizeof(float), 3 * triangles.size());
        unsigned* indices =
            (unsigned*)rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                               3 * sizeof(unsigned), triangles.size());
        for (size_t i = 0; i < triangles.size(); i++) {
            const vec3 c[3] = {triangles[i].a, triangles[i].b, triangles[i].c};
            // Corners are not shared, so the indices simply count up. Corner 1 of triangle 2 takes
            // floats 21 to 23, and index slot 7 holds 7.
            for (int k = 0; k < 3; k++) {
                vertices[9 * i + 3 * k] = c[k].x;
                vertices[9 * i + 3 * k + 1] = c[k].y;
                vertices[9 * i + 3 * k + 2] = c[k].z;
                indices[3 * i + k] = (unsigned)(3 * i + k);
            }
        }
        // The order matters: the geometry is committed before it is attached, the scene then keeps
        // its own reference so ours can be released, and the scene commit builds the structure
        // that queries need.
        rtcCommitGeometry(mesh);
        rtcAttachGeometry(scene, mesh);
        rtcReleaseGeometry(mesh);
        rtcCommitScene(scene);
    }
    ~EmbreeScene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    // The first hit along p0 -> p1, either side of a triangle.
    bool intersect(const vec3& p0, const vec3& p1, vec3* hit) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit r;
        r.ray.org_x = p0.x;
        r.ray.org_y = p0.y;
        r.ray.org_z = p0.z;
        // The direction is left unnormalised, so ray distances are fractions of the segment and
        // the range 0 to 1 ends exactly at p1.
        const vec3 d = p1 - p0;
        r.ray.dir_x = d.x;
        r.ray.dir_y = d.y;
        r.ray.dir_z = d.z;
        r.ray.tnear = 0;
        r.ray.tfar = 1;
        r.ray.time = 0;
        r.ray.mask = 0xFFFFFFFF;
        r.ray.id = 0;
        r.ray.flags = 0;
        // Embree writes this field only on a hit, so it has to hold the invalid value beforehand
        // for a miss to be recognised.
        r.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        // A hit shortens tfar to the nearest crossing: 0.25 means a quarter of the way from p0 to
        // p1.
        rtcIntersect1(scene, &context, &r);
        if (r.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
        *hit = p0 + r.ray.tfar * d;
        return true;
    }
};

// Segments asked of both, with ours and Embree's answers compared one by one.
struct SegmentSet {
    std::vector<vec3> from, to;
};

// Expects at least one segment, since the count is the divisor.
double sameHits(const BspTree& tree, const EmbreeScene& embree, const SegmentSet& segments) {
    size_t same = 0;
    for (size_t i = 0; i < segments.from.size(); i++) {
        vec3 a{0, 0, 0}, b{0, 0, 0};
        bool ours = tree.intersect(segments.from[i], segments.to[i], &a, false, nullptr);
        bool theirs = embree.intersect(segments.from[i], segments.to[i], &b);
        // Two misses agree without comparing points, as neither point was set by a hit.
        same += ours == theirs && (!ours || length(a - b) < 0.01f);
    }
    return (double)same / (double)segments.from.size();
}

// Loaded on first use and then shared, so a filter that leaves these benchmarks out never reads
// the level, and repetitions do not load it again.
const ShippedLevel& shippedLevel() {
    static ShippedLevel level;
    return level;
}

void BM_BspLongSegments(benchmark::State& state) {
    const ShippedLevel& level = shippedLevel();
    // The return is needed as well: SkipWithError only marks the run, and the loop would index
    // empty lists.
    if (!level.ok) {
        state.SkipWithError("no shipped level in " SCENE_DEMO_ROOT);
        return;
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        vec3 hit;
        hits += level.tree.intersect(level.from[i], level.to[i], &hit, false, nullptr);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = (double)hits / (double)state.iterations();
    state.counters["triangles"] = (double)level.triangles.size();
}
PAIRED_BENCHMARK(BM_BspLongSegments);

void BM_BruteLongSegments(benchmark::State& state) {
    const ShippedLevel& level = shippedLevel();
    if (!level.ok) {
        state.SkipWithError("no shipped level in " SCENE_DEMO_ROOT);
        return;
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        vec3 hit;
        // The last argument admits crossings from behind, matching the false passed to the tree.
        hits += bruteIntersect(level.triangles, level.from[i], level.to[i], &hit, false);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = (double)hits / (double)state.iterations();
}
BENCHMARK(BM_BruteLongSegments);

// Built once from the shared level's triangles. Callers check the level's ok flag first.
const EmbreeScene& shippedEmbree() {
    static EmbreeScene scene(shippedLevel().triangles);
    return scene;
}

void BM_EmbreeLongSegments(benchmark::State& state) {
    const ShippedLevel& level = shippedLevel();
    if (!level.ok) {
        state.SkipWithError("no shipped level in " SCENE_DEMO_ROOT);
        return;
    }
    // Fetched ahead of the loop, so the first call's scene build is not timed.
    const EmbreeScene& embree = shippedEmbree();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        vec3 hit;
        hits += embree.intersect(level.from[i], level.to[i], &hit);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = (double)hits / (double)state.iterations();
    // Worked out after the loop, so the comparison over all 1024 segments stays outside the
    // measured time.
    state.counters["sameHits"] = sameHits(level.tree, embree, {level.from, level.to});
}
PAIRED_BENCHMARK(BM_EmbreeLongSegments);

// 16 000 triangles of random places, sizes and slopes in a 1000-unit box, and 1024 segments
// between random points of the box: no walls and rooms for the tree to follow.
struct Soup {
    bool ok = false;
    std::vector<Triangle> triangles;
    BspTree tree;
    SegmentSet segments;
    Soup() {
        std::mt19937 rng(11);
        // Corners lie within 20 units of the triangle's centre on each axis, so a triangle spans
        // at most 40 units per axis and may stick out of the box by up to 20.
        std::uniform_real_distribution<float> place(0, 1000), corner(-20, 20);
        for (int i = 0; i < 16000; i++) {
            vec3 c{place(rng), place(rng), place(rng)};
            Triangle t{c + vec3{corner(rng), corner(rng), corner(rng)},
                       c + vec3{corner(rng), corner(rng), corner(rng)},
                       c + vec3{corner(rng), corner(rng), corner(rng)}};
            triangles.push_back(t);
            tree.addTriangle(t.a, t.b, t.c, nullptr);
        }
        // On a refused build the segments stay empty and ok stays false, which both soup
        // benchmarks check.
        if (!tree.build(3, 1, 2)) return;
        for (int i = 0; i < 1024; i++) {
            segments.from.push_back(vec3{place(rng), place(rng), place(rng)});
            segments.to.push_back(vec3{place(rng), place(rng), place(rng)});
        }
        ok = true;
    }
};

const Soup& soup() {
    static Soup s;
    return s;
}

// Holds the same triangles as the soup's tree, so differing answers come from the two methods and
// not from their input.
const EmbreeScene& soupEmbree() {
    static EmbreeScene scene(soup().triangles);
    return scene;
}

void BM_BspSoup(benchmark::State& state) {
    const Soup& s = soup();
    if (!s.ok) {
        state.SkipWithError("the soup's tree was refused");
        return;
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        vec3 hit;
        hits += s.tree.intersect(s.segments.from[i], s.segments.to[i], &hit, false, nullptr);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = (double)hits / (double)state.iterations();
    state.counters["nodes"] = s.tree.nodeCount();
    state.counters["stored"] = s.tree.triangleCount();
}
PAIRED_BENCHMARK(BM_BspSoup);

void BM_EmbreeSoup(benchmark::State& state) {
    const Soup& s = soup();
    if (!s.ok) {
        state.SkipWithError("the soup's tree was refused");
        return;
    }
    const EmbreeScene& embree = soupEmbree();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        vec3 hit;
        hits += embree.intersect(s.segments.from[i], s.segments.to[i], &hit);
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRate"] = (double)hits / (double)state.iterations();
    state.counters["sameHits"] = sameHits(s.tree, embree, s.segments);
}
PAIRED_BENCHMARK(BM_EmbreeSoup);

// The whole start-up work of the scene on the CPU: layout and tree.
void BM_LevelLayoutAndTree(benchmark::State& state) {
    Model source;
    // The argument counts triangles at 12 a room: 600 gives 50 rooms in rows of 8. They are 30
    // units wide and set 40 apart, which leaves gaps of 10.
    int rooms = (int)state.range(0) / 12;
    for (int r = 0; r < rooms; r++) {
        float x = (float)(r % 8) * 40.0f, z = (float)(r / 8) * 40.0f;
        fixture::addRoom(source, vec3{x, 0, z}, vec3{x + 30, 30, z + 30});
    }
    for (auto _ : state) {
        // The lightmap step changes the model, so each pass needs an untouched one. Encoding the
        // source and loading it back makes that copy with the clock stopped.
        state.PauseTiming();
        Model model;
        Array<uint8_t> bytes;
        encodeModel(source, bytes);
        model.loadFromMemory(bytes.items, bytes.count);
        // Released by hand before the clock restarts, so freeing the buffer is not measured.
        bytes.release();
        state.ResumeTiming();
        addLightmapAttribute(model);
        LightmapLayout layout;
        bool fits = layoutLightmap(model, layout);
        BspTree tree;
        addLevelTriangles(model, layout, tree);
        tree.build(3, 1, 2);
        benchmark::DoNotOptimize(fits);
    }
}
BENCHMARK(BM_LevelLayoutAndTree)->Arg(600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    FastestRuns reporter;
    reporter.run(argc, argv);
    // A title and the two benchmark names to compare. The names must equal the function names
    // registered above, or the lookup below finds nothing.
    const char* pairs[][3] = {
        {"the shipped level's long segments", "BM_BspLongSegments", "BM_EmbreeLongSegments"},
        {"segments through a 16k soup", "BM_BspSoup", "BM_EmbreeSoup"},
    };
    for (const auto& p : pairs) {
        auto a = reporter.seconds.find(p[1]), b = reporter.seconds.find(p[2]);
        // A filter or a skipped benchmark can leave one side without a time; such a pair is passed
        // over.
        if (a == reporter.seconds.end() || b == reporter.seconds.end()) continue;
        // Below 1 our tree is faster: 0.80 means it takes 80 percent of Embree's time.
        printf("time per segment, ours / Embree, %s: %.2f (fastest of 5 repetitions, CPU time)\n",
               p[0], a->second / b->second);
    }
    benchmark::Shutdown();
    return 0;
}
