// The SDL backend on a real X server: synchronous creation messages, client size and
// caption, the posted close, virtual-key codes and typed characters from real key
// presses, the pixel format, the OpenGL context and the display modes.
#include "platform/platform.h"
#include "platform_contract.h"
#include "x_input.h"
#include "x_requestor.h"

#include <GL/gl.h>
#include <SDL.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

std::vector<Message> received;

void recordMessage(const Message& message) {
    received.push_back(message);
}

// Pumps until a message of the type arrives (dispatching everything) or time runs out.
bool pumpUntil(MessageType type, int milliseconds = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    size_t seen = received.size();
    while (std::chrono::steady_clock::now() < end) {
        Message m;
        while (peekMessage(m)) {
            if (m.type == MSG_QUIT) {
                received.push_back(m);
                if (type == MSG_QUIT) return true;
                continue;
            }
            dispatchMessage(m);
        }
        for (size_t i = seen; i < received.size(); i++)
            if (received[i].type == type) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Pumps until `count` messages of the type arrived after index from, or time runs out;
// then a little longer, so that a message too many would show.
void pumpUntilCount(MessageType type, size_t from, size_t count, int milliseconds = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        size_t n = 0;
        for (size_t i = from; i < received.size(); i++)
            if (received[i].type == type) n++;
        if (n >= count || std::chrono::steady_clock::now() >= end) break;
        pumpUntil(MSG_NONE, 20);
    }
    pumpUntil(MSG_NONE, 200);
}

std::vector<unsigned> keysDown(size_t from) {
    std::vector<unsigned> keys;
    for (size_t i = from; i < received.size(); i++)
        if (received[i].type == MSG_KEY_DOWN) keys.push_back(received[i].key);
    return keys;
}

struct SdlPlatform : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(registerWindowClass("Test", recordMessage)); }
    void SetUp() override { received.clear(); }
};

TEST_F(SdlPlatform, CreationDeliversCreateMovedAndSizeInsideTheCall) {
    Window w = createWindow("Test", "Title", STYLE_OVERLAPPED, 20, 30, 640, 480);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[0].type, MSG_CREATE);
    EXPECT_EQ(received[0].window, w);
    EXPECT_EQ(received[1].type, MSG_WINDOW_POS_CHANGED);
    EXPECT_EQ(received[1].width, 640);
    EXPECT_EQ(received[1].height, 480);
    EXPECT_EQ(received[2].type, MSG_SIZE);
    EXPECT_EQ(received[2].width, 640);
    EXPECT_EQ(received[2].height, 480);
    int width, height;
    getClientRect(w, width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    EXPECT_TRUE(setWindowText(w, "640x480"));
    EXPECT_TRUE(focusWindow("640x480")); // the caption reached the X server

    postCloseMessage(w);
    EXPECT_TRUE(pumpUntil(MSG_CLOSE));
    received.clear();
    destroyWindow(w);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].type, MSG_DESTROY);
    // Nothing of the dead window is dispatched any more.
    postCloseMessage(w);
    EXPECT_FALSE(pumpUntil(MSG_CLOSE, 200));
}

TEST_F(SdlPlatform, MovesAndResizesArriveAsPositionChanges) {
    Window w = createWindow("Test", "moving", STYLE_OVERLAPPED, 0, 0, 320, 240);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(focusWindow("moving"));
    size_t from = received.size();
    ASSERT_TRUE(xdotool("search --onlyvisible --name '^moving$' windowsize --sync 500 400"));
    pumpUntilCount(MSG_WINDOW_POS_CHANGED, from, 1);
    const Message* resized = nullptr;
    for (size_t i = from; i < received.size(); i++)
        if (received[i].type == MSG_WINDOW_POS_CHANGED && !received[i].noSize)
            resized = &received[i];
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->width, 500);
    EXPECT_EQ(resized->height, 400);
    int width, height;
    getClientRect(w, width, height);
    EXPECT_EQ(width, 500);

    from = received.size();
    ASSERT_TRUE(xdotool("search --onlyvisible --name '^moving$' windowmove --sync 60 70"));
    pumpUntilCount(MSG_WINDOW_POS_CHANGED, from, 1);
    const Message* moved = nullptr;
    for (size_t i = from; i < received.size(); i++)
        if (received[i].type == MSG_WINDOW_POS_CHANGED) moved = &received[i];
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->noSize);
    // The client area's place: where asked without a window manager, inside the frame
    // moved there with one.
    EXPECT_GE(moved->x, 60);
    EXPECT_GE(moved->y, 70);
    EXPECT_LT(moved->x, 60 + 40);
    EXPECT_LT(moved->y, 70 + 60);
    destroyWindow(w);
}

