// The scripted platform's implementation: plain state in one file, reset by every test.
// Test code, so it uses the standard library freely.
#include "platform/scripted/scripted_platform.h"
#include "platform/window_queue.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <strings.h>

using namespace platform;

// The rectangle is the client area in screen coordinates, so clientToScreen only adds x and y. The
// record outlives destroyWindow: whether a window still exists is asked of the queue through
// alive, not read from here.
struct platform::WindowRecord {
    std::string className;
    int x, y, width, height;
};

// A key works on its own copy of the stored values, taken when it is opened. Later changes to the
// store do not reach an open key, and writes stay in the copy until closeSettings puts them back.
struct platform::SettingsKey {
    bool writing;
    std::vector<scripted::StoredValue> values;
};

struct platform::GLContextRecord {
    int id;
};

namespace {

// The defaults here are what each test starts from, because reset assigns a fresh State over the
// old one. A new field therefore needs an initialiser or a default constructor that gives its
// starting value.
struct State {
    std::vector<std::string> log;
    WindowQueue queue;
    // Held by pointer so that a Window stays valid when the vector grows. destroyWindow removes
    // nothing here, so the size is the number of windows ever created since the last reset.
    std::vector<std::unique_ptr<WindowRecord>> windows;
    // The window created last. It is not cleared on destruction, so code that needs a living
    // window checks alive first.
    Window current = nullptr;
    std::function<void(int)> idle;
    int idleCount = 0;
    bool createFails = false;
    // Keys set by setKeyDown, kept apart from the held keys that the queue tracks; isKeyDown
    // accepts either.
    std::set<unsigned> keysDown;
    std::vector<DisplayModeRecord> modes;
    bool modeChangesFail = false;
    bool modeSet = false;
    DisplayModeRecord mode{};
    bool settingsExist = false;
    bool settingsWritable = true;
    std::vector<scripted::StoredValue> settings;
    std::vector<std::string> settingsWrites;
    uint64_t stamp = 0, stampStep = 0;
    uint64_t perfFrequency = 1000000000, perfValue = 0, perfStep = 0;
    std::vector<scripted::Area> desktopAreas;
    bool hasDesktop = false;
    int swapInterval = -1;     // the last one set, -1 before any
    int reportedInterval = -1; // what swapIntervalInForce says instead, -1: the one set
    std::string desktop;
    std::string clipboard;
    bool pixelFormatFails = false;
    bool contextFails = false;
    // The one context record: createGLContext hands out its address each time, so deleteGLContext
    // has nothing to free.
    GLContextRecord context{1};
};

// Allocated on first use and never deleted, so it can still be used while other static objects are
// being destroyed at exit. The address never changes, since reset assigns in place.
State& state() {
    static State* s = new State();
    return *s;
}

// Text beyond 2047 characters is cut off by vsnprintf, so a very long title or message box text
// appears shortened in the log.
void logf(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    state().log.push_back(buffer);
}

bool alive(Window window) {
    return state().queue.alive(window);
}

} // namespace

