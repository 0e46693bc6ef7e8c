// The settings store and the settings variables. The store speaks only to the
// platform's settings operations, so the same code runs on the settings file and on the
// scripted platform's store in memory.
#include "framework/settings.h"

#include "foundation/memory.h"
#include "framework/application.h"
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Values travel in a circle: load() fills this store, loadSettings copies it into the variables
// below, the program works on those variables, and saveSettings hands them back through setInt,
// which marks what differs. Changing a variable therefore reaches the platform only when
// saveSettings runs.
SettingsStore settingsStore;

// These initial values hold until loadSettings runs, which assigns every one of them again from
// its own list of fallbacks. A default changed here has to be changed there too.
int MouseSpeed = 5;
bool InvertMouse = true;
bool ShowFPS = true;
int WindowedLeft = 0, WindowedRight = 800, WindowedTop = 0, WindowedBottom = 600;
bool WindowedMaximized = false;
bool Fullscreen = false;
int Width = 1024, Height = 768, RefreshRate = 85;
int VSync = VSYNC_DRIVER_DEFAULT;
int ScreenshotFormat = SCREENSHOT_TGA;
int ViewSize = VIEW_SIZE_512;
int RefineWhenStill = SETTING_ON;
int AntiAliasing = SETTING_ON;

SettingsStore::~SettingsStore() {
    release();
}

// Frees the name copies before the block that points to them. Resetting the fields leaves an empty
// store, so the destructor can run after an explicit release, and the store can be filled again.
void SettingsStore::release() {
    for (unsigned i = 0; i < count; i++)
        std::free(entries[i].name);
    std::free(entries);
    entries = nullptr;
    capacity = count = 0;
}

static char* copyText(const char* text) {
    size_t length = std::strlen(text);
    char* copy = (char*)checkedMalloc(length + 1);
    std::memcpy(copy, text, length + 1);
    return copy;
}

// The name is copied because load passes a buffer that it reuses for the next entry. Growing may
// move the block, so a SettingEntry pointer obtained earlier must not be used after this call.
static void appendEntry(SettingsStore& store, const char* name, int32_t value, bool dirty) {
    if (store.count == store.capacity) {
        unsigned grown = store.capacity ? store.capacity * 2 : 8;
        store.entries = (SettingEntry*)checkedRealloc(store.entries, grown * sizeof(SettingEntry));
        store.capacity = grown;
    }
    store.entries[store.count++] = SettingEntry{copyText(name), value, dirty};
}

// Appends without clearing, so it expects an empty store: after a second load the older entries
// would still come first and win in findEntry.
bool SettingsStore::load() {
    platform::SettingsKey* key = platform::openSettingsForReading();
    if (!key) return false;
    char name[256];
    for (unsigned index = 0;; index++) {
        platform::SettingType type;
        platform::EnumResult result = platform::enumSetting(key, index, name, sizeof name, type);
        if (result == platform::ENUM_NO_MORE_ITEMS) break;
        // A value of another type, or one that fails to enumerate, is passed over; only
        // ENUM_NO_MORE_ITEMS ends the loop.
        if (result != platform::ENUM_OK || type != platform::SETTING_INTEGER) continue;
        int32_t value;
        if (platform::readSetting(key, name, value)) appendEntry(*this, name, value, false);
    }
    platform::closeSettings(key);
    return true;
}

static const SettingEntry* findEntry(const SettingsStore& store, const char* name) {
    for (unsigned i = 0; i < store.count; i++)
        if (strcasecmp(store.entries[i].name, name) == 0) return &store.entries[i];
    return nullptr;
}

int SettingsStore::getInt(const char* name, int fallback) const {
    const SettingEntry* entry = findEntry(*this, name);
    return entry ? entry->value : fallback;
}

bool SettingsStore::getBool(const char* name, bool fallback) const {
    const SettingEntry* entry = findEntry(*this, name);
    return entry ? entry->value != 0 : fallback;
}

void SettingsStore::setInt(const char* name, int value) {
    // The cast only removes the const that findEntry adds; the entries themselves are writable.
    SettingEntry* entry = (SettingEntry*)findEntry(*this, name);
    if (!entry) {
        // An existing entry keeps its stored spelling and an earlier dirty mark: 5 set to 6 and
        // back to 5 is still written.
        appendEntry(*this, name, value, true);
    } else if (entry->value != value) {
        entry->value = value;
        entry->dirty = true;
    }
}

