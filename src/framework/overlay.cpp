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
    float cw = 0.96f / total; // infinite for texts without width, so 0.04 wins
    if (!(cw < 0.04f)) cw = 0.04f;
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
        float cw = 0.98f / w; // infinite for a text without width, so 0.08 wins
        if (!(cw < 0.08f)) cw = 0.08f;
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

static void applyOverlayState(Application& app) {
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
            if (text[0]) drawText(text, 0.02f, 0.02f, 0.045f, 0.07f, 1, 1, 1);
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
    float cw = 0.96f / w; // infinite for a text without width, so 0.035 wins
    if (!(cw < 0.035f)) cw = 0.035f;
    float x = (1 - cw * w) * 0.5f;
    app.drawText(text, x, 0.93f, cw, 0.05f, 1, 1, 1);
}

static void drawConsole(Application& app) {
    const Font& font = app.font;
    const String& consoleInput = app.consoleInput;
    float y = 0.85f;
    for (HistoryLine* line = app.consoleHistory.last; line && y > -0.05f; line = line->previous) {
        app.drawText(line->text.data, 0, y, 0.035f, 0.05f, 1, 1, 1);
        y -= 0.05f;
    }

    String input(">");
    input.append(consoleInput);
    app.drawText(input.data, 0, 0.9f, 0.07f, 0.1f, 1, 1, 1);

    // The caret spans the character it stands on.
    unsigned cursor = app.consoleCursor;
    if (cursor > consoleInput.length) cursor = consoleInput.length;
    float factor = 1;
    if (cursor < consoleInput.length) {
        float underscore = font.glyph('_').advance;
        if (underscore != 0)
            factor = font.glyph((unsigned char)consoleInput.data[cursor]).advance / underscore;
    }
    float x = 0.07f * font.textWidth(input.data, int(cursor + 1));
    app.drawText("_", x, 0.9f, 0.07f * factor, 0.1f, 1, 1, 1);
}
