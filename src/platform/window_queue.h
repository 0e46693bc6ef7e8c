// The part of the platform interface that every backend keeps the same way: the window
// classes and which windows are alive, the message queue, messages delivered inside a
// call (create, moved, size, destroy), the held keys and their release on focus loss, the
// cursor's display counter. A backend holds one WindowQueue and feeds it what its system
// reports; it keeps only what the system does differently (native windows, translating
// the system's events, the OpenGL context).
//
// Windows are opaque handles here: the backend owns its WindowRecord and tells the queue
// when one is born (add) and when it dies (remove).
#pragma once

#include "platform/platform.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace platform {

// A message of that type for that window, every other field zero.
Message makeMessage(Window window, MessageType type);

// A key pressed with Alt held, and F10, are system keys (MSG_SYS_KEY_DOWN).
bool isSystemKey(unsigned key, bool alt);

bool samePixelFormat(const PixelFormatRequest& a, const PixelFormatRequest& b);

class WindowQueue {
  public:
    // ---- Classes and windows ----
    void registerClass(const char* className, WindowProcedure procedure);
    // The class's procedure, or null for a class never registered.
    WindowProcedure classProcedure(const char* className) const;
    // The window is alive from now on and becomes the active one (the newest alive).
    void add(Window window, WindowProcedure procedure);
    bool alive(Window window) const;
    Window active() const;
    // The window is dead: its queued messages are dropped (a queued quit stays), nothing
    // more reaches its procedure.
    void remove(Window window);

    // ---- Delivery inside a call ----
    // To the window's procedure at once, if the window is alive.
    void deliver(const Message& message) const;
    // What createWindow delivers before it returns, in this order: MSG_CREATE, then
    // deliverPlacement.
    void deliverCreated(Window window, int x, int y, int width, int height, int clientWidth,
                        int clientHeight) const;
    // MSG_WINDOW_POS_CHANGED (noSize) with the window rectangle, then MSG_SIZE with the
    // client size: for a backend whose system sends MSG_CREATE itself.
    void deliverPlacement(Window window, int x, int y, int width, int height, int clientWidth,
                          int clientHeight) const;

    // ---- The queue ----
    void post(const Message& message);
    // MSG_CLOSE for a live window; nothing for a dead one.
    void postClose(Window window);
    void postQuit(int exitCode);
    bool empty() const { return queue_.empty(); }
    // Takes the oldest message; false when there is none.
    bool take(Message& message);
    // To the window's procedure; MSG_QUIT and messages of dead windows are dropped.
    void dispatch(const Message& message) const;

    // ---- Keys ----
    // A key went down: held from now on. A system key queues MSG_SYS_KEY_DOWN, but not for
    // the system's auto-repeat (a held Alt+Enter must not toggle again and again); any
    // other key queues MSG_KEY_DOWN, repeats included.
    void keyPressed(Window window, unsigned key, bool system, bool alt, bool repeat);
    // Every release is a MSG_KEY_UP, Alt held or not.
    void keyReleased(Window window, unsigned key);
    // Releases that happen in another window never reach this one: every held key is
    // released now, so that no camera key stays pressed.
    void focusLost(Window window);
    bool keyHeld(unsigned key) const { return key < 256 && held_[key]; }
    // One typed character (Latin-1) as MSG_CHAR.
    void typed(Window window, unsigned char character);

    // ---- Cursor ----
    // The display counter: show increments, hide decrements; the cursor is visible while
    // it is >= 0. Returns the new count.
    int countCursor(bool show) { return cursorCount_ += show ? 1 : -1; }
    int cursorCount() const { return cursorCount_; }

  private:
    struct Entry {
        Window window;
        WindowProcedure procedure;
        bool alive;
    };
    const Entry* find(Window window) const;

    std::map<std::string, WindowProcedure> classes_;
    std::vector<Entry> windows_; // newest last
    std::deque<Message> queue_;
    bool held_[256] = {};
    int cursorCount_ = 0;
};

} // namespace platform
