// The on-screen console: a command line with a caret, an output history drawn
// above it, the base command interpreter (camera position, angles and speed,
// client size, camera path recording and playback, help) and copying the history
// to the clipboard. Up and Down recall earlier command lines, Home and End move the
// caret, Tab completes a command word. The overlay pass that draws it is in
// overlay.h.
#pragma once

#include "foundation/string.h"

struct ConsoleHistory;

// The longest leading decimal number of a token (digits with at most one decimal
// point); 0 when the token does not begin with one, so a word such as "inf" or
// "nan" is 0 too.
float decimalValue(const char* token);

// The help command's reply: one line for each command, in the interpreter's order (a
// program's own commands before "help").
void consoleHelpText(String& text);
// A command a program's processCommand answers before the base interpreter: help lists
// it and Tab completes it. Both texts must outlive the program; adding a word again
// replaces its help.
void addConsoleCommand(const char* word, const char* help);

// Every history line, oldest first, each followed by CR LF.
void historyText(const ConsoleHistory& history, String& text);
