// The benchmark mode, `dof --benchmark PATH`: the camera path is played one record a
// frame (as demoplay does, looping), the warm-up frames are skipped, the next N frames
// are timed, and the summary is printed; the entry point (main_loop.cpp) then ends the
// program. The timing is the frame time the main loop measures, the same figure that
// demoplay writes to "demo.log".
#pragma once

#include <stddef.h>

#include "foundation/frame_stats.h"
#include "foundation/string.h"

struct CameraRecord;

struct Benchmark {
    CameraRecord* records = nullptr; // malloc'ed; handed to the application to play
    unsigned recordCount = 0;
    unsigned warmup = 0;
    unsigned frames = 0;  // frames to time
    unsigned started = 0; // frames begun so far
    double* times = nullptr; // the timed frames' seconds, `timed` of them
    unsigned timed = 0;
    unsigned capacity = 0;
    String renderer; // the OpenGL renderer string, read once the context exists
    int width = 0, height = 0;

    Benchmark() = default;
    Benchmark(const Benchmark&) = delete;
    Benchmark& operator=(const Benchmark&) = delete;
    ~Benchmark();

    bool complete() const { return timed >= frames; }
};

// Reads the camera path and checks that it can be played: it is a regular file, holds at
// least one record, is a whole number of 24-byte records, and every value is a finite
// number. False with the reason (one line, naming the file) otherwise.
bool loadBenchmarkPath(const char* path, Benchmark& benchmark, String& error);
// As loadBenchmarkPath; a relative path that is not in the current folder is looked for
// in the working folder (--data) too, and when it is in neither the reason names both.
bool findBenchmarkPath(const char* path, const char* workingFolder, Benchmark& benchmark,
                       String& error);

// Called as each frame begins, with the frame time just measured (the duration of the
// frame before). Returns false once the timing is complete: no further frame is needed.
bool benchmarkFrameBegins(Benchmark& benchmark, float frameTime);

// The settings that change the frame, as the summary's "settings" line says them
// ("view size 512, vsync off, ..."); the JSON holds the same in its "settings" object.
void benchmarkSettingsText(String& text);
// The summary printed at the end: renderer, window, settings, frames (and whether the run
// was stopped before the end), then the statistics lines. The JSON holds the same, with
// "stopped" true for a run stopped early.
void benchmarkReport(const Benchmark& benchmark, String& text);
// The files: CSV "frame,seconds" with one row a timed frame (numbered from 1), and the
// summary as one JSON object. False when the file cannot be written.
bool writeBenchmarkCsv(const Benchmark& benchmark, const char* path);
bool writeBenchmarkJson(const Benchmark& benchmark, const char* path);
// Whether a file can be written at path, tried before the run so that a long run never
// ends on a file it cannot write; a file this made is removed again. False, with error
// ("cannot write PATH: REASON"), when it cannot.
bool benchmarkFileWritable(const char* path, String& error);

// The end of a run: a line on standard error when it was stopped early, the summary on
// standard output, the files asked for (either path may be null). The exit code: 0 for a
// complete run whose files were written, 1 otherwise.
int finishBenchmark(const Benchmark& benchmark, const char* csvPath, const char* jsonPath);
