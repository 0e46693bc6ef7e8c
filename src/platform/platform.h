// The window-system interface the framework and the render layer are written against:
// windows and their message queue, keyboard codes, cursor, message box, display modes,
// the settings store, clocks, clipboard, user folders and the OpenGL context.
//
// There is one interface and two backends chosen at link time: `platform` (the real one:
// SDL2 on Linux and the like, the Win32 API and WGL on Windows) and `platform_scripted`
// (records calls and plays scripted messages, for tests without a display; see
// scripted/scripted_platform.h). Everything runs on the one thread that called
// registerWindowClass.
//
// Message delivery follows the desktop model the framework was designed for:
// createWindow delivers MSG_CREATE, MSG_WINDOW_POS_CHANGED and MSG_SIZE to the window
// procedure before it returns; destroyWindow delivers MSG_DESTROY before it returns;
// postCloseMessage and postQuitMessage go through the queue that peekMessage reads.
//
// Adding a backend (src/platform/<system>/<system>_platform.cpp):
// 1. Hold one WindowQueue (window_queue.h) and leave it every promise it keeps: classes,
//    which windows are alive and which is active, the queue, the create / moved / size
//    order (deliverCreated, or deliverPlacement where the system sends its own create),
//    dropping a destroyed window's messages (remove), held keys and their release on
//    focus loss (keyPressed, keyReleased, focusLost), typed characters, the cursor counter.
// 2. Write only what the system does differently: native windows, turning the system's
//    events into keyPressed / typed / post calls (virtual keys as listed below), the
//    OpenGL context, display modes, clipboard, message box. Clocks and folders come from
//    native.h; the settings store is file_settings.cpp unless the system has its own.
// 3. Choose it in src/platform/CMakeLists.txt (one `platform` library per build).
// 4. Run the contract: a test program that links tests/unit/platform/platform_contract.cpp
//    and defines contract::system(), which makes the system report keys, characters and a
//    lost focus the way it really does (see the SDL and Win32 ones).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// ---- Keys -------------------------------------------------------------------------
// Virtual-key numbers. Letters and digits use their upper-case ASCII codes ('A', '0').
enum : unsigned {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18, // Alt
    VK_PAUSE = 19,
    VK_CAPITAL = 20,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_NUMPAD0 = 96, // VK_NUMPAD0 + n for keypad digit n
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SEPARATOR = 108,
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_DIVIDE = 111,
    VK_F1 = 112, // VK_F1 + n - 1 for Fn, up to F12
    VK_F9 = 120,
    VK_F10 = 121,
    VK_F12 = 123,
};

// ---- Windows and messages ------------------------------------------------------------
struct WindowRecord;
typedef WindowRecord* Window; // null means no window

enum MessageType {
    MSG_NONE,
    MSG_CREATE,             // inside createWindow, first
    MSG_DESTROY,            // inside destroyWindow
    MSG_CLOSE,              // the user or postCloseMessage asks the window to close
    MSG_WINDOW_POS_CHANGED, // x, y, width, height: the window rectangle (see below); noSize
    MSG_SIZE,               // width, height: the client size
    MSG_KEY_DOWN,           // key (auto-repeat included)
    MSG_KEY_UP,             // key; every release arrives here, Alt held or not, and
                            // every held key is released when the window loses focus
    MSG_CHAR,               // key: one typed character, a byte (Latin-1)
    MSG_SYS_KEY_DOWN,       // key pressed with Alt held (alt set), or F10 (alt clear)
    MSG_MOUSE_MOVE,         // x, y: client coordinates (may lie outside during mouse look)
    MSG_LBUTTON_DOWN,
    MSG_LBUTTON_UP,
    MSG_RBUTTON_DOWN,
    MSG_RBUTTON_UP,
    MSG_QUIT, // exitCode; never dispatched to a window procedure
};

