// What the recorder costs per frame (one playback step with its log line written
// and flushed, one recording step writing a record) and what one console command
// costs.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "framework/application.h"
#include "framework/camera_path.h"
#include "framework/settings.h"
#include "platform/scripted/scripted_platform.h"

namespace {

// Answers the application's platform hooks with stubs that need no window or graphics context, so
// what is timed is the recorder and the console rather than drawing.
class BenchApp : public Application {
  public:
    long texts = 0;
    bool createContext() override { return true; }
    bool destroyContext() override { return true; }
    void beginFrame() override {}
    bool drawFrame() override { return false; }
    void endFrame() override {}
    void onSize(int, int) override {}
    void drawText(const char*, float, float, float, float, float, float, float) override {
        texts++;
    }
    bool captureScreen(Image&) override { return false; }
};

std::string scratchFolder() {
    // mkdtemp fills in the six X's in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/bench_overlay_XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

void BM_PlaybackStep(benchmark::State& state) {
    std::string folder = scratchFolder();
    // The run moves into the scratch folder, so files created under relative names land there, and
    // it moves back before the folder is deleted.
    char oldDir[4096];
    if (!getcwd(oldDir, sizeof oldDir) || chdir(folder.c_str()) != 0)
        state.SkipWithError("no scratch folder");
    std::string path = folder + "/bench.cam";
    FILE* file = fopen(path.c_str(), "wb");
    // Record i stores i in the first triple and i / 1000 in the second: record 500 holds x = 500
    // and a middle value of 0.5.
    for (int i = 0; i < 1000; i++) {
        unsigned char bytes[CAMERA_RECORD_SIZE];
        encodeCameraRecord({{float(i), 0, 0}, {0, float(i) / 1000, 0}}, bytes);
        fwrite(bytes, 1, sizeof bytes, file);
    }
    // Closing flushes the buffered records, so the play command below finds the whole file.
    fclose(file);
    BenchApp app;
    String reply;
    demoPlayCommand(app, path.c_str(), reply);
    // No frame loop runs here to measure a frame, so the global frame time is fixed at 0.016.
    frameTime = 0.016f;
    for (auto _ : state)
        app.playbackStep();
    demoStopCommand(app, reply);
    if (chdir(oldDir) != 0) state.SkipWithError("cannot go back");
    std::string cleanup = "rm -rf '" + folder + "'";
    if (system(cleanup.c_str()) != 0) state.SkipWithError("cleanup failed");
}
BENCHMARK(BM_PlaybackStep);

void BM_RecordingStep(benchmark::State& state) {
    std::string folder = scratchFolder();
    std::string path = folder + "/rec.cam";
    BenchApp app;
    String reply;
    demoRecordCommand(app, path.c_str(), reply);
    float x = 0;
    for (auto _ : state) {
        app.position.x = (x += 1); // moving: a record every frame
        app.recordingStep();
    }
    // The recording is ended before its folder is removed.
    demoStopCommand(app, reply);
    std::string cleanup = "rm -rf '" + folder + "'";
    if (system(cleanup.c_str()) != 0) state.SkipWithError("cleanup failed");
}
BENCHMARK(BM_RecordingStep);

// Tokenizing and storing one position: the command a flight script sends most.
void BM_ConsoleCommand(benchmark::State& state) {
    BenchApp app;
    for (auto _ : state) {
        // The text is assigned and the reply constructed inside the loop, so both are part of the
        // measured cost of a command.
        app.consoleInput.assign("setpos 1, -2, 3");
        String reply;
        benchmark::DoNotOptimize(app.processCommand(reply));
    }
}
BENCHMARK(BM_ConsoleCommand);

} // namespace

BENCHMARK_MAIN();
