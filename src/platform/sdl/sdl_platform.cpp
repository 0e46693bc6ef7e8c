// The real platform on SDL2: native windows, SDL's events turned into the window queue's
// messages (window_queue.h keeps the queue, the message orders and the held keys), mouse
// look, the message box, display modes, clipboard and the OpenGL context. Folders, clocks
// and the settings file come from native_platform.cpp and file_settings.cpp.
//
// SDL facts this file works around:
// - GL attributes must be set before the SDL window exists, and on X11 the visual is
//   chosen then: a different pixel format means a new native window (hidden from the
//   caller, who keeps the same Window handle).
// - SDL_BITSPERPIXEL says 24 for the usual 32-bit desktop: bytes per pixel x 8 is used.
// - A warp of the pointer reports its motion late. While the cursor is hidden the mouse
//   runs in relative mode and this file keeps a virtual pointer: each motion moves it by
//   the relative amount, and setCursorPos puts it back at once with one move message.
//   Motion is therefore translated only when it is taken from SDL's queue, one event
//   at a time, so every move is measured from where the previous one left the pointer.
#include "platform/native.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "platform/window_queue.h"

#include <signal.h>
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

struct WindowRecord {
    SDL_Window* sdl;
    Uint32 id;
    WindowStyle style;
    std::string title;
    PixelFormatRequest format; // what the native window was created with
    // Where the client area was asked to go. A window manager puts its frame there, and
    // the client lands lower and further right by the decorations; once their size is
    // known (at the first move), the window is moved once so the client is where asked.
    bool placing;
    int placeX, placeY;
    int askedWidth, askedHeight;
    Uint32 placeDeadline; // the first placement is expected within this time
};

struct GLContextRecord {
    SDL_GLContext context;
};