// ---- Test controls -----------------------------------------------------------------
namespace scripted {

// Frees every window record, so a Window kept from before the reset must not be used afterwards.
// References from log, storedSettings and settingsWrites still refer to the same vectors, now with
// fresh contents.
void reset() {
    State& s = state();
    s = State();
}

std::vector<std::string>& log() {
    return state().log;
}

std::vector<std::string> logLines(const std::string& prefix) {
    std::vector<std::string> lines;
    for (auto& line : state().log)
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
}

// Returns an absolute index, so passing the result plus 1 as from finds the next match; a negative
// from starts at 0. With the lines swapBuffers, postClose, swapBuffers, searching for "swap" from
// 1 gives 2, and from 3 gives -1.
int findLog(const std::string& prefix, int from) {
    auto& l = state().log;
    for (int i = from < 0 ? 0 : from; i < (int)l.size(); i++)
        if (l[i].compare(0, prefix.size(), prefix) == 0) return i;
    return -1;
}

// Addresses the message to the current window and posts it, so the window procedure sees it only
// once the program has peeked and dispatched it. It does not go through keyPressed as pressKey
// does.
void queue(MessageType type, unsigned key, int x, int y) {
    Message m = makeMessage(state().current, type);
    m.key = key;
    m.x = x;
    m.y = y;
    state().queue.post(m);
}

void queueKey(unsigned key) {
    queue(MSG_KEY_DOWN, key);
    queue(MSG_KEY_UP, key);
}

void queueSysKey(unsigned key, bool alt) {
    Message m = makeMessage(state().current, MSG_SYS_KEY_DOWN);
    m.key = key;
    m.alt = alt;
    state().queue.post(m);
}

void queueChars(const char* text) {
    // The cast keeps Latin-1 bytes above 127 positive: where char is signed, byte 0xE9 would
    // otherwise be -23 and turn into a huge unsigned key instead of 233.
    for (const char* c = text; *c; c++)
        queue(MSG_CHAR, (unsigned char)*c);
}

// The count restarts with each callback, so a newly installed one is called with 1 first, even
// when it was installed from inside the previous callback.
void onIdle(std::function<void(int)> callback) {
    state().idle = std::move(callback);
    state().idleCount = 0;
}

Window currentWindow() {
    return state().current;
}
void setReportedSwapInterval(int interval) {
    state().reportedInterval = interval;
}

void setDesktopAreas(const std::vector<Area>& areas) {
    state().desktopAreas = areas;
}

// Delivers straight to the window procedure instead of queueing, so the program has handled the
// move when this returns.
void moveWindow(int x, int y, int width, int height, bool maximized) {
    Window w = state().current;
    if (!alive(w)) return;
    // Must be worked out before the record is overwritten below. Moving a 640x480 window without
    // resizing gives noSize true; changing it to 800x600 gives false. The record is updated before
    // delivery so that getClientRect already answers with the new size inside the procedure.
    bool sized = width != w->width || height != w->height;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    Message m = makeMessage(w, MSG_WINDOW_POS_CHANGED);
    m.x = x;
    m.y = y;
    m.width = width;
    m.height = height;
    m.noSize = !sized;
    m.maximized = maximized;
    state().queue.deliver(m);
}

// Counts destroyed windows too, but not attempts that createWindow refused.
int windowsCreated() {
    return (int)state().windows.size();
}
bool windowAlive() {
    return alive(state().current);
}
void setCreateFails(bool fails) {
    state().createFails = fails;
}

int cursorCounter() {
    return state().queue.cursorCount();
}
void setKeyDown(unsigned key, bool down) {
    if (down)
        state().keysDown.insert(key);
    else
        state().keysDown.erase(key);
}

// Goes through the queue's own key tracking, with isSystemKey deciding whether the press counts as
// a system key. setKeyDown, by contrast, changes only what isKeyDown answers and sends no message.
void pressKey(unsigned key, bool alt, bool repeat) {
    state().queue.keyPressed(state().current, key, isSystemKey(key, alt), alt, repeat);
}
void releaseKey(unsigned key) {
    state().queue.keyReleased(state().current, key);
}
void loseFocus() {
    state().queue.focusLost(state().current);
}

void setDisplayModes(const std::vector<DisplayModeRecord>& modes) {
    state().modes = modes;
}
void setModeChangesFail(bool fail) {
    state().modeChangesFail = fail;
}
// Null until a mode change succeeds and again after restoreDisplayMode. The pointer refers to live
// state, so a later changeDisplayMode alters what it shows.
const DisplayModeRecord* currentMode() {
    return state().modeSet ? &state().mode : nullptr;
}

void setSettingsExist(bool exists) {
    state().settingsExist = exists;
}
bool settingsExist() {
    return state().settingsExist;
}
void setSettingsWritable(bool writable) {
    state().settingsWritable = writable;
}
// The live store, which a test may fill directly. The values count only while settingsExist is
// true: otherwise reading finds no store, and a key opened for writing starts empty and replaces
// these values when closed.
std::vector<StoredValue>& storedSettings() {
    return state().settings;
}
std::vector<std::string>& settingsWrites() {
    return state().settingsWrites;
}

// The first read returns value itself and each read then advances by step: 100 with step 10 reads
// 100, 110, 120. A step of 0 freezes the clock. setPerformanceClock works the same way.
void setTimeStamp(uint64_t value, uint64_t step) {
    state().stamp = value;
    state().stampStep = step;
}

void setPerformanceClock(uint64_t frequency, uint64_t value, uint64_t step) {
    state().perfFrequency = frequency;
    state().perfValue = value;
    state().perfStep = step;
}

void setDesktopFolder(const char* path) {
    state().hasDesktop = path != nullptr;
    state().desktop = path ? path : "";
}

std::string clipboard() {
    return state().clipboard;
}

void setPixelFormatFails(bool fails) {
    state().pixelFormatFails = fails;
}
void setContextFails(bool fails) {
    state().contextFails = fails;
}

} // namespace scripted