bool SettingsStore::save() {
    platform::SettingsKey* key = nullptr;
    for (unsigned i = 0; i < count; i++) {
        if (!entries[i].dirty) continue;
        // Opened at the first dirty entry, so that a run without changes never touches the
        // platform's store.
        if (!key) {
            key = platform::openSettingsForWriting();
            if (!key) return false;
        }
        platform::writeSetting(key, entries[i].name, entries[i].value);
    }
    if (!key) return true;
    bool committed = platform::closeSettings(key);
    // The marks are cleared only after a successful commit, so a later save tries the same entries
    // again.
    if (committed)
        for (unsigned i = 0; i < count; i++)
            entries[i].dirty = false;
    return committed;
}

void loadSettings(bool firstRun) {
    settingsStore.load();
    menuOpen = false;
    consoleOpen = false;
    SettingsStore none; // the store as on a first run
    // With firstRun the empty store makes every lookup fall back, while settingsStore keeps the
    // loaded values for comparison at exit. A stored MouseSpeed of 9 reads as 5 here, and
    // saveSettings then finds 9 != 5 and writes 5.
    const SettingsStore& store = firstRun ? none : settingsStore;
    MouseSpeed = store.getInt("MouseSpeed", 5);
    InvertMouse = store.getBool("InvertMouse", true);
    ShowFPS = store.getBool("ShowFPS", true);
    WindowedLeft = store.getInt("WindowedLeft", 0);
    WindowedRight = store.getInt("WindowedRight", 800);
    WindowedTop = store.getInt("WindowedTop", 0);
    WindowedBottom = store.getInt("WindowedBottom", 600);
    Fullscreen = store.getBool("Fullscreen", false);
    Width = store.getInt("Width", 1024);
    Height = store.getInt("Height", 768);
    RefreshRate = store.getInt("RefreshRate", 85);
    VSync = store.getInt("VSync", VSYNC_DRIVER_DEFAULT);
    // The corrected value also replaces the stored one: a VSync of 7 becomes 0 here, differs from
    // the entry at exit and is written as 0.
    if (VSync != VSYNC_ON && VSync != VSYNC_OFF) VSync = VSYNC_DRIVER_DEFAULT;
    ScreenshotFormat = store.getInt("ScreenshotFormat", SCREENSHOT_TGA) == SCREENSHOT_PNG
                           ? SCREENSHOT_PNG
                           : SCREENSHOT_TGA;
    ViewSize = store.getInt("ViewSize", VIEW_SIZE_512) == VIEW_SIZE_WINDOW ? VIEW_SIZE_WINDOW
                                                                               : VIEW_SIZE_512;
    // Only a stored 0 turns this off; a missing entry or any other number, such as 7, reads as on.
    RefineWhenStill = store.getInt("RefineWhenStill", SETTING_ON) == SETTING_OFF ? SETTING_OFF
                                                                               : SETTING_ON;
    AntiAliasing =
        store.getInt("AntiAliasing", SETTING_ON) == SETTING_OFF ? SETTING_OFF : SETTING_ON;
    WindowedMaximized = store.getBool("WindowedMaximized", false);
    setDefaultKeyBindings();
}

// Each name must match the one loadSettings reads, apart from case, or the value would be saved
// under a name that is never read back. Entries loaded under other names are not touched, so they
// stay clean and are not rewritten.
void saveSettings() {
    settingsStore.setInt("MouseSpeed", MouseSpeed);
    settingsStore.setBool("InvertMouse", InvertMouse);
    settingsStore.setBool("ShowFPS", ShowFPS);
    settingsStore.setInt("WindowedLeft", WindowedLeft);
    settingsStore.setInt("WindowedRight", WindowedRight);
    settingsStore.setInt("WindowedTop", WindowedTop);
    settingsStore.setInt("WindowedBottom", WindowedBottom);
    settingsStore.setBool("Fullscreen", Fullscreen);
    settingsStore.setInt("Width", Width);
    settingsStore.setInt("Height", Height);
    settingsStore.setInt("RefreshRate", RefreshRate);
    settingsStore.setInt("VSync", VSync);
    settingsStore.setInt("ScreenshotFormat", ScreenshotFormat);
    settingsStore.setInt("ViewSize", ViewSize);
    settingsStore.setInt("RefineWhenStill", RefineWhenStill);
    settingsStore.setInt("AntiAliasing", AntiAliasing);
    settingsStore.setBool("WindowedMaximized", WindowedMaximized);
    settingsStore.save();
}
