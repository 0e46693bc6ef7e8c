// The Win32 platform on a real window system (Wine in a virtual X server): the order of
// the messages inside window creation and destruction, the translation of the system's
// messages, the WGL context, the clipboard, the cursor counter and the display modes.
#include "platform/platform.h"
#include "platform_contract.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

// What the window procedure received, in order. It is a global because the procedure is a plain
// function without access to the fixture. Messages still waiting in the queue are not in here;
// tests get those from drain().
std::vector<Message> delivered;

// Only records: a MSG_CLOSE dispatched to it leaves the window open.
void recordingProcedure(const Message& message) {
    delivered.push_back(message);
}

// Keeps order and duplicates, so one comparison checks the kinds, their number and their sequence.
std::vector<MessageType> types(const std::vector<Message>& messages) {
    std::vector<MessageType> t;
    for (const Message& m : messages)
        t.push_back(m.type);
    return t;
}

// The window class is registered once for the suite. Each test starts with an empty record, and
// TearDown destroys the windows opened through open() and then empties the queue, so that late
// messages do not reach the next test.
struct Win32Platform : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(registerWindowClass("Test", recordingProcedure)); }
    void SetUp() override { delivered.clear(); }
    void TearDown() override {
        for (Window w : opened)
            destroyWindow(w);
        drain();
    }
    std::vector<Window> opened;

    // The place and size are those of the client area, not of the outer frame. Only a window that
    // was created is remembered for TearDown; a null result goes back for the caller to check.
    Window open(const char* title, WindowStyle style, int x, int y, int width, int height) {
        Window w = createWindow("Test", title, style, x, y, width, height);
        if (w) opened.push_back(w);
        return w;
    }
    // Everything queued now, without waiting for more.
    std::vector<Message> drain() {
        std::vector<Message> taken;
        Message m;
        // The limit of 5 s ends the loop even if new messages keep arriving faster than they are
        // taken.
        DWORD end = GetTickCount() + 5000;
        while (peekMessage(m) && GetTickCount() < end)
            taken.push_back(m);
        return taken;
    }
    // The queued messages of one kind, after letting the system deliver for a moment.
    std::vector<Message> queued(MessageType type) {
        // Five rounds of 20 ms give the system about a tenth of a second to deliver. Messages of
        // other kinds are taken from the queue and dropped on the way.
        std::vector<Message> found;
        for (int round = 0; round < 5; round++) {
            for (const Message& m : drain())
                if (m.type == type) found.push_back(m);
            Sleep(20);
        }
        return found;
    }
};

