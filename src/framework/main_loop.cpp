// The process's spine: start-up, the window passes with their message pump and frames,
// shutdown, and the window procedure that turns messages into application calls.
#include "framework/main_loop.h"

#include "foundation/native_path.h"
#include "framework/application.h"
#include "framework/benchmark.h"
#include "framework/command_line.h"
#include "framework/display_modes.h"
#include "foundation/error_sink.h"
#include "framework/error_log.h"
#include "framework/gl_application.h"
#include "framework/settings.h"
#include "framework/timing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>


using namespace platform;

static const char* windowClassName = "Demo";

// A stored size or place that no window can have (a damaged settings store) falls back
// to the first run's, so the program still opens a usable window.
static bool usableSize(long long width, long long height) {
    return width > 0 && height > 0 && width <= COMMAND_LINE_MAX_SIDE &&
           height <= COMMAND_LINE_MAX_SIDE;
}

// A window counts as reachable when this much of it (or all of a smaller one) lies on one
// display's work area: enough to see it and to grab its title bar.
enum { REACHABLE_WIDTH = 160, REACHABLE_HEIGHT = 100 };

static long long overlap(long long a0, long long a1, long long b0, long long b1) {
    long long low = a0 > b0 ? a0 : b0, high = a1 < b1 ? a1 : b1;
    return high > low ? high - low : 0;
}

// A saved place off every display (a display since unplugged, a smaller desktop, a value
// edited by hand) would open a window nobody can see or reach, so that not even Escape
// arrives: such a place moves to the middle of the primary display's work area, keeping
// its size when that fits there, else taking the first run's size (or the whole area,
// when even that does not fit). Where the system names no display, the place stands.
static void placeOnDesktop(int& x, int& y, int& width, int& height) {
    int ax, ay, aw, ah;
    for (unsigned i = 0; desktopArea(i, ax, ay, aw, ah); i++) {
        long long needX = width < REACHABLE_WIDTH ? width : REACHABLE_WIDTH;
        long long needY = height < REACHABLE_HEIGHT ? height : REACHABLE_HEIGHT;
        if (overlap(x, (long long)x + width, ax, (long long)ax + aw) >= needX &&
            overlap(y, (long long)y + height, ay, (long long)ay + ah) >= needY &&
            y >= ay) // the title bar above the client area is on this display too
            return;
    }
    if (!desktopArea(0, ax, ay, aw, ah) || aw <= 0 || ah <= 0) return;
    if (width > aw || height > ah) {
        width = 800 <= aw ? 800 : aw;
        height = 600 <= ah ? 600 : ah;
    }
    x = ax + (aw - width) / 2;
    y = ay + (ah - height) / 2;
}

static int usablePlace(int coordinate) {
    return coordinate >= -32768 && coordinate <= 32768 ? coordinate : 0;
}

const char* const* requiredDataFiles = nullptr;

// Said before anything is loaded: a missing texture would otherwise show only a box
// naming that one file, with the level and the font missing in silence.
static void reportMissingData() {
    if (!requiredDataFiles) return;
    String missing;
    for (const char* const* file = requiredDataFiles; *file; file++) {
        if (pathKind(*file) != PATH_MISSING) continue;
        if (missing.length) missing.append(", ");
        missing.append(*file);
    }
    if (missing.length == 0) return;
    char folder[4096];
    std::fprintf(stderr,
                 "dof: the working folder %s lacks the data files %s\n"
                 "dof: start dof with --data DIR, DIR being the Dof folder of its data tree "
                 "(build/demo/Dof in a build), or through its launcher (make run, or the "
                 "installed dof)\n",
                 currentFolder(folder, sizeof folder) ? folder : ".", missing.data);
    std::fflush(stderr);
}

// The benchmark of this run, if it is one.
static Benchmark* benchmark = nullptr;

// A benchmark runs unattended: its failures go to standard error only, never into a
// box that waits for a click.
static void fail(const char* text) {
    if (!benchmark) {
        errorBox(text, "Error");
        return;
    }
    // One "dof: " line for each line of the text (the error log's end in line feeds).
    for (const char* line = text; *line;) {
        size_t length = std::strcspn(line, "\n");
        std::fprintf(stderr, "dof: %.*s\n", (int)length, line);
        line += length;
        if (*line) line++;
    }
}

