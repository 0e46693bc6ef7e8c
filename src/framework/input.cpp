// Keyboard, mouse and camera movement: the routing of key presses (onKeyDown), the key
// bindings, mouse look with its re-centring, and the movement step of updateFrame.
#include "framework/application.h"
#include "framework/screenshot.h"
#include "framework/settings.h"

#include <cmath>

using namespace platform;

// A key press passes through onKeyDown in a fixed order: a pending binding capture, the menu and
// console keys, the open menu or console, then the built-in actions; what is left reaches onKey.
// Mouse moves turn the camera while the mouse is captured, and movementStep polls held keys to
// move it.
bool menuOpen = false;
bool consoleOpen = false;
bool waitingForKey = false;
bool recenterToggle = false;

int keyForward = VK_UP, keyBackward = VK_DOWN, keyLeft = VK_LEFT, keyRight = VK_RIGHT;
int keyUp = VK_CONTROL, keyDown = VK_SHIFT, keyResetCamera = VK_RETURN;
int keyToggleFps = VK_SPACE, keyMenu = VK_F1, keyConsole = VK_TAB, keyScreenshot = VK_F9;

void setDefaultKeyBindings() {
    keyForward = VK_UP;
    keyBackward = VK_DOWN;
    keyLeft = VK_LEFT;
    keyRight = VK_RIGHT;
    keyUp = VK_CONTROL;
    keyDown = VK_SHIFT;
    keyResetCamera = VK_RETURN;
    keyToggleFps = VK_SPACE;
    keyMenu = VK_F1;
    keyConsole = VK_TAB;
    keyScreenshot = VK_F9;
}

void Application::onKeyDown(unsigned key) {
    if (waitingForKey) {
        captureKey(key); // the binding capture takes every key, Escape included
        waitingForKey = false;
        return;
    }
    if (key == (unsigned)keyMenu) {
        // Menu and console exclude each other: while one is open, the other's key does nothing but
        // is still consumed.
        if (!consoleOpen) menuOpen = !menuOpen;
        return;
    }
    if (key == (unsigned)keyConsole) {
        // Tab on a partly typed command word completes it instead of closing the console.
        if (consoleOpen && key == VK_TAB && completeConsoleWord()) return;
        if (!menuOpen) consoleOpen = !consoleOpen;
        return;
    }
    if (menuOpen) {
        menuKeyDown(key);
        return;
    }
    if (consoleOpen) {
        consoleKeyDown(key);
        return;
    }
    if (key == VK_ESCAPE) {
        if (Fullscreen) {
            requestClose();
        } else if (mouseCaptured) {
            // In a window the first Escape only frees the mouse; the next one, with the mouse
            // free, closes.
            showCursor(true);
            mouseCaptured = false;
        } else {
            requestClose();
        }
        return;
    }
    if (key == (unsigned)keyToggleFps) {
        ShowFPS = !ShowFPS;
        return;
    }
    if (key == (unsigned)keyScreenshot) {
        screenshotRequested = true; // taken by the next frame's drawGUI
        return;
    }
    onKey(key, true);
}

void Application::onMouseMove(Window target, int x, int y) {
    if (!mouseCaptured) return;
    clientToScreen(target, x, y);
    // Rotation grows with the distance from the window's centre: at MouseSpeed 10 the scale is
    // 0.005, so 20 pixels to the right give -0.1.
    float scale = MouseSpeed * 0.0005f;
    float sign = InvertMouse ? 1.0f : -1.0f;
    rotateCamera((windowCenterY - y) * sign * scale, (windowCenterX - x) * scale);
    // Re-centres on every second move, because setCursorPos can itself raise a move message; that
    // one lies at the centre and turns by zero.
    recenterToggle = !recenterToggle;
    if (recenterToggle) setCursorPos(windowCenterX, windowCenterY);
}


void Application::movementStep() {
    vec3 d{0, 0, 0};
    vec3 right{viewMatrix.m[0], viewMatrix.m[1], viewMatrix.m[2]};
    vec3 up{viewMatrix.m[4], viewMatrix.m[5], viewMatrix.m[6]};
    vec3 forward{viewMatrix.m[8], viewMatrix.m[9], viewMatrix.m[10]};
    if (keyHeld(keyLeft)) d -= right;
    if (keyHeld(keyRight)) d += right;
    if (keyHeld(keyBackward)) d -= forward;
    if (keyHeld(keyForward)) d += forward;
    if (keyHeld(keyDown)) d -= up;
    if (keyHeld(keyUp)) d += up;
    if (keyHeld(keyResetCamera)) resetCamera();
    float lengthSquared = dot(d, d);
    // Keeps diagonals from being faster: two perpendicular axes add up to length 1.414, so each is
    // scaled to 0.707. Opposite keys cancel to zero, which must not reach the division.
    if (lengthSquared != 0.0f) d *= 1.0f / std::sqrt(lengthSquared);
    vec3 proposed = position + d * (frameTime * speed);
    moveCamera(proposed);
}
