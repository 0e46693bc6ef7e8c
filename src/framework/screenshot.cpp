// Application::takeScreenshot and the choice of the file name.
#include "framework/screenshot.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "framework/application.h"
#include "image/image.h"

bool freeScreenshotName(const char* folder, char* path, size_t capacity) {
    static const char pattern[] = "/Screenshot00.tga";
    size_t folderLength = strlen(folder);
    if (folderLength + sizeof pattern > capacity) return false;
    memcpy(path, folder, folderLength);
    memcpy(path + folderLength, pattern, sizeof pattern);
    char* digits = path + folderLength + strlen("/Screenshot");
    for (int n = 0; n < 100; n++) {
        digits[0] = char('0' + n / 10);
        digits[1] = char('0' + n % 10);
        FILE* file = fopen(path, "r");
        if (file) {
            fclose(file);
            continue;
        }
        // Only a name that is not there is free: one that exists but cannot be read
        // is still somebody's file.
        if (errno == ENOENT) return true;
    }
    return false;
}

void Application::takeScreenshot() {
    char folder[platform::PATH_CAPACITY];
    if (!platform::desktopFolder(folder, sizeof folder)) return;
    char path[platform::PATH_CAPACITY];
    if (!freeScreenshotName(folder, path, sizeof path)) return;
    Image image;
    if (captureScreen(image)) image.save(path, true, 75);
}