namespace {

struct State {
    bool started = false;
    WindowQueue queue;
    std::vector<WindowRecord*> windows; // kept until exit: handles stay valid
    bool relative = false;
    int pointerX = 0, pointerY = 0; // the virtual pointer, client coordinates
    SDL_Keycode lastKeySym = 0;     // the last key pressed, for the text it types
    Uint16 lastKeyMod = 0;
    bool modeSet = false;
    SDL_DisplayMode mode{};
    PixelFormatRequest format{8, 8, 8, 8, 24, 0, 0};
};

State& state() {
    static State s;
    return s;
}

bool alive(Window window) {
    return state().queue.alive(window);
}

WindowRecord* findWindow(Uint32 id) {
    for (WindowRecord* w : state().windows)
        if (alive(w) && w->id == id) return w;
    return nullptr;
}

WindowRecord* activeWindow() {
    return state().queue.active();
}

// ---- Keys ----
unsigned virtualKey(const SDL_Keysym& keysym) {
    SDL_Keycode sym = keysym.sym;
    switch (keysym.scancode) {
    case SDL_SCANCODE_KP_0:
        return VK_NUMPAD0;
    case SDL_SCANCODE_KP_1:
        return VK_NUMPAD0 + 1;
    case SDL_SCANCODE_KP_2:
        return VK_NUMPAD0 + 2;
    case SDL_SCANCODE_KP_3:
        return VK_NUMPAD0 + 3;
    case SDL_SCANCODE_KP_4:
        return VK_NUMPAD0 + 4;
    case SDL_SCANCODE_KP_5:
        return VK_NUMPAD0 + 5;
    case SDL_SCANCODE_KP_6:
        return VK_NUMPAD0 + 6;
    case SDL_SCANCODE_KP_7:
        return VK_NUMPAD0 + 7;
    case SDL_SCANCODE_KP_8:
        return VK_NUMPAD0 + 8;
    case SDL_SCANCODE_KP_9:
        return VK_NUMPAD0 + 9;
    case SDL_SCANCODE_KP_PLUS:
        return VK_ADD;
    case SDL_SCANCODE_KP_MINUS:
        return VK_SUBTRACT;
    case SDL_SCANCODE_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDL_SCANCODE_KP_DIVIDE:
        return VK_DIVIDE;
    case SDL_SCANCODE_KP_PERIOD:
        return VK_DECIMAL;
    case SDL_SCANCODE_KP_COMMA:
        return VK_SEPARATOR;
    case SDL_SCANCODE_KP_ENTER:
        return VK_RETURN;
    default:
        break;
    }
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (unsigned)(sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (unsigned)(sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + (unsigned)(sym - SDLK_F1);
    switch (sym) {
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_RETURN:
        return VK_RETURN;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    default:
        return 0;
    }
}

// Typed UTF-8 text becomes one MSG_CHAR per Latin-1 character.
void translateText(Window window, const char* text) {
    for (char c : utf8ToLatin1(text))
        state().queue.typed(window, (unsigned char)c);
}

// Whether typed text belongs to a key pressed with Ctrl or with a real Alt, and so is
// no character. X11 reports AltGr (ISO_Level3_Shift) as a right Alt, so Alt alone does
// not tell: with a real Alt the text is the key's own character (X applies no Alt to
// text), while AltGr gives the key's third-level character (AltGr+Q gives "@" on a
// German layout), which is then typed.
bool textOfAKeyCombination(const char* text) {
    const State& s = state();
    if (s.lastKeyMod & KMOD_CTRL) return true;
    if (!(s.lastKeyMod & KMOD_ALT)) return false;
    // SDL names a character key by its unshifted character (a Unicode code point);
    // Shift may have made it a capital.
    const std::string typed = utf8ToLatin1(text);
    if (typed.size() != 1) return false;
    const unsigned c = (unsigned char)typed[0];
    const bool capital = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    return (SDL_Keycode)c == s.lastKeySym || (capital && (SDL_Keycode)(c + 32) == s.lastKeySym);
}

void windowRectangle(WindowRecord* w, int& x, int& y, int& width, int& height) {
    SDL_GetWindowPosition(w->sdl, &x, &y);
    SDL_GetWindowSize(w->sdl, &width, &height);
}

void pushPositionChanged(WindowRecord* w, bool noSize) {
    Message m = makeMessage(w, MSG_WINDOW_POS_CHANGED);
    windowRectangle(w, m.x, m.y, m.width, m.height);
    m.noSize = noSize;
    m.maximized = (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MAXIMIZED) != 0;
    state().queue.post(m);
}

// True when the window was moved to put its client area where it was asked to go. Only
// the window manager's first placement is corrected, recognised by its signature: the
// frame at the asked place, so the client lies off it by exactly the decorations. Moves
// of any other kind (the user's, or a window manager placing windows its own way) stand.
bool correctPlacement(WindowRecord* w) {
    if (SDL_TICKS_PASSED(SDL_GetTicks(), w->placeDeadline)) {
        w->placing = false;
        return false;
    }
    int top, left, bottom, right;
    if (SDL_GetWindowBordersSize(w->sdl, &top, &left, &bottom, &right) != 0) return false;
    if (top == 0 && left == 0) return false; // no decorations, or not known yet
    w->placing = false;
    int x, y;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    if (x != w->placeX + left || y != w->placeY + top) return false;
    // The title bar stays on the screen: a client area asked for at the very top-left
    // (as on a first run) goes just below and right of it instead.
    int targetX = w->placeX, targetY = w->placeY;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(w->sdl), &usable) == 0) {
        if (targetX < usable.x + left) targetX = usable.x + left;
        if (targetY < usable.y + top) targetY = usable.y + top;
    }
    if (x == targetX && y == targetY) return false;
    if (SDL_GetWindowFlags(w->sdl) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return false;
    SDL_SetWindowPosition(w->sdl, targetX, targetY);
    return true;
}

void updateRelativeMode() {
    State& s = state();
    bool wanted = s.queue.cursorCount() < 0 && activeWindow() != nullptr;
    if (wanted == s.relative) return;
    if (SDL_SetRelativeMouseMode(wanted ? SDL_TRUE : SDL_FALSE) == 0 || !wanted)
        s.relative = wanted;
    SDL_ShowCursor(s.queue.cursorCount() >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

// Turns one SDL event into zero or more queued messages.
void translate(const SDL_Event& event) {
    State& s = state();
    switch (event.type) {
    case SDL_QUIT: {
        // The desktop session or a signal asks the program to end: close its window.
        WindowRecord* w = activeWindow();
        if (w) s.queue.post(makeMessage(w, MSG_CLOSE));
        break;
    }
    case SDL_WINDOWEVENT: {
        WindowRecord* w = findWindow(event.window.windowID);
        if (!w) break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            s.queue.post(makeMessage(w, MSG_CLOSE));
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (w->placing && correctPlacement(w)) break; // the corrected move follows
            pushPositionChanged(w, true);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            pushPositionChanged(w, false);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            s.queue.focusLost(w);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.type == SDL_KEYDOWN) {
            s.lastKeySym = event.key.keysym.sym;
            s.lastKeyMod = event.key.keysym.mod;
        }
        WindowRecord* w = findWindow(event.key.windowID);
        if (!w) w = activeWindow();
        if (!w) break;
        unsigned key = virtualKey(event.key.keysym);
        if (!key) break;
        if (event.type == SDL_KEYUP) {
            s.queue.keyReleased(w, key);
            break;
        }
        bool alt = (event.key.keysym.mod & KMOD_ALT) != 0 || key == VK_MENU;
        s.queue.keyPressed(w, key, isSystemKey(key, alt), alt, event.key.repeat != 0);
        break;
    }
    case SDL_TEXTINPUT: {
        WindowRecord* w = findWindow(event.text.windowID);
        if (!w) w = activeWindow();
        if (w && !textOfAKeyCombination(event.text.text)) translateText(w, event.text.text);
        break;
    }
    case SDL_MOUSEMOTION: {
        WindowRecord* w = findWindow(event.motion.windowID);
        if (!w) w = activeWindow();
        if (!w) break;
        if (s.relative) {
            s.pointerX += event.motion.xrel;
            s.pointerY += event.motion.yrel;
        } else {
            s.pointerX = event.motion.x;
            s.pointerY = event.motion.y;
        }
        Message m = makeMessage(w, MSG_MOUSE_MOVE);
        m.x = s.pointerX;
        m.y = s.pointerY;
        s.queue.post(m);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        WindowRecord* w = findWindow(event.button.windowID);
        if (!w) w = activeWindow();
        if (!w) break;
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        MessageType type;
        if (event.button.button == SDL_BUTTON_LEFT)
            type = down ? MSG_LBUTTON_DOWN : MSG_LBUTTON_UP;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            type = down ? MSG_RBUTTON_DOWN : MSG_RBUTTON_UP;
        else
            break;
        Message m = makeMessage(w, type);
        if (s.relative) {
            m.x = s.pointerX;
            m.y = s.pointerY;
        } else {
            m.x = event.button.x;
            m.y = event.button.y;
        }
        s.queue.post(m);
        break;
    }
    default:
        break;
    }
}

void applyAttributes(const PixelFormatRequest& f) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, f.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, f.samples > 0 ? f.samples : 0);
}

// Makes a popup window fullscreen in the switched mode, when one is set. A window smaller
// than the mode, in a mode that is the desktop's own, needs no switch: it stays a
// borderless window of its own size, as a popup window over a switched display would be.
// A mode of another size than the window makes the window take the mode's size.
void enterFullscreen(WindowRecord* w) {
    State& s = state();
    if (!s.modeSet || w->style != STYLE_POPUP) return;
    SDL_DisplayMode desktop;
    bool desktopMode = SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == s.mode.w &&
                       desktop.h == s.mode.h;
    if (desktopMode && (w->askedWidth != s.mode.w || w->askedHeight != s.mode.h)) return;
    if (SDL_SetWindowDisplayMode(w->sdl, &s.mode) != 0 ||
        SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN) != 0)
        fprintf(stderr, "Fullscreen mode failed: %s\n", SDL_GetError());
}

