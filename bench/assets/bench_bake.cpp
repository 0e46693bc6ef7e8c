// Speed of the lightmap baker on the built level: the light at one texel (shadow and
// occlusion rays through the collision tree), and whole bakes on one and two threads,
// with rays per second as a counter.
#include "bakelight/light_baker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct LevelData {
    Model model;
    LightmapLayout layout;
    BspTree tree;
    bool ok = false;
    LevelData() {
        if (!model.load(DOF_DEMO_ROOT "/Models/Quarnel/Map.vorn")) return;
        addLightmapAttribute(model);
        if (!layoutLightmap(model, layout)) return;
        addLevelTriangles(model, layout, tree);
        tree.build(3, 1, 2);
        ok = true;
    }
};

LevelData& level() {
    static LevelData data;
    return data;
}

BakeSettings settings(int threads) {
    BakeSettings s = levelBakeSettings();
    s.threads = threads;
    s.progress = false;
    return s;
}

void LightAtOneTexel(benchmark::State& state) {
    LevelData& data = level();
    if (!data.ok) {
        state.SkipWithError("the level is missing; build the data tree first");
        return;
    }
    BakeSettings s = settings(1);
    BakeContext context{&data.tree, &s};
    uint32_t seed = 1;
    // A floor point in the nave between the lamps, in view of both.
    const vec3 point = {200, -250, 455}, up = {0, 1, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(context.lightAt(point, up, seed++));
    state.counters["rays/s"] =
        benchmark::Counter((double)context.rays, benchmark::Counter::kIsRate);
}
BENCHMARK(LightAtOneTexel);

void WholeBake(benchmark::State& state) {
    LevelData& data = level();
    if (!data.ok) {
        state.SkipWithError("the level is missing; build the data tree first");
        return;
    }
    BakeSettings s = settings((int)state.range(0));
    uint64_t rays = 0;
    for (auto _ : state) {
        BakeResult result;
        bakeLightmap(data.model, data.layout, data.tree, s, result);
        rays += result.rays;
    }
    state.counters["rays/s"] = benchmark::Counter((double)rays, benchmark::Counter::kIsRate);
}
BENCHMARK(WholeBake)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
