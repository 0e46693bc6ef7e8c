// The overlay drawn over each frame by Application::drawGUI (overlay.cpp): the frame-rate
// text, the open menu, the console with its history, and the status line. Positions and
// sizes are fractions of the window, (0, 0) its top left corner.
#pragma once

class Application;
struct Menu;

// Draws the menu centred in the window: one line per item, white, the selected
// item yellow, a marked one magenta, a marked selected one red. The Keys page is a
// table of keys and what they do.
void drawMenu(Application& app, const Menu& menu);

// How much wider than in the 640 x 480 layout a letter is drawn in this window, so that
// it keeps its shape (clientWidth and clientHeight; 1 before the window has a size).
float overlayLetterScale();

// Draws a dark translucent rectangle (fractions of the window) under the console's lines
// and leaves the overlay's render state as it found it; the GL application sets it, and
// where it is null nothing is drawn.
extern void (*overlayBackdrop)(Application& app, float left, float top, float right,
                               float bottom);

// The overlay's render state: the font texture, blending by alpha, no depth test, colour
// writes only.
void applyOverlayState(Application& app);
