// The platform in a web page, on emscripten's HTML5 API: the page's canvas (#canvas) is the
// one window, keys come from KeyboardEvent.code, mouse look through pointer lock, the browser's
// fullscreen for popup windows, WebGL 2 as the OpenGL context, the async clipboard API, and
// downloads for the files the program saves on the desktop. Settings are in web_settings.cpp;
// folders and clocks come from native.h (emscripten's in-memory file system, performance.now),
// and the window queue, the message orders and the held keys from window_queue.h.
//
// The program's own loop runs unchanged: swapBuffers waits for the browser's next animation
// frame (built with asyncify), and the page's events, which arrive while it waits, are turned
// into messages on the queue that peekMessage reads.
#include "platform/native.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "platform/window_queue.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

struct WindowRecord {
    WindowStyle style;
    int x, y;                    // the place asked for, reported back as the window's own
    int askedWidth, askedHeight; // the size asked for; the canvas is smaller only in a small page
    int width, height;           // the canvas's size now
};

struct GLContextRecord {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;
};

namespace {

const char* const CANVAS = "#canvas";

struct State {
    bool started = false;
    WindowQueue queue;
    std::vector<WindowRecord*> windows; // kept until exit: handles stay valid
    bool locked = false;                // pointer lock is on
    int pointerX = 0, pointerY = 0;     // client coordinates; moved by the lock's relative motion
    bool fullscreen = false;
    bool modeSet = false;
    DisplayModeRecord mode;
    PixelFormatRequest format{8, 8, 8, 8, 24, 0, 0};
    std::string clipboard; // Latin-1
    std::string desktop;   // files saved there are offered as downloads
};

State& state() {
    static State s;
    return s;
}

bool alive(Window window) {
    return window && state().queue.alive(window);
}

WindowRecord* activeWindow() {
    return state().queue.active();
}

// A key the browser never hands over, as if it had been pressed and released.
void pressAndRelease(Window window, unsigned key, bool alt) {
    WindowQueue& queue = state().queue;
    queue.keyPressed(window, key, isSystemKey(key, alt), alt, false);
    queue.keyReleased(window, key);
}

// ---- Keys ----
struct CodeKey {
    const char* code;
    unsigned key;
};

// KeyboardEvent.code names the physical key, whatever the layout types with it.
const CodeKey CODE_KEYS[] = {
    {"ArrowUp", VK_UP},
    {"ArrowDown", VK_DOWN},
    {"ArrowLeft", VK_LEFT},
    {"ArrowRight", VK_RIGHT},
    {"ControlLeft", VK_CONTROL},
    {"ControlRight", VK_CONTROL},
    {"ShiftLeft", VK_SHIFT},
    {"ShiftRight", VK_SHIFT},
    {"AltLeft", VK_MENU},
    {"AltRight", VK_MENU},
    {"Enter", VK_RETURN},
    {"NumpadEnter", VK_RETURN},
    {"Space", VK_SPACE},
    {"Tab", VK_TAB},
    {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK},
    {"Insert", VK_INSERT},
    {"Delete", VK_DELETE},
    {"Home", VK_HOME},
    {"End", VK_END},
    {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},
    {"Pause", VK_PAUSE},
    {"CapsLock", VK_CAPITAL},
    {"NumpadAdd", VK_ADD},
    {"NumpadSubtract", VK_SUBTRACT},
    {"NumpadMultiply", VK_MULTIPLY},
    {"NumpadDivide", VK_DIVIDE},
    {"NumpadDecimal", VK_DECIMAL},
    {"NumpadComma", VK_SEPARATOR},
};

unsigned virtualKey(const char* code) {
    if (strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
        return (unsigned)code[3];
    if (strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && !code[6])
        return (unsigned)code[5];
    if (strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9' && !code[7])
        return VK_NUMPAD0 + (unsigned)(code[6] - '0');
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        const int n = atoi(code + 1);
        if (n >= 1 && n <= 12) return VK_F1 + (unsigned)(n - 1);
    }
    for (const CodeKey& k : CODE_KEYS)
        if (strcmp(code, k.code) == 0) return k.key;
    return 0;
}

// The typed character: the key's text when it is one character (not a name such as
// "Enter"), typed without Ctrl.
void typeCharacter(Window w, const EmscriptenKeyboardEvent* event) {
    if (event->ctrlKey || event->metaKey) return;
    const std::string typed = utf8ToLatin1(event->key);
    const bool oneCharacter = typed.size() == 1 && strlen(event->key) <= 2;
    if (oneCharacter && (unsigned char)typed[0] >= 0x20)
        state().queue.typed(w, (unsigned char)typed[0]);
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    WindowRecord* w = activeWindow();
    const unsigned key = virtualKey(event->code);
    if (!w) return EM_FALSE;
    State& s = state();
    // A key without a virtual code (punctuation) still types its character.
    if (!key) {
        if (type == EMSCRIPTEN_EVENT_KEYDOWN) typeCharacter(w, event);
        return EM_FALSE;
    }
    // The browser keeps its own shortcuts (Ctrl+R, Ctrl+W, ...); the program still sees the key.
    const bool browserShortcut = event->metaKey || (event->ctrlKey && key >= 'A' && key <= 'Z');
    if (type == EMSCRIPTEN_EVENT_KEYUP) {
        s.queue.keyReleased(w, key);
        return !browserShortcut;
    }
    const bool alt = event->altKey || key == VK_MENU;
    const bool system = isSystemKey(key, alt);
    s.queue.keyPressed(w, key, system, alt, event->repeat != 0);
    if (system) return EM_TRUE;
    typeCharacter(w, event);
    return !browserShortcut;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    WindowRecord* w = activeWindow();
    if (w) state().queue.focusLost(w);
    return EM_FALSE;
}

// ---- Mouse ----
// Granted shortly after a click or a key press; a refused request is asked again at the next
// click on the canvas (onMouse).
void requestPointerLock() {
    EM_ASM({
        var c = document.getElementById('canvas');
        if (!c || !c.requestPointerLock || document.pointerLockElement == c) return;
        var asked = c.requestPointerLock();
        if (asked && asked.catch)
            asked.catch(function(e) { console.log('dof: no pointer lock: ' + e.message); });
    });
}

bool pointerLockWanted() {
    return state().queue.cursorCount() < 0 && activeWindow() != nullptr;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void*) {
    WindowRecord* w = activeWindow();
    if (!w) return EM_FALSE;
    State& s = state();
    if (s.locked) {
        s.pointerX += event->movementX;
        s.pointerY += event->movementY;
    } else {
        s.pointerX = event->targetX;
        s.pointerY = event->targetY;
    }
    MessageType message;
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
        message = MSG_MOUSE_MOVE;
        break;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (pointerLockWanted() && !s.locked) requestPointerLock();
        if (event->button == 1) return EM_FALSE;
        message = event->button == 0 ? MSG_LBUTTON_DOWN : MSG_RBUTTON_DOWN;
        break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
        if (event->button == 1) return EM_FALSE;
        message = event->button == 0 ? MSG_LBUTTON_UP : MSG_RBUTTON_UP;
        break;
    default:
        return EM_FALSE;
    }
    Message m = makeMessage(w, message);
    m.x = s.pointerX;
    m.y = s.pointerY;
    s.queue.post(m);
    return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
}

void updatePointerLock() {
    State& s = state();
    const bool wanted = pointerLockWanted();
    EM_ASM(
        {
            var c = document.getElementById('canvas');
            if (c) c.style.cursor = $0 ? "none" : "";
        },
        wanted);
    if (wanted && !s.locked)
        requestPointerLock();
    else if (!wanted && s.locked)
        emscripten_exit_pointerlock();
}

EM_BOOL onPointerLockChange(int, const EmscriptenPointerlockChangeEvent* event, void*) {
    State& s = state();
    const bool was = s.locked;
    s.locked = event->isActive;
    WindowRecord* w = activeWindow();
    // The browser ends the lock itself on Escape and never hands the key to the page: the
    // program gets the Escape it would have had, which frees its mouse.
    if (was && !s.locked && w && s.queue.cursorCount() < 0 && !s.fullscreen)
        pressAndRelease(w, VK_ESCAPE, false);
    return EM_FALSE;
}

// ---- Canvas size and fullscreen ----
void pageSize(int& width, int& height) {
    width = EM_ASM_INT({ return window.innerWidth; });
    height = EM_ASM_INT({ return window.innerHeight; });
}

void setCanvasSize(WindowRecord* w, int width, int height) {
    w->width = width;
    w->height = height;
    emscripten_set_canvas_element_size(CANVAS, width, height);
    emscripten_set_element_css_size(CANVAS, width, height);
}

// The size the canvas should have now: the asked size, within the page (or the screen).
void fittedSize(const WindowRecord* w, int& width, int& height) {
    width = w->askedWidth;
    height = w->askedHeight;
    if (state().fullscreen) {
        width = EM_ASM_INT({ return screen.width; });
        height = EM_ASM_INT({ return screen.height; });
        return;
    }
    int pageWidth, pageHeight;
    pageSize(pageWidth, pageHeight);
    if (pageWidth > 0 && width > pageWidth) width = pageWidth;
    if (pageHeight > 0 && height > pageHeight) height = pageHeight;
}

void refit(WindowRecord* w) {
    int width, height;
    fittedSize(w, width, height);
    if (width == w->width && height == w->height) return;
    setCanvasSize(w, width, height);
    Message moved = makeMessage(w, MSG_WINDOW_POS_CHANGED);
    moved.x = w->x;
    moved.y = w->y;
    moved.width = width;
    moved.height = height;
    state().queue.post(moved);
    Message size = makeMessage(w, MSG_SIZE);
    size.width = width;
    size.height = height;
    state().queue.post(size);
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    WindowRecord* w = activeWindow();
    if (w) refit(w);
    return EM_FALSE;
}

EM_BOOL onFullscreenChange(int, const EmscriptenFullscreenChangeEvent* event, void*) {
    State& s = state();
    const bool was = s.fullscreen;
    s.fullscreen = event->isFullscreen;
    WindowRecord* w = activeWindow();
    if (!w) return EM_FALSE;
    // The browser left fullscreen (Escape, its own controls) under a fullscreen window:
    // the program switches back as its Alt+Enter would.
    if (was && !s.fullscreen && w->style == STYLE_POPUP) pressAndRelease(w, VK_RETURN, true);
    refit(w);
    return EM_FALSE;
}

void enterFullscreen() {
    // Allowed shortly after a key press or a click; a refused request leaves a window.
    EM_ASM({
        var c = document.getElementById('canvas');
        if (c && c.requestFullscreen && !document.fullscreenElement)
            c.requestFullscreen().catch(function(e) { console.log('dof: no fullscreen: ' + e); });
    });
}

void leaveFullscreen() {
    EM_ASM({
        if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen();
    });
}

// ---- Files saved on the desktop become downloads ----

EM_JS(void, offerNewFiles, (const char* folderName), {
    var folder = UTF8ToString(folderName);
    if (!Module.dofOffered) Module.dofOffered = {};
    var names;
    try {
        names = FS.readdir(folder);
    } catch (e) {
        return;
    }
    for (var i = 0; i < names.length; i++) {
        var name = names[i];
        if (name == '.' || name == '..') continue;
        var path = folder + '/' + name;
        var stat;
        try {
            stat = FS.stat(path);
        } catch (e) {
            continue;
        }
        if (!FS.isFile(stat.mode)) continue;
        var stamp = stat.mtime.getTime() + ':' + stat.size;
        if (Module.dofOffered[path] == stamp) continue;
        Module.dofOffered[path] = stamp;
        if (Module.dofDownload) Module.dofDownload(path);
    }
});

// ---- The frame ----
// A page shows a frame when the browser composes its next one; waiting for that frame is
// also what keeps the drawing from running ahead of the GPU.
EM_ASYNC_JS(void, waitForFrame, (), {
    await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});

void startEvents() {
    const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(target, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(target, nullptr, EM_TRUE, onKey);
    emscripten_set_blur_callback(target, nullptr, EM_TRUE, onBlur);
    emscripten_set_resize_callback(target, nullptr, EM_FALSE, onResize);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(CANVAS, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_TRUE, onMouse);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                              onPointerLockChange);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE,
                                             onFullscreenChange);
    EM_ASM({
        var c = document.getElementById('canvas');
        if (c)
            c.addEventListener(
                'contextmenu', function(e) { e.preventDefault(); });
        // Text pasted into the page is what the program's clipboard holds from then on.
        document.addEventListener(
            'paste', function(e) {
                var text = e.clipboardData ? e.clipboardData.getData('text/plain') : "";
                if (text) Module.dofPasted = text;
            });
    });
    // Screenshots are saved on the desktop (HOME is /home/web_user in the page's memory).
    char desktop[PATH_CAPACITY];
    if (native::desktopFolder(desktop, sizeof desktop)) {
        state().desktop = desktop;
        native::makeFolders(desktop, 0755);
    }
}

} // namespace

