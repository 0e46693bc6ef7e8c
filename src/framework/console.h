// The on-screen console: a command line with a caret, an output history drawn
// above it, the base command interpreter (camera position, angles and speed,
// client size, camera path recording and playback) and copying the history to
// the clipboard. console.cpp also holds drawGUI, the overlay pass that draws the
// frame rate, the menu and the console.
#pragma once

#include "foundation/string.h"

struct ConsoleHistory;

// The longest leading decimal number of a token (digits with at most one decimal
// point); 0 when the token does not begin with one, so a word such as "inf" or
// "nan" is 0 too.
float decimalValue(const char* token);

// Every history line, oldest first, each followed by CR LF.
void historyText(const ConsoleHistory& history, String& text);
