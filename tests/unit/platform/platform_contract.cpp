// The platform contract, run against every backend (see platform_contract.h).
#include "platform_contract.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Runs one set of cases against whichever backend is linked in, using the platform calls and the
// simulated input of contract::system(). Messages are observed at two points: those handed to the
// window procedure pile up in this shared vector, while those waiting in the queue are taken out
// by drain(), which does not dispatch them. SetUp empties both, and cases that measure a later
// step clear them again just before it. The key cases are a table of actions and expected
// messages, played in order on one window.
std::vector<Message> delivered;

void procedure(const Message& message) {
    delivered.push_back(message);
}

// Reduces messages to their kinds, so that one comparison checks both the count and the order.
std::vector<MessageType> types(const std::vector<Message>& messages) {
    std::vector<MessageType> out;
    for (const Message& m : messages)
        out.push_back(m.type);
    return out;
}

// Everything the queue holds now. A real system may add messages of its own (a move, a
// focus change): each case looks only at the kinds it is about.
std::vector<Message> drain() {
    std::vector<Message> taken;
    Message m;
    // The cap ends the loop even on a system that keeps producing messages.
    for (int i = 0; i < 100000 && peekMessage(m); i++)
        taken.push_back(m);
    return taken;
}

// There is no system key-up in this list: the release of a system key is expected as a plain
// MSG_KEY_UP.
bool isKeyMessage(MessageType type) {
    return type == MSG_KEY_DOWN || type == MSG_KEY_UP || type == MSG_SYS_KEY_DOWN ||
           type == MSG_CHAR;
}

struct PlatformContract : ::testing::Test {
    std::vector<Window> opened;

    void SetUp() override {
        // The reset comes before the registration, so that a backend which clears its state here
        // does not lose the class.
        contract::system().reset();
        ASSERT_TRUE(registerWindowClass(contract::CLASS_NAME, procedure));
        // The queue is emptied before the vector is cleared, so anything a backend delivers to the
        // procedure while the queue is being read is wiped too.
        drain();
        delivered.clear();
    }
    void TearDown() override {
        // A case that destroys a window itself must take it out of this list first.
        for (Window w : opened)
            destroyWindow(w);
        drain();
    }
    Window open(const char* title, int x, int y, int width, int height) {
        Window w = createWindow(contract::CLASS_NAME, title, STYLE_OVERLAPPED, x, y, width, height);
        // A failed creation is not recorded; the null goes back to the case, which asserts on it.
        if (w) opened.push_back(w);
        return w;
    }
};

