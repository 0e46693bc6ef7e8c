// The platform on Windows: the Win32 API and WGL. Windows and their message queue (user32),
// the cursor, the message box, display modes (EnumDisplaySettingsA / ChangeDisplaySettingsA),
// the clipboard as CF_TEXT, the performance counter (kernel32), the WGL context with its
// pixel-format and swap-control extensions (opengl32, gdi32). Folders and the time-stamp
// counter come from native_platform.cpp; the settings store is the registry
// (registry_settings.cpp). The queue, the message orders and the held keys are the shared
// window queue's (window_queue.h).
//
// How the system's model maps onto the interface:
// - The window procedure of every class is one function here. It turns the system's
//   messages into Message records and queues them; peekMessage hands them out one at a time
//   and dispatchMessage gives them to the class's procedure. The messages that the
//   interface delivers inside a call (MSG_CREATE inside createWindow, MSG_DESTROY inside
//   destroyWindow) go to the procedure at once.
// - Inside createWindow the system sends size and position messages in an order of its own
//   (and again when the window is shown); they are not passed on. Once the window is shown,
//   createWindow delivers MSG_WINDOW_POS_CHANGED and MSG_SIZE from the window as it is.
// - Sizes and places are the client area's, in screen coordinates, as createWindow takes
//   them, so a stored rectangle round-trips. The frame goes around it; a client area so
//   near the top-left corner that the caption would leave the work area is moved in.
// - Messages the program does not want from the default procedure stay away from it: every
//   system key (F10 and Alt+Space do nothing; Alt+F4 asks to close, as the close button
//   does), closing (the program decides), and
//   position changes (which the default procedure would turn into WM_SIZE and WM_MOVE).
// - The clipboard holds the program's Latin-1 text as CF_UNICODETEXT (exact) and CF_TEXT,
//   the same characters in the system's ANSI code page (as far as it has them).
// - Text for the system (titles, message boxes) goes through the wide calls: it may hold
//   a path, which is UTF-8.
// The interface first: its key names are the system's, which <windows.h> then defines
// as macros of the same values.
#include "foundation/native_path.h"
#include "platform/native.h"
#include "platform/platform.h"
#include "platform/window_queue.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

struct WindowRecord {
    HWND hwnd = nullptr;
    HDC dc = nullptr;
    bool creating = false;  // inside createWindow: size and position messages are held back
    bool replacing = false; // the native window is being swapped for one of another format
    WindowStyle style = STYLE_OVERLAPPED;
    std::string className;
    PixelFormatRequest format{};
    int pixelFormat = 0; // 0: none set yet
};

struct GLContextRecord {
    HGLRC context;
};

namespace {

// WGL names from the ARB_pixel_format, ARB_multisample and EXT_swap_control specifications.
enum : int {
    WGL_DRAW_TO_WINDOW_ARB = 0x2001,
    WGL_ACCELERATION_ARB = 0x2003,
    WGL_SUPPORT_OPENGL_ARB = 0x2010,
    WGL_DOUBLE_BUFFER_ARB = 0x2011,
    WGL_PIXEL_TYPE_ARB = 0x2013,
    WGL_RED_BITS_ARB = 0x2015,
    WGL_GREEN_BITS_ARB = 0x2017,
    WGL_BLUE_BITS_ARB = 0x2019,
    WGL_ALPHA_BITS_ARB = 0x201B,
    WGL_DEPTH_BITS_ARB = 0x2022,
    WGL_STENCIL_BITS_ARB = 0x2023,
    WGL_FULL_ACCELERATION_ARB = 0x2027,
    WGL_TYPE_RGBA_ARB = 0x202B,
    WGL_SAMPLE_BUFFERS_ARB = 0x2041,
    WGL_SAMPLES_ARB = 0x2042,
};

typedef const char*(WINAPI* GetExtensionsStringARB)(HDC);
typedef const char*(WINAPI* GetExtensionsStringEXT)(void);
typedef BOOL(WINAPI* ChoosePixelFormatARB)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);
typedef BOOL(WINAPI* GetPixelFormatAttribivARB)(HDC, int, int, UINT, const int*, int*);
typedef BOOL(WINAPI* SwapIntervalEXT)(int);

