// The program's command line, `dof [options]`. parseCommandLine only reads its
// arguments and fills a CommandLine, so every good and bad command line can be checked
// without a window or a file; the rest of this file is what the entry point
// (main_loop.cpp) does with the result: the usage, the run-only window settings.
#pragma once

#include "foundation/string.h"

enum WindowModeChoice {
    WINDOW_MODE_STORED,     // as the settings say
    WINDOW_MODE_FULLSCREEN, // --fullscreen
    WINDOW_MODE_WINDOWED,   // --windowed
};

enum ViewSizeChoice {
    VIEW_SIZE_CHOICE_STORED, // as the settings say
    VIEW_SIZE_CHOICE_512,    // --view-size 512
    VIEW_SIZE_CHOICE_WINDOW, // --view-size window
};

enum {
    // The largest side --size accepts: the window systems refuse larger windows.
    COMMAND_LINE_MAX_SIDE = 16384,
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
    ViewSizeChoice viewSize = VIEW_SIZE_CHOICE_STORED;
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

// Reads `dof [options]`. Returns -1 when the program is to run; otherwise the exit code,
// after printing the usage (--help: 0) or the line naming what is wrong followed by the
// usage (2).
int readCommandLine(int argc, const char* const* argv, CommandLine& options);

// A name given on the command line, made absolute against the current folder, so that it
// still means the same file once --data has changed the working folder.
String absolutePath(const char* path);

// The settings the command line can override for one run, as stored.
struct StoredWindowSettings {
    int left, right, top, bottom, width, height;
    bool fullscreen;
    int viewSize;
    bool maximized;
};
StoredWindowSettings storedWindowSettings();
// --size, --fullscreen / --windowed and --view-size over the loaded settings, for this
// run. A stored place too far out for the run's size gives way to the first run's; a
// window stored maximised opens at the run's size, not maximised.
void applyRunOverrides(const CommandLine& options);
// The stored values go back before the settings are saved, so a run-only choice never
// reaches the store (nor does what the window did with it: moves, Alt+Enter).
void restoreStoredValues(const CommandLine& options, const StoredWindowSettings& stored);
