// Parsing of `dof [options]`: see command_line.h.
#include "framework/command_line.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "foundation/native_path.h"
#include "framework/settings.h"

// Turns the program's arguments into a CommandLine, and lays the window and view choices in it
// over the stored settings for one run. parseCommandLine looks each argument up in a table of
// known options, checks its value and stops at the first error; readCommandLine wraps it with the
// messages and exit codes. The settings are globals shared with the rest of the program, so the
// order of calls matters: storedWindowSettings takes its copy first, applyRunOverrides then
// changes the globals, and restoreStoredValues puts the copy back where an option had replaced a
// value.
const char* const commandLineUsage =
    "usage: dof [options]\n"
    "  --help               print this text and exit\n"
    "  --size WxH           window size for this run, each side 1 to 16384 (the saved\n"
    "                       size stays)\n"
    "  --fullscreen         start fullscreen for this run\n"
    "  --windowed           start in a window for this run\n"
    "  --reset-settings     start from the first-run settings\n"
    "  --view-size 512|window\n"
    "                       size of the eight views for this run (the saved one stays)\n"
    "  --data DIR           working folder: camera paths and demo.log, the data beside it\n"
    "  --benchmark PATH     play the camera path, time the frames, print a summary, exit\n"
    "    --frames N         frames to time (default 1000)\n"
    "    --warmup N         frames played before the timing starts (default 50)\n"
    "    --csv FILE         write every timed frame (frame, seconds) to FILE\n"
    "    --json FILE        write the summary to FILE\n";

namespace {

// A decimal number of digits only, at most maximum; false for anything else.
bool readCount(const char* text, unsigned long maximum, unsigned long& value) {
    // Without this an empty text, as in "x600" or "--frames=", would count as 0.
    if (!*text) return false;
    unsigned long v = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9') return false;
        v = v * 10 + unsigned(*c - '0');
        // Tested after each digit, so a long run of digits ends early. Leading zeros are accepted:
        // "007" is 7.
        if (v > maximum) return false;
    }
    value = v;
    return true;
}

// Two kinds of failure, because the user is told something different for each.
enum SizeRead { SIZE_READ, SIZE_MALFORMED, SIZE_TOO_LARGE };

// WIDTHxHEIGHT, each 1..COMMAND_LINE_MAX_SIDE (what the window systems make).
SizeRead readSize(const char* text, int& width, int& height) {
    // The first x splits the text, so in "800x600x2" the height reads as "600x2" and is refused as
    // malformed.
    const char* x = strchr(text, 'x');
    if (!x) x = strchr(text, 'X');
    if (!x) return SIZE_MALFORMED;
    char first[16];
    size_t length = size_t(x - text);
    // The width needs a terminated copy for readCount; fifteen characters are the most that fit
    // beside the terminator.
    if (length >= sizeof first) return SIZE_MALFORMED;
    memcpy(first, text, length);
    first[length] = '\0';
    // Larger counts are read to tell "too large" from "not a size".
    unsigned long w, h;
    // "0x600" is malformed, as is a side above 1000000000, while "20000x600" passes here and is
    // refused below as too large. width and height are written only when both sides are good.
    if (!readCount(first, 1000000000ul, w) || !readCount(x + 1, 1000000000ul, h) || w == 0 ||
        h == 0)
        return SIZE_MALFORMED;
    if (w > COMMAND_LINE_MAX_SIDE || h > COMMAND_LINE_MAX_SIDE) return SIZE_TOO_LARGE;
    width = int(w);
    height = int(h);
    return SIZE_READ;
}

void fail(String& error, const char* a, const char* b = "", const char* c = "") {
    error.assign(a);
    error.append(b);
    error.append(c);
}

enum OptionId {
    HELP,
    FULLSCREEN,
    WINDOWED,
    RESET,
    SIZE,
    VIEW_SIZE,
    DATA,
    BENCHMARK,
    FRAMES,
    WARMUP,
    CSV,
    JSON
};

// One row an option. The parser takes from it whether a value must follow, and the id picks the
// case that stores it.
struct KnownOption {
    const char* name;
    OptionId id;
    bool takesValue;
    bool benchmarkOnly; // means something only beside --benchmark
};

const KnownOption knownOptions[] = {
    {"--help", HELP, false, false},
    {"--fullscreen", FULLSCREEN, false, false},
    {"--windowed", WINDOWED, false, false},
    {"--reset-settings", RESET, false, false},
    {"--size", SIZE, true, false},
    {"--view-size", VIEW_SIZE, true, false},
    {"--data", DATA, true, false},
    {"--benchmark", BENCHMARK, true, false},
    {"--frames", FRAMES, true, true},
    {"--warmup", WARMUP, true, true},
    {"--csv", CSV, true, true},
    {"--json", JSON, true, true},
};