bool registerWindowClass(const char* className, WindowProcedure procedure) {
    State& s = state();
    if (!s.started) {
        startEvents();
        s.started = true;
    }
    s.queue.registerClass(className, procedure);
    return true;
}

Window createWindow(const char* className, const char* title, WindowStyle style, int x, int y,
                    int width, int height) {
    State& s = state();
    WindowProcedure procedure = s.queue.classProcedure(className);
    if (!s.started || !procedure || width <= 0 || height <= 0) return nullptr;
    if (activeWindow()) return nullptr; // one canvas, one window
    WindowRecord* w = new WindowRecord{style, x, y, width, height, 0, 0};
    s.windows.push_back(w);
    s.queue.add(w, procedure);
    setWindowText(w, title);
    if (style == STYLE_POPUP) enterFullscreen();
    int fittedWidth, fittedHeight;
    fittedSize(w, fittedWidth, fittedHeight);
    setCanvasSize(w, fittedWidth, fittedHeight);
    s.pointerX = fittedWidth / 2;
    s.pointerY = fittedHeight / 2;

    s.queue.deliverCreated(w, x, y, w->width, w->height, w->width, w->height);
    updatePointerLock();
    return w;
}

void destroyWindow(Window window) {
    if (!alive(window)) return;
    state().queue.deliver(makeMessage(window, MSG_DESTROY));
    state().queue.remove(window);
    if (window->style == STYLE_POPUP) leaveFullscreen();
    updatePointerLock();
}