TEST_F(Win32Platform, CreationDeliversCreateThenPlaceThenSizeInsideTheCall) {
    Window w = open("order", STYLE_OVERLAPPED, 200, 150, 320, 240);
    ASSERT_NE(w, nullptr);
    // No message has been taken from the queue yet, so these three reached the procedure before
    // createWindow returned. Later tests rely on this order when they read the place from
    // delivered.at(1).
    ASSERT_EQ(types(delivered),
              (std::vector<MessageType>{MSG_CREATE, MSG_WINDOW_POS_CHANGED, MSG_SIZE}));
    for (const Message& m : delivered)
        EXPECT_EQ(m.window, w);
    const Message& place = delivered[1];
    // The width and height are filled in although noSize is set; the size itself is announced by
    // the MSG_SIZE that follows.
    EXPECT_TRUE(place.noSize);
    EXPECT_EQ(place.x, 200);
    EXPECT_EQ(place.y, 150);
    EXPECT_EQ(place.width, 320);
    EXPECT_EQ(place.height, 240);
    EXPECT_EQ(delivered[2].width, 320);
    EXPECT_EQ(delivered[2].height, 240);
    int width = 0, height = 0;
    getClientRect(w, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // The client area's own origin, converted to screen coordinates, must be the requested place:
    // the caption and borders lie outside it.
    int x = 0, y = 0;
    clientToScreen(w, x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    // The system's own position messages of the creation were not passed on later either.
    EXPECT_TRUE(queued(MSG_WINDOW_POS_CHANGED).empty());
    EXPECT_TRUE(queued(MSG_SIZE).empty());

    delivered.clear();
    // The close request is still queued when the window goes. It must disappear with the window,
    // or the program would receive a message for a handle that no longer exists.
    postCloseMessage(w);
    destroyWindow(w);
    // Delivered inside destroyWindow, exactly once.
    EXPECT_EQ(types(delivered), std::vector<MessageType>{MSG_DESTROY});
    for (const Message& m : drain())
        EXPECT_NE(m.window, w) << "message of a destroyed window";
}

TEST_F(Win32Platform, AClientAreaAtTheCornerIsMovedSoTheCaptionStaysOnTheScreen) {
    // With the client area at 0, 0 the caption would lie above the top edge of the screen, so the
    // platform has to shift the window.
    Window first = open("corner", STYLE_OVERLAPPED, 0, 0, 400, 300);
    ASSERT_NE(first, nullptr);
    // A copy, not a reference: the record is cleared below while these values are still needed.
    const Message place = delivered.at(1);
    EXPECT_EQ(place.width, 400);
    EXPECT_EQ(place.height, 300);
    HWND hwnd = FindWindowA("Test", "corner");
    ASSERT_NE(hwnd, nullptr);
    RECT outer;
    // The outer rectangle, with caption and borders, unlike the client area in the message.
    GetWindowRect(hwnd, &outer);
    EXPECT_GE(outer.left, 0);
    EXPECT_GE(outer.top, 0);
    EXPECT_GT(place.y, outer.top) << "the client area is below the caption";
    // The place reported, given back, opens the window in the same place.
    delivered.clear();
    // The corrected place must not be corrected a second time; otherwise a window would creep a
    // little further each time its saved place is used.
    Window second = open("again", STYLE_OVERLAPPED, place.x, place.y, place.width, place.height);
    ASSERT_NE(second, nullptr);
    const Message& again = delivered.at(1);
    EXPECT_EQ(again.x, place.x);
    EXPECT_EQ(again.y, place.y);
    EXPECT_EQ(again.width, place.width);
    EXPECT_EQ(again.height, place.height);
}

// The desktop the framework places windows on: the primary display's work area, and
// nothing past the last display (the virtual X server has one screen).
TEST_F(Win32Platform, TheDesktopIsThePrimaryDisplaysWorkArea) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(desktopArea(0, x, y, width, height));
    EXPECT_EQ(x, work.left);
    EXPECT_EQ(y, work.top);
    // The right and bottom edges of a RECT are exclusive, so the difference is the size.
    EXPECT_EQ(width, work.right - work.left);
    EXPECT_EQ(height, work.bottom - work.top);
    EXPECT_GE(width, 640);
    EXPECT_FALSE(desktopArea(1, x, y, width, height));
}

// A maximised window says so with its rectangle, so that the normal place is the one kept;
// restored, it reports the normal place again.
TEST_F(Win32Platform, AMaximisedWindowSaysSoAndRestoresToItsPlace) {
    Window w = open("maximised", STYLE_OVERLAPPED, 120, 110, 320, 240);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(delivered.at(1).maximized);
    // Clears what the creation left in the queue, so that the messages collected next come from
    // maximising.
    drain();
    maximizeWindow(w);
    std::vector<Message> moved = queued(MSG_WINDOW_POS_CHANGED);
    ASSERT_FALSE(moved.empty());
    // The system may report several steps on the way; only the last message describes the final
    // state.
    EXPECT_TRUE(moved.back().maximized);
    EXPECT_GT(moved.back().width, 320);
    HWND hwnd = FindWindowA("Test", "maximised");
    // Restored through the native window, as the user would do it, not through a call of the
    // platform interface.
    ShowWindow(hwnd, SW_RESTORE);
    moved = queued(MSG_WINDOW_POS_CHANGED);
    ASSERT_FALSE(moved.empty());
    EXPECT_FALSE(moved.back().maximized);
    EXPECT_EQ(moved.back().x, 120);
    EXPECT_EQ(moved.back().y, 110);
    EXPECT_EQ(moved.back().width, 320);
    EXPECT_EQ(moved.back().height, 240);
}

// Without caption and borders the outer rectangle equals the client area. It also stays at 0, 0,
// where an overlapped window would be shifted.
TEST_F(Win32Platform, APopupIsBorderlessAtItsPlace) {
    Window w = open("popup", STYLE_POPUP, 0, 0, 640, 480);
    ASSERT_NE(w, nullptr);
    HWND hwnd = FindWindowA("Test", "popup");
    RECT outer;
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, 640);
    EXPECT_EQ(outer.bottom, 480);
}

