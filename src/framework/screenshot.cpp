// Application::takeScreenshot, the choice of the file name, the file write and the status
// line that reports the result.
#include "framework/screenshot.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/native_path.h"
#include "framework/application.h"
#include "framework/settings.h"
#include "image/image.h"
#include "platform/text_encoding.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif

bool screenshotRequested = false;

// ---- Status line ------------------------------------------------------------------

namespace {

char statusText[256];
float statusSeconds = 0;

} // namespace

void showStatusLine(const char* text) {
    snprintf(statusText, sizeof statusText, "%s", text ? text : "");
    statusSeconds = STATUS_LINE_SECONDS;
}

const char* statusLineText() {
    return statusSeconds > 0 && statusText[0] ? statusText : nullptr;
}

void ageStatusLine(float seconds) {
    // A frame time that is not a number must not keep the line up for ever.
    if (!(seconds >= 0)) seconds = STATUS_LINE_SECONDS;
    statusSeconds -= seconds;
    if (statusSeconds < 0) statusSeconds = 0;
}

void clearStatusLine() {
    statusText[0] = '\0';
    statusSeconds = 0;
}

void shortFolderName(const char* path, String& text) {
    const size_t most = 40;
    // Paths are UTF-8 and the overlay's font is Latin-1: the name is shown as the font can
    // show it, and shortened by the characters it shows.
    const std::string shownPath = platform::utf8ToShownLatin1(path);
    const char* folder = shownPath.c_str();
    const char* homeVariable = getenv("HOME");
    const std::string shownHome = platform::utf8ToShownLatin1(homeVariable ? homeVariable : "");
    const char* home = shownHome.c_str();
    size_t homeLength = strlen(home);
    while (homeLength > 1 && home[homeLength - 1] == '/')
        homeLength--;
    text.assign("");
    const char* rest = folder;
    if (homeLength > 1 && strncmp(folder, home, homeLength) == 0 &&
        (folder[homeLength] == '/' || folder[homeLength] == '\0')) {
        text.assign("~");
        rest = folder + homeLength;
    }
    if (text.length + strlen(rest) <= most) {
        text.append(rest);
        return;
    }
    // The last components that fit, whole where a separator allows.
    const char* end = rest + strlen(rest) - (most - 3);
    for (const char* c = end; *c; c++)
        if (*c == '/' || *c == '\\') {
            end = c;
            break;
        }
    text.assign("...");
    text.append(end);
}

void screenshotStatusText(ScreenshotResult result, const char* fileName, const char* folder,
                          const char* reason, String& text) {
    text.assign("");
    switch (result) {
    case SCREENSHOT_SAVED:
        appendFormat(text, "Saved %s", fileName);
        if (folder && folder[0]) {
            String shortName;
            shortFolderName(folder, shortName);
            text.append(" in ");
            text.append(shortName);
        }
        break;
    case SCREENSHOT_NO_DESKTOP:
        text.assign("No desktop folder");
        break;
    case SCREENSHOT_PATH_TOO_LONG:
        text.assign("The desktop folder's path is too long");
        break;
    case SCREENSHOT_ALL_TAKEN:
        text.assign("All 100 names are taken");
        break;
    case SCREENSHOT_NO_FRAME:
        text.assign("Could not read the frame");
        break;
    case SCREENSHOT_WRITE_FAILED:
        appendFormat(text, "Cannot write %s: %s", fileName,
                     reason && reason[0] ? reason : "unknown error");
        break;
    }
}

// ---- File name ---------------------------------------------------------------------

namespace {

enum NameState { NAME_IS_FREE, NAME_IS_TAKEN, NAME_IS_UNKNOWN };

// Looked at, never opened: a named pipe of that name would hold the frame in its open.
// A link that leads nowhere counts as free (the exclusive create then refuses it).
NameState nameState(const char* path) {
    if (pathKind(path) != PATH_MISSING) return NAME_IS_TAKEN;
    if (errno == ENOENT) return NAME_IS_FREE;
#ifdef ELOOP
    if (errno == ELOOP) return NAME_IS_TAKEN;
#endif
    // Somebody's file may be there, or the folder does not let us look.
    return NAME_IS_UNKNOWN;
}

} // namespace