bool setWindowText(Window window, const char* text) {
    if (!alive(window)) return false;
    EM_ASM({ document.title = UTF8ToString($0); }, latin1ToUtf8(text ? text : "").c_str());
    return true;
}

void getClientRect(Window window, int& width, int& height) {
    width = height = 0;
    if (!alive(window)) return;
    width = window->width;
    height = window->height;
}

void clientToScreen(Window window, int& x, int& y) {
    if (!alive(window)) return;
    x += window->x;
    y += window->y;
}

void postCloseMessage(Window window) {
    state().queue.postClose(window);
}

void postQuitMessage(int exitCode) {
    state().queue.postQuit(exitCode);
}

// The page's events were queued as they came, while the program waited for its frame.
bool peekMessage(Message& message) {
    return state().queue.take(message);
}

void dispatchMessage(const Message& message) {
    state().queue.dispatch(message);
}

int showCursor(bool show) {
    State& s = state();
    const int count = s.queue.countCursor(show);
    if (s.started) updatePointerLock();
    return count;
}

void setCursorPos(int x, int y) {
    State& s = state();
    WindowRecord* w = activeWindow();
    if (!w) return;
    // A page cannot move the pointer; under pointer lock it has none of its own, and the
    // program's pointer is put where it asked.
    s.pointerX = x - w->x;
    s.pointerY = y - w->y;
    Message m = makeMessage(w, MSG_MOUSE_MOVE);
    m.x = s.pointerX;
    m.y = s.pointerY;
    s.queue.post(m);
}

