// Cost of the rectangle packer and the array sort as their input grows.
#include "foundation/array.h"
#include "foundation/rect_packer.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void packMixed(benchmark::State& state) {
    const unsigned n = (unsigned)state.range(0);
    // The fixed seed gives every run the same sizes, so timings stay comparable.
    std::mt19937 rng(1);
    std::vector<std::pair<unsigned, unsigned>> sizes;
    // Sides run from 8 to 64, since the remainder is 0 to 56.
    for (unsigned i = 0; i < n; i++) sizes.push_back({8 + rng() % 57, 8 + rng() % 57});
    for (auto _ : state) {
        RectPacker packer;
        for (auto& s : sizes) packer.addRectangle(s.first, s.second);
        // 10000 rectangles average 36 x 36, about 13 million of these 67 million units of area.
        unsigned w = 8192, h = 8192;
        bool fits = packer.pack(w, h);
        benchmark::DoNotOptimize(fits);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(packMixed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// Compares instead of subtracting, because the difference of two full-range ints can overflow: 1
// if greater, 0 if equal.
int ascending(const int* a, const int* b) { return *a < *b ? -1 : *a > *b; }

void sortRandom(benchmark::State& state) {
    const unsigned n = (unsigned)state.range(0);
    std::mt19937 rng(2);
    Array<int> source;
    for (unsigned i = 0; i < n; i++) source.add((int)rng());
    for (auto _ : state) {
        // The sort works in place, so each iteration needs a fresh unsorted copy, made off the
        // clock.
        state.PauseTiming();
        Array<int> a(source);
        state.ResumeTiming();
        a.sort(ascending, 0, (int)a.count - 1);
        benchmark::DoNotOptimize(a.items);
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(sortRandom)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
