// The on-screen console: a command line with a caret, an output history drawn
// above it, the base command interpreter (camera position, angles and speed,
// client size, camera path recording and playback) and copying the history to
// the clipboard. console.cpp also holds drawGUI, the overlay pass that draws the
// frame rate, the menu and the console.
#pragma once

#include "foundation/string.h"

// One line of console output.
struct HistoryLine {
  String text;
  HistoryLine* previous;
  HistoryLine* next;
};

// Console output, oldest first; lines are only ever appended, and all of them go
// with the list.
struct ConsoleHistory {
  unsigned count = 0;
  HistoryLine* first = nullptr;
  HistoryLine* last = nullptr;

  ConsoleHistory() = default;
  ~ConsoleHistory() { clear(); }
  ConsoleHistory(const ConsoleHistory&) = delete;
  ConsoleHistory& operator=(const ConsoleHistory&) = delete;

  void append(const char* text, unsigned length);
  void append(const char* text);
  void clear();
};

// The longest leading decimal number of a token (digits with at most one decimal
// point); 0 when the token does not begin with one. Never infinite from a word
// such as "inf", never locale-dependent.
float decimalValue(const char* token);

// Every history line, oldest first, each followed by CR LF.
void historyText(const ConsoleHistory& history, String& text);