ScreenshotNameResult freeScreenshotName(const char* folder, const char* extension, char* path,
                                        size_t capacity) {
    static const char stem[] = "/Screenshot00";
    static const char* const kinds[] = {".tga", ".png"};
    size_t folderLength = strlen(folder);
    if (strlen(extension) != 4 || capacity < folderLength + sizeof stem + 4) return NAME_TOO_LONG;
    memcpy(path, folder, folderLength);
    memcpy(path + folderLength, stem, sizeof stem);
    char* digits = path + folderLength + strlen("/Screenshot");
    char* dot = digits + 2;
    for (int n = 0; n < 100; n++) {
        digits[0] = char('0' + n / 10);
        digits[1] = char('0' + n % 10);
        bool taken = false;
        for (const char* kind : kinds) {
            memcpy(dot, kind, 5);
            NameState state = nameState(path);
            if (state == NAME_IS_UNKNOWN) {
                int error = errno;
                memcpy(dot, extension, 5);
                errno = error;
                return NAME_UNCHECKABLE;
            }
            if (state == NAME_IS_TAKEN) taken = true;
        }
        if (taken) continue;
        memcpy(dot, extension, 5);
        return NAME_FREE;
    }
    return NAME_ALL_TAKEN;
}

// ---- File write --------------------------------------------------------------------

bool writeScreenshotFile(const char* path, const unsigned char* data, size_t size, String& reason) {
    // Created only if nothing is there, not even a dangling link: a file that appeared
    // since the name was chosen, or a link leading elsewhere, is never written through.
    int fd = createNewFile(path);
    if (fd < 0) {
        reason.assign(strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason.assign(n < 0 ? strerror(errno) : "nothing written");
            close(fd);
            removeFile(path);
            return false;
        }
        done += size_t(n);
    }
    if (close(fd) != 0) {
        reason.assign(strerror(errno));
        removeFile(path);
        return false;
    }
    return true;
}

// ---- Application::takeScreenshot ------------------------------------------------------

namespace {

ScreenshotResult saveScreenshot(Application& app, char* path, size_t capacity, const char** name,
                                String& reason) {
    *name = "";
    char folder[platform::PATH_CAPACITY];
    if (!platform::desktopFolder(folder, sizeof folder)) return SCREENSHOT_NO_DESKTOP;
    // The folder is not created: a user without one has chosen not to have it.
    if (pathKind(folder) != PATH_FOLDER) return SCREENSHOT_NO_DESKTOP;
    const char* extension = ScreenshotFormat == SCREENSHOT_PNG ? ".png" : ".tga";
    ScreenshotNameResult found = freeScreenshotName(folder, extension, path, capacity);
    if (found == NAME_TOO_LONG) return SCREENSHOT_PATH_TOO_LONG;
    if (found == NAME_ALL_TAKEN) return SCREENSHOT_ALL_TAKEN;
    *name = path + strlen(folder) + 1;
    if (found == NAME_UNCHECKABLE) {
        reason.assign(strerror(errno));
        return SCREENSHOT_WRITE_FAILED;
    }
    Image image;
    if (!app.captureScreen(image)) return SCREENSHOT_NO_FRAME;
    unsigned char* data;
    size_t size;
    // The bytes Image::save(path, true, 75) would write, written here so that a failure
    // can say why.
    if (!image.saveToMemory(path, true, &data, &size)) {
        reason.assign(lastImageError());
        return SCREENSHOT_WRITE_FAILED;
    }
    bool written = writeScreenshotFile(path, data, size, reason);
    free(data);
    return written ? SCREENSHOT_SAVED : SCREENSHOT_WRITE_FAILED;
}

} // namespace

void Application::takeScreenshot() {
    char path[platform::PATH_CAPACITY];
    path[0] = 0;
    const char* name;
    String reason;
    ScreenshotResult result = saveScreenshot(*this, path, sizeof path, &name, reason);
    // A name is either "" (no file was named) or the file's name inside path, after its folder.
    String folder;
    if (name[0] != 0) folder.assign(path, unsigned(name - path - 1));
    String text;
    screenshotStatusText(result, name, folder.data, reason.data, text);
    showStatusLine(text.data);
}