// The window rectangle of MSG_WINDOW_POS_CHANGED is in screen coordinates. Where the
// window manager draws the decorations itself (X11, Wayland), it is the client area's
// rectangle, so storing it and creating a window from it round-trips exactly (except
// that a client area asked for so close to the screen's top-left corner that the title
// bar would leave the screen is placed just inside, as on a first run at (0, 0)).
struct Message {
    Window window;
    MessageType type;
    unsigned key;
    bool alt;
    bool noSize; // MSG_WINDOW_POS_CHANGED: the window moved without changing size
    bool maximized; // MSG_WINDOW_POS_CHANGED: the rectangle is the maximised window's
    int x, y;
    int width, height;
    int exitCode;
};

typedef void (*WindowProcedure)(const Message& message);

enum WindowStyle {
    STYLE_OVERLAPPED, // decorated, resizable
    STYLE_POPUP,      // borderless; fullscreen in the mode set by changeDisplayMode
};

// Starts the window system and registers the procedure that receives the messages of
// every window created with that class name. False when the window system cannot start.
bool registerWindowClass(const char* className, WindowProcedure procedure);
// Creates and shows a window whose client area is width x height at (x, y). Returns null
// (and has delivered no message) when the window cannot be created.
Window createWindow(const char* className, const char* title, WindowStyle style, int x, int y,
                    int width, int height);
void destroyWindow(Window window);
bool setWindowText(Window window, const char* text);
void getClientRect(Window window, int& width, int& height);
void clientToScreen(Window window, int& x, int& y);
// Queues MSG_CLOSE for the window.
void postCloseMessage(Window window);
// Queues MSG_QUIT with the exit code.
void postQuitMessage(int exitCode);
// Takes the next message without waiting; false when the queue is empty.
bool peekMessage(Message& message);
// Hands a message to its window's procedure (MSG_QUIT and messages of destroyed windows
// are dropped).
void dispatchMessage(const Message& message);

// ---- Cursor and keyboard state ----------------------------------------------------
// A display counter as on the desktop the framework came from: show increments, hide
// decrements, the cursor is visible while the counter is >= 0. Returns the new count.
int showCursor(bool show);
// Moves the pointer to screen coordinates. The move is reported as one MSG_MOUSE_MOVE at
// that position (translated to client coordinates), never as a jump relative to it.
void setCursorPos(int x, int y);
// True while the key is physically held (the asynchronous key state).
bool isKeyDown(unsigned key);

// ---- Message box --------------------------------------------------------------------
// A modal error box with the error icon, owned by no window; the text also goes to
// standard error, so it is not lost where no box can be shown.
void errorBox(const char* text, const char* caption);

// ---- Display modes -------------------------------------------------------------------
// One record of the primary display's mode list as the platform enumerates it.
// bitsPerPixel is bytes per pixel x 8 (so the usual desktop says 32); refreshRate 0 is
// unknown. platformData is the backend's own index of the record.
struct DisplayModeRecord {
    int width, height, bitsPerPixel, refreshRate;
    int platformData = 0;
};
// The index-th mode of the primary display; false past the end.
bool enumDisplayModes(unsigned index, DisplayModeRecord& mode);
// Switches the display to the mode for the next STYLE_POPUP window (and the current
// one, if any). False when the mode cannot be set. The SDL backend switches when the
// popup window appears: a popup of the mode's size, or of any size in a mode other than
// the desktop's, becomes fullscreen in that mode (taking the mode's size); a smaller
// popup in the desktop's own mode needs no switch and keeps its size.
bool changeDisplayMode(const DisplayModeRecord& mode);
// Back to the desktop's own mode. False when that fails.
bool restoreDisplayMode();

// ---- The desktop -------------------------------------------------------------------
// The work area of the index-th display (the desktop less task bars and docks) in screen
// coordinates, display 0 the primary one; false past the last display, or when the
// system does not say.
bool desktopArea(unsigned index, int& x, int& y, int& width, int& height);
// Shows the window maximised; it keeps its normal place for when it is restored.
void maximizeWindow(Window window);

// ---- Settings store ------------------------------------------------------------------
// Named 32-bit integers that outlive the process (SDL backend: the text file
// Ombrix/settings.reg under the configuration folder; Windows: REG_DWORD values under
// HKEY_CURRENT_USER\Software\Ombrix, read falling back to the machine-wide key). A key
// opened for writing collects the writes and commits them at closeSettings, replacing the
// store in one step, so a crash never leaves it half written. Names are compared ignoring
// case.
struct SettingsKey;

