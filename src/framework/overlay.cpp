// The overlay pass of the Application (drawGUI): the frame rate, the menu, the console
// and the status line over the finished frame, in the 640 x 480 layout of the window's
// unit square, and a requested screenshot taken before the status line is drawn.
#include "framework/overlay.h"

#include <stdio.h>
#include <string.h>

#include "framework/application.h"
#include "framework/gl_application.h"
#include "framework/menu.h"
#include "framework/screenshot.h"
#include "framework/settings.h"
#include "framework/timing.h"
#include "render/render_device.h"

void (*overlayBackdrop)(Application& app, float left, float top, float right,
                        float bottom) = nullptr;

// The layout is the 640 x 480 one, in fractions of the window; the letters keep their
// shape in any window: a letter's width is its layout width times this (1 at 4:3, more in
// a tall window, less in a wide one).
float overlayLetterScale() {
    if (clientWidth <= 0 || clientHeight <= 0) return 1;
    return 4.0f * float(clientHeight) / (3.0f * float(clientWidth));
}

// ---- Menus ----------------------------------------------------------------------

namespace {

// The Keys page as a table: the keys right-aligned in one column, what they do in the
// next, all in one letter size (the largest that fits the widest line).
void drawKeysPage(Application& app, const Menu& page) {
    unsigned n = page.items.count;
    if (n == 0) return;
    float h = 0.9f / float(n);
    if (h > 0.06f) h = 0.06f;
    const float gap = 1.0f; // in glyph advances
    float keyColumn = 0, actionColumn = 0;
    for (unsigned i = 0; i < n; i++) {
        const char* text = page.items.items[i]->text;
        const char* colon = strstr(text, ": ");
        int keyLength = colon ? int(colon - text) : 0;
        float key = app.font.textWidth(text, keyLength);
        float action = app.font.textWidth(colon ? colon + 2 : text, -1);
        if (key > keyColumn) keyColumn = key;
        if (action > actionColumn) actionColumn = action;
    }
    float total = keyColumn + gap + actionColumn;
    const float most = 0.04f * overlayLetterScale();
    float cw = 0.96f / total; // infinite for texts without width, so the most wins
    if (!(cw < most)) cw = most;
    float x = (1 - cw * total) * 0.5f;
    float y = (1 - float(n) * h) * 0.5f;
    for (unsigned i = 0; i < n; i++) {
        const char* text = page.items.items[i]->text;
        const char* colon = strstr(text, ": ");
        if (colon) {
            char key[64];
            snprintf(key, sizeof key, "%.*s", int(colon - text), text);
            float keyWidth = app.font.textWidth(key, -1);
            app.drawText(key, x + cw * (keyColumn - keyWidth), y, cw, h, 1, 1, 0.5f);
        }
        app.drawText(colon ? colon + 2 : text, x + cw * (keyColumn + gap), y, cw, h, 1, 1, 1);
        y += h;
    }
}

} // namespace

void drawMenu(Application& app, const Menu& menu) {
    if (&menu == app.keysMenu) {
        drawKeysPage(app, menu);
        return;
    }
    unsigned n = menu.items.count;
    if (n == 0) return;
    float h = 0.98f / float(n);
    if (h > 0.12f) h = 0.12f;
    float y = (1 - float(n) * h) * 0.5f;
    for (unsigned i = 0; i < n; i++) {
        const MenuItem* item = menu.items.items[i];
        float w = app.font.textWidth(item->text, -1);
        const float most = 0.08f * overlayLetterScale();
        float cw = 0.98f / w; // infinite for a text without width, so the most wins
        if (!(cw < most)) cw = most;
        float x = (1 - cw * w) * 0.5f;
        float green = item->marked ? 0.0f : 1.0f;
        float blue = int(i) == menu.selected ? 0.0f : 1.0f;
        app.drawText(item->text, x, y, cw, h, 1, green, blue);
        y += h;
    }
}

// ---- The pass -------------------------------------------------------------------

static void drawConsole(Application& app);
static void drawStatusLine(Application& app, const char* text);

// Where the frame-rate text stands; the console's lines stop below it.
const float FRAME_RATE_LEFT = 0.02f, FRAME_RATE_TOP = 0.02f, FRAME_RATE_HEIGHT = 0.07f;
// The console's lines, the input line among them: one letter size for all.
const float CONSOLE_LETTER_WIDTH = 0.035f, CONSOLE_LINE_HEIGHT = 0.05f;
const float CONSOLE_INPUT_TOP = 0.9f;
const float CONSOLE_RIGHT_MARGIN = 0.01f;

void applyOverlayState(Application& app) {
    RenderDevice* device = app.renderDevice;
    device->setTexture(app.fontTexture);
    device->setBlending(RenderDevice::SRC_ALPHA, RenderDevice::ONE_MINUS_SRC_ALPHA,
                        RenderDevice::BLEND_ADD);
    device->setDepthFunc(RenderDevice::OFF);
    device->setMask(RenderDevice::MASK_COLOR);
    device->apply();
}

void Application::drawGUI() {
    bool overlays = fontTexture != -1 && (ShowFPS || menuOpen || consoleOpen);
    if (overlays) {
        applyOverlayState(*this);
        if (ShowFPS) {
            char text[32];
            frameRateText(text, sizeof text);
            if (text[0] && vsyncActive) strncat(text, " vsync", sizeof text - strlen(text) - 1);
            if (text[0])
                drawText(text, FRAME_RATE_LEFT, FRAME_RATE_TOP, 0.045f * overlayLetterScale(),
                         FRAME_RATE_HEIGHT, 1, 1, 1);
        }
        if (menuOpen) drawMenu(*this, *menus->current);
        if (consoleOpen) drawConsole(*this);
    }

    // The frame as the user sees it, without the status line: an earlier screenshot's
    // line is not drawn yet, and this one's comes after.
    if (screenshotRequested) {
        screenshotRequested = false;
        takeScreenshot();
    }
    // The console covers the foot of the screen; the line's time runs on meanwhile.
    const char* status = statusLineText();
    if (status && fontTexture != -1 && !consoleOpen) {
        if (!overlays) applyOverlayState(*this);
        drawStatusLine(*this, status);
    }
    ageStatusLine(frameTime);
}