// What the probe context found out about the driver's window-system side.
struct WglInfo {
    bool probed = false;
    std::string extensions; // the real WGL extension string
    std::string offered;    // the part of it this platform gives (windowSystemExtensions)
    bool pixelFormat = false, multisample = false, swapControl = false;
    ChoosePixelFormatARB choosePixelFormat = nullptr;
    GetPixelFormatAttribivARB getPixelFormatAttrib = nullptr;
};

struct State {
    bool started = false;
    HINSTANCE instance = nullptr;
    WindowQueue queue;
    std::vector<WindowRecord*> windows; // kept until exit: handles stay valid
    PixelFormatRequest format{8, 8, 8, 8, 24, 0, 0};
    WglInfo wgl;
};

State& state() {
    static State s;
    return s;
}

bool alive(Window window) {
    return state().queue.alive(window);
}

// The program's text for the system's wide calls: UTF-8 (paths in messages), else Latin-1.
std::wstring wideText(const char* text) {
    std::u16string w = utf8ToUtf16(text ? text : "");
    return std::wstring(w.begin(), w.end());
}

WindowRecord* activeWindow() {
    return state().queue.active();
}

DWORD windowStyle(WindowStyle style) {
    DWORD common = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return (style == STYLE_POPUP ? WS_POPUP : WS_OVERLAPPEDWINDOW) | common;
}

// The client area's rectangle in screen coordinates.
void clientRectangle(HWND hwnd, int& x, int& y, int& width, int& height) {
    RECT r{};
    GetClientRect(hwnd, &r);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    x = origin.x;
    y = origin.y;
    width = r.right - r.left;
    height = r.bottom - r.top;
}

// Turns one message of a window into the interface's terms. True when it was handled here
// (and must not reach the default procedure).
bool translate(WindowRecord* w, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = state();
    switch (message) {
    case WM_CREATE:
        if (!w->replacing) s.queue.deliver(makeMessage(w, MSG_CREATE));
        return true;
    case WM_DESTROY:
        if (!w->replacing) s.queue.deliver(makeMessage(w, MSG_DESTROY));
        return true;
    case WM_CLOSE:
        s.queue.post(makeMessage(w, MSG_CLOSE));
        return true;
    case WM_WINDOWPOSCHANGED: {
        const WINDOWPOS* pos = (const WINDOWPOS*)lParam;
        // A minimised window lies far off the screen at no size: nothing to store.
        if (w->creating || w->replacing || IsIconic(w->hwnd)) return true;
        if ((pos->flags & SWP_NOSIZE) && (pos->flags & SWP_NOMOVE)) return true;
        Message m = makeMessage(w, MSG_WINDOW_POS_CHANGED);
        clientRectangle(w->hwnd, m.x, m.y, m.width, m.height);
        m.noSize = (pos->flags & SWP_NOSIZE) != 0;
        m.maximized = IsZoomed(w->hwnd) != 0;
        s.queue.post(m);
        return true;
    }
    case WM_SIZE:
        if (w->creating || w->replacing || wParam == SIZE_MINIMIZED) return true;
        {
            Message m = makeMessage(w, MSG_SIZE);
            m.width = LOWORD(lParam);
            m.height = HIWORD(lParam);
            s.queue.post(m);
        }
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        unsigned key = (unsigned)wParam & 0xFF;
        bool repeat = (lParam & (1 << 30)) != 0;
        bool alt = (lParam & (1 << 29)) != 0;
        if (message == WM_SYSKEYDOWN && key == VK_F4 && alt) {
            // Alt+F4 closes every window of the system: the same request as the close
            // button, in fullscreen too (where there is no button). Once for a held key.
            if (!repeat) s.queue.post(makeMessage(w, MSG_CLOSE));
            return true;
        }
        s.queue.keyPressed(w, key, message == WM_SYSKEYDOWN, alt, repeat);
        return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        s.queue.keyReleased(w, (unsigned)wParam & 0xFF);
        return true;
    }
    case WM_CHAR:
        // Typed text only: the control characters that Enter, Tab, Backspace or Ctrl+letter
        // also produce are keys, which arrive as such.
        if (wParam >= 32 && wParam < 256 && wParam != 127) s.queue.typed(w, (unsigned char)wParam);
        return true;
    case WM_SYSCHAR:
        return true; // the default procedure would beep or open the system menu
    case WM_KILLFOCUS:
        s.queue.focusLost(w);
        return false;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        MessageType type = message == WM_MOUSEMOVE     ? MSG_MOUSE_MOVE
                           : message == WM_LBUTTONDOWN ? MSG_LBUTTON_DOWN
                           : message == WM_LBUTTONUP   ? MSG_LBUTTON_UP
                           : message == WM_RBUTTONDOWN ? MSG_RBUTTON_DOWN
                                                       : MSG_RBUTTON_UP;
        Message m = makeMessage(w, type);
        // Signed: during mouse look the pointer may be left of or above the client area.
        m.x = (short)LOWORD(lParam);
        m.y = (short)HIWORD(lParam);
        s.queue.post(m);
        return true;
    }
    default:
        return false;
    }
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const CREATESTRUCTA* create = (const CREATESTRUCTA*)lParam;
        WindowRecord* w = (WindowRecord*)create->lpCreateParams;
        if (w) {
            w->hwnd = hwnd;
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)w);
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    WindowRecord* w = (WindowRecord*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    if (!w || w->hwnd != hwnd) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    if (translate(w, message, wParam, lParam)) return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The outer rectangle for a client area at (x, y), kept inside the work area's top-left
// corner so the caption stays reachable.
RECT outerRectangle(WindowStyle style, int x, int y, int width, int height) {
    RECT r{x, y, x + width, y + height};
    AdjustWindowRectEx(&r, windowStyle(style), FALSE, 0);
    if (style == STYLE_OVERLAPPED) {
        RECT work{};
        if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
            if (r.left < work.left) OffsetRect(&r, work.left - r.left, 0);
            if (r.top < work.top) OffsetRect(&r, 0, work.top - r.top);
        }
    }
    return r;
}