TEST_F(Win32Platform, PostedCloseAndQuitComeThroughTheQueue) {
    Window w = open("queue", STYLE_OVERLAPPED, 100, 100, 200, 100);
    ASSERT_NE(w, nullptr);
    drain();
    delivered.clear();
    postCloseMessage(w);
    postQuitMessage(7);
    // Posting only queues. If the procedure ran at once, the program could be re-entered in the
    // middle of whatever it was doing when it posted.
    EXPECT_TRUE(delivered.empty()) << "posted messages ran at once";
    std::vector<Message> taken = drain();
    ASSERT_EQ(types(taken), (std::vector<MessageType>{MSG_CLOSE, MSG_QUIT}));
    EXPECT_EQ(taken[0].window, w);
    EXPECT_EQ(taken[1].exitCode, 7);
    // The close reaches the window procedure; the quit belongs to no window, so dispatching it
    // must call nothing.
    dispatchMessage(taken[0]);
    dispatchMessage(taken[1]);
    EXPECT_EQ(types(delivered), std::vector<MessageType>{MSG_CLOSE});
    // The recording procedure does not destroy the window on MSG_CLOSE, so it must still exist
    // here.
    EXPECT_NE(FindWindowA("Test", "queue"), nullptr) << "closing is the program's decision";
    Message m;
    EXPECT_FALSE(peekMessage(m));
}

// The system's messages as a window receives them, and what each becomes.
TEST_F(Win32Platform, SystemMessagesBecomeTheInterfacesMessages) {
    Window w = open("keys", STYLE_OVERLAPPED, 100, 100, 200, 100);
    ASSERT_NE(w, nullptr);
    HWND hwnd = FindWindowA("Test", "keys");
    ASSERT_NE(hwnd, nullptr);
    drain();
    // Bit 29 of lParam says that Alt is held, bit 30 that the key was already down, which marks
    // auto-repeat. The low bits are the repeat count, 1 in the cases below.
    const LPARAM alt = 1 << 29, repeat = 1 << 30;
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Empty means that the message is swallowed; key and alt are then not compared.
        std::vector<MessageType> expected;
        unsigned key;
        bool alt;
    };
    const Case cases[] = {
        {WM_KEYDOWN, VK_UP, 1, {MSG_KEY_DOWN}, VK_UP, false},
        {WM_KEYDOWN, VK_UP, 1 | repeat, {MSG_KEY_DOWN}, VK_UP, false}, // auto-repeat counts
        {WM_KEYUP, VK_UP, 1, {MSG_KEY_UP}, VK_UP, false},
        {WM_SYSKEYDOWN, VK_RETURN, 1 | alt, {MSG_SYS_KEY_DOWN}, VK_RETURN, true},
        {WM_SYSKEYDOWN, VK_RETURN, 1 | alt | repeat, {}, 0, false}, // held Alt+Enter: once
        {WM_SYSKEYUP, VK_RETURN, 1 | alt, {MSG_KEY_UP}, VK_RETURN, false},
        {WM_SYSKEYDOWN, VK_F10, 1, {MSG_SYS_KEY_DOWN}, VK_F10, false},
        {WM_SYSKEYDOWN, VK_F4, 1 | alt, {MSG_CLOSE}, 0, false},           // as the close button
        {WM_SYSKEYDOWN, VK_F4, 1 | alt | repeat, {}, 0, false},           // held: once
        {WM_SYSKEYUP, VK_F4, 1 | alt, {MSG_KEY_UP}, VK_F4, false},
        {WM_SYSKEYDOWN, 'X', 1 | alt, {MSG_SYS_KEY_DOWN}, 'X', true},     // other Alt keys stay
        {WM_SYSCHAR, ' ', 1 | alt, {}, 0, false},                         // no system menu
        {WM_CHAR, 0xE9, 1, {MSG_CHAR}, 0xE9, false},                      // Latin-1 e acute
        {WM_CHAR, '\r', 1, {}, 0, false},                                 // Enter is a key
        {WM_CHAR, 3, 1, {}, 0, false},                                    // Ctrl+C too
    };
    for (const Case& c : cases) {
        // SendMessageA returns once the native procedure has handled the message. Its translation
        // is then waiting in the queue, so draining after each case keeps the results apart.
        SendMessageA(hwnd, c.message, c.wParam, c.lParam);
        std::vector<Message> taken = drain();
        ASSERT_EQ(types(taken), c.expected)
            << "message 0x" << std::hex << c.message << " key " << c.wParam;
        if (taken.empty()) continue;
        EXPECT_EQ(taken[0].key, c.key);
        EXPECT_EQ(taken[0].alt, c.alt);
        EXPECT_EQ(taken[0].window, w);
    }
    // The coordinates are packed as 16-bit halves: -5 travels as 0xFFFB and -7 as 0xFFF9. They
    // must be read back as signed numbers; unsigned they would be 65531 and 65529.
    SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(-5, -7));
    std::vector<Message> moved = drain();
    ASSERT_EQ(types(moved), std::vector<MessageType>{MSG_MOUSE_MOVE});
    EXPECT_EQ(moved[0].x, -5) << "left of the window during mouse look";
    EXPECT_EQ(moved[0].y, -7);
}