TEST_F(SdlPlatform, RealKeyPressesArriveAsVirtualKeys) {
    Window w = createWindow("Test", "keys", STYLE_OVERLAPPED, 0, 0, 320, 240);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(focusWindow("keys"));
    pumpUntil(MSG_NONE, 300); // let focus and expose events pass
    size_t from = received.size();
    struct Key {
        const char* name;
        unsigned code;
    } keys[] = {
        {"Up", VK_UP},
        {"Down", VK_DOWN},
        {"Left", VK_LEFT},
        {"Right", VK_RIGHT},
        {"Control_L", VK_CONTROL},
        {"Shift_L", VK_SHIFT},
        {"Return", VK_RETURN},
        {"space", VK_SPACE},
        {"Tab", VK_TAB},
        {"Escape", VK_ESCAPE},
        {"BackSpace", VK_BACK},
        {"Insert", VK_INSERT},
        {"Delete", VK_DELETE},
        {"Home", VK_HOME},
        {"End", VK_END},
        {"0", '0'},
        {"9", '9'},
        {"a", 'A'},
        {"w", 'W'},
        {"KP_Add", VK_ADD},
        {"KP_Subtract", VK_SUBTRACT},
        {"KP_Multiply", VK_MULTIPLY},
        {"KP_Divide", VK_DIVIDE},
        {"F1", VK_F1},
        {"F9", VK_F9},
        {"F12", VK_F12},
    };
    std::string sequence;
    std::vector<unsigned> expected;
    for (const Key& k : keys) {
        sequence += std::string(" ") + k.name;
        expected.push_back(k.code);
    }
    ASSERT_TRUE(xdotool("key --delay 5" + sequence));
    pumpUntilCount(MSG_KEY_UP, from, expected.size());
    EXPECT_EQ(keysDown(from), expected);

    // Alt+Enter and F10 are system keys; every release is a key-up.
    from = received.size();
    ASSERT_TRUE(xdotool("key alt+Return F10"));
    pumpUntilCount(MSG_SYS_KEY_DOWN, from, 3);
    std::vector<std::pair<unsigned, bool>> system;
    for (size_t i = from; i < received.size(); i++)
        if (received[i].type == MSG_SYS_KEY_DOWN)
            system.push_back({received[i].key, received[i].alt});
    EXPECT_EQ(system, (std::vector<std::pair<unsigned, bool>>{
                          {VK_MENU, true}, {VK_RETURN, true}, {VK_F10, false}}));
    EXPECT_TRUE(keysDown(from).empty());

    // Typed text arrives as characters, one byte each.
    from = received.size();
    ASSERT_TRUE(xdotool("type --delay 5 'pos 1'"));
    pumpUntilCount(MSG_CHAR, from, 5);
    std::string typed;
    for (size_t i = from; i < received.size(); i++)
        if (received[i].type == MSG_CHAR) typed.push_back((char)received[i].key);
    EXPECT_EQ(typed, "pos 1");
    destroyWindow(w);
}

TEST_F(SdlPlatform, ControlStateIsVisibleWhileHeld) {
    Window w = createWindow("Test", "ctrl", STYLE_OVERLAPPED, 0, 0, 320, 240);
    ASSERT_TRUE(focusWindow("ctrl"));
    ASSERT_TRUE(xdotool("keydown Control_L"));
    pumpUntil(MSG_KEY_DOWN, 2000);
    EXPECT_TRUE(isKeyDown(VK_CONTROL));
    ASSERT_TRUE(xdotool("keyup Control_L"));
    pumpUntil(MSG_KEY_UP, 2000);
    EXPECT_FALSE(isKeyDown(VK_CONTROL));
    destroyWindow(w);
}