HWND createNative(WindowRecord* w, const char* title, int x, int y, int width, int height) {
    RECT r = outerRectangle(w->style, x, y, width, height);
    return CreateWindowExA(0, w->className.c_str(), title, windowStyle(w->style), r.left, r.top,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, state().instance,
                           w);
}

void fillDescriptor(PIXELFORMATDESCRIPTOR& d, const PixelFormatRequest& f) {
    d = PIXELFORMATDESCRIPTOR{};
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    d.iPixelType = PFD_TYPE_RGBA;
    d.cColorBits = (BYTE)(f.alphaBits > 0 ? 32 : 24);
    d.cAlphaBits = (BYTE)f.alphaBits;
    d.cDepthBits = (BYTE)f.depthBits;
    d.cStencilBits = (BYTE)f.stencilBits;
    d.iLayerType = PFD_MAIN_PLANE;
}

LRESULT CALLBACK probeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A context on a hidden window of its own, made once, to learn the WGL extensions and
// fetch the pixel-format entry points before the real window gets its format.
void probeWgl() {
    State& s = state();
    if (s.wgl.probed) return;
    s.wgl.probed = true;
    WNDCLASSA probeClass{};
    probeClass.lpfnWndProc = probeProc;
    probeClass.hInstance = s.instance;
    probeClass.lpszClassName = "PFrmt";
    RegisterClassA(&probeClass); // fails harmlessly when registered already
    HWND probe =
        CreateWindowExA(0, "PFrmt", "PFormat", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                        8, 8, nullptr, nullptr, s.instance, nullptr);
    if (!probe) return;
    HDC previousDC = wglGetCurrentDC();
    HGLRC previousContext = wglGetCurrentContext();
    HDC dc = GetDC(probe);
    PIXELFORMATDESCRIPTOR d;
    fillDescriptor(d, s.format);
    int format = ChoosePixelFormat(dc, &d);
    HGLRC context = nullptr;
    if (format && SetPixelFormat(dc, format, &d)) context = wglCreateContext(dc);
    if (context && wglMakeCurrent(dc, context)) {
        const char* text = nullptr;
        if (auto arb =
                (GetExtensionsStringARB)(void*)wglGetProcAddress("wglGetExtensionsStringARB"))
            text = arb(dc);
        else if (auto ext =
                     (GetExtensionsStringEXT)(void*)wglGetProcAddress("wglGetExtensionsStringEXT"))
            text = ext();
        s.wgl.extensions = text ? text : "";
        auto has = [&](const char* name) {
            std::string padded = " " + s.wgl.extensions + " ";
            return padded.find(std::string(" ") + name + " ") != std::string::npos;
        };
        s.wgl.pixelFormat = has("WGL_ARB_pixel_format");
        s.wgl.multisample = has("WGL_ARB_multisample");
        s.wgl.swapControl = has("WGL_EXT_swap_control");
        if (s.wgl.pixelFormat) {
            s.wgl.choosePixelFormat =
                (ChoosePixelFormatARB)(void*)wglGetProcAddress("wglChoosePixelFormatARB");
            s.wgl.getPixelFormatAttrib =
                (GetPixelFormatAttribivARB)(void*)wglGetProcAddress("wglGetPixelFormatAttribivARB");
        }
        for (const char* name :
             {"WGL_ARB_pixel_format", "WGL_ARB_multisample", "WGL_EXT_swap_control"})
            if (has(name)) s.wgl.offered += (s.wgl.offered.empty() ? "" : " ") + std::string(name);
    }
    wglMakeCurrent(previousDC, previousContext);
    if (context) wglDeleteContext(context);
    ReleaseDC(probe, dc);
    DestroyWindow(probe);
}

