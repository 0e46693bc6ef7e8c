// Screenshots: the screenshot key saves the current frame on the user's desktop under the
// first free number, Screenshot00 to Screenshot99, as a TGA file or, with the
// ScreenshotFormat setting, a PNG file (Application::takeScreenshot, in screenshot.cpp). The
// frame comes from the application's captureScreen. After each try a status line at the
// foot of the screen says for two seconds what was saved, or why nothing was.
//
// The key only asks for the screenshot; it is taken inside the next frame's overlay pass
// (drawGUI), after the frame rate, menu and console are drawn and before the status line,
// so the picture holds what the Part's read-back between frames holds and never a status
// line of an earlier screenshot.
#pragma once

#include <stddef.h>

#include "foundation/string.h"

// How one screenshot ended, with the text of its status line.
enum ScreenshotResult {
    SCREENSHOT_SAVED,         // "Saved Screenshot03.png"
    SCREENSHOT_NO_DESKTOP,    // "No desktop folder": none known, or it is not there
    SCREENSHOT_PATH_TOO_LONG, // "The desktop folder's path is too long"
    SCREENSHOT_ALL_TAKEN,     // "All 100 names are taken"
    SCREENSHOT_NO_FRAME,      // "Could not read the frame"
    SCREENSHOT_WRITE_FAILED,  // "Cannot write Screenshot03.png: " and the reason
};

// The status line of a result; fileName is the name without its folder, folder the one
// it went to (null to leave it unsaid), reason the system's (or the encoder's) words for
// a failed write. "Saved Screenshot00.tga in ~/Desktop".
void screenshotStatusText(ScreenshotResult result, const char* fileName, const char* folder,
                          const char* reason, String& text);
// A folder as the status line names it: the home folder as "~", and of a long one only
// its end, after "...", so that the line stays readable at the foot of the window.
void shortFolderName(const char* folder, String& text);

// Outcome of the search for a free name.
enum ScreenshotNameResult { NAME_FREE, NAME_ALL_TAKEN, NAME_TOO_LONG, NAME_UNCHECKABLE };

// The first free numbered screenshot name in folder with the given extension (".tga" or
// ".png"), written into path. The numbers are shared by both kinds: a number is free only
// when neither Screenshot<nn>.tga nor Screenshot<nn>.png is there, so one number always
// names one picture and the numbers keep the order the pictures were taken in. A name
// counts as taken when it exists in any form, even one that cannot be opened, so a file
// that is there is never overwritten. NAME_UNCHECKABLE (with errno set) when the folder
// does not let a name be looked up; path then holds that name.
ScreenshotNameResult freeScreenshotName(const char* folder, const char* extension, char* path,
                                        size_t capacity);

// Writes bytes to a new file at path; false with the system's reason in reason. A file
// that could not be written completely is removed again.
bool writeScreenshotFile(const char* path, const unsigned char* data, size_t size, String& reason);

// The status line: shown by drawGUI at the foot of the screen while its time lasts.
enum { STATUS_LINE_SECONDS = 2 };
void showStatusLine(const char* text);
// The text while the line is shown, else null.
const char* statusLineText();
// Counts a frame's seconds off the line's time.
void ageStatusLine(float seconds);
void clearStatusLine();

// The screenshot key's request, taken by the next drawGUI.
extern bool screenshotRequested;
