// Console line editing, the command interpreter, the clipboard copy and the
// overlay pass (drawGUI) of the Application.
#include "framework/console.h"

#include <stdlib.h>
#include <string.h>

#include "foundation/tokenizer.h"

// ---- History ----------------------------------------------------------------

void ConsoleHistory::append(const char* text, unsigned length) {
  HistoryLine* line = new HistoryLine;
  line->text.assign(text, length);
  line->previous = last;
  line->next = nullptr;
  if (last)
    last->next = line;
  else
    first = line;
  last = line;
  count++;
}

void ConsoleHistory::append(const char* text) { append(text, unsigned(strlen(text))); }

void ConsoleHistory::clear() {
  HistoryLine* line = first;
  while (line) {
    HistoryLine* next = line->next;
    delete line;
    line = next;
  }
  first = last = nullptr;
  count = 0;
}

void historyText(const ConsoleHistory& history, String& text) {
  for (HistoryLine* line = history.first; line; line = line->next) {
    text.append(line->text.data ? line->text.data : "");
    text.append("\r\n");
  }
}

// ---- Numbers ----------------------------------------------------------------

float decimalValue(const char* token) {
  if (!token) return 0;
  // Copy out the number part only, so strtod never sees an exponent, a sign, a
  // hexadecimal prefix or a word such as "inf" or "nan".
  char number[64];
  unsigned length = 0, digits = 0;
  bool point = false;
  const char* c = token;
  while (c[0] == '0' && c[1] >= '0' && c[1] <= '9') c++;  // so length cuts only the insignificant tail
  if (c != token) digits++;
  for (; *c; c++) {
    if (*c >= '0' && *c <= '9') {
      digits++;
    } else if (*c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    if (length < sizeof(number) - 1) number[length++] = *c;
  }
  number[length] = '\0';
  if (digits == 0) return 0;
  return float(strtod(number, nullptr));
}
