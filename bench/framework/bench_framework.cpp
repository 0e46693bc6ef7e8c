// Costs the frame loop pays every frame (the time-stamp read, the frame-rate filter) and
// the settings file's parse and rewrite at start-up and exit, and the start's read of a
// large settings file.
#include "framework/application.h"
#include "framework/settings.h"
#include "framework/timing.h"
#include "platform/native.h"
#include "platform/platform.h"
#include "platform/settings_document.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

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

// What the start does with the settings file: the store read through the platform's
// settings operations (open, enumerate, read each value), from a file of n lines of a
// real configuration folder. 145000 such lines are 3.9 MiB, under the 4 MiB cap.
static void BM_SettingsLoadAtStart(benchmark::State& state) {
    char folder[] = "/tmp/dof-bench-settings-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string root = folder;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    mkdir((root + "/Ombrix").c_str(), 0700);
    const std::string text = settingsText((int)state.range(0));
    FILE* file = fopen((root + "/Ombrix/settings.reg").c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    for (auto _ : state) {
        settingsStore.release();
        loadSettings();
        benchmark::DoNotOptimize(settingsStore.count);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
    std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_SettingsLoadAtStart)->Arg(20000)->Arg(80000)->Arg(145000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
