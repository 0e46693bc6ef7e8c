// A small application for the framework's tests: it logs its lifecycle calls into the
// scripted platform's log (prefixed "app "), so one list shows the order of platform
// and application calls, and it can be told to fail at init, createContext or load.
#pragma once

#include "framework/application.h"
#include "framework/display_modes.h"
#include "framework/error_log.h"
#include "framework/settings.h"
#include "framework/timing.h"
#include "platform/scripted/scripted_platform.h"

#include <string>

struct TestApplication : Application {
    bool failInit = false;
    bool failContext = false;
    bool failLoad = false;
    const char* loadError = nullptr;
    const char* initError = nullptr;
    int frames = 0;

    static void note(const std::string& text) { scripted::log().push_back("app " + text); }

    ~TestApplication() override { note("destroyed"); }
    void buildMenus() override {
        note(std::string("buildMenus modes=") + (displayModes ? "yes" : "no"));
    }
    bool init() override {
        note("init ticks=" + std::to_string(ticksPerSecond) + " width=" + std::to_string(Width));
        if (failInit && initError) addError(initError);
        return !failInit;
    }
    bool exit() override {
        note("exit");
        return true;
    }
    bool createContext() override {
        note("createContext");
        return !failContext;
    }
    bool destroyContext() override {
        note("destroyContext");
        return true;
    }
    bool load() override {
        note("load");
        if (failLoad && loadError) addError(loadError);
        return !failLoad;
    }
    bool unload() override {
        note("unload");
        return true;
    }
    void resetCamera() override {
        note("resetCamera");
        Application::resetCamera();
    }
    void beginFrame() override {}
    bool drawFrame() override {
        frames++;
        note("drawFrame");
        return false;
    }
    void endFrame() override {}
    void onSize(int width, int height) override {
        note("onSize " + std::to_string(width) + "x" + std::to_string(height));
    }
    void drawText(const char*, float, float, float, float, float, float, float) override {}
    bool captureScreen(Image&) override { return false; }
};

// Puts every process-wide value the framework keeps back to its state at program start.
inline void resetFrameworkState() {
    scripted::reset();
    settingsStore.release();
    clearErrors();
    MouseSpeed = 5;
    InvertMouse = true;
    ShowFPS = true;
    WindowedLeft = 0;
    WindowedRight = 800;
    WindowedTop = 0;
    WindowedBottom = 600;
    WindowedMaximized = false;
    Fullscreen = false;
    Width = 1024;
    Height = 768;
    RefreshRate = 85;
    VSync = VSYNC_DRIVER_DEFAULT;
    ScreenshotFormat = SCREENSHOT_TGA;
    ViewSize = VIEW_SIZE_512;
    restartWindow = contextCreated = resourcesLoaded = mouseCaptured = false;
    windowCenterX = windowCenterY = clientWidth = clientHeight = 0;
    ticksPerSecond = 0;
    frameTime = 0;
    menuOpen = consoleOpen = waitingForKey = recenterToggle = false;
    setDefaultKeyBindings();
    for (float& s : frameRateSamples)
        s = 0;
    frameRateIndex = 0;
    // A clock that gives the calibration a clean answer: the reference runs at 1 MHz and
    // advances 10000 ticks (10 ms) per read; the time stamp 3000 per read.
    scripted::setPerformanceClock(1000000, 0, 10000);
    scripted::setTimeStamp(0, 3000);
}

// Stores an integer value in the scripted settings store (creating the store).
inline void storeSetting(const char* name, int value) {
    scripted::setSettingsExist(true);
    scripted::storedSettings().push_back({name, platform::SETTING_INTEGER, value, ""});
}