// The name may be followed by "=value", so it is compared by length and not by terminator. Both
// tests together demand the exact name: "--full" does not stand for "--fullscreen".
const KnownOption* findOption(const char* name, size_t length) {
    for (const KnownOption& known : knownOptions)
        if (strlen(known.name) == length && strncmp(known.name, name, length) == 0) return &known;
    return nullptr;
}

} // namespace

bool parseCommandLine(int argc, const char* const* argv, CommandLine& options, String& error) {
    // Starts from the defaults, so nothing of an earlier parse is left over.
    options = CommandLine();
    error.assign("");
    const char* benchmarkOption = nullptr; // the first option that needs --benchmark
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        if (strncmp(argument, "--", 2) != 0) {
            fail(error, "unexpected argument \"", argument, "\"");
            return false;
        }
        // Both "--size=800x600" and "--size 800x600" are taken. In the first the name is the six
        // characters before the equals sign.
        const char* equals = strchr(argument, '=');
        size_t nameLength = equals ? size_t(equals - argument) : strlen(argument);
        const KnownOption* known = findOption(argument, nameLength);
        if (!known) {
            String name(argument, unsigned(nameLength));
            fail(error, "unknown option ", name.data);
            return false;
        }
        // "--csv=" gives an empty value, not a null one, so it does not swallow the next argument;
        // the case for names refuses it later.
        const char* value = equals ? equals + 1 : nullptr;
        if (!known->takesValue && value) {
            fail(error, known->name, " takes no value");
            return false;
        }
        if (known->takesValue && !value) {
            if (i + 1 >= argc) {
                fail(error, known->name, " needs a value");
                return false;
            }
            // Moves i past the value, which the loop would otherwise read as an option of its own.
            // The value is taken as it stands, even if it begins with dashes.
            value = argv[++i];
        }
        // Only noted here, since --benchmark may still come later on the line; the check follows
        // the loop.
        if (known->benchmarkOnly && !benchmarkOption) benchmarkOption = known->name;

        switch (known->id) {
        case HELP:
            options.help = true;
            // Leaves at once: arguments after --help are not looked at and the --benchmark check
            // is skipped, but an error before it has already been reported.
            return true;
        case FULLSCREEN:
        case WINDOWED: {
            WindowModeChoice mode =
                known->id == FULLSCREEN ? WINDOW_MODE_FULLSCREEN : WINDOW_MODE_WINDOWED;
            // Giving the same mode twice is accepted; only the opposite one is a conflict.
            if (options.windowMode != WINDOW_MODE_STORED && options.windowMode != mode) {
                fail(error, "--fullscreen and --windowed cannot both be given");
                return false;
            }
            options.windowMode = mode;
            break;
        }
        case RESET:
            options.resetSettings = true;
            break;
        case SIZE:
            switch (readSize(value, options.width, options.height)) {
            case SIZE_READ:
                // Leaves the inner switch only; the break after it ends the option.
                break;
            case SIZE_MALFORMED:
                fail(error, "--size: \"", value, "\" is not WIDTHxHEIGHT (for example 800x600)");
                return false;
            case SIZE_TOO_LARGE:
                fail(error, "--size: \"", value,
                     "\" is larger than a window can be (each side at most 16384)");
                return false;
            }
            break;
        case VIEW_SIZE:
            if (strcmp(value, "512") == 0) {
                options.viewSize = VIEW_SIZE_CHOICE_512;
            } else if (strcmp(value, "window") == 0) {
                options.viewSize = VIEW_SIZE_CHOICE_WINDOW;
            } else {
                fail(error, "--view-size: \"", value, "\" is neither 512 nor window");
                return false;
            }
            break;
        case DATA:
        case BENCHMARK:
        case CSV:
        case JSON:
            // An empty name could not be opened later, so it is refused while the option can still
            // be named.
            if (!*value) {
                fail(error, known->name, " needs a name");
                return false;
            }
            (known->id == DATA        ? options.dataFolder
             : known->id == BENCHMARK ? options.benchmarkPath
             : known->id == CSV       ? options.csvPath
                                      : options.jsonPath) = value;
            break;
        case FRAMES:
        case WARMUP: {
            unsigned long count;
            bool frames = known->id == FRAMES;
            // Zero is refused for --frames, as there would be nothing to time, but is allowed for
            // --warmup, where timing then starts with the first frame.
            if (!readCount(value, BENCHMARK_MAX_FRAMES, count) || (frames && count == 0)) {
                fail(error, known->name, ": \"", value);
                error.append(frames ? "\" is not a number of frames from 1 to 10000000"
                                    : "\" is not a number of frames from 0 to 10000000");
                return false;
            }
            (frames ? options.frames : options.warmup) = unsigned(count);
            break;
        }
        }
    }
    // Names the first such option given: "--csv a --frames 5" complains about --csv.
    if (benchmarkOption && !options.benchmarkPath) {
        fail(error, benchmarkOption, " needs --benchmark");
        return false;
    }
    return true;
}

