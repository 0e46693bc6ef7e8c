// Costs the frame loop pays every frame (the time-stamp read, the frame-rate filter) and
// the settings file's parse and rewrite at start-up and exit.
#include "framework/application.h"
#include "framework/timing.h"
#include "platform/native.h"
#include "platform/platform.h"
#include "platform/settings_document.h"

#include <benchmark/benchmark.h>
#include <string>

static void BM_ReadTimeStamp(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::readTimeStamp());
}
BENCHMARK(BM_ReadTimeStamp);

static void BM_MonotonicClock(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::native::monotonicNanoseconds());
}
BENCHMARK(BM_MonotonicClock);

static void BM_FrameRate(benchmark::State& state) {
    float t = 0.01f;
    for (auto _ : state) {
        frameTime = t;
        t = t < 0.02f ? t + 0.0001f : 0.01f;
        benchmark::DoNotOptimize(frameRate());
    }
}
BENCHMARK(BM_FrameRate);

static std::string settingsText(int lines) {
    std::string text;
    for (int i = 0; i < lines; i++)
        text += "\"Value" + std::to_string(i) + "\"=dword:0000" + std::to_string(1000 + i % 9000) +
                "\n";
    return text;
}

static void BM_SettingsParseAndWrite(benchmark::State& state) {
    std::string text = settingsText((int)state.range(0));
    for (auto _ : state) {
        platform::SettingsDocument doc;
        doc.parse(text.data(), text.size());
        doc.setInteger("Width", 1024);
        benchmark::DoNotOptimize(doc.write());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_SettingsParseAndWrite)->Arg(11)->Arg(10000);

BENCHMARK_MAIN();
