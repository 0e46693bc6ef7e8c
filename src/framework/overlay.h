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