TEST_F(SdlPlatform, LosingFocusReleasesHeldKeys) {
    Window a = createWindow("Test", "first", STYLE_OVERLAPPED, 0, 0, 320, 240);
    Window b = createWindow("Test", "second", STYLE_OVERLAPPED, 400, 0, 320, 240);
    ASSERT_TRUE(focusWindow("first"));
    ASSERT_TRUE(xdotool("keydown Up"));
    ASSERT_TRUE(pumpUntil(MSG_KEY_DOWN, 2000));
    size_t from = received.size();
    ASSERT_TRUE(focusWindow("second"));
    pumpUntil(MSG_NONE, 500);
    bool released = false, repeatedIntoSecond = false;
    for (size_t i = from; i < received.size(); i++) {
        if (received[i].type == MSG_KEY_UP && received[i].key == VK_UP && received[i].window == a)
            released = true;
        // The key is still held: on a slow machine the server's auto-repeat may already press it
        // again in the window that has the focus now, and then it is rightly down.
        if (released && received[i].type == MSG_KEY_DOWN && received[i].key == VK_UP)
            repeatedIntoSecond = true;
    }
    EXPECT_TRUE(released);
    if (!repeatedIntoSecond)
        EXPECT_FALSE(isKeyDown(VK_UP));
    xdotool("keyup Up");
    pumpUntil(MSG_NONE, 200);
    destroyWindow(b);
    destroyWindow(a);
}

TEST_F(SdlPlatform, PixelFormatAndContext) {
    setPixelFormat(PixelFormatRequest{8, 8, 8, 8, 24, 0, 0});
    Window w = createWindow("Test", "gl", STYLE_OVERLAPPED, 0, 0, 64, 48);
    ASSERT_NE(w, nullptr);
    // A stencil buffer asks for another visual: the window is re-created behind the handle.
    PixelFormatRequest request{8, 8, 8, 8, 24, 8, 0}, granted{};
    ASSERT_TRUE(setWindowPixelFormat(w, request, &granted));
    GLContext context = createGLContext(w);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(makeCurrent(w, context));
    PixelFormatRequest actual{};
    ASSERT_TRUE(grantedPixelFormat(actual));
    EXPECT_GE(actual.depthBits, 24);
    EXPECT_GE(actual.stencilBits, 8);
    EXPECT_NE(getProcAddress("glActiveTextureARB"), nullptr);
    setSwapInterval(0);

    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    swapBuffers(w);

    EXPECT_TRUE(makeCurrent(nullptr, nullptr));
    deleteGLContext(context);
    destroyWindow(w);
    EXPECT_NE(std::string(windowSystemExtensions()).find("WGL_ARB_pixel_format"),
              std::string::npos);
}

TEST_F(SdlPlatform, DisplayModesAreListedWithBytesPerPixelTimesEight) {
    DisplayModeRecord mode;
    ASSERT_TRUE(enumDisplayModes(0, mode));
    EXPECT_EQ(mode.bitsPerPixel, 32); // the virtual screen is 24-bit colour in 32-bit pixels
    EXPECT_GT(mode.width, 0);
    EXPECT_TRUE(changeDisplayMode(mode));
    EXPECT_TRUE(restoreDisplayMode());
    DisplayModeRecord bogus = mode;
    bogus.platformData = 999;
    EXPECT_FALSE(changeDisplayMode(bogus));
}

TEST_F(SdlPlatform, ErrorBoxIsFoundByItsTitleAndClosedWithReturn) {
    // The box blocks until dismissed: a second thread plays the user, within its own
    // limit; a box that Return does not close ends the run.
    bool dismissed = false;
    std::thread user([&] {
        dismissed = xdotool("search --sync --onlyvisible --name '^Error$' windowfocus --sync "
                            "key Return");
    });
    {
        TimeLimit limit(90, "the error box to close after Return");
        errorBox("Couldn't load \"../Textures/floor6.dds\"\n", "Error");
    }
    user.join();
    EXPECT_TRUE(dismissed) << "no box titled Error was shown";
}