// The pixel format for a request: wglChoosePixelFormatARB where the driver has it, else
// ChoosePixelFormat with the descriptor. 0 when there is none.
int choosePixelFormat(HDC dc, const PixelFormatRequest& f, PIXELFORMATDESCRIPTOR& descriptor) {
    State& s = state();
    probeWgl();
    fillDescriptor(descriptor, f);
    if (s.wgl.pixelFormat && s.wgl.choosePixelFormat) {
        int attributes[32];
        int n = 0;
        auto add = [&](int name, int value) {
            attributes[n++] = name;
            attributes[n++] = value;
        };
        add(WGL_DRAW_TO_WINDOW_ARB, 1);
        add(WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB);
        add(WGL_DOUBLE_BUFFER_ARB, 1);
        add(WGL_RED_BITS_ARB, f.redBits);
        add(WGL_GREEN_BITS_ARB, f.greenBits);
        add(WGL_BLUE_BITS_ARB, f.blueBits);
        add(WGL_ALPHA_BITS_ARB, f.alphaBits);
        add(WGL_DEPTH_BITS_ARB, f.depthBits);
        add(WGL_STENCIL_BITS_ARB, f.stencilBits);
        if (s.wgl.multisample && (unsigned)f.samples > 0) {
            add(WGL_SAMPLE_BUFFERS_ARB, 1);
            add(WGL_SAMPLES_ARB, f.samples);
        }
        attributes[n] = 0;
        const FLOAT noFloats[2] = {0, 0};
        int format = 0;
        UINT count = 0;
        if (s.wgl.choosePixelFormat(dc, attributes, noFloats, 1, &format, &count) && count > 0 &&
            format > 0)
            return format;
    }
    // The descriptor cannot ask for samples: a multisampled request has no fallback.
    if (f.samples > 0) return 0;
    return ChoosePixelFormat(dc, &descriptor);
}

// True when the granted format gives at least what was asked for.
bool formatMeets(HDC dc, int format, const PixelFormatRequest& f) {
    PIXELFORMATDESCRIPTOR d{};
    if (!DescribePixelFormat(dc, format, sizeof d, &d)) return false;
    if (!(d.dwFlags & PFD_SUPPORT_OPENGL) || !(d.dwFlags & PFD_DRAW_TO_WINDOW)) return false;
    return d.cRedBits >= f.redBits && d.cGreenBits >= f.greenBits && d.cBlueBits >= f.blueBits &&
           d.cAlphaBits >= f.alphaBits && d.cDepthBits >= f.depthBits &&
           d.cStencilBits >= f.stencilBits;
}

bool applyFormat(WindowRecord* w, const PixelFormatRequest& request) {
    PIXELFORMATDESCRIPTOR descriptor;
    int format = choosePixelFormat(w->dc, request, descriptor);
    if (!format || !formatMeets(w->dc, format, request)) return false;
    if (!SetPixelFormat(w->dc, format, &descriptor)) return false;
    w->pixelFormat = format;
    w->format = request;
    return true;
}

void shutdown() {
    State& s = state();
    for (WindowRecord* w : s.windows) {
        if (alive(w) && w->hwnd) {
            w->replacing = true; // no messages to a program that has ended
            DestroyWindow(w->hwnd);
        }
        delete w;
    }
    s.windows.clear();
}