// One window pass; returns false when the window could not be created. startFailed is
// set when createContext or load failed; exitCode receives the quit message's code.
static bool runWindowPass(uint64_t& lastStamp, bool& startFailed, int& exitCode) {
    Application* app = appInstance;
    restartWindow = false;
    if (Fullscreen) {
        if (!app->displayModes || !app->displayModes->setMode(Width, Height, 32, RefreshRate)) {
            fail("Could not set display mode");
            Fullscreen = false;
        }
    }

    int x, y, width, height;
    WindowStyle style;
    if (Fullscreen) {
        x = 0;
        y = 0;
        width = Width;
        height = Height;
        if (!usableSize(width, height)) {
            width = 1024;
            height = 768;
        }
        style = STYLE_POPUP;
    } else {
        long long storedWidth = (long long)WindowedRight - WindowedLeft;
        long long storedHeight = (long long)WindowedBottom - WindowedTop;
        x = usablePlace(WindowedLeft);
        y = usablePlace(WindowedTop);
        width = usableSize(storedWidth, storedHeight) ? (int)storedWidth : 800;
        height = usableSize(storedWidth, storedHeight) ? (int)storedHeight : 600;
        placeOnDesktop(x, y, width, height);
        style = STYLE_OVERLAPPED;
    }

    mouseCaptured = Fullscreen;
    windowCenterX = x + width / 2;
    windowCenterY = y + height / 2;
    if (Fullscreen) {
        app->showCursor(false);
        setCursorPos(windowCenterX, windowCenterY);
    }

    contextCreated = false;
    resourcesLoaded = false;
    // Creating the window reports its normal place, which would clear the word.
    bool maximize = !Fullscreen && WindowedMaximized;
    Window window = createWindow(windowClassName, "Title", style, x, y, width, height);
    if (!window) {
        if (Fullscreen) {
            restoreDisplayMode();
            Fullscreen = false; // the next run starts windowed
        }
        app->showCursor(true);
        mouseCaptured = false;
        fail("Could not create the window");
        return false;
    }

    contextCreated = app->createContext();
    if (contextCreated) resourcesLoaded = app->load();
    // Once the window has its pixel format, which may have given it a new native window.
    if (maximize) {
        maximizeWindow(window);
        WindowedMaximized = true;
    }
    if (!contextCreated || !resourcesLoaded) {
        char* text = errorText();
        fail(text);
        std::free(text);
        app->requestClose();
        startFailed = true;
    }

    bool quit = false;
    bool benchmarkClosing = false;
    for (;;) {
        Message message;
        while (peekMessage(message)) {
            if (message.type == MSG_QUIT) {
                quit = true;
                exitCode = message.exitCode;
            } else {
                dispatchMessage(message);
            }
        }
        if (quit) break;

        uint64_t stamp = readTimeStamp();
        uint64_t elapsed = stamp - lastStamp;
        lastStamp = stamp;
        frameTime = (float)((double)elapsed / (double)ticksPerSecond);
        if (benchmark) {
            benchmark->width = clientWidth;
            benchmark->height = clientHeight;
            if (!benchmarkFrameBegins(*benchmark, frameTime)) {
                // Timed enough: no further frame is drawn.
                if (!benchmarkClosing) app->requestClose();
                benchmarkClosing = true;
                continue;
            }
        }
        app->updateFrame();
        app->beginFrame();
        app->drawFrame();
        app->drawGUI();
        app->endFrame();
        app->keysReadByFrame();
    }
    return true;
}

int runApplication() {
    return runApplication(CommandLine());
}

int runApplication(const CommandLine& options) {
    // Every layer's failures go to the log that the "Error" box shows.
    setErrorSink(addError);
    Benchmark run;
    benchmark = options.benchmarkPath ? &run : nullptr;
    struct Forget { // the pointer never outlives this call
        ~Forget() {
            benchmark = nullptr;
            framesTimedToFinish = false;
        }
    } forget;
    framesTimedToFinish = benchmark != nullptr;
    String csv, json;
    if (benchmark) {
        String error;
        if (!findBenchmarkPath(options.benchmarkPath, options.dataFolder, run, error)) {
            std::fprintf(stderr, "dof: %s\n", error.data);
            return 1;
        }
        run.frames = options.frames;
        run.warmup = options.warmup;
        if (options.csvPath) csv = absolutePath(options.csvPath);
        if (options.jsonPath) json = absolutePath(options.jsonPath);
        const char* const outputs[] = {options.csvPath, options.jsonPath};
        for (const char* file : outputs) {
            if (file && !benchmarkFileWritable(file, error)) {
                std::fprintf(stderr, "dof: %s\n", error.data);
                return 1;
            }
        }
    }
    if (options.dataFolder && !changeFolder(options.dataFolder)) {
        std::fprintf(stderr, "dof: cannot use %s as the working folder: %s\n",
                     options.dataFolder, std::strerror(errno));
        return 1;
    }
    if (!appInstance) {
        fail("Could not create the application object");
        return 1;
    }
    reportMissingData();
    if (!registerWindowClass(windowClassName, windowProcedure)) {
        fail("Could not start the window system");
        return 1;
    }
    loadSettings(options.resetSettings);
    StoredWindowSettings stored = storedWindowSettings();
    applyRunOverrides(options);
    if (benchmark) {
        ShowFPS = false; // nothing but the scene is drawn
        VSync = VSYNC_OFF;
    }
    ticksPerSecond = calibrateClock();
    if (!appInstance->init()) {
        // What init refused (a missing or damaged level) goes where every start failure
        // goes: the box, or standard error in a benchmark, which must never wait on a click.
        char* text = errorText();
        if (text[0]) fail(text);
        std::free(text);
        return 1;
    }
    appInstance->resetCamera();
    buildDisplayModes();
    appInstance->buildMenus();
    if (benchmark) {
        // Played as demoplay plays, without its log.
        Application* app = appInstance;
        std::free(app->demoRecords);
        app->demoRecords = run.records;
        app->demoRecordCount = run.recordCount;
        app->demoPosition = 0;
        app->demoPlaying = true;
        run.records = nullptr;
    }
    uint64_t lastStamp = readTimeStamp();

    bool startFailed = false;
    bool windowFailed = false;
    int exitCode = 0;
    do {
        if (!runWindowPass(lastStamp, startFailed, exitCode)) {
            windowFailed = true;
            break;
        }
        if (benchmark && run.renderer.length == 0) run.renderer.assign(glRendererName);
    } while (restartWindow);

    appInstance->exit();
    delete appInstance;
    appInstance = nullptr;
    if (benchmark) {
        clearErrors();
        if (windowFailed || startFailed) return exitCode ? exitCode : 1;
        return finishBenchmark(run, options.csvPath ? csv.data : nullptr,
                               options.jsonPath ? json.data : nullptr);
    }
    restoreStoredValues(options, stored);
    saveSettings();
    clearErrors();
    if (windowFailed || startFailed) return exitCode ? exitCode : 1;
    return exitCode;
}