SDL_Window* createNative(const char* title, WindowStyle style, int x, int y, int width, int height,
                         const PixelFormatRequest& format) {
    applyAttributes(format);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= style == STYLE_POPUP ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
    return SDL_CreateWindow(title, x, y, width, height, flags);
}

void shutdown() {
    State& s = state();
    for (WindowRecord* w : s.windows) {
        if (w->sdl) SDL_DestroyWindow(w->sdl);
        delete w;
    }
    s.windows.clear();
    if (s.started) SDL_Quit();
    s.started = false;
}

// SDL answers other programs' requests for its clipboard by writing a property on their
// window and sending them an event. A requester that has gone meanwhile (a reader killed by
// a time limit) makes the server answer BadWindow, and Xlib's default handler, which SDL's
// own ends in, exits the program. Those two errors are dropped; every other goes on to SDL.
XErrorHandler sdlXErrorHandler = nullptr;

int dropVanishedRequestorErrors(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow &&
        (error->request_code == X_ChangeProperty || error->request_code == X_SendEvent))
        return 0;
    return sdlXErrorHandler ? sdlXErrorHandler(display, error) : 0;
}

void guardClipboardAnswers() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && strcmp(driver, "x11") == 0)
        sdlXErrorHandler = XSetErrorHandler(dropVanishedRequestorErrors);
}

} // namespace