// ---- The platform interface ----------------------------------------------------------
namespace platform {

bool registerWindowClass(const char* className, WindowProcedure procedure) {
    logf("registerWindowClass %s", className);
    state().queue.registerClass(className, procedure);
    return true;
}

Window createWindow(const char* className, const char* title, WindowStyle style, int x, int y,
                    int width, int height) {
    State& s = state();
    logf("createWindow %s \"%s\" %s %d,%d %dx%d", className, title,
         style == STYLE_POPUP ? "popup" : "overlapped", x, y, width, height);
    WindowProcedure procedure = s.queue.classProcedure(className);
    // The call is already logged at this point, so a refused creation still shows in the log, but
    // no record is added and the current window stays as it was.
    if (s.createFails || !procedure) return nullptr;
    s.windows.push_back(
        std::unique_ptr<WindowRecord>(new WindowRecord{className, x, y, width, height}));
    Window w = s.windows.back().get();
    // The window must be current and known to the queue before deliverCreated runs, because the
    // procedure may call back into the platform while handling its first messages.
    s.current = w;
    s.queue.add(w, procedure);
    // The size is passed twice, as the window rectangle and as the client size, since a scripted
    // window has no decorations. The local w is returned because the procedure may itself create a
    // window, changing both current and the last entry.
    s.queue.deliverCreated(w, x, y, width, height, width, height);
    return w;
}

void destroyWindow(Window window) {
    logf("destroyWindow");
    if (!alive(window)) return;
    // Delivered before remove, so the window is still alive while its procedure handles
    // MSG_DESTROY. Destroying it again later is logged but sends nothing.
    state().queue.deliver(makeMessage(window, MSG_DESTROY));
    state().queue.remove(window);
}

bool setWindowText(Window, const char* text) {
    logf("setWindowText \"%s\"", text);
    return true;
}

// A null window measures 0x0. A destroyed one still gives its last size, as its record is kept
// until reset.
void getClientRect(Window window, int& width, int& height) {
    width = window ? window->width : 0;
    height = window ? window->height : 0;
}

void clientToScreen(Window window, int& x, int& y) {
    if (!window) return;
    x += window->x;
    y += window->y;
}

void postCloseMessage(Window window) {
    logf("postClose");
    state().queue.postClose(window);
}

void postQuitMessage(int exitCode) {
    logf("postQuit %d", exitCode);
    state().queue.postQuit(exitCode);
}

bool peekMessage(Message& message) {
    State& s = state();
    // The idle callback runs only when the queue is empty, and before the take below, so a message
    // it queues is returned by this same call. This lets a test feed a message loop step by step.
    if (s.queue.empty() && s.idle) {
        int count = ++s.idleCount;
        auto callback = s.idle; // the callback may replace itself
        callback(count);
    }
    return s.queue.take(message);
}

void dispatchMessage(const Message& message) {
    state().queue.dispatch(message);
}

int showCursor(bool show) {
    logf("showCursor %d", show ? 1 : 0);
    return state().queue.countCursor(show);
}

void setCursorPos(int x, int y) {
    logf("setCursorPos %d,%d", x, y);
    Window w = state().current;
    if (!alive(w)) return;
    Message m = makeMessage(w, MSG_MOUSE_MOVE);
    // Translates from screen to client coordinates: with the window at 100,50, moving to 300,200
    // reports 200,150. The result is negative for a point left of or above the window.
    m.x = x - w->x;
    m.y = y - w->y;
    state().queue.post(m);
}

bool isKeyDown(unsigned key) {
    return state().keysDown.count(key) != 0 || state().queue.keyHeld(key);
}

void errorBox(const char* text, const char* caption) {
    logf("errorBox \"%s\" \"%s\"", caption, text);
}

bool enumDisplayModes(unsigned index, DisplayModeRecord& mode) {
    if (index >= state().modes.size()) return false;
    mode = state().modes[index];
    return true;
}

bool changeDisplayMode(const DisplayModeRecord& mode) {
    logf("changeDisplayMode %dx%d %d@%d", mode.width, mode.height, mode.bitsPerPixel,
         mode.refreshRate);
    // A refused change leaves an earlier mode in force, as neither modeSet nor mode has been
    // touched yet.
    if (state().modeChangesFail) return false;
    state().modeSet = true;
    state().mode = mode;
    return true;
}

bool restoreDisplayMode() {
    logf("restoreDisplayMode");
    state().modeSet = false;
    return true;
}

bool desktopArea(unsigned index, int& x, int& y, int& width, int& height) {
    const std::vector<scripted::Area>& areas = state().desktopAreas;
    if (index >= areas.size()) return false;
    x = areas[index].x;
    y = areas[index].y;
    width = areas[index].width;
    height = areas[index].height;
    return true;
}

void maximizeWindow(Window window) {
    if (alive(window)) logf("maximizeWindow");
}

SettingsKey* openSettingsForReading() {
    if (!state().settingsExist) return nullptr;
    return new SettingsKey{false, state().settings};
}

EnumResult enumSetting(SettingsKey* key, unsigned index, char* name, unsigned nameCapacity,
                       SettingType& type) {
    if (!key || index >= key->values.size()) return ENUM_NO_MORE_ITEMS;
    const scripted::StoredValue& v = key->values[index];
    // The extra 1 is for the terminating null: a name of 7 characters needs a capacity of 8. On
    // ENUM_MORE_DATA neither name nor type is written.
    if (v.name.size() + 1 > nameCapacity) return ENUM_MORE_DATA;
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    type = v.type;
    return ENUM_OK;
}

bool readSetting(SettingsKey* key, const char* name, int32_t& value) {
    if (!key) return false;
    for (auto& v : key->values)
        if (v.type == SETTING_INTEGER && strcasecmp(v.name.c_str(), name) == 0) {
            value = v.value;
            return true;
        }
    return false;
}

SettingsKey* openSettingsForWriting() {
    if (!state().settingsWritable) return nullptr;
    // Without an existing store the key starts empty. The store itself comes into being only at
    // closeSettings.
    return new SettingsKey{true, state().settingsExist ? state().settings
                                                       : std::vector<scripted::StoredValue>()};
}

bool writeSetting(SettingsKey* key, const char* name, int32_t value) {
    if (!key || !key->writing) return false;
    // Recorded at the time of the call, in the caller's spelling, whether or not the key is ever
    // closed and committed.
    state().settingsWrites.push_back(name);
    for (auto& v : key->values)
        if (v.type == SETTING_INTEGER && strcasecmp(v.name.c_str(), name) == 0) {
            v.value = value;
            return true;
        }
    // Reached when no integer has this name. A SETTING_OTHER value of the same name is left alone
    // and the integer is added beside it; readSetting skips the other kind in the same way.
    key->values.push_back({name, SETTING_INTEGER, value, ""});
    return true;
}

bool closeSettings(SettingsKey* key) {
    if (!key) return false;
    if (key->writing) {
        // Replaces the whole store with the key's copy, so of two keys open for writing, the one
        // closed last wins. The key is deleted below and must not be used again.
        state().settings = key->values;
        state().settingsExist = true;
    }
    delete key;
    return true;
}

uint64_t readTimeStamp() {
    uint64_t v = state().stamp;
    state().stamp += state().stampStep;
    return v;
}

uint64_t performanceCounter() {
    uint64_t v = state().perfValue;
    state().perfValue += state().perfStep;
    return v;
}

uint64_t performanceFrequency() {
    return state().perfFrequency;
}

bool setClipboardText(const char* text) {
    logf("setClipboardText \"%s\"", text);
    state().clipboard = text;
    return true;
}

char* getClipboardText() {
    if (state().clipboard.empty()) return nullptr;
    return strdup(state().clipboard.c_str());
}

bool desktopFolder(char* path, size_t capacity) {
    if (!state().hasDesktop || state().desktop.size() + 1 > capacity) return false;
    std::memcpy(path, state().desktop.c_str(), state().desktop.size() + 1);
    return true;
}

bool configFolder(char* path, size_t capacity) {
    const char* folder = "/scripted/config";
    if (std::strlen(folder) + 1 > capacity) return false;
    std::strcpy(path, folder);
    return true;
}

// Logs colour bits, then depth, stencil and samples, for example "setPixelFormat 8,8,8,8 24 0 0".
static void logFormat(const char* what, const PixelFormatRequest& r) {
    logf("%s %d,%d,%d,%d %d %d %d", what, r.redBits, r.greenBits, r.blueBits, r.alphaBits,
         r.depthBits, r.stencilBits, r.samples);
}

void setPixelFormat(const PixelFormatRequest& request) {
    logFormat("setPixelFormat", request);
}

bool setWindowPixelFormat(Window, const PixelFormatRequest& request, PixelFormatRequest* granted) {
    logFormat("setWindowPixelFormat", request);
    if (state().pixelFormatFails) return false;
    if (granted) *granted = request;
    return true;
}

GLContext createGLContext(Window) {
    logf("createGLContext");
    return state().contextFails ? nullptr : &state().context;
}

bool makeCurrent(Window, GLContext context) {
    logf("makeCurrent %d", context ? 1 : 0);
    return true;
}

void deleteGLContext(GLContext) {
    logf("deleteGLContext");
}

// No function is ever found, so code under test sees every OpenGL entry point as absent.
void* getProcAddress(const char*) {
    return nullptr;
}

void swapBuffers(Window) {
    logf("swapBuffers");
}

bool setSwapInterval(int interval) {
    logf("setSwapInterval %d", interval);
    state().swapInterval = interval;
    return true;
}

// Fails until setSwapInterval has stored an interval of 0 or more, even if a reported one was set.
// After setSwapInterval(1) and setReportedSwapInterval(0) it gives 0, like a driver that overrides
// the request.
bool swapIntervalInForce(int& interval) {
    if (state().swapInterval < 0) return false;
    interval = state().reportedInterval >= 0 ? state().reportedInterval : state().swapInterval;
    return true;
}

const char* windowSystemExtensions() {
    return "WGL_ARB_pixel_format WGL_ARB_multisample WGL_EXT_swap_control";
}

} // namespace platform

namespace platform {
// Reports a fixed format of 8 bits per colour channel, 24 depth bits, no stencil and no
// multisampling, whatever was requested before.
bool grantedPixelFormat(PixelFormatRequest& format) {
    format = PixelFormatRequest{8, 8, 8, 8, 24, 0, 0};
    return true;
}
} // namespace platform
