// The Application base: construction and destruction, the default bodies of the
// virtual operations, and the small window operations the input routing and the menu
// use (requestClose, showCursor, toggleFullscreen, setWindowTitle).
#include "framework/application.h"

#include "framework/display_modes.h"
#include "framework/settings.h"

#include <cstdlib>
#include <cstring>

// Holds the state shared across the process and the base behaviour a program inherits: hooks that
// simply succeed, a camera that accepts any move, and key and button state. Key events arrive
// through onKey between frames, the frame asks keyHeld, and keysReadByFrame then drops the
// remembered presses. Each updateFrame moves the camera from either playback or input before any
// recording step. Window changes are only flagged here, through restartWindow and Fullscreen.
Application* appInstance = nullptr;

bool restartWindow = false;
bool contextCreated = false;
bool resourcesLoaded = false;
bool mouseCaptured = false;
int windowCenterX = 0, windowCenterY = 0;
int clientWidth = 0, clientHeight = 0;
uint64_t ticksPerSecond = 0;
float frameTime = 0.0f;

// ---- Console history -------------------------------------------------------------------
void ConsoleHistory::append(const char* text) {
    append(text, (unsigned)std::strlen(text));
}

void ConsoleHistory::append(const char* text, unsigned length) {
    // The text is copied and the new line points back at the current tail, so last may move only
    // after both links are set.
    HistoryLine* line = new HistoryLine{String(text, length), last, nullptr};
    if (last)
        last->next = line;
    else
        first = line;
    last = line;
    count++;
}

void ConsoleHistory::clear() {
    for (HistoryLine* line = first; line;) {
        // Read before the delete, because the link lives in the line being freed.
        HistoryLine* next = line->next;
        delete line;
        line = next;
    }
    // Leaves the list as new, so a later append starts again at first and a second clear does
    // nothing.
    first = last = nullptr;
    count = 0;
}

// ---- Construction ----------------------------------------------------------------------
Application::Application()
    : renderDevice(nullptr), position{0, 0, 0}, angles{0, 0, 0}, viewMatrix{}, projectionMatrix{},
      configureMenu(nullptr), displayModeMenu(nullptr), controlsMenu(nullptr), mouseX(0), mouseY(0),
      window(nullptr), displayModes(nullptr), demoFile(nullptr), demoRecordCount(0),
      demoPosition(0), keysMenu(nullptr) {
    std::memset(&font, 0, sizeof font);
    std::memset(keyState, 0, sizeof keyState);
    pressedKeyCount = 0;
    fontTexture = -1;
    leftButton = false;
    rightButton = false;
    cursorVisible = true;
    speed = 1024.0f;
    menus = createMenuNavigator();
    consoleCursor = 0;
    demoRecording = false;
    demoPlaying = false;
    demoRecords = nullptr;
}

Application::~Application() {
    if (demoRecording) {
        if (demoFile) fclose(demoFile);
        // Cleared after closing, so that the playback branch below cannot close the same file
        // twice.
        demoFile = nullptr;
        demoRecording = false;
    }
    std::free(demoRecords);
    demoRecords = nullptr;
    if (demoPlaying) {
        if (demoFile) fclose(demoFile);
        demoFile = nullptr;
        demoPlaying = false;
    }
    destroyMenuNavigator(menus);
    menus = nullptr;
    delete displayModes;
    displayModes = nullptr;
    consoleHistory.clear();
}

// ---- Default virtual operations --------------------------------------------------------
bool Application::init() {
    return true;
}
bool Application::exit() {
    return true;
}
void Application::selectPixelFormat(PixelFormatRequest&) {}
bool Application::load() {
    return true;
}
bool Application::unload() {
    return true;
}

void Application::resetCamera() {
    position = vec3{0, 0, 0};
    angles = vec3{0, 0, 0};
}

void Application::updateFrame() {
    // Playback replaces the movement step instead of adding to it; recording runs last, once the
    // camera step for this frame is done.
    if (demoPlaying)
        playbackStep();
    else
        movementStep();
    if (demoRecording) recordingStep();
}

void Application::moveCamera(const vec3& proposed) {
    position = proposed;
}

// Adds the turn as it is, in radians; pitch is not limited and yaw does not wrap in this default.
void Application::rotateCamera(float dx, float dy) {
    angles.x += dx;
    angles.y += dy;
}

void Application::onKey(unsigned key, bool pressed) {
    // Must run before keyState changes: keyHeld then still tells a new press from a repeat, so a
    // key enters the list once. A tap that ends before the frame leaves keyState 0 but stays in
    // the list, and keyHeld still answers true.
    if (pressed && !keyHeld(key) && pressedKeyCount < PRESSED_KEYS_KEPT)
        pressedKeys[pressedKeyCount++] = (unsigned short)(key & 0xFFFF);
    keyState[key & 0xFFFF] = pressed ? 1 : 0;
}

bool Application::keyHeld(unsigned key) const {
    key &= 0xFFFF;
    if (keyState[key]) return true;
    for (int i = 0; i < pressedKeyCount; i++)
        if (pressedKeys[i] == key) return true;
    return false;
}

void Application::keysReadByFrame() {
    // keyState is left alone, so a key that is still down goes on counting in the next frame.
    pressedKeyCount = 0;
}

void Application::onMouseButton(bool right, bool pressed) {
    if (right)
        rightButton = pressed;
    else
        leftButton = pressed;
}

// ---- Window operations -----------------------------------------------------------------
void Application::requestClose() {
    platform::postCloseMessage(window);
}

void Application::showCursor(bool visible) {
    if (visible == cursorVisible) return;
    platform::showCursor(visible);
    cursorVisible = visible;
}

void Application::toggleFullscreen() {
    restartWindow = true;
    // Leaving fullscreen restores the desktop mode at once, through the mode list if there is one;
    // entering it only sets the flag.
    if (Fullscreen) {
        if (displayModes)
            displayModes->restoreMode();
        else
            platform::restoreDisplayMode();
        showCursor(true);
        Fullscreen = false;
    } else {
        Fullscreen = true;
    }
}

void Application::setWindowTitle(platform::Window target) {
    String title;
    // Reads the shared client size, not target, so that size must be current before the call; 1280
    // by 720 gives "1280x720".
    appendFormat(title, "%dx%d", clientWidth, clientHeight);
    platform::setWindowText(target, title.data);
}