// Keys typed faster than the program takes its messages: when the C of a Ctrl+C comes out
// of the queue, Ctrl is no longer held, yet it was when C was pressed.
TEST_F(Win32Platform, AModifierCountsAsHeldForTheKeysTypedWithIt) {
    ASSERT_NE(open("typing", STYLE_OVERLAPPED, 100, 100, 200, 100), nullptr);
    HWND hwnd = FindWindowA("Test", "typing");
    // SendInput types into the window that has the focus, not into a given handle.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    drain();
    INPUT keys[4] = {};
    const WORD codes[4] = {VK_CONTROL, 'C', 'C', VK_CONTROL};
    for (int i = 0; i < 4; i++) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        // The first two events press Ctrl and C, the last two release C and then Ctrl.
        keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    ASSERT_EQ(SendInput(4, keys, sizeof(INPUT)), 4u);
    // Waits, without taking a message, until the system itself regards Ctrl as released (the high
    // bit of the state is clear). Only then do the present key state and the state at the time of
    // the queued C differ, which is what the test needs.
    bool released = false;
    for (DWORD end = GetTickCount() + 5000; !released && GetTickCount() < end; Sleep(10))
        released = !(GetAsyncKeyState(VK_CONTROL) & 0x8000);
    ASSERT_TRUE(released) << "Ctrl still held 5 s after its release was sent";
    bool seen = false, ctrlHeld = false;
    Message m;
    for (DWORD end = GetTickCount() + 5000; !seen && GetTickCount() < end;) {
        if (!peekMessage(m)) {
            Sleep(10);
            continue;
        }
        if (m.type == MSG_KEY_DOWN && m.key == 'C') {
            seen = true;
            // Asked right after the C is taken, while the release of Ctrl is still in the queue.
            // The answer must therefore follow the messages taken so far, not the keyboard as it
            // is now.
            ctrlHeld = isKeyDown(VK_CONTROL);
        }
    }
    ASSERT_TRUE(seen) << "the typed C did not arrive";
    EXPECT_TRUE(ctrlHeld);
    // Takes the remaining messages, the release of Ctrl among them, after which the key must count
    // as up.
    drain();
    EXPECT_FALSE(isKeyDown(VK_CONTROL)) << "Ctrl stays held after its release";
}