bool isKeyDown(unsigned key) {
    return state().queue.keyHeld(key);
}

void errorBox(const char* text, const char* caption) {
    fprintf(stderr, "%s: %s\n", caption, text);
    fflush(stderr);
    // A page has no modal box that the program could wait on: the text goes into the page.
    EM_ASM(
        {
            if (Module.dofError) Module.dofError(UTF8ToString($0), UTF8ToString($1));
        },
        latin1ToUtf8(text ? text : "").c_str(), latin1ToUtf8(caption ? caption : "").c_str());
}

// One mode: the screen's, which the browser's fullscreen shows the canvas at.
bool enumDisplayModes(unsigned index, DisplayModeRecord& mode) {
    if (index != 0) return false;
    mode.width = EM_ASM_INT({ return screen.width; });
    mode.height = EM_ASM_INT({ return screen.height; });
    mode.bitsPerPixel = 32;
    mode.refreshRate = 0;
    mode.platformData = 0;
    return mode.width > 0 && mode.height > 0;
}

bool changeDisplayMode(const DisplayModeRecord& mode) {
    DisplayModeRecord screenMode;
    if (!enumDisplayModes(0, screenMode) || mode.width != screenMode.width ||
        mode.height != screenMode.height)
        return false;
    State& s = state();
    s.mode = screenMode;
    s.modeSet = true;
    return true;
}

bool restoreDisplayMode() {
    state().modeSet = false;
    leaveFullscreen();
    return true;
}