enum SettingType {
    SETTING_INTEGER, // a 32-bit integer value
    SETTING_OTHER,   // a value of another kind (string, binary, damaged line)
};

enum EnumResult {
    ENUM_OK,
    ENUM_MORE_DATA, // the name does not fit the buffer; skip this index
    ENUM_NO_MORE_ITEMS,
};

// Null when there is no store to read.
SettingsKey* openSettingsForReading();
EnumResult enumSetting(SettingsKey* key, unsigned index, char* name, unsigned nameCapacity,
                       SettingType& type);
// The first integer value of that name; false when there is none.
bool readSetting(SettingsKey* key, const char* name, int32_t& value);
// Creates the store if needed; null when it cannot be written.
SettingsKey* openSettingsForWriting();
// Replaces the integer of that name (keeping the name as stored) or adds one.
bool writeSetting(SettingsKey* key, const char* name, int32_t value);
// Releases the key; for a key opened for writing, commits. False when the commit failed.
bool closeSettings(SettingsKey* key);

// ---- Clocks -----------------------------------------------------------------------
// A cheap counter of unspecified rate for frame timing (the time-stamp counter where it
// ticks at a constant rate, otherwise the monotonic clock in nanoseconds).
uint64_t readTimeStamp();
// The monotonic reference clock and its ticks per second.
uint64_t performanceCounter();
uint64_t performanceFrequency();

// ---- Clipboard and folders ----------------------------------------------------------
// Clipboard text is Latin-1 on this side, as all of the program's text; the backends
// convert to and from the system's encoding.
bool setClipboardText(const char* text);
// A heap copy of the clipboard's text (free() it), or null when it holds none.
char* getClipboardText();

enum { PATH_CAPACITY = 4096 };
// The user's desktop folder (XDG desktop directory, else ~/Desktop) without a trailing
// slash; false when it cannot be determined or does not fit.
bool desktopFolder(char* path, size_t capacity);
// The user's configuration folder (XDG_CONFIG_HOME, else ~/.config).
bool configFolder(char* path, size_t capacity);

// ---- OpenGL ---------------------------------------------------------------------
// The framebuffer wish for a window's OpenGL drawing. A window is created with the last
// format set by setPixelFormat; setWindowPixelFormat may give an existing window another
// one (the backend re-creates the native window if it must; no message is delivered).
struct PixelFormatRequest {
    int redBits, greenBits, blueBits, alphaBits;
    int depthBits, stencilBits;
    int samples; // 0: no multisampling
};

struct GLContextRecord;
typedef GLContextRecord* GLContext;

void setPixelFormat(const PixelFormatRequest& request);
// Gives the window the format; granted (may be null) receives the request as the system
// accepted it. False when no such format exists (the window keeps its old one).
bool setWindowPixelFormat(Window window, const PixelFormatRequest& request,
                          PixelFormatRequest* granted);
// The format of the current context's framebuffer as the driver reports it; false
// without a current context.
bool grantedPixelFormat(PixelFormatRequest& format);
// Null on failure.
GLContext createGLContext(Window window);
// makeCurrent(nullptr, nullptr) leaves no context current.
bool makeCurrent(Window window, GLContext context);
void deleteGLContext(GLContext context);
// Entry point of an OpenGL function by name, or null.
void* getProcAddress(const char* name);
void swapBuffers(Window window);
// 0: no wait for the vertical retrace, 1: wait. False when the driver refuses.
bool setSwapInterval(int interval);
// The swap interval in force for the current context as the driver reports it; false when
// the driver does not say.
bool swapIntervalInForce(int& interval);
// The window-system capabilities this platform provides, named as the extension table
// knows them, space separated ("WGL_ARB_pixel_format WGL_ARB_multisample
// WGL_EXT_swap_control"). Pixel formats go through setWindowPixelFormat, swap control
// through setSwapInterval; there are no pbuffers (render targets are framebuffer objects).
const char* windowSystemExtensions();

} // namespace platform