TEST_F(Win32Platform, ClipboardHoldsLatin1TextAsUnicodeAndAnsiText) {
    ASSERT_NE(open("clipboard", STYLE_OVERLAPPED, 100, 100, 200, 100), nullptr);
    // Includes 0xFF, the last Latin-1 character, and line ends, which must come back unchanged.
    const char text[] = ">pos\r\n1, -2, 3 \xE9t\xE9 \xFF\r\n";
    ASSERT_TRUE(setClipboardText(text));
    // The returned buffer belongs to the caller and is released with free.
    char* back = getClipboardText();
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, text);
    free(back);
    // Reads the clipboard directly, as another program would, so that an error made alike in
    // writing and reading cannot hide. The handles stay the clipboard's property: they are
    // unlocked but not freed.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ((const char*)GlobalLock(ansi), text);
    GlobalUnlock(ansi);
    HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(unicode, nullptr);
    // Each Latin-1 byte becomes the code point of the same number, so 0xE9 is U+00E9.
    EXPECT_EQ(std::wstring((const wchar_t*)GlobalLock(unicode)),
              L">pos\r\n1, -2, 3 \u00E9t\u00E9 \u00FF\r\n");
    GlobalUnlock(unicode);
    CloseClipboard();
}

// Text another program put there: characters outside Latin-1 are dropped.
TEST_F(Win32Platform, ClipboardTextOfOtherProgramsBecomesLatin1) {
    ASSERT_NE(open("paste", STYLE_OVERLAPPED, 100, 100, 200, 100), nullptr);
    HWND hwnd = FindWindowA("Test", "paste");
    // Replaces the clipboard's content with one format. SetClipboardData needs a movable block and
    // takes it over on success, so it is not freed here. The clipboard is opened for a window
    // because EmptyClipboard makes that window the owner; without an owner, setting data fails.
    auto put = [&](UINT format, const void* data, size_t size) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(hwnd));
        EmptyClipboard();
        ASSERT_NE(SetClipboardData(format, block), nullptr);
        CloseClipboard();
    };
    // U+00E9 fits into Latin-1 and is kept; U+0109 and U+20AC do not and vanish without a
    // replacement character, while the space and the exclamation mark stay.
    const wchar_t wide[] = L"caf\u00E9 \u0109\u20AC!";
    put(CF_UNICODETEXT, wide, sizeof wide);
    char* text = getClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "caf\xE9 !");
    free(text);
    // ANSI text alone: read through the system's Unicode form of it (code page 1252 here).
    put(CF_TEXT, "na\xEFve", 6);
    text = getClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "na\xEFve");
    free(text);
    // Its only character is dropped. The result must then be null, not an empty string.
    const wchar_t nothing[] = L"\u0109";
    put(CF_UNICODETEXT, nothing, sizeof nothing);
    EXPECT_EQ(getClipboardText(), nullptr) << "no Latin-1 character is no text";
}

TEST_F(Win32Platform, DisplayModesOfThePrimaryDisplay) {
    DisplayModeRecord mode;
    ASSERT_TRUE(enumDisplayModes(0, mode));
    EXPECT_GT(mode.width, 0);
    EXPECT_GT(mode.height, 0);
    unsigned count = 0;
    bool desktopDepth = false;
    // Runs until the first index without a mode, which leaves the number of modes in count; that
    // same index must fail again below.
    for (DisplayModeRecord m; enumDisplayModes(count, m); count++) {
        // Each record carries its own index, which ties it to the system's mode of that number.
        EXPECT_EQ(m.platformData, (int)count);
        desktopDepth = desktopDepth || m.bitsPerPixel == 32;
    }
    EXPECT_TRUE(desktopDepth) << "no 32-bit mode among " << count;
    EXPECT_FALSE(enumDisplayModes(count, mode));
    DEVMODEA current{};
    current.dmSize = sizeof current;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
    // Looks for the mode the desktop is using already, so that the switch is exercised without
    // changing the resolution.
    for (unsigned i = 0; enumDisplayModes(i, mode); i++) {
        if (mode.width != (int)current.dmPelsWidth || mode.height != (int)current.dmPelsHeight ||
            mode.bitsPerPixel != 32)
            continue;
        EXPECT_TRUE(changeDisplayMode(mode));
        break;
    }
    EXPECT_TRUE(restoreDisplayMode());
    DisplayModeRecord wrong = mode;
    // The index still names a real mode, but the width no longer agrees with it, so the record
    // must be refused.
    wrong.width += 1;
    EXPECT_FALSE(changeDisplayMode(wrong)) << "a record that does not match its index";
}