// ---- Windows and messages ------------------------------------------------------------
bool registerWindowClass(const char* className, WindowProcedure procedure) {
    State& s = state();
    if (!s.started) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            fprintf(stderr, "SDL could not start: %s\n", SDL_GetError());
            return false;
        }
        s.started = true;
        guardClipboardAnswers();
        atexit(shutdown);
    }
    s.queue.registerClass(className, procedure);
    return true;
}

Window createWindow(const char* className, const char* title, WindowStyle style, int x, int y,
                    int width, int height) {
    State& s = state();
    WindowProcedure procedure = s.queue.classProcedure(className);
    if (!s.started || !procedure) return nullptr;
    SDL_Window* sdl = createNative(title, style, x, y, width, height, s.format);
    if (!sdl) {
        fprintf(stderr, "SDL could not create the window: %s\n", SDL_GetError());
        return nullptr;
    }
    WindowRecord* w = new WindowRecord{sdl,
                                       SDL_GetWindowID(sdl),
                                       style,
                                       title,
                                       s.format,
                                       style == STYLE_OVERLAPPED,
                                       x,
                                       y,
                                       width,
                                       height,
                                       SDL_GetTicks() + 2000};
    s.windows.push_back(w);
    s.queue.add(w, procedure);
    enterFullscreen(w);
    SDL_ShowWindow(sdl);
    SDL_RaiseWindow(sdl);
    s.pointerX = width / 2;
    s.pointerY = height / 2;

    s.queue.deliver(makeMessage(w, MSG_CREATE));
    int wx, wy, wwidth, wheight, clientWidth, clientHeight;
    windowRectangle(w, wx, wy, wwidth, wheight);
    getClientRect(w, clientWidth, clientHeight);
    s.queue.deliverPlacement(w, wx, wy, wwidth, wheight, clientWidth, clientHeight);
    updateRelativeMode();
    return w;
}

void destroyWindow(Window window) {
    if (!alive(window)) return;
    state().queue.deliver(makeMessage(window, MSG_DESTROY));
    SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
    state().queue.remove(window);
    updateRelativeMode();
}

bool setWindowText(Window window, const char* text) {
    if (!alive(window)) return false;
    window->title = text;
    SDL_SetWindowTitle(window->sdl, text);
    return true;
}

void getClientRect(Window window, int& width, int& height) {
    width = height = 0;
    if (!alive(window)) return;
    SDL_GL_GetDrawableSize(window->sdl, &width, &height);
}

void clientToScreen(Window window, int& x, int& y) {
    if (!alive(window)) return;
    int wx, wy;
    SDL_GetWindowPosition(window->sdl, &wx, &wy);
    x += wx;
    y += wy;
}

void postCloseMessage(Window window) {
    state().queue.postClose(window);
}

void postQuitMessage(int exitCode) {
    state().queue.postQuit(exitCode);
}