TEST_F(SdlPlatform, ClipboardHoldsText) {
    ASSERT_TRUE(setClipboardText(">pos\r\n0, 0, 0\r\n"));
    char* text = getClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, ">pos\r\n0, 0, 0\r\n");
    free(text);
}

// Runs a shell command on another thread while this one pumps the message queue, which
// is where SDL answers other programs' requests for its clipboard; at most `seconds`.
// The command's standard output, or "(timed out)".
std::string runWhilePumping(const std::string& command, int seconds) {
    std::atomic<bool> done{false};
    std::string output;
    std::thread other([&] {
        std::string line = "timeout " + std::to_string(seconds) + " " + command;
        FILE* pipe = popen(line.c_str(), "r");
        if (pipe) {
            char buffer[256];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            if (pclose(pipe) != 0) output = "(failed or timed out)";
        }
        done = true;
    });
    // The command is bounded by `timeout`; this loop by the same time and a margin.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 5);
    while (!done && std::chrono::steady_clock::now() < end)
        pumpUntil(MSG_NONE, 20);
    other.join();
    return output;
}

// A program that asks for our clipboard and is gone before the pump answers (a clipboard
// reader killed by a time limit, a manager that quit) leaves SDL writing to a window that
// no longer exists. The X server's BadWindow must not end this program.
TEST_F(SdlPlatform, ClipboardRequesterThatVanishedDoesNotEndTheProgram) {
    Window w = createWindow("Test", "vanished requester", STYLE_OVERLAPPED, 0, 0, 320, 240);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(setClipboardText("held"));
    pumpUntil(MSG_NONE, 200);
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(askForClipboardAndVanish()) << "no second connection to the X server";
        pumpUntil(MSG_NONE, 300); // SDL answers here; an unhandled X error would exit
    }
    char* text = getClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ("held", text) << "the clipboard still answers after the vanished requests";
    free(text);
    destroyWindow(w);
}

// The console's Latin-1 text goes out as UTF-8, which other programs read; their UTF-8
// comes back as Latin-1, without what Latin-1 cannot hold.
TEST_F(SdlPlatform, ClipboardSpeaksUtf8ToOtherPrograms) {
    Window w = createWindow("Test", "clipboard", STYLE_OVERLAPPED, 0, 0, 320, 240);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(setClipboardText(">setpos caf\xE9\r\n20\xB0\r\n"));
    EXPECT_EQ(">setpos caf\xC3\xA9\r\n20\xC2\xB0\r\n",
              runWhilePumping("xclip -o -selection clipboard -t UTF8_STRING", 10));
    char* text = getClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(">setpos caf\xE9\r\n20\xB0\r\n", text);
    free(text);

    // Another program takes the clipboard (xclip -quiet serves it until it loses it).
    std::atomic<bool> given{false};
    std::thread owner([&] {
        std::system("printf 'na\\303\\257ve \\342\\202\\254 5' | timeout 20 xclip -quiet "
                    "-selection clipboard -i >/dev/null 2>&1");
        given = true;
    });
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got != "na\xEFve  5" && std::chrono::steady_clock::now() < end) {
        pumpUntil(MSG_NONE, 50);
        char* other = getClipboardText();
        got = other ? other : "";
        free(other);
    }
    setClipboardText("taken back"); // xclip ends when it hears of it, through the pump
    end = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    while (!given && std::chrono::steady_clock::now() < end)
        pumpUntil(MSG_NONE, 20);
    owner.join();
    EXPECT_EQ("na\xEFve  5", got) << "the clipboard of another program, read back";
    destroyWindow(w);
}