// ---- Acting on the command line ---------------------------------------------------

int readCommandLine(int argc, const char* const* argv, CommandLine& options) {
    // Returns an exit code when the program should end, 2 for a bad command line and 0 after the
    // help, or -1 when it should go on with options filled in.
    String error;
    if (!parseCommandLine(argc, argv, options, error)) {
        fprintf(stderr, "dof: %s\n%s", error.data, commandLineUsage);
        return 2;
    }
    if (options.help) {
        fputs(commandLineUsage, stdout);
        return 0;
    }
    return -1;
}

// Joins a relative path to the current folder, so "fly.dat" in "/work" becomes "/work/fly.dat" and
// still names the same file after a change of folder. When the current folder cannot be had, the
// path comes back as given.
String absolutePath(const char* path) {
    bool absolute = path[0] == '/';
#if defined(_WIN32)
    // Any path with a drive letter counts as absolute here, since a folder put in front of it
    // would not make a valid path.
    absolute = absolute || path[0] == '\\' || (path[0] && path[1] == ':');
#endif
    char folder[4096];
    if (absolute || !currentFolder(folder, sizeof folder)) return String(path);
    String full(folder);
    full.append("/");
    full.append(path);
    return full;
}

StoredWindowSettings storedWindowSettings() {
    // Filled by position, so this order must match the fields of the struct: left, right, top,
    // bottom, then the sizes and modes.
    return StoredWindowSettings{WindowedLeft, WindowedRight, WindowedTop, WindowedBottom,   Width,
                                Height,       Fullscreen,    ViewSize,    WindowedMaximized};
}

// A stored corner so far out that the size would not fit beside it is no place a window
// can have: the run opens at the first run's corner instead, as it would for any stored
// place that no window can have.
static int placeFor(int stored, int size) {
    // Widened before adding, as the sum could overflow an int: 2147483000 with a size of 800
    // passes INT_MAX and gives 0, while 100 stays 100.
    return (long long)stored + size > INT_MAX ? 0 : stored;
}

void applyRunOverrides(const CommandLine& options) {
    if (options.width > 0) {
        // The corner is settled before the far edges are derived from it: left 100 and width 800
        // give right 900. An accepted size has no zero side, so a width above 0 means one was
        // given.
        WindowedLeft = placeFor(WindowedLeft, options.width);
        WindowedTop = placeFor(WindowedTop, options.height);
        WindowedRight = WindowedLeft + options.width;
        WindowedBottom = WindowedTop + options.height;
        WindowedMaximized = false; // a maximised window would not have the size asked for
        Width = options.width; // a fullscreen run of this size
        Height = options.height;
    }
    if (options.windowMode != WINDOW_MODE_STORED)
        Fullscreen = options.windowMode == WINDOW_MODE_FULLSCREEN;
    if (options.viewSize != VIEW_SIZE_CHOICE_STORED)
        ViewSize = options.viewSize == VIEW_SIZE_CHOICE_WINDOW ? VIEW_SIZE_WINDOW : VIEW_SIZE_512;
}

// Tests the same conditions as applyRunOverrides, and the two must be kept in step. A value no
// option replaced is left alone, so with --fullscreen alone a window place changed during the run
// is kept.
void restoreStoredValues(const CommandLine& options, const StoredWindowSettings& stored) {
    if (options.width > 0) {
        WindowedLeft = stored.left;
        WindowedRight = stored.right;
        WindowedTop = stored.top;
        WindowedBottom = stored.bottom;
        WindowedMaximized = stored.maximized;
        Width = stored.width;
        Height = stored.height;
    }
    if (options.windowMode != WINDOW_MODE_STORED) Fullscreen = stored.fullscreen;
    if (options.viewSize != VIEW_SIZE_CHOICE_STORED) ViewSize = stored.viewSize;
}