bool peekMessage(Message& message) {
    State& s = state();
    if (s.queue.empty() && s.started) {
        SDL_PumpEvents();
        SDL_Event event;
        while (s.queue.empty() &&
               SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            translate(event);
    }
    return s.queue.take(message);
}

void dispatchMessage(const Message& message) {
    state().queue.dispatch(message);
}

// ---- Cursor and keyboard state ----------------------------------------------------
int showCursor(bool show) {
    State& s = state();
    int count = s.queue.countCursor(show);
    if (s.started) {
        SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
        updateRelativeMode();
    }
    return count;
}

void setCursorPos(int x, int y) {
    State& s = state();
    WindowRecord* w = activeWindow();
    if (!w) return;
    int cx = x, cy = y, wx, wy;
    SDL_GetWindowPosition(w->sdl, &wx, &wy);
    cx -= wx;
    cy -= wy;
    if (!s.relative) SDL_WarpMouseInWindow(w->sdl, cx, cy);
    s.pointerX = cx;
    s.pointerY = cy;
    Message m = makeMessage(w, MSG_MOUSE_MOVE);
    m.x = cx;
    m.y = cy;
    s.queue.post(m);
}

bool isKeyDown(unsigned key) {
    return state().queue.keyHeld(key);
}

// ---- Message box --------------------------------------------------------------------
static bool isAscii(const char* text) {
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        if (*p >= 0x80) return false;
    return true;
}

void errorBox(const char* text, const char* caption) {
    fprintf(stderr, "%s: %s\n", caption, text);
    fflush(stderr);
    State& s = state();
    bool relative = s.relative;
    if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
    // SDL's X11 box takes its title encoding from the user's locale, and under C.UTF-8
    // it labels WM_NAME with an encoding nothing can decode, so tools that find windows
    // by their title (xdotool, older window managers) never see the box. Plain ASCII
    // needs no locale: show it under the C locale, which gives an ordinary title.
    bool ascii = isAscii(text) && isAscii(caption);
    const char* userLocale = getenv("LC_ALL");
    std::string savedLocale = userLocale ? userLocale : "";
    if (ascii) setenv("LC_ALL", "C", 1);
    // While the box waits for its click, SDL's own handlers would turn a SIGTERM or a
    // SIGINT into a quit event that nobody reads until then: a program told to end must
    // end, so the two signals take their usual course meanwhile (the box goes with it).
    struct sigaction usual = {}, term = {}, interrupt = {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(SIGTERM, &usual, &term);
    sigaction(SIGINT, &usual, &interrupt);
    // Where no box can be shown the program goes on as if the user had dismissed it.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0) {
        fprintf(stderr, "%s: the message box could not be shown: %s\n", caption, SDL_GetError());
        fflush(stderr);
    }
    sigaction(SIGTERM, &term, nullptr);
    sigaction(SIGINT, &interrupt, nullptr);
    if (ascii) {
        if (userLocale)
            setenv("LC_ALL", savedLocale.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    if (relative) SDL_SetRelativeMouseMode(SDL_TRUE);
}

// ---- Display modes -------------------------------------------------------------------
bool enumDisplayModes(unsigned index, DisplayModeRecord& mode) {
    if (!state().started) return false;
    int count = SDL_GetNumDisplayModes(0);
    if (count < 0 || index >= (unsigned)count) return false;
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, (int)index, &m) != 0) return false;
    mode.width = m.w;
    mode.height = m.h;
    mode.bitsPerPixel = (int)SDL_BYTESPERPIXEL(m.format) * 8;
    mode.refreshRate = m.refresh_rate;
    mode.platformData = (int)index;
    return true;
}

bool changeDisplayMode(const DisplayModeRecord& mode) {
    State& s = state();
    if (!s.started) return false;
    SDL_DisplayMode m;
    if (mode.platformData < 0 || SDL_GetDisplayMode(0, mode.platformData, &m) != 0) return false;
    if (m.w != mode.width || m.h != mode.height) return false;
    s.mode = m;
    s.modeSet = true;
    WindowRecord* w = activeWindow();
    if (w) enterFullscreen(w);
    return true;
}

bool desktopArea(unsigned index, int& x, int& y, int& width, int& height) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || index >= (unsigned)SDL_GetNumVideoDisplays()) return false;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds((int)index, &usable) != 0) return false;
    x = usable.x;
    y = usable.y;
    width = usable.w;
    height = usable.h;
    return true;
}