// The page lays the canvas out itself: there is no desktop to place it on.
bool desktopArea(unsigned, int&, int&, int&, int&) {
    return false;
}

void maximizeWindow(Window) {}

uint64_t performanceCounter() {
    return native::monotonicNanoseconds();
}
uint64_t performanceFrequency() {
    return 1000000000u;
}

// The page may write the system clipboard (after a key press or a click) but reads it only
// with the user's leave, which a program waiting in the middle of a frame cannot ask for:
// the text read is what the program put there last, or what was pasted into the page since.
bool setClipboardText(const char* text) {
    State& s = state();
    s.clipboard = text ? text : "";
    EM_ASM(
        {
            Module.dofPasted = null;
            if (navigator.clipboard && navigator.clipboard.writeText)
                navigator.clipboard.writeText(UTF8ToString($0)).catch(function(e) {
                    console.log('dof: the clipboard was not written: ' + e);
                });
        },
        latin1ToUtf8(s.clipboard.c_str()).c_str());
    return true;
}

char* getClipboardText() {
    State& s = state();
    char* pasted = (char*)(uintptr_t)EM_ASM_INT({
        if (!Module.dofPasted) return 0;
        var text = Module.dofPasted;
        Module.dofPasted = null;
        return stringToNewUTF8(text);
    });
    if (pasted) {
        s.clipboard = utf8ToLatin1(pasted);
        free(pasted);
    }
    return s.clipboard.empty() ? nullptr : strdup(s.clipboard.c_str());
}

void setPixelFormat(const PixelFormatRequest& request) {
    state().format = request;
}

bool setWindowPixelFormat(Window window, const PixelFormatRequest& request,
                          PixelFormatRequest* granted) {
    if (!alive(window)) return false;
    // WebGL has 8-bit colour and a 24-bit depth buffer, with or without multisampling.
    if (request.redBits > 8 || request.greenBits > 8 || request.blueBits > 8 ||
        request.alphaBits > 8 || request.depthBits > 24 || request.stencilBits > 8)
        return false;
    state().format = request;
    if (granted) *granted = request;
    return true;
}

bool grantedPixelFormat(PixelFormatRequest& f) {
    if (emscripten_webgl_get_current_context() <= 0) return false;
    f = state().format;
    f.redBits = f.greenBits = f.blueBits = 8;
    f.depthBits = 24;
    return true;
}

GLContext createGLContext(Window window) {
    if (!alive(window)) return nullptr;
    const PixelFormatRequest& f = state().format;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE; // a window's pixels are opaque
    attributes.depth = f.depthBits > 0;
    attributes.stencil = f.stencilBits > 0;
    attributes.antialias = f.samples > 0;
    attributes.premultipliedAlpha = EM_TRUE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_TRUE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(CANVAS, &attributes);
    if (context <= 0) {
        fprintf(stderr, "The page could not create a WebGL 2 context (%d)\n", (int)context);
        return nullptr;
    }
    return new GLContextRecord{context};
}

bool makeCurrent(Window window, GLContext context) {
    if (!context) return emscripten_webgl_make_context_current(0) == EMSCRIPTEN_RESULT_SUCCESS;
    if (!alive(window)) return false;
    return emscripten_webgl_make_context_current(context->context) == EMSCRIPTEN_RESULT_SUCCESS;
}

void deleteGLContext(GLContext context) {
    if (!context) return;
    emscripten_webgl_destroy_context(context->context);
    delete context;
}

void* getProcAddress(const char*) {
    return nullptr; // the render layer's GL ES layer answers on the web
}

void swapBuffers(Window window) {
    if (!alive(window)) return;
    // The browser shows what was drawn once the page's code returns to it.
    if (!state().desktop.empty()) offerNewFiles(state().desktop.c_str());
    waitForFrame();
}

// The browser's frames come at the display's rate: there is no drawing without the wait.
bool setSwapInterval(int interval) {
    return interval == 1;
}

bool swapIntervalInForce(int&) {
    return false;
}

const char* windowSystemExtensions() {
    return "WGL_ARB_pixel_format WGL_EXT_swap_control";
}

} // namespace platform

// The page's fullscreen button: what Alt+Enter does.
extern "C" EMSCRIPTEN_KEEPALIVE void dofWebToggleFullscreen() {
    using namespace platform;
    WindowRecord* w = activeWindow();
    if (!w) return;
    pressAndRelease(w, VK_RETURN, true);
}