// ---- Window procedure -----------------------------------------------------------------
static void sizeChanged(Application* app, Window window, int width, int height) {
    clientWidth = width;
    clientHeight = height;
    app->onSize(width, height);
    app->setWindowTitle(window);
}

// During a benchmark the user's input plays no part, but Escape ends the run early.
static bool benchmarkConsumes(const Message& message, Application* app) {
    switch (message.type) {
    case MSG_KEY_DOWN:
        if (message.key == VK_ESCAPE) app->requestClose();
        return true;
    case MSG_KEY_UP:
    case MSG_CHAR:
    case MSG_SYS_KEY_DOWN:
    case MSG_MOUSE_MOVE:
    case MSG_LBUTTON_DOWN:
    case MSG_LBUTTON_UP:
    case MSG_RBUTTON_DOWN:
    case MSG_RBUTTON_UP:
        return true;
    default:
        return false;
    }
}

void windowProcedure(const Message& message) {
    Application* app = appInstance;
    if (!app) return;
    if (benchmark && benchmarkConsumes(message, app)) return;
    Window window = message.window;
    switch (message.type) {
    case MSG_CREATE:
        app->window = window;
        break;
    case MSG_DESTROY:
        postQuitMessage(0);
        break;
    case MSG_CLOSE:
        if (Fullscreen && app->displayModes) app->displayModes->restoreMode();
        if (contextCreated) {
            if (resourcesLoaded) app->unload();
            app->destroyContext();
        }
        contextCreated = false;
        resourcesLoaded = false;
        destroyWindow(window);
        break;
    case MSG_WINDOW_POS_CHANGED: {
        // A maximised window's rectangle is not the one to come back to: the normal place
        // stays stored, with the word that the window was maximised.
        if (!restartWindow && !Fullscreen) WindowedMaximized = message.maximized;
        if (!restartWindow && !Fullscreen && !message.maximized) {
            WindowedLeft = message.x;
            WindowedRight = message.x + message.width;
            WindowedTop = message.y;
            WindowedBottom = message.y + message.height;
        }
        windowCenterX = message.x + message.width / 2;
        windowCenterY = message.y + message.height / 2;
        if (message.noSize) break;
        int width, height;
        getClientRect(window, width, height);
        sizeChanged(app, window, width, height);
        break;
    }
    case MSG_SIZE:
        sizeChanged(app, window, message.width, message.height);
        break;
    case MSG_KEY_DOWN:
        app->onKeyDown(message.key);
        break;
    case MSG_KEY_UP:
        app->onKey(message.key, false);
        break;
    case MSG_CHAR:
        app->onChar(message.key);
        break;
    case MSG_SYS_KEY_DOWN:
        if (message.alt && message.key == VK_RETURN) {
            app->toggleFullscreen();
            app->requestClose();
        }
        break;
    case MSG_MOUSE_MOVE:
        app->onMouseMove(window, message.x, message.y);
        app->mouseX = message.x;
        app->mouseY = message.y;
        break;
    case MSG_LBUTTON_DOWN:
        if (!mouseCaptured) {
            setCursorPos(windowCenterX, windowCenterY);
            app->showCursor(false);
            mouseCaptured = true;
        }
        app->onMouseButton(false, true);
        break;
    case MSG_LBUTTON_UP:
        app->onMouseButton(false, false);
        break;
    case MSG_RBUTTON_DOWN:
        app->onMouseButton(true, true);
        break;
    case MSG_RBUTTON_UP:
        app->onMouseButton(true, false);
        break;
    default:
        break;
    }
}