// OpenGL functions use the WINAPI calling convention on Windows. A pointer type without it would
// unbalance the stack in a 32-bit build.
typedef const unsigned char*(WINAPI* GetString)(unsigned);
typedef void(WINAPI* ClearColor)(float, float, float, float);
typedef void(WINAPI* Clear)(unsigned);
typedef void(WINAPI* ReadPixels)(int, int, int, int, unsigned, unsigned, void*);
// Values from the OpenGL headers, which are not included here; the functions too are reached only
// through getProcAddress.
const unsigned GL_VENDOR_NAME = 0x1F00, GL_EXTENSIONS_NAME = 0x1F03, COLOR_BUFFER = 0x4000,
               RGBA = 0x1908, UNSIGNED_BYTE = 0x1401;

TEST_F(Win32Platform, WglContextDrawsAndOffersTheExtensions) {
    const PixelFormatRequest request{8, 8, 8, 8, 24, 0, 0};
    setPixelFormat(request);
    Window w = open("gl", STYLE_OVERLAPPED, 100, 100, 64, 48);
    ASSERT_NE(w, nullptr);
    PixelFormatRequest granted{};
    ASSERT_TRUE(setWindowPixelFormat(w, request, &granted));
    GLContext context = createGLContext(w);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(makeCurrent(w, context));

    // OpenGL 1.1 from opengl32's exports, newer functions from the driver.
    auto getString = (GetString)getProcAddress("glGetString");
    ASSERT_NE(getString, nullptr);
    const char* vendor = (const char*)getString(GL_VENDOR_NAME);
    ASSERT_NE(vendor, nullptr);
    EXPECT_GT(strlen(vendor), 0u);
    EXPECT_NE(getProcAddress("glCreateShaderObjectARB"), nullptr);
    EXPECT_NE(getProcAddress("glGenFramebuffersEXT"), nullptr);
    // An unknown name must give null, since callers can tell only by this that a function is not
    // available.
    EXPECT_EQ(getProcAddress("glNoSuchFunctionAnywhere"), nullptr);
    EXPECT_NE(std::string((const char*)getString(GL_EXTENSIONS_NAME)).find("GL_ARB_shader_objects"),
              std::string::npos);

    std::string offered = windowSystemExtensions();
    EXPECT_NE(offered.find("WGL_ARB_pixel_format"), std::string::npos) << offered;
    EXPECT_NE(offered.find("WGL_EXT_swap_control"), std::string::npos) << offered;
    EXPECT_EQ(offered.find("pbuffer"), std::string::npos)
        << "render targets are framebuffer objects";
    EXPECT_TRUE(setSwapInterval(0));
    int interval = -1;
    ASSERT_TRUE(swapIntervalInForce(interval));
    EXPECT_EQ(interval, 0) << "the driver reports the interval set";

    PixelFormatRequest real{};
    // Describes the format of the current context, so it works only after makeCurrent and fails
    // again once the context is released below.
    ASSERT_TRUE(grantedPixelFormat(real));
    // A driver may grant more bits than requested, hence lower bounds rather than equality.
    EXPECT_GE(real.redBits, 8);
    EXPECT_GE(real.alphaBits, 8);
    EXPECT_GE(real.depthBits, 24);

    auto clearColor = (ClearColor)getProcAddress("glClearColor");
    auto clear = (Clear)getProcAddress("glClear");
    auto readPixels = (ReadPixels)getProcAddress("glReadPixels");
    clearColor(1, 0.5f, 0, 1);
    clear(COLOR_BUFFER);
    unsigned char pixel[4] = {};
    // Read before swapBuffers, because the content of the back buffer is undefined after a swap.
    readPixels(10, 10, 1, 1, RGBA, UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    // Half of 255 is 127.5, which a driver may round either way.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    swapBuffers(w);

    // The context is released before it is deleted, so that it is no longer current at that point.
    EXPECT_TRUE(makeCurrent(nullptr, nullptr));
    EXPECT_FALSE(grantedPixelFormat(real));
    deleteGLContext(context);
}

TEST_F(Win32Platform, AnotherPixelFormatReplacesTheNativeWindowQuietly) {
    // The two differ only in the stencil bits, 0 and 8.
    const PixelFormatRequest first{8, 8, 8, 8, 24, 0, 0}, second{8, 8, 8, 8, 24, 8, 0};
    setPixelFormat(first);
    Window w = open("format", STYLE_OVERLAPPED, 100, 100, 64, 48);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(setWindowPixelFormat(w, first, nullptr));
    HWND before = FindWindowA("Test", "format");
    drain();
    delivered.clear();
    // Windows lets the pixel format of a window be set only once, so another format needs a new
    // native window. The program's handle w must stay valid across the exchange, and the procedure
    // must not hear of it.
    ASSERT_TRUE(setWindowPixelFormat(w, second, nullptr));
    EXPECT_TRUE(delivered.empty()) << "messages while the window was replaced";
    // Other kinds may arrive for the new native window; these three would tell the program that
    // its window had come, gone or been closed.
    for (const Message& m : drain())
        EXPECT_TRUE(m.type != MSG_CREATE && m.type != MSG_DESTROY && m.type != MSG_CLOSE);
    HWND after = FindWindowA("Test", "format");
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_FALSE(IsWindow(before));
    GLContext context = createGLContext(w);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(makeCurrent(w, context));
    PixelFormatRequest real{};
    ASSERT_TRUE(grantedPixelFormat(real));
    // The context was created through the old handle w, so the stencil bits show that it now
    // stands for the new native window.
    EXPECT_GE(real.stencilBits, 8);
    makeCurrent(nullptr, nullptr);
    deleteGLContext(context);
    delivered.clear();
    destroyWindow(w);
    // One destruction is reported, although two native windows existed during the test.
    EXPECT_EQ(types(delivered), std::vector<MessageType>{MSG_DESTROY});
    // The window is gone already; with the list emptied, TearDown does not hand its handle to
    // destroyWindow again.
    opened.clear();
}

} // namespace

