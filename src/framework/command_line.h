// The program's command line, `dof [options]`. parseCommandLine only reads its
// arguments and fills a CommandLine, so every good and bad command line can be checked
// without a window or a file; the entry point (main_loop.cpp) acts on the result.
#pragma once

#include "foundation/string.h"

enum WindowModeChoice {
    WINDOW_MODE_STORED,     // as the settings say
    WINDOW_MODE_FULLSCREEN, // --fullscreen
    WINDOW_MODE_WINDOWED,   // --windowed
};

enum {
    BENCHMARK_DEFAULT_FRAMES = 1000,
    BENCHMARK_DEFAULT_WARMUP = 50,
    BENCHMARK_MAX_FRAMES = 10000000, // a day and more at the usual frame rates
};

// Texts point into the argument vector given to parseCommandLine.
struct CommandLine {
    bool help = false;
    bool resetSettings = false;
    int width = 0, height = 0; // --size; both 0 when not given
    WindowModeChoice windowMode = WINDOW_MODE_STORED;
    const char* dataFolder = nullptr;
    const char* benchmarkPath = nullptr;
    unsigned frames = BENCHMARK_DEFAULT_FRAMES;
    unsigned warmup = BENCHMARK_DEFAULT_WARMUP;
    const char* csvPath = nullptr;
    const char* jsonPath = nullptr;
};

// Reads argv[1] .. argv[argc - 1]. A value follows its option as the next argument or
// after '=' (--size=640x480). A repeated option takes its last value. --help ends the
// reading at once (help set, true). False, with one line naming the option or value in
// error, for anything else that is not a valid command line.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& options, String& error);

// The usage text, one option a line, ending in a line feed.
extern const char* const commandLineUsage;