bool hasStandardHandle(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// A program of the windows subsystem starts without a console. Started from one (cmd,
// PowerShell), its standard output and error go there, so that `dof --help` and the
// benchmark's summary are seen; handles it was given (a redirection, a pipe) stay.
struct ParentConsole {
    ParentConsole() {
        bool out = hasStandardHandle(STD_OUTPUT_HANDLE),
             error = hasStandardHandle(STD_ERROR_HANDLE);
        if ((out && error) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
        if (!out && freopen("CONOUT$", "w", stdout)) setvbuf(stdout, nullptr, _IONBF, 0);
        if (!error && freopen("CONOUT$", "w", stderr)) setvbuf(stderr, nullptr, _IONBF, 0);
    }
} parentConsole;

} // namespace

// ---- Windows and messages ------------------------------------------------------------
bool registerWindowClass(const char* className, WindowProcedure procedure) {
    State& s = state();
    if (!s.started) {
        // Sizes are pixels: the programs' manifest declares them DPI aware, so that on a
        // display scaled to 125% or more the system does not stretch the 800 x 600
        // drawing (and blur it).
        s.instance = GetModuleHandleA(nullptr);
        s.started = true;
        atexit(shutdown);
    }
    if (!s.queue.classProcedure(className)) {
        WNDCLASSA c{};
        // Each window keeps its own device context, as OpenGL drawing wants.
        c.style = CS_OWNDC;
        c.lpfnWndProc = windowProc;
        c.hInstance = s.instance;
        c.hIcon = LoadIconA(s.instance, MAKEINTRESOURCEA(101));
        c.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        c.lpszClassName = className;
        if (!RegisterClassA(&c)) return false;
    }
    s.queue.registerClass(className, procedure);
    return true;
}

Window createWindow(const char* className, const char* title, WindowStyle style, int x, int y,
                    int width, int height) {
    State& s = state();
    WindowProcedure procedure = s.queue.classProcedure(className);
    if (!s.started || !procedure) return nullptr;
    WindowRecord* w = new WindowRecord;
    w->creating = true;
    w->style = style;
    w->className = className;
    s.windows.push_back(w);
    s.queue.add(w, procedure);
    HWND hwnd = createNative(w, title, x, y, width, height);
    if (!hwnd) {
        s.queue.remove(w);
        return nullptr;
    }
    w->hwnd = hwnd;
    w->dc = GetDC(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    w->creating = false;
    // The system's own size and position messages were held back; the program learns the
    // window as it now is, in the interface's order.
    int cx, cy, cwidth, cheight, clientWidth, clientHeight;
    clientRectangle(hwnd, cx, cy, cwidth, cheight);
    getClientRect(w, clientWidth, clientHeight);
    s.queue.deliverPlacement(w, cx, cy, cwidth, cheight, clientWidth, clientHeight);
    return w;
}

void destroyWindow(Window window) {
    if (!alive(window)) return;
    if (window->dc) ReleaseDC(window->hwnd, window->dc);
    window->dc = nullptr;
    DestroyWindow(window->hwnd); // delivers MSG_DESTROY
    window->hwnd = nullptr;
    state().queue.remove(window);
}

bool setWindowText(Window window, const char* text) {
    return alive(window) && SetWindowTextW(window->hwnd, wideText(text).c_str());
}

void getClientRect(Window window, int& width, int& height) {
    width = height = 0;
    if (!alive(window)) return;
    RECT r{};
    GetClientRect(window->hwnd, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
}

void clientToScreen(Window window, int& x, int& y) {
    if (!alive(window)) return;
    POINT p{x, y};
    ClientToScreen(window->hwnd, &p);
    x = p.x;
    y = p.y;
}

void postCloseMessage(Window window) {
    if (alive(window)) PostMessageA(window->hwnd, WM_CLOSE, 0, 0);
}

void postQuitMessage(int exitCode) {
    PostQuitMessage(exitCode);
}

bool peekMessage(Message& message) {
    State& s = state();
    MSG msg;
    while (s.queue.empty() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            s.queue.postQuit((int)msg.wParam);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return s.queue.take(message);
}

void dispatchMessage(const Message& message) {
    state().queue.dispatch(message);
}

// ---- Cursor and keyboard state ----------------------------------------------------
int showCursor(bool show) {
    return ShowCursor(show ? TRUE : FALSE);
}

void setCursorPos(int x, int y) {
    SetCursorPos(x, y);
}

// The asynchronous state, or the state as of the message being handled: a Ctrl+C typed
// faster than the program takes its messages (a busy frame, a tool sending keys) has let
// go of Ctrl by the time the C arrives, yet was typed with Ctrl held.
bool isKeyDown(unsigned key) {
    if (key >= 256) return false;
    return (GetAsyncKeyState((int)key) & 0x8000) != 0 || (GetKeyState((int)key) & 0x8000) != 0;
}

// ---- Message box --------------------------------------------------------------------
void errorBox(const char* text, const char* caption) {
    fprintf(stderr, "%s: %s\n", caption, text);
    fflush(stderr);
    MessageBoxW(nullptr, wideText(text).c_str(), wideText(caption).c_str(), MB_ICONERROR);
}

// ---- Display modes -------------------------------------------------------------------
static bool modeRecord(unsigned index, DEVMODEA& mode) {
    mode = DEVMODEA{};
    mode.dmSize = sizeof mode;
    return EnumDisplaySettingsA(nullptr, index, &mode) != 0;
}

bool enumDisplayModes(unsigned index, DisplayModeRecord& mode) {
    DEVMODEA m;
    if (index > 0x7FFFFFFFu || !modeRecord(index, m)) return false;
    mode.width = (int)m.dmPelsWidth;
    mode.height = (int)m.dmPelsHeight;
    mode.bitsPerPixel = (int)m.dmBitsPerPel;
    // 0 and 1 both mean the hardware's default rate.
    mode.refreshRate = m.dmDisplayFrequency > 1 ? (int)m.dmDisplayFrequency : 0;
    mode.platformData = (int)index;
    return true;
}

bool changeDisplayMode(const DisplayModeRecord& mode) {
    DEVMODEA m;
    if (mode.platformData < 0 || !modeRecord((unsigned)mode.platformData, m)) return false;
    if ((int)m.dmPelsWidth != mode.width || (int)m.dmPelsHeight != mode.height) return false;
    m.dmFields |= DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    return ChangeDisplaySettingsA(&m, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

bool restoreDisplayMode() {
    return ChangeDisplaySettingsA(nullptr, 0) == DISP_CHANGE_SUCCESSFUL;
}

// ---- The desktop -------------------------------------------------------------------
static BOOL CALLBACK addWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    auto* list = (std::vector<RECT>*)areas;
    // The primary display first.
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        list->insert(list->begin(), info.rcWork);
    else
        list->push_back(info.rcWork);
    return TRUE;
}

bool desktopArea(unsigned index, int& x, int& y, int& width, int& height) {
    std::vector<RECT> areas;
    EnumDisplayMonitors(nullptr, nullptr, addWorkArea, (LPARAM)&areas);
    if (index >= areas.size()) return false;
    const RECT& r = areas[index];
    x = r.left;
    y = r.top;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
}

void maximizeWindow(Window window) {
    if (alive(window)) ShowWindow(window->hwnd, SW_MAXIMIZE);
}

// ---- Clocks -----------------------------------------------------------------------
uint64_t performanceCounter() {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return (uint64_t)c.QuadPart;
}

uint64_t performanceFrequency() {
    LARGE_INTEGER f;
    return QueryPerformanceFrequency(&f) ? (uint64_t)f.QuadPart : 0;
}

// ---- Clipboard and folders ----------------------------------------------------------
// The clipboard belongs to a window: the newest one of this program, or none (then the
// system refuses new data).
static bool openClipboard() {
    WindowRecord* w = activeWindow();
    for (int attempt = 0; attempt < 10; attempt++) {
        if (OpenClipboard(w ? w->hwnd : nullptr)) return true;
        Sleep(10); // another program has it open for a moment
    }
    return false;
}

// A movable block holding a copy of the bytes, as the clipboard takes them.
static HGLOBAL globalCopy(const void* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void* bytes = block ? GlobalLock(block) : nullptr;
    if (!bytes) {
        if (block) GlobalFree(block);
        return nullptr;
    }
    memcpy(bytes, data, size);
    GlobalUnlock(block);
    return block;
}

// The text goes on the clipboard twice: as CF_UNICODETEXT, where each Latin-1 byte is the
// character of the same number (exact on every system), and as CF_TEXT, those characters
// in the ANSI code page for programs that read that (the same bytes on Western systems,
// code page 1252; a character the code page lacks becomes its default character).
bool setClipboardText(const char* text) {
    if (!text || !activeWindow()) return false;
    size_t length = strlen(text);
    std::vector<WCHAR> wide(length + 1);
    for (size_t i = 0; i <= length; i++)
        wide[i] = (unsigned char)text[i];
    // The same characters in the ANSI code page (UTF-8 where the manifest makes it so).
    int ansiLength = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> ansiText(ansiLength > 0 ? (size_t)ansiLength : 1, '\0');
    if (ansiLength > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansiText.data(), ansiLength, nullptr,
                            nullptr);
    HGLOBAL ansi = globalCopy(ansiText.data(), ansiText.size());
    HGLOBAL unicode = globalCopy(wide.data(), wide.size() * sizeof(WCHAR));
    bool ok = ansi && unicode && openClipboard();
    if (ok) {
        ok = EmptyClipboard() != 0;
        // The clipboard owns a block once SetClipboardData has taken it.
        if (ok && SetClipboardData(CF_UNICODETEXT, unicode)) unicode = nullptr;
        if (ok && SetClipboardData(CF_TEXT, ansi)) ansi = nullptr;
        ok = ok && !unicode && !ansi;
        CloseClipboard();
    }
    if (ansi) GlobalFree(ansi);
    if (unicode) GlobalFree(unicode);
    return ok;
}

// The clipboard's text as Latin-1: from CF_UNICODETEXT, dropping characters above U+00FF,
// or else CF_TEXT read in the ANSI code page. Null when there is none.
char* getClipboardText() {
    bool unicode = IsClipboardFormatAvailable(CF_UNICODETEXT) != 0;
    if ((!unicode && !IsClipboardFormatAvailable(CF_TEXT)) || !openClipboard()) return nullptr;
    std::string text;
    HANDLE block = GetClipboardData(unicode ? CF_UNICODETEXT : CF_TEXT);
    const void* data = block ? GlobalLock(block) : nullptr;
    if (data) {
        // The block may lack its terminator: never read past its size.
        size_t size = GlobalSize(block);
        if (unicode) {
            const WCHAR* wide = (const WCHAR*)data;
            for (size_t i = 0; i < size / sizeof(WCHAR) && wide[i]; i++)
                if (wide[i] < 256) text.push_back((char)wide[i]);
        } else {
            const char* bytes = (const char*)data;
            size_t length = 0;
            while (length < size && bytes[length])
                length++;
            int count = MultiByteToWideChar(CP_ACP, 0, bytes, (int)length, nullptr, 0);
            std::vector<WCHAR> wide(count > 0 ? (size_t)count : 0);
            if (count > 0) MultiByteToWideChar(CP_ACP, 0, bytes, (int)length, wide.data(), count);
            for (WCHAR c : wide)
                if (c < 256) text.push_back((char)c);
        }
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text.empty() ? nullptr : strdup(text.c_str());
}

// ---- OpenGL ---------------------------------------------------------------------
void setPixelFormat(const PixelFormatRequest& request) {
    state().format = request;
}

bool setWindowPixelFormat(Window window, const PixelFormatRequest& request,
                          PixelFormatRequest* granted) {
    if (!alive(window)) return false;
    if (window->pixelFormat && !samePixelFormat(window->format, request)) {
        // A window's format is set once: a new native window takes the old one's place,
        // at the same place and size, and the caller keeps the same handle.
        int x, y, width, height;
        clientRectangle(window->hwnd, x, y, width, height);
        wchar_t title[512];
        GetWindowTextW(window->hwnd, title, 512);
        WindowRecord probe = *window;
        probe.replacing = true;
        probe.hwnd = nullptr;
        probe.pixelFormat = 0;
        HWND hwnd = createNative(&probe, "", x, y, width, height);
        if (!hwnd) return false;
        probe.hwnd = hwnd;
        probe.dc = GetDC(hwnd);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)&probe);
        if (!applyFormat(&probe, request)) {
            ReleaseDC(hwnd, probe.dc);
            DestroyWindow(hwnd);
            return false;
        }
        window->replacing = true;
        ReleaseDC(window->hwnd, window->dc);
        DestroyWindow(window->hwnd);
        window->hwnd = hwnd;
        window->dc = probe.dc;
        window->pixelFormat = probe.pixelFormat;
        window->format = request;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)window);
        SetWindowTextW(hwnd, title);
        ShowWindow(hwnd, SW_SHOW);
        SetForegroundWindow(hwnd);
        window->replacing = false;
    } else if (!window->pixelFormat && !applyFormat(window, request)) {
        return false;
    }
    if (granted) *granted = request;
    return true;
}

bool grantedPixelFormat(PixelFormatRequest& f) {
    HDC dc = wglGetCurrentDC();
    if (!wglGetCurrentContext() || !dc) return false;
    int format = GetPixelFormat(dc);
    if (!format) return false;
    const WglInfo& wgl = state().wgl;
    if (wgl.getPixelFormatAttrib) {
        const int names[8] = {WGL_RED_BITS_ARB,       WGL_GREEN_BITS_ARB, WGL_BLUE_BITS_ARB,
                              WGL_ALPHA_BITS_ARB,     WGL_DEPTH_BITS_ARB, WGL_STENCIL_BITS_ARB,
                              WGL_SAMPLE_BUFFERS_ARB, WGL_SAMPLES_ARB};
        int values[8] = {};
        UINT count = wgl.multisample ? 8 : 6;
        if (wgl.getPixelFormatAttrib(dc, format, 0, count, names, values)) {
            f = PixelFormatRequest{values[0],
                                   values[1],
                                   values[2],
                                   values[3],
                                   values[4],
                                   values[5],
                                   values[6] ? values[7] : 0};
            return true;
        }
    }
    PIXELFORMATDESCRIPTOR d{};
    if (!DescribePixelFormat(dc, format, sizeof d, &d)) return false;
    f = PixelFormatRequest{
        d.cRedBits, d.cGreenBits, d.cBlueBits, d.cAlphaBits, d.cDepthBits, d.cStencilBits, 0};
    return true;
}

GLContext createGLContext(Window window) {
    if (!alive(window)) return nullptr;
    if (!window->pixelFormat && !setWindowPixelFormat(window, state().format, nullptr))
        return nullptr;
    HGLRC context = wglCreateContext(window->dc);
    if (!context) {
        fprintf(stderr, "wglCreateContext failed (error %lu)\n", GetLastError());
        return nullptr;
    }
    return new GLContextRecord{context};
}

bool makeCurrent(Window window, GLContext context) {
    if (!context) return wglMakeCurrent(nullptr, nullptr) != 0;
    if (!alive(window)) return false;
    return wglMakeCurrent(window->dc, context->context) != 0;
}

void deleteGLContext(GLContext context) {
    if (!context) return;
    if (wglGetCurrentContext() == context->context) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context->context);
    delete context;
}

void* getProcAddress(const char* name) {
    void* p = (void*)wglGetProcAddress(name);
    // Some drivers answer 1, 2, 3 or -1 for what they do not have.
    intptr_t v = (intptr_t)p;
    if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1) p = nullptr;
    // OpenGL 1.1 is exported by opengl32 itself, not by the driver.
    static HMODULE library = LoadLibraryA("opengl32.dll");
    if (!p && library) p = (void*)GetProcAddress(library, name);
    return p;
}

void swapBuffers(Window window) {
    if (alive(window)) SwapBuffers(window->dc);
}

bool setSwapInterval(int interval) {
    if (!wglGetCurrentContext() || !state().wgl.swapControl) return false;
    auto swapInterval = (SwapIntervalEXT)(void*)wglGetProcAddress("wglSwapIntervalEXT");
    return swapInterval && swapInterval(interval);
}

bool swapIntervalInForce(int& interval) {
    typedef int(WINAPI * GetSwapIntervalEXT)(void);
    if (!wglGetCurrentContext() || !state().wgl.swapControl) return false;
    auto get = (GetSwapIntervalEXT)(void*)wglGetProcAddress("wglGetSwapIntervalEXT");
    if (!get) return false;
    interval = get();
    return true;
}

const char* windowSystemExtensions() {
    if (state().started) probeWgl();
    return state().wgl.offered.c_str();
}

} // namespace platform
