// The shared platform core: see window_queue.h.
#include "platform/window_queue.h"

namespace platform {

Message makeMessage(Window window, MessageType type) {
    // The empty braces zero every field, so senders set only the fields their message type uses.
    Message m{};
    m.window = window;
    m.type = type;
    return m;
}

bool isSystemKey(unsigned key, bool alt) {
    return alt || key == VK_F10;
}

bool samePixelFormat(const PixelFormatRequest& a, const PixelFormatRequest& b) {
    return a.redBits == b.redBits && a.greenBits == b.greenBits && a.blueBits == b.blueBits &&
           a.alphaBits == b.alphaBits && a.depthBits == b.depthBits &&
           a.stencilBits == b.stencilBits && a.samples == b.samples;
}

void WindowQueue::registerClass(const char* className, WindowProcedure procedure) {
    // Registering a name again replaces its procedure here, but windows already added keep the one
    // stored in their entry.
    classes_[className] = procedure;
}

WindowProcedure WindowQueue::classProcedure(const char* className) const {
    auto found = classes_.find(className);
    return found == classes_.end() ? nullptr : found->second;
}

// The pointer goes into windows_, so it holds only until the next add or remove.
const WindowQueue::Entry* WindowQueue::find(Window window) const {
    if (!window) return nullptr;
    for (const Entry& e : windows_)
        if (e.window == window && e.alive) return &e;
    return nullptr;
}

void WindowQueue::add(Window window, WindowProcedure procedure) {
    windows_.push_back(Entry{window, procedure, true});
}

bool WindowQueue::alive(Window window) const {
    return find(window) != nullptr;
}

Window WindowQueue::active() const {
    // Entries are stored newest last, so the walk runs backwards: after adding A, B and C and
    // removing C, B is active.
    for (auto i = windows_.rbegin(); i != windows_.rend(); ++i)
        if (i->alive) return i->window;
    return nullptr;
}

void WindowQueue::remove(Window window) {
    // erase returns the element after the erased one, so the iterator steps forward only when
    // nothing was erased.
    for (auto i = windows_.begin(); i != windows_.end();)
        i = i->window == window ? windows_.erase(i) : i + 1;
    for (auto i = queue_.begin(); i != queue_.end();)
        i = (i->window == window && i->type != MSG_QUIT) ? queue_.erase(i) : i + 1;
}

void WindowQueue::deliver(const Message& message) const {
    const Entry* e = find(message.window);
    // A null procedure drops the message. The entry is not touched after the call, since the
    // procedure may itself add or remove windows.
    if (e && e->procedure) e->procedure(message);
}

void WindowQueue::deliverCreated(Window window, int x, int y, int width, int height,
                                 int clientWidth, int clientHeight) const {
    deliver(makeMessage(window, MSG_CREATE));
    // Each deliver looks the window up again, so if its procedure removes it during MSG_CREATE,
    // the placement messages are dropped.
    deliverPlacement(window, x, y, width, height, clientWidth, clientHeight);
}

void WindowQueue::deliverPlacement(Window window, int x, int y, int width, int height,
                                   int clientWidth, int clientHeight) const {
    Message moved = makeMessage(window, MSG_WINDOW_POS_CHANGED);
    moved.x = x;
    moved.y = y;
    moved.width = width;
    moved.height = height;
    moved.noSize = true;
    deliver(moved);
    Message size = makeMessage(window, MSG_SIZE);
    size.width = clientWidth;
    size.height = clientHeight;
    deliver(size);
}

void WindowQueue::post(const Message& message) {
    queue_.push_back(message);
}

void WindowQueue::postClose(Window window) {
    if (alive(window)) post(makeMessage(window, MSG_CLOSE));
}

void WindowQueue::postQuit(int exitCode) {
    // Quit belongs to no window, hence the null handle.
    Message m = makeMessage(nullptr, MSG_QUIT);
    m.exitCode = exitCode;
    post(m);
}

bool WindowQueue::take(Message& message) {
    if (queue_.empty()) return false;
    // Copied before the pop, which destroys the front element.
    message = queue_.front();
    queue_.pop_front();
    return true;
}

void WindowQueue::dispatch(const Message& message) const {
    if (message.type != MSG_QUIT) deliver(message);
}

void WindowQueue::keyPressed(Window window, unsigned key, bool system, bool alt, bool repeat) {
    // Marked before the repeat check below. Codes from 256 up are still queued but not tracked, so
    // focusLost cannot release them.
    if (key < 256) held_[key] = true;
    if (system && repeat) return;
    Message m = makeMessage(window, system ? MSG_SYS_KEY_DOWN : MSG_KEY_DOWN);
    m.key = key;
    // F10 without Alt is sent as a system key with alt false.
    m.alt = system && alt;
    post(m);
}

void WindowQueue::keyReleased(Window window, unsigned key) {
    if (key < 256) held_[key] = false;
    Message m = makeMessage(window, MSG_KEY_UP);
    m.key = key;
    post(m);
}

void WindowQueue::focusLost(Window window) {
    // keyReleased clears each flag, so a second call queues nothing: with 17 and 65 held, the
    // first queues two MSG_KEY_UP, in that order.
    for (unsigned key = 0; key < 256; key++)
        if (held_[key]) keyReleased(window, key);
}

void WindowQueue::typed(Window window, unsigned char character) {
    Message m = makeMessage(window, MSG_CHAR);
    // Being unsigned, the character 0xE9 arrives as 233, not as a negative value.
    m.key = character;
    post(m);
}

} // namespace platform