// The Win32 system for the platform contract: the messages the system sends a window for
// the keyboard and the focus, sent to it as the system would.
namespace {

// A missing window is recorded as a failure without ending the test; the null handle is returned,
// and a message sent to it reaches no window.
HWND contractWindow(const char* title) {
    HWND hwnd = FindWindowA(contract::CLASS_NAME, title);
    EXPECT_NE(hwnd, nullptr) << "no window titled " << title;
    return hwnd;
}

// Alt held, and F10, make the system's key messages WM_SYSKEY*; bit 29 says Alt is held.
void sendKey(const char* title, bool down, unsigned key, bool alt, bool repeat) {
    bool system = alt || key == VK_F10;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Alt+Enter gives 0x20000001, and the same key held down 0x60000001. F10 alone gives 1: it is
    // a system key message although Alt is not held.
    LPARAM lParam = 1 | (alt ? 1 << 29 : 0) | (repeat ? 1 << 30 : 0);
    SendMessageA(contractWindow(title), message, key, lParam);
}

// Translates the contract's actions into native messages. They are sent rather than posted, so the
// native procedure has handled one before the call returns, and the window needs no real keyboard
// focus.
struct Win32System : contract::System {
    void press(const char* title, unsigned key, bool alt, bool repeat) override {
        sendKey(title, true, key, alt, repeat);
    }
    void release(const char* title, unsigned key, bool alt) override {
        // A release is never an auto-repeat, so that flag is fixed to false.
        sendKey(title, false, key, alt, false);
    }
    void type(const char* title, unsigned char character) override {
        // Sends the character alone, without the key messages that accompany it on a real
        // keyboard.
        SendMessageA(contractWindow(title), WM_CHAR, character, 1);
    }
    void loseFocus(const char* title) override {
        // Only tells the window that it lost the focus; the system's focus itself does not move.
        SendMessageA(contractWindow(title), WM_KILLFOCUS, 0, 0);
    }
};

} // namespace

contract::System& contract::system() {
    // Created at the first call and shared by all later ones. The object holds no state, so the
    // contract's tests cannot affect each other through it.
    static Win32System win32System;
    return win32System;
}