// Centred at the foot of the screen, in the history's letter size (smaller for a long
// line, so that it fits the width).
static void drawStatusLine(Application& app, const char* text) {
    float w = app.font.textWidth(text, -1);
    const float most = 0.035f * overlayLetterScale();
    float cw = 0.96f / w; // infinite for a text without width, so the most wins
    if (!(cw < most)) cw = most;
    float x = (1 - cw * w) * 0.5f;
    app.drawText(text, x, 0.93f, cw, 0.05f, 1, 1, 1);
}

namespace {

// A history line wider than the window is drawn in rows that fit it, so that the end of a
// message (often its reason) is never cut off: each row breaks at the last blank (which is
// dropped) or after the last '/' (a path's folders) that fits, whichever comes later, or,
// with neither, after the last letter that fits.
const unsigned MAX_ROWS = 32;       // of one line; the rest of a longer one is not shown
const unsigned MAX_ROW_BYTES = 255; // letters without width could make a row of any length

struct Rows {
    unsigned start[MAX_ROWS], length[MAX_ROWS];
    unsigned count;
};

void wrapLine(const Font& font, const String& text, float cw, float width, Rows& rows) {
    rows.count = 0;
    unsigned at = 0;
    do {
        unsigned fit = 0, blank = 0, slash = 0;
        float w = 0;
        while (at + fit < text.length && fit < MAX_ROW_BYTES) {
            const char c = text.data[at + fit];
            const float wider = w + cw * font.glyph((unsigned char)c).advance;
            if (wider > width && fit > 0) break;
            w = wider;
            if (c == ' ') blank = fit;
            fit++;
            if (c == '/') slash = fit;
        }
        unsigned take = fit, skip = 0;
        if (at + fit < text.length) {
            if (text.data[at + fit] == ' ') {
                skip = 1;
            } else if (slash > blank) {
                take = slash;
            } else if (blank > 0) {
                take = blank;
                skip = 1;
            }
        }
        rows.start[rows.count] = at;
        rows.length[rows.count] = take;
        rows.count++;
        at += take + skip;
    } while (at < text.length && rows.count < MAX_ROWS);
}

} // namespace

static void drawConsole(Application& app) {
    const Font& font = app.font;
    const String& consoleInput = app.consoleInput;
    const float cw = CONSOLE_LETTER_WIDTH * overlayLetterScale(), h = CONSOLE_LINE_HEIGHT;
    const float width = 1 - CONSOLE_RIGHT_MARGIN;
    // The history grows upwards from above the input line, up to the frame-rate text.
    const float top = ShowFPS ? FRAME_RATE_TOP + FRAME_RATE_HEIGHT + 0.005f : -h;
    Rows rows;
    unsigned shown = 0;
    float y = CONSOLE_INPUT_TOP - h;
    for (HistoryLine* line = app.consoleHistory.last; line && y > top; line = line->previous) {
        wrapLine(font, line->text, cw, width, rows);
        for (unsigned r = rows.count; r-- > 0 && y > top;) {
            shown++;
            y -= h;
        }
    }
    // A dark backdrop under the lines, so that they read over any part of the level.
    if (overlayBackdrop)
        overlayBackdrop(app, 0, CONSOLE_INPUT_TOP - float(shown) * h, 1,
                        CONSOLE_INPUT_TOP + h + 0.005f);
    // Newest first, each line's rows from its last up.
    y = CONSOLE_INPUT_TOP - h;
    unsigned drawn = 0;
    char row[MAX_ROW_BYTES + 1];
    for (HistoryLine* line = app.consoleHistory.last; line && drawn < shown;
         line = line->previous) {
        wrapLine(font, line->text, cw, width, rows);
        for (unsigned r = rows.count; r-- > 0 && drawn < shown; drawn++) {
            memcpy(row, line->text.data + rows.start[r], rows.length[r]);
            row[rows.length[r]] = 0;
            app.drawText(row, 0, y, cw, h, 1, 1, 1);
            y -= h;
        }
    }

    String input(">");
    input.append(consoleInput);
    // The caret spans the character it stands on.
    unsigned cursor = app.consoleCursor;
    if (cursor > consoleInput.length) cursor = consoleInput.length;
    float factor = 1;
    if (cursor < consoleInput.length) {
        float underscore = font.glyph('_').advance;
        if (underscore != 0)
            factor = font.glyph((unsigned char)consoleInput.data[cursor]).advance / underscore;
    }
    // A line longer than the window slides left so that the caret stays in view.
    float caret = cw * font.textWidth(input.data, int(cursor + 1));
    const float caretRight = caret + cw * factor * font.glyph('_').advance;
    const float shift =
        caretRight > 1 - CONSOLE_RIGHT_MARGIN ? caretRight - (1 - CONSOLE_RIGHT_MARGIN) : 0;
    app.drawText(input.data, -shift, CONSOLE_INPUT_TOP, cw, h, 1, 1, 1);
    app.drawText("_", caret - shift, CONSOLE_INPUT_TOP, cw * factor, h, 1, 1, 1);
}