void maximizeWindow(Window window) {
    if (alive(window)) SDL_MaximizeWindow(window->sdl);
}

bool restoreDisplayMode() {
    State& s = state();
    s.modeSet = false;
    bool ok = true;
    for (WindowRecord* w : s.windows)
        if (alive(w) && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN))
            ok = SDL_SetWindowFullscreen(w->sdl, 0) == 0 && ok;
    return ok;
}

// ---- Clocks -----------------------------------------------------------------------
uint64_t performanceCounter() {
    return native::monotonicNanoseconds();
}
uint64_t performanceFrequency() {
    return 1000000000u;
}

// ---- Clipboard and folders ----------------------------------------------------------
// SDL's clipboard text is UTF-8 (offered as UTF8_STRING on X11); ours is Latin-1.
bool setClipboardText(const char* text) {
    return state().started && SDL_SetClipboardText(latin1ToUtf8(text).c_str()) == 0;
}

char* getClipboardText() {
    if (!state().started || !SDL_HasClipboardText()) return nullptr;
    char* text = SDL_GetClipboardText();
    if (!text) return nullptr;
    std::string latin1 = utf8ToLatin1(text);
    SDL_free(text);
    return latin1.empty() ? nullptr : strdup(latin1.c_str());
}

// ---- OpenGL ---------------------------------------------------------------------
void setPixelFormat(const PixelFormatRequest& request) {
    state().format = request;
}

bool setWindowPixelFormat(Window window, const PixelFormatRequest& request,
                          PixelFormatRequest* granted) {
    if (!alive(window)) return false;
    if (!samePixelFormat(window->format, request)) {
        // The visual is fixed when the native window is made: make a new one in its place,
        // at the same place and size, and keep the caller's handle.
        int x, y, width, height;
        windowRectangle(window, x, y, width, height);
        bool fullscreen = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_Window* replacement =
            createNative(window->title.c_str(), window->style, x, y, width, height, request);
        if (!replacement) {
            applyAttributes(window->format);
            return false;
        }
        SDL_DestroyWindow(window->sdl);
        window->sdl = replacement;
        window->id = SDL_GetWindowID(replacement);
        window->format = request;
        if (fullscreen) enterFullscreen(window);
        SDL_ShowWindow(replacement);
        SDL_RaiseWindow(replacement);
        // Events the old native window still had queued name an id that no longer exists
        // and are dropped; the new one's creation events describe the same rectangle.
    }
    if (granted) *granted = request;
    return true;
}

bool grantedPixelFormat(PixelFormatRequest& f) {
    if (!SDL_GL_GetCurrentContext()) return false;
    int buffers = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &f.redBits);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &f.greenBits);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &f.blueBits);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &f.alphaBits);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &f.depthBits);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &f.stencilBits);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &f.samples);
    if (!buffers) f.samples = 0;
    return true;
}

GLContext createGLContext(Window window) {
    if (!alive(window)) return nullptr;
    applyAttributes(window->format);
    SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
    if (!context) {
        fprintf(stderr, "SDL could not create the OpenGL context: %s\n", SDL_GetError());
        return nullptr;
    }
    return new GLContextRecord{context};
}

bool makeCurrent(Window window, GLContext context) {
    if (!context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    if (!alive(window)) return false;
    return SDL_GL_MakeCurrent(window->sdl, context->context) == 0;
}

void deleteGLContext(GLContext context) {
    if (!context) return;
    SDL_GL_DeleteContext(context->context);
    delete context;
}

void* getProcAddress(const char* name) {
    return state().started ? SDL_GL_GetProcAddress(name) : nullptr;
}

void swapBuffers(Window window) {
    if (alive(window)) SDL_GL_SwapWindow(window->sdl);
}

bool setSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

bool swapIntervalInForce(int& interval) {
    if (!SDL_GL_GetCurrentContext()) return false;
    interval = SDL_GL_GetSwapInterval();
    return true;
}

const char* windowSystemExtensions() {
    return "WGL_ARB_pixel_format WGL_ARB_multisample WGL_EXT_swap_control";
}

} // namespace platform
