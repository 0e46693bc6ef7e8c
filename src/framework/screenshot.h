// Screenshots: the screenshot key saves the current frame as a TGA file on the
// user's desktop under the first free name from Screenshot00.tga to
// Screenshot99.tga (Application::takeScreenshot, in screenshot.cpp). The frame
// comes from the application's captureScreen.
#pragma once

#include <stddef.h>

// The first free numbered screenshot name in folder, written into path; false
// when all hundred names are taken or the name does not fit. A name counts as
// taken when it exists in any form, even one that cannot be opened, so a file that
// is there is never overwritten.
bool freeScreenshotName(const char* folder, char* path, size_t capacity);