TEST_F(PlatformContract, CreationDeliversCreateMovedAndSizeBeforeItReturns) {
    Window w = open("contract create", 120, 90, 320, 240);
    ASSERT_NE(w, nullptr);
    // Nothing reads the queue between the creation and this check, so these messages can only have
    // come from inside createWindow. It is an ASSERT because the indexing below needs exactly
    // three entries.
    ASSERT_EQ(types(delivered),
              (std::vector<MessageType>{MSG_CREATE, MSG_WINDOW_POS_CHANGED, MSG_SIZE}));
    for (const Message& m : delivered)
        EXPECT_EQ(m.window, w);
    // The position message carries the size and yet is flagged as not changing it; the MSG_SIZE
    // after it reports the size.
    EXPECT_TRUE(delivered[1].noSize);
    EXPECT_EQ(delivered[1].width, 320) << "the window rectangle is the client area's";
    EXPECT_EQ(delivered[1].height, 240);
    EXPECT_EQ(delivered[2].width, 320);
    EXPECT_EQ(delivered[2].height, 240);
    int width = 0, height = 0;
    getClientRect(w, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

TEST_F(PlatformContract, PostedCloseAndQuitComeThroughTheQueueInOrder) {
    Window w = open("contract queue", 100, 100, 200, 100);
    ASSERT_NE(w, nullptr);
    drain();
    delivered.clear();
    postCloseMessage(w);
    postQuitMessage(7);
    EXPECT_TRUE(delivered.empty()) << "a posted message ran at once";
    std::vector<Message> taken;
    // Other kinds are skipped, since the system may put its own messages between the two.
    for (const Message& m : drain())
        if (m.type == MSG_CLOSE || m.type == MSG_QUIT) taken.push_back(m);
    ASSERT_EQ(types(taken), (std::vector<MessageType>{MSG_CLOSE, MSG_QUIT}));
    EXPECT_EQ(taken[0].window, w);
    EXPECT_EQ(taken[1].exitCode, 7);
    dispatchMessage(taken[0]);
    dispatchMessage(taken[1]);
    EXPECT_EQ(types(delivered), std::vector<MessageType>{MSG_CLOSE})
        << "a quit never reaches a window procedure";
}

TEST_F(PlatformContract, DestroyingAWindowDeliversDestroyAndDropsItsMessages) {
    Window w = open("contract destroy", 100, 100, 200, 100);
    ASSERT_NE(w, nullptr);
    drain();
    // Gives the window pending keyboard input as well as the posted close, so the destruction has
    // both to drop.
    contract::system().type("contract destroy", 'x');
    // Plays a message that was taken from the queue while the window lived but is dispatched only
    // after its destruction.
    Message early{};
    early.window = w;
    early.type = MSG_CLOSE;
    postCloseMessage(w);
    postQuitMessage(3);
    delivered.clear();
    destroyWindow(w);
    // Without this, TearDown would destroy the window a second time.
    opened.clear();
    EXPECT_EQ(types(delivered), std::vector<MessageType>{MSG_DESTROY});
    std::vector<Message> left = drain();
    bool quit = false;
    for (const Message& m : left) {
        EXPECT_NE(m.window, w) << "message " << m.type << " of a destroyed window";
        // The exit code is compared too, so only the quit posted above counts.
        quit = quit || (m.type == MSG_QUIT && m.exitCode == 3);
    }
    EXPECT_TRUE(quit) << "the quit queued before the destruction stays";
    delivered.clear();
    dispatchMessage(early);
    EXPECT_TRUE(delivered.empty()) << "a message of a destroyed window was dispatched";
    postCloseMessage(w);
    for (const Message& m : drain())
        EXPECT_NE(m.window, w) << "a close posted to a destroyed window";
}

struct Action {
    enum Kind { PRESS, RELEASE, TYPE, LOSE_FOCUS } kind;
    // For TYPE this holds the character code; for LOSE_FOCUS it is unused and set to 0.
    unsigned key;
    bool alt;
    bool repeat;
};
Action press(unsigned key, bool alt = false, bool repeat = false) {
    return {Action::PRESS, key, alt, repeat};
}
Action release(unsigned key, bool alt = false) {
    return {Action::RELEASE, key, alt, false};
}
Action type(unsigned char character) {
    return {Action::TYPE, character, false, false};
}
Action loseFocus() {
    return {Action::LOSE_FOCUS, 0, false, false};
}

// The part of a key message that the table compares; the window is checked separately, because it
// is not known when the table is built.
struct Expected {
    MessageType type;
    unsigned key;
    bool alt;
};
bool operator==(const Expected& a, const Expected& b) {
    return a.type == b.type && a.key == b.key && a.alt == b.alt;
}
// Lets GoogleTest print readable entries when two lists differ.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << "{type " << e.type << ", key " << e.key << ", alt " << e.alt << "}";
}

struct KeyCase {
    const char* name;
    std::vector<Action> actions;
    std::vector<Expected> expected;
};

// Each case releases what it presses (but the focus case), so that none leaves a key held.
const KeyCase keyCases[] = {
    {"a plain key and its release",
     {press(VK_UP), release(VK_UP)},
     {{MSG_KEY_DOWN, VK_UP, false}, {MSG_KEY_UP, VK_UP, false}}},
    {"auto-repeat of a plain key counts",
     {press('A'), press('A', false, true), release('A')},
     {{MSG_KEY_DOWN, 'A', false}, {MSG_KEY_DOWN, 'A', false}, {MSG_KEY_UP, 'A', false}}},
    {"typed characters are Latin-1 bytes",
     {type('a'), type(0xE9)},
     {{MSG_CHAR, 'a', false}, {MSG_CHAR, 0xE9, false}}},
    {"Alt+Enter is a system key, its auto-repeat is dropped, its release is a key-up",
     {press(VK_RETURN, true), press(VK_RETURN, true, true), release(VK_RETURN, true)},
     {{MSG_SYS_KEY_DOWN, VK_RETURN, true}, {MSG_KEY_UP, VK_RETURN, false}}},
    {"F10 is a system key without Alt",
     {press(VK_F10), release(VK_F10)},
     {{MSG_SYS_KEY_DOWN, VK_F10, false}, {MSG_KEY_UP, VK_F10, false}}},
    {"losing the focus releases every key still held, and only those",
     {press(VK_UP), press(VK_CONTROL), release(VK_CONTROL), loseFocus()},
     {{MSG_KEY_DOWN, VK_UP, false},
      {MSG_KEY_DOWN, VK_CONTROL, false},
      {MSG_KEY_UP, VK_CONTROL, false},
      {MSG_KEY_UP, VK_UP, false}}},
    {"after the focus loss nothing is held any more", {loseFocus()}, {}},
};

TEST_F(PlatformContract, KeysAndCharacters) {
    const char* title = "contract keys";
    Window w = open(title, 100, 100, 200, 100);
    ASSERT_NE(w, nullptr);
    contract::System& system = contract::system();
    // The key-ups this may cause are thrown away by the drain below.
    system.loseFocus(title); // keys that earlier tests of the program left held
    drain();
    // The cases share the window and the backend's held keys, so their order matters: the last one
    // expects no message because the focus loss before it has already released VK_UP.
    for (const KeyCase& c : keyCases) {
        for (const Action& a : c.actions) {
            switch (a.kind) {
            case Action::PRESS:
                system.press(title, a.key, a.alt, a.repeat);
                break;
            case Action::RELEASE:
                system.release(title, a.key, a.alt);
                break;
            case Action::TYPE:
                system.type(title, (unsigned char)a.key);
                break;
            case Action::LOSE_FOCUS:
                system.loseFocus(title);
                break;
            }
        }
        std::vector<Expected> got;
        // Draining after each case also leaves the queue empty for the next one.
        for (const Message& m : drain()) {
            if (!isKeyMessage(m.type)) continue;
            EXPECT_EQ(m.window, w) << c.name;
            got.push_back({m.type, m.key, m.alt});
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(PlatformContract, CursorDisplayCounter) {
    Window w = open("contract cursor", 100, 100, 200, 100);
    ASSERT_NE(w, nullptr);
    // Each count builds on the one before, starting from a counter of 0: two hides reach -2, three
    // shows reach 1, and the last hide returns it to 0, as it was found.
    const struct {
        bool show;
        int count;
    } steps[] = {{false, -1}, {false, -2}, {true, -1}, {true, 0}, {true, 1}, {false, 0}};
    for (const auto& step : steps)
        EXPECT_EQ(showCursor(step.show), step.count) << (step.show ? "show" : "hide");
}

} // namespace