// X11 reports AltGr as a right Alt. AltGr+Q on a German layout types "@": the key
// events (the AltGr key really held, then Q with its typed text as X11 gives them
// there) must type it, while a real Alt combination types nothing.
TEST_F(SdlPlatform, AltGrTypesItsCharacterAndAltDoesNot) {
    Window w = createWindow("Test", "altgr", STYLE_OVERLAPPED, 0, 0, 320, 240);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(focusWindow("altgr"));
    pumpUntil(MSG_NONE, 300);
    auto typedSince = [](size_t from) {
        std::string typed;
        for (size_t i = from; i < received.size(); i++)
            if (received[i].type == MSG_CHAR) typed.push_back((char)received[i].key);
        return typed;
    };

    size_t from = received.size();
    ASSERT_TRUE(xdotool("key alt+q alt+shift+w"));
    pumpUntilCount(MSG_KEY_UP, from, 5);
    EXPECT_EQ("", typedSince(from));

    from = received.size();
    ASSERT_TRUE(xdotool("keydown ISO_Level3_Shift"));
    pumpUntilCount(MSG_SYS_KEY_DOWN, from, 1, 5000);
    ASSERT_TRUE(SDL_GetModState() & KMOD_RALT) << "AltGr is not seen as a right Alt here";
    for (const char* text : {"@", "\xC2\xB5"}) { // AltGr+Q and AltGr+M
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.state = SDL_PRESSED;
        key.key.keysym.scancode = text[0] == '@' ? SDL_SCANCODE_Q : SDL_SCANCODE_M;
        key.key.keysym.sym = text[0] == '@' ? SDLK_q : SDLK_m;
        key.key.keysym.mod = KMOD_RALT;
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        strcpy(typed.text.text, text);
        SDL_Event release = key;
        release.type = SDL_KEYUP;
        release.key.state = SDL_RELEASED;
        ASSERT_EQ(1, SDL_PushEvent(&key));
        ASSERT_EQ(1, SDL_PushEvent(&typed));
        ASSERT_EQ(1, SDL_PushEvent(&release));
    }
    pumpUntilCount(MSG_CHAR, from, 2, 5000);
    EXPECT_EQ("@\xB5", typedSince(from));
    xdotool("keyup ISO_Level3_Shift");
    pumpUntil(MSG_NONE, 200);
    destroyWindow(w);
}

} // namespace

// The SDL system for the platform contract: the events SDL's X11 driver would queue,
// pushed into SDL's own queue, where the backend takes them as it takes the real ones.
namespace {

SDL_Window* sdlWindow(const char* title) {
    for (Uint32 id = 1; id < 100000; id++) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
    }
    ADD_FAILURE() << "no SDL window titled " << title;
    return nullptr;
}

SDL_Keysym keysym(unsigned key) {
    SDL_Keysym k{};
    if (key >= 'A' && key <= 'Z')
        k.sym = SDLK_a + (SDL_Keycode)(key - 'A');
    else if (key == VK_UP)
        k.sym = SDLK_UP;
    else if (key == VK_RETURN)
        k.sym = SDLK_RETURN;
    else if (key == VK_F10)
        k.sym = SDLK_F10;
    else if (key == VK_CONTROL)
        k.sym = SDLK_LCTRL;
    else
        ADD_FAILURE() << "no SDL key for virtual key " << key;
    k.scancode = SDL_GetScancodeFromKey(k.sym);
    return k;
}

void pushKey(const char* title, Uint32 type, unsigned key, bool alt, bool repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(sdlWindow(title));
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym = keysym(key);
    e.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    EXPECT_EQ(1, SDL_PushEvent(&e));
}

struct SdlSystem : contract::System {
    void press(const char* title, unsigned key, bool alt, bool repeat) override {
        pushKey(title, SDL_KEYDOWN, key, alt, repeat);
    }
    void release(const char* title, unsigned key, bool alt) override {
        pushKey(title, SDL_KEYUP, key, alt, false);
    }
    void type(const char* title, unsigned char character) override {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(sdlWindow(title));
        if (character < 0x80) {
            e.text.text[0] = (char)character;
        } else { // typed text is UTF-8
            e.text.text[0] = (char)(0xC0 | (character >> 6));
            e.text.text[1] = (char)(0x80 | (character & 0x3F));
        }
        EXPECT_EQ(1, SDL_PushEvent(&e));
    }
    void loseFocus(const char* title) override {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(sdlWindow(title));
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        EXPECT_EQ(1, SDL_PushEvent(&e));
    }
};

} // namespace

contract::System& contract::system() {
    static SdlSystem sdlSystem;
    return sdlSystem;
}
