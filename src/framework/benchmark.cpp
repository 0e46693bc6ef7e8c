// The benchmark mode's path check, frame timing, summary and files: see benchmark.h.
#include "framework/benchmark.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/memory.h"
#include "foundation/native_path.h"
#include "framework/camera_path.h"
#include "framework/settings.h"

// Loads a recorded camera path, gathers the seconds of each timed frame and turns them into a
// printed summary, a CSV file and a JSON file. One Benchmark carries the state: a load function
// fills its records, benchmarkFrameBegins adds to its times until `frames` of them are held, and
// finishBenchmark reads them for the report and the files. The warm-up and frame counts must be
// set before the first frame begins, since they decide which times are kept. The Benchmark owns
// both its blocks, and a run that loaded or timed nothing frees null, which is harmless.
Benchmark::~Benchmark() {
    free(records);
    free(times);
}

namespace {

// Replaces what error held with one line, such as "cannot play a.dat: the file is empty".
void reason(String& error, const char* path, const char* why) {
    error.assign("cannot play ");
    error.append(path);
    error.append(": ");
    error.append(why);
}

bool finite(const vec3& v) {
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

} // namespace

// Asks for whole records, so a file with a partial last record is refused here although demoplay
// would play it. The benchmark is changed only after every check has passed: a failed load leaves
// its earlier records in place.
bool loadBenchmarkPath(const char* path, Benchmark& benchmark, String& error) {
    CameraRecord* records = nullptr;
    unsigned count = 0;
    String why;
    if (!readCameraPathFile(path, true, &records, &count, why)) {
        reason(error, path, why.data);
        return false;
    }
    for (unsigned i = 0; i < count; i++) {
        // Any 24 bytes decode to a record, so NaN and infinity get through the reader and have to
        // be caught here.
        if (!finite(records[i].position) || !finite(records[i].angles)) {
            char why[96];
            snprintf(why, sizeof why, "record %u of %u holds a value that is not a finite number",
                     i + 1, count);
            free(records);
            reason(error, path, why);
            return false;
        }
    }
    // A second load releases the block of the first; from here the Benchmark owns the new one.
    free(benchmark.records);
    benchmark.records = records;
    benchmark.recordCount = count;
    return true;
}

// The current folder comes first. A file that exists there but cannot be played is reported as
// such, without a look in the working folder.
bool findBenchmarkPath(const char* path, const char* workingFolder, Benchmark& benchmark,
                       String& error) {
    bool relative = path[0] != '/';
#if defined(_WIN32)
    relative = relative && path[0] != '\\' && !(path[0] && path[1] == ':');
#endif
    // errno is read only when pathKind has just said the path is missing. Any other error than
    // ENOENT goes to the loader, which then gives its own reason instead of "no such file".
    if (!relative || !workingFolder || pathKind(path) != PATH_MISSING || errno != ENOENT)
        return loadBenchmarkPath(path, benchmark, error);
    String there(workingFolder);
    there.append("/");
    there.append(path);
    if (pathKind(there.data) != PATH_MISSING || errno != ENOENT)
        return loadBenchmarkPath(there.data, benchmark, error);
    char folder[4096];
    error.assign("cannot play ");
    error.append(path);
    error.append(": no such file in ");
    error.append(currentFolder(folder, sizeof folder) ? folder : "the current folder");
    error.append(" nor in ");
    error.append(workingFolder);
    return false;
}

// With warmup 2 and frames 3, calls 1 to 3 store nothing, call 4 stores the time of frame 3, and
// call 6 stores that of frame 5 and returns false. With frames 0 the first call already returns
// false.
bool benchmarkFrameBegins(Benchmark& benchmark, float frameTime) {
    if (benchmark.complete()) return false;
    benchmark.started++;
    // The time measured now is that of the frame before; the first timed frame is the
    // one after the warm-up, so its time arrives as the frame after it begins.
    if (benchmark.started < benchmark.warmup + 2) return true;
    if (benchmark.timed == benchmark.capacity) {
        unsigned grown = benchmark.capacity ? benchmark.capacity * 2 : 1024;
        // The block doubles from 1024 but is held to the frames asked for: 3000 frames give
        // capacities of 1024, 2048 and 3000.
        if (grown > benchmark.frames) grown = benchmark.frames;
        benchmark.times =
            static_cast<double*>(checkedRealloc(benchmark.times, size_t(grown) * sizeof(double)));
        benchmark.capacity = grown;
    }
    benchmark.times[benchmark.timed++] = double(frameTime);
    return !benchmark.complete();
}

// ---- The settings that change the frame ----------------------------------------------

namespace {

// Every setting that changes what a frame draws or costs, as the summary ("settings"
// line) and the JSON ("settings" object) name it: a new such setting is one more row.
struct FrameSetting {
    const char* label; // in the summary
    const char* key;   // in the JSON
    // A function and not a stored text, so each report shows the setting as it is when the report
    // is made.
    const char* (*value)();
};

const FrameSetting frameSettings[] = {
    {"view size", "view_size", [] { return ViewSize == VIEW_SIZE_WINDOW ? "window" : "512"; }},
    {"vsync", "vsync",
     [] {
         return VSync == VSYNC_ON    ? "on"
                : VSync == VSYNC_OFF ? "off"
                                     : "driver default";
     }},
    {"frame rate shown", "frame_rate_shown", [] { return ShowFPS ? "yes" : "no"; }},
    {"anti-aliasing", "anti_aliasing", [] { return AntiAliasing == SETTING_OFF ? "off" : "on"; }},
    {"refine when still", "refine_when_still",
     [] { return RefineWhenStill == SETTING_OFF ? "off" : "on"; }},
};

} // namespace

void benchmarkSettingsText(String& text) {
    for (const FrameSetting& setting : frameSettings) {
        // The first row is known by its address, which keeps the separator between entries and off
        // the front.
        if (&setting != frameSettings) text.append(", ");
        text.append(setting.label);
        text.append(" ");
        text.append(setting.value());
    }
}

// Adds to text without clearing it. The statistics cover the times stored so far, so a stopped run
// is summarised from what it has.
void benchmarkReport(const Benchmark& benchmark, String& text) {
    FrameStats stats = summariseFrameTimes(benchmark.times, benchmark.timed);
    char line[160];
    text.append("renderer ");
    text.append(benchmark.renderer);
    snprintf(line, sizeof line, "\nwindow   %dx%d\nsettings ", benchmark.width,
             benchmark.height);
    text.append(line);
    benchmarkSettingsText(text);
    snprintf(line, sizeof line,
             "\nframes   %u (after %u warm-up frames)%s\n"
             "timing   each frame timed to the finished frame\n",
             benchmark.timed, benchmark.warmup,
             benchmark.complete() ? "" : ", stopped before the end");
    text.append(line);
    appendFrameStatsText(text, stats);
}

bool benchmarkFileWritable(const char* path, String& error) {
    // Must be asked before the open, because append mode creates a missing file and the answer
    // decides whether it is removed again.
    const bool existed = pathKind(path) != PATH_MISSING;
    FILE* file = openFile(path, "ab"); // never cuts an existing file short
    if (!file) {
        error.assign("cannot write ");
        error.append(path);
        error.append(": ");
        error.append(strerror(errno));
        return false;
    }
    fclose(file);
    if (!existed) removeFile(path);
    return true;
}

bool writeBenchmarkCsv(const Benchmark& benchmark, const char* path) {
    FILE* file = openFile(path, "wb");
    if (!file) return false;
    fputs("frame,seconds\n", file);
    for (unsigned i = 0; i < benchmark.timed; i++)
        fprintf(file, "%u,%.6f\n", i + 1, benchmark.times[i]);
    // Output is buffered, so a full disk may show only when fclose flushes it. fclose stands first
    // in the return so that the file is closed even after an earlier error.
    bool ok = !ferror(file);
    return fclose(file) == 0 && ok;
}

namespace {

void appendJsonString(String& text, const char* value) {
    text.append("\"");
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8, do not look negative and fall
    // under the control character test; they are copied unchanged.
    for (const unsigned char* c = (const unsigned char*)value; *c; c++) {
        char escaped[8];
        if (*c == '"' || *c == '\\') {
            escaped[0] = '\\';
            escaped[1] = char(*c);
            escaped[2] = '\0';
        } else if (*c < 0x20) {
            snprintf(escaped, sizeof escaped, "\\u%04x", *c);
        } else {
            escaped[0] = char(*c);
            escaped[1] = '\0';
        }
        text.append(escaped);
    }
    text.append("\"");
}

} // namespace

bool writeBenchmarkJson(const Benchmark& benchmark, const char* path) {
    String text("{\"renderer\": ");
    appendJsonString(text, benchmark.renderer.data);
    char members[96];
    snprintf(members, sizeof members,
             ", \"width\": %d, \"height\": %d, \"warmup\": %u, \"stopped\": %s, ",
             benchmark.width, benchmark.height, benchmark.warmup,
             benchmark.complete() ? "false" : "true");
    text.append(members);
    text.append("\"settings\": {");
    for (const FrameSetting& setting : frameSettings) {
        if (&setting != frameSettings) text.append(", ");
        appendJsonString(text, setting.key);
        text.append(": ");
        appendJsonString(text, setting.value());
    }
    text.append("}, ");
    appendFrameStatsJson(text, summariseFrameTimes(benchmark.times, benchmark.timed));
    text.append("}\n");
    // Opened only once the whole text is built, so one write and its byte count tell whether
    // everything was accepted.
    FILE* file = openFile(path, "wb");
    if (!file) return false;
    bool ok = fwrite(text.data, 1, text.length, file) == text.length;
    return fclose(file) == 0 && ok;
}

int finishBenchmark(const Benchmark& benchmark, const char* csvPath, const char* jsonPath) {
    bool complete = benchmark.complete();
    if (!complete)
        fprintf(stderr, "dof: the benchmark was stopped after %u of %u timed frames\n",
                benchmark.timed, benchmark.frames);
    // A run stopped during the warm-up has no times to summarise: no report, no files, exit code
    // 1.
    if (benchmark.timed == 0) return 1;
    String report;
    benchmarkReport(benchmark, report);
    fputs(report.data, stdout);
    fflush(stdout);
    bool written = true;
    // A CSV that fails does not keep the JSON from being tried; either failure makes the exit code
    // 1.
    if (csvPath && !writeBenchmarkCsv(benchmark, csvPath)) {
        fprintf(stderr, "dof: cannot write %s: %s\n", csvPath, strerror(errno));
        written = false;
    }
    if (jsonPath && !writeBenchmarkJson(benchmark, jsonPath)) {
        fprintf(stderr, "dof: cannot write %s: %s\n", jsonPath, strerror(errno));
        written = false;
    }
    return complete && written ? 0 : 1;
}
