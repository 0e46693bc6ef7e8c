// Settings persistence: the integer settings that survive from one run to the next,
// kept in the platform's settings store. SettingsStore holds every integer value found
// in the store and, at exit, writes back only the values that changed or were missing.
#pragma once

#include <cstdint>

struct SettingEntry {
    char* name; // owned copy, as stored
    int32_t value;
    bool dirty; // added or changed since loading
};

struct SettingsStore {
    // Growable block: capacity 0, then 8, doubling when full.
    unsigned capacity = 0;
    unsigned count = 0;
    SettingEntry* entries = nullptr;

    ~SettingsStore();

    // Reads every integer value of the store; false (store left empty) when there is none.
    bool load();
    // The value of the first entry whose name equals name ignoring case, else fallback.
    int getInt(const char* name, int fallback) const;
    bool getBool(const char* name, bool fallback) const;
    // Stores the value; an entry is dirtied only when its value changes or it is new.
    void setInt(const char* name, int value);
    void setBool(const char* name, bool value) { setInt(name, value ? 1 : 0); }
    // Writes the dirty entries; writes nothing, and creates no store, when none is dirty.
    // False when the store cannot be opened for writing or the commit fails.
    bool save();
    void release();
};

extern SettingsStore settingsStore;

// The settings variables, named as stored.
extern int MouseSpeed;
extern bool InvertMouse;
extern bool ShowFPS;
extern int WindowedLeft, WindowedRight, WindowedTop, WindowedBottom;
// The window was maximised when the program last left it: the Windowed place is its normal
// (restored) one, and the next start maximises it again. Stored as "WindowedMaximized".
extern bool WindowedMaximized;
extern bool Fullscreen;
extern int Width, Height, RefreshRate;

// Vertical sync: "Driver default" leaves the swap interval as the driver set it.
enum { VSYNC_DRIVER_DEFAULT = 0, VSYNC_ON = 1, VSYNC_OFF = 2 };
extern int VSync; // stored as "VSync"; any other stored value reads as the default
// Size of the scene's eight views: 512 x 512, or the window's size.
enum { VIEW_SIZE_512 = 0, VIEW_SIZE_WINDOW = 1 };
extern int ViewSize; // stored as "ViewSize"; any other stored value reads as the default
// The scene's picture while the camera is still (more aperture points, averaged) and the
// sub-pixel offsets of its views: SETTING_OFF or SETTING_ON, both On on a first run.
enum { SETTING_OFF = 0, SETTING_ON = 1 };
extern int RefineWhenStill; // stored as "RefineWhenStill"
extern int AntiAliasing;    // stored as "AntiAliasing"

// The file kind of screenshots: SCREENSHOT_TGA (the default) or SCREENSHOT_PNG.
enum { SCREENSHOT_TGA = 0, SCREENSHOT_PNG = 1 };
extern int ScreenshotFormat; // stored as "ScreenshotFormat"; any other stored value reads as TGA

// Start-up: load the store, close the menu and the console, read the settings with
// their defaults, reset the key bindings. firstRun: every setting takes its default, as
// on a first run, whatever the store holds (the store's names are still loaded, so the
// exit writes the values back under them).
void loadSettings(bool firstRun = false);
// Exit: hand the settings variables to the store and save it.
void saveSettings();
