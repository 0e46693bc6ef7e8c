// The scripted platform: a test double of the whole platform interface, linked in place
// of the SDL backend (library platform_scripted). It records every call as a line of
// text in log(), delivers the messages a test queues, offers the display modes a test
// sets, keeps the settings store in memory and runs a clock the test controls.
//
// Window geometry: a window's client area is exactly the rectangle it was created with
// (decorations belong to the window manager), so MSG_WINDOW_POS_CHANGED reports
// (x, y, width, height) and MSG_SIZE (width, height).
//
// Log lines (exact forms):
//   registerWindowClass Demo
//   createWindow Demo "Title" overlapped|popup x,y wxh
//   destroyWindow             setWindowText "800x600"
//   postClose                 postQuit 0
//   showCursor 0|1            setCursorPos x,y
//   errorBox "Error" "text"   changeDisplayMode wxh bits@refresh
//   restoreDisplayMode        setPixelFormat / setWindowPixelFormat r,g,b,a d s samples
//   createGLContext           makeCurrent 1|0        deleteGLContext
//   swapBuffers               setSwapInterval n      setClipboardText "text"
//   maximizeWindow
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scripted {

// Back to the initial state: no windows, empty queue and log, no modes, no settings
// store, cursor counter 0, clock at 0.
void reset();

std::vector<std::string>& log();
// Log lines that start with prefix, in order.
std::vector<std::string> logLines(const std::string& prefix);
// Index of the first log line starting with prefix at or after from; -1 if none.
int findLog(const std::string& prefix, int from = 0);

// ---- Messages ----
// Appends a message to the queue for the current window (the latest created).
void queue(platform::MessageType type, unsigned key = 0, int x = 0, int y = 0);
void queueKey(unsigned key);              // MSG_KEY_DOWN then MSG_KEY_UP
void queueSysKey(unsigned key, bool alt); // MSG_SYS_KEY_DOWN
void queueChars(const char* text);        // one MSG_CHAR per byte
// Called once each time peekMessage finds the queue empty, before it reports so: lets a
// test inject messages between frames. count is the number of empty peeks so far.
void onIdle(std::function<void(int count)> callback);
platform::Window currentWindow();
// The user moves or resizes the current window (maximised: the rectangle is the maximised
// window's): its rectangle changes and the window procedure gets MSG_WINDOW_POS_CHANGED
// at once.
void moveWindow(int x, int y, int width, int height, bool maximized = false);
// The displays' work areas that desktopArea reports, the primary one first (none at
// first: the system does not say).
struct Area {
    int x, y, width, height;
};
void setDesktopAreas(const std::vector<Area>& areas);
// The interval swapIntervalInForce reports from now on (-1: the one last set).
void setReportedSwapInterval(int interval);
int windowsCreated();
bool windowAlive();
// createWindow returns null while set.
void setCreateFails(bool fails);

// ---- Cursor and keys ----
int cursorCounter();
// The physical state isKeyDown reports, independent of any message.
void setKeyDown(unsigned key, bool down);
// The system reports a key to the current window, and the messages follow the rules every
// backend keeps (platform/window_queue.h): held keys, system keys and their auto-repeat,
// release of every held key on focus loss. alt: Alt is held.
void pressKey(unsigned key, bool alt = false, bool repeat = false);
void releaseKey(unsigned key);
void loseFocus();

// ---- Display modes ----
void setDisplayModes(const std::vector<platform::DisplayModeRecord>& modes);
void setModeChangesFail(bool fail);
// The mode last set by changeDisplayMode and not restored since, or null.
const platform::DisplayModeRecord* currentMode();

// ---- Settings store ----
struct StoredValue {
    std::string name;
    platform::SettingType type;
    int32_t value;    // SETTING_INTEGER
    std::string text; // SETTING_OTHER
};
// Whether a store exists (it is created by openSettingsForWriting).
void setSettingsExist(bool exists);
bool settingsExist();
void setSettingsWritable(bool writable);
std::vector<StoredValue>& storedSettings();
// Names written by writeSetting since reset, in order.
std::vector<std::string>& settingsWrites();

// ---- Clocks ----
// readTimeStamp returns the current value and then advances it by step.
void setTimeStamp(uint64_t value, uint64_t step);
void setPerformanceClock(uint64_t frequency, uint64_t value, uint64_t step);

// ---- Folders and clipboard ----
void setDesktopFolder(const char* path); // null: no desktop folder
std::string clipboard();

// ---- OpenGL ----
void setPixelFormatFails(bool fails);
void setContextFails(bool fails);

} // namespace scripted
