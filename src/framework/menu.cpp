// Menu tree, key names and the Application's menu operations (building the tree,
// the menu keys, the display-mode choice); overlay.cpp draws the menus.
#include "framework/menu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/memory.h"
#include "framework/application.h"
#include "framework/display_modes.h"
#include "framework/gl_application.h"
#include "framework/settings.h"

// ---- Key names --------------------------------------------------------------

namespace {

struct KeyNamePair {
    unsigned code;
    const char* name;
};

// Searched front to back, so where two pairs shared a code the first would win.
const KeyNamePair keyNames[] = {
    {9, "Tab"},         {16, "Shift"},      {17, "Ctrl"},       {13, "Enter"},
    {8, "Backspace"},   {32, "Space"},      {36, "Home"},       {35, "End"},
    {45, "Insert"},     {46, "Delete"},     {37, "Left Arrow"}, {39, "Right Arrow"},
    {38, "Up Arrow"},   {40, "Down Arrow"}, {48, "0"},          {49, "1"},
    {50, "2"},          {51, "3"},          {52, "4"},          {53, "5"},
    {54, "6"},          {55, "7"},          {56, "8"},          {57, "9"},
    {65, "A"},          {66, "B"},          {67, "C"},          {68, "D"},
    {69, "E"},          {70, "F"},          {71, "G"},          {72, "H"},
    {73, "I"},          {74, "J"},          {75, "K"},          {76, "L"},
    {77, "M"},          {78, "N"},          {79, "O"},          {80, "P"},
    {81, "Q"},          {82, "R"},          {83, "S"},          {84, "T"},
    {85, "U"},          {86, "V"},          {87, "W"},          {88, "X"},
    {89, "Y"},          {90, "Z"},          {96, "Numpad 0"},   {97, "Numpad 1"},
    {98, "Numpad 2"},   {99, "Numpad 3"},   {100, "Numpad 4"},  {101, "Numpad 5"},
    {102, "Numpad 6"},  {103, "Numpad 7"},  {104, "Numpad 8"},  {105, "Numpad 9"},
    {107, "+"},         {109, "-"},         {106, "*"},         {111, "/"},
    {108, "Separator"}, {110, "Decimal"},   {112, "F1"},        {113, "F2"},
    {114, "F3"},        {115, "F4"},        {116, "F5"},        {117, "F6"},
    {118, "F7"},        {119, "F8"},        {120, "F9"},        {121, "F10"},
    {122, "F11"},       {123, "F12"},
};

char* copyText(const char* text, size_t length) {
    char* copy = static_cast<char*>(checkedMalloc(length + 1));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

} // namespace

const char* keyName(unsigned code) {
    for (const KeyNamePair& pair : keyNames)
        if (pair.code == code) return pair.name;
    return nullptr;
}

unsigned keyNameCount() {
    return sizeof(keyNames) / sizeof(keyNames[0]);
}

// ---- MenuItem ---------------------------------------------------------------

MenuItem::MenuItem(const char* label, void* target_, int kind_)
    : text(copyText(label, strlen(label))), submenu(nullptr), target(target_), kind(kind_),
      marked(false) {}

MenuItem::~MenuItem() {
    free(text);
    delete submenu;
}

void MenuItem::setValue(const char* value) {
    const char* colon = strrchr(text, ':');
    if (!colon) return;
    size_t keep = size_t(colon - text) + 1;
    if (colon[1] != '\0') keep++; // the space after the colon
    size_t valueLength = strlen(value);
    char* newText = static_cast<char*>(checkedMalloc(keep + valueLength + 1));
    memcpy(newText, text, keep);
    memcpy(newText + keep, value, valueLength + 1);
    free(text);
    text = newText;
}

// ---- Menu -------------------------------------------------------------------

Menu::Menu() : parent(nullptr), selected(0) {}

Menu::~Menu() {
    for (unsigned i = 0; i < items.count; i++)
        delete items.items[i];
    items.release();
}

int Menu::addItem(const char* text, void* target, int kind) {
    MenuItem* item = new MenuItem(text, target, kind);
    if (target) {
        if (kind == MENU_BOOL) {
            item->setValue(*static_cast<bool*>(target) ? "True" : "False");
        } else if (const char* name = keyName(unsigned(*static_cast<int*>(target)))) {
            item->setValue(name);
        }
    }
    items.add(item);
    return int(items.count) - 1;
}

int Menu::addChoiceItem(const char* text, int* target, const char* const* choices, int count) {
    MenuItem* item = new MenuItem(text, target, MENU_CHOICE);
    item->choices = choices;
    item->choiceCount = count;
    if (*target < 0 || *target >= count) *target = 0;
    item->setValue(choices[*target]);
    items.add(item);
    return int(items.count) - 1;
}

void Menu::stepChoice(int index, int step) {
    if (index < 0 || unsigned(index) >= items.count) return;
    MenuItem* item = items.items[index];
    if (item->kind != MENU_CHOICE || !item->target || item->choiceCount <= 0) return;
    int& value = *static_cast<int*>(item->target);
    int n = item->choiceCount;
    value = ((value + step) % n + n) % n;
    item->setValue(item->choices[value]);
}

void Menu::setSubmenu(int index, Menu* submenu) {
    if (index < 0 || unsigned(index) >= items.count) return;
    MenuItem* item = items.items[index];
    if (item->submenu != submenu) delete item->submenu;
    item->submenu = submenu;
    if (submenu) submenu->parent = this;
}

void Menu::markOnly(int index) {
    for (unsigned i = 0; i < items.count; i++)
        items.items[i]->marked = int(i) == index;
}

void Menu::selectNext() {
    if (items.count == 0) return;
    selected++;
    if (selected >= int(items.count) || selected < 0) selected = 0;
}

void Menu::selectPrevious() {
    if (items.count == 0) return;
    if (selected <= 0 || selected > int(items.count))
        selected = int(items.count) - 1;
    else
        selected--;
}

void Menu::toggleItem(int index) {
    if (index < 0 || unsigned(index) >= items.count) return;
    MenuItem* item = items.items[index];
    if (item->kind != MENU_BOOL || !item->target) return;
    bool& value = *static_cast<bool*>(item->target);
    value = !value;
    item->setValue(value ? "True" : "False");
}

MenuItem* Menu::selectedItem() const {
    if (selected < 0 || unsigned(selected) >= items.count) return nullptr;
    return items.items[selected];
}

// ---- MenuNavigator ----------------------------------------------------------

MenuNavigator::MenuNavigator() : root(new Menu), current(root) {}

MenuNavigator::~MenuNavigator() {
    delete root;
}

bool MenuNavigator::enterSubmenu() {
    MenuItem* item = current->selectedItem();
    if (!item || !item->submenu) return false;
    current = item->submenu;
    return true;
}

bool MenuNavigator::leaveSubmenu() {
    if (!current->parent) return false;
    current = current->parent;
    return true;
}

void assignKey(Menu& menu, unsigned key) {
    MenuItem* item = menu.selectedItem();
    if (!item || !item->target || item->kind != MENU_KEY) return;
    int& binding = *static_cast<int*>(item->target);
    if (const char* name = keyName(key)) {
        binding = int(key);
        item->setValue(name);
    } else {
        const char* old = keyName(unsigned(binding));
        item->setValue(old ? old : "");
    }
}

// ---- The Application's menus ------------------------------------------------

MenuNavigator* createMenuNavigator() {
    return new MenuNavigator;
}

void destroyMenuNavigator(MenuNavigator* navigator) {
    delete navigator;
}

// ---- The Keys page -------------------------------------------------------------

namespace {

struct KeysPageLine {
    int* key; // the binding shown, or null for a key that cannot be rebound
    const char* fixedKey;
    const char* action;
};

// The eleven bindings in the Controls menu's order, then the keys that cannot be rebound.
const KeysPageLine keysPageLines[] = {
    {&keyForward, nullptr, "fly forward"},
    {&keyBackward, nullptr, "fly backward"},
    {&keyLeft, nullptr, "fly left"},
    {&keyRight, nullptr, "fly right"},
    {&keyUp, nullptr, "fly up"},
    {&keyDown, nullptr, "fly down"},
    {&keyResetCamera, nullptr, "back to the start"},
    {&keyToggleFps, nullptr, "frame rate on / off"},
    {&keyMenu, nullptr, "menu on / off"},
    {&keyConsole, nullptr, "console on / off"},
    {&keyScreenshot, nullptr, "screenshot"},
    {nullptr, "Alt+Enter", "fullscreen on / off"},
    {nullptr, "Escape", "free the mouse, then quit"},
    {nullptr, "Mouse", "look around (after a click)"},
};

const unsigned keysPageLineCount = sizeof keysPageLines / sizeof keysPageLines[0];

void keysPageText(const KeysPageLine& line, char* text, size_t capacity) {
    const char* key = line.fixedKey;
    if (line.key) key = keyName(unsigned(*line.key));
    snprintf(text, capacity, "%s: %s", key ? key : "?", line.action);
}

} // namespace

void refreshKeysPage(Menu& page) {
    for (unsigned i = 0; i < keysPageLineCount && i < page.items.count; i++) {
        char text[64];
        keysPageText(keysPageLines[i], text, sizeof text);
        MenuItem* item = page.items.items[i];
        free(item->text);
        item->text = copyText(text, strlen(text));
    }
}

// ---- The Application's menu tree ------------------------------------------------

void Application::buildMenus() {
    Menu* root = menus->root;
    root->addItem("Toggle Fullscreen");
    int configure = root->addItem("Configure");
    int keys = root->addItem("Keys");
    root->addItem("Exit");

    configureMenu = new Menu;
    root->setSubmenu(configure, configureMenu);
    int modes = configureMenu->addItem("Set Fullscreen mode");
    int controls = configureMenu->addItem("Controls");
    // In the order of the stored values (VSYNC_DRIVER_DEFAULT, VSYNC_ON, VSYNC_OFF).
    static const char* const vsyncNames[] = {"Driver default", "On", "Off"};
    configureMenu->addChoiceItem("VSync: ", &VSync, vsyncNames, 3);
    static const char* const screenshotFormatNames[] = {"TGA", "PNG"}; // SCREENSHOT_TGA, _PNG
    configureMenu->addChoiceItem("Screenshot format: ", &ScreenshotFormat, screenshotFormatNames, 2);

    // A page to read, not to choose from: no line is highlighted.
    keysMenu = new Menu;
    root->setSubmenu(keys, keysMenu);
    for (unsigned i = 0; i < keysPageLineCount; i++)
        keysMenu->addItem("");
    keysMenu->selected = -1;
    refreshKeysPage(*keysMenu);

    displayModeMenu = new Menu;
    configureMenu->setSubmenu(modes, displayModeMenu);
    if (displayModes) {
        for (unsigned i = 0; i < displayModes->modes.count; i++) {
            const DisplayMode& mode = displayModes->modes.items[i];
            char label[32];
            snprintf(label, sizeof label, "%dX%d", mode.width, mode.height);
            int index = displayModeMenu->addItem(label);
            displayModeMenu->items.items[index]->marked =
                mode.width == Width && mode.height == Height;
        }
    }

    controlsMenu = new Menu;
    configureMenu->setSubmenu(controls, controlsMenu);
    controlsMenu->addItem("Invert Mouse: ", &InvertMouse, MENU_BOOL);
    struct Binding {
        const char* label;
        int* key;
    } bindings[] = {
        {"Forward: ", &keyForward},
        {"Backward: ", &keyBackward},
        {"Left: ", &keyLeft},
        {"Right: ", &keyRight},
        {"Up: ", &keyUp},
        {"Down: ", &keyDown},
        {"Reset camera: ", &keyResetCamera},
        {"Toggle Fps: ", &keyToggleFps},
        {"Menu: ", &keyMenu},
        {"Console: ", &keyConsole},
        {"Screenshot: ", &keyScreenshot},
    };
    for (const Binding& binding : bindings)
        controlsMenu->addItem(binding.label, binding.key);
}

bool Application::onMenuItem() {
    Menu* menu = menus->current;
    if (menu != displayModeMenu || !displayModes) return false;
    if (menu->selected < 0 || unsigned(menu->selected) >= displayModes->modes.count) return false;
    // Takes effect when the next fullscreen window is created.
    const DisplayMode& mode = displayModes->modes.items[menu->selected];
    Width = mode.width;
    Height = mode.height;
    RefreshRate = mode.refreshRate;
    menu->markOnly(menu->selected);
    return true;
}

// A setting chosen in the menu that acts at once.
static void choiceChanged(const MenuItem* item) {
    if (item->target == &VSync) applyVSync();
}

void Application::captureKey(unsigned key) {
    assignKey(*menus->current, key);
}

void Application::menuKeyDown(unsigned key) {
    using namespace platform;
    Menu* menu = menus->current;
    MenuItem* item = menu->selectedItem();
    if (menu == keysMenu && key != VK_ESCAPE) return; // the Keys page is read only
    switch (key) {
    case VK_DOWN:
        menu->selectNext();
        return;
    case VK_UP:
        menu->selectPrevious();
        return;
    case VK_ESCAPE:
        menuOpen = menus->leaveSubmenu();
        return;
    case VK_LEFT:
    case VK_RIGHT:
        if (item && item->target && item->kind == MENU_BOOL) menu->toggleItem(menu->selected);
        if (item && item->target && item->kind == MENU_CHOICE) {
            menu->stepChoice(menu->selected, key == VK_LEFT ? -1 : 1);
            choiceChanged(item);
        }
        return;
    case VK_RETURN:
        break;
    default:
        return;
    }
    if (!item) return; // a menu without items
    if (menus->enterSubmenu()) {
        // Bindings change only in the Controls menu, so the page is right until left.
        if (menus->current == keysMenu) refreshKeysPage(*keysMenu);
        return;
    }
    if (item->target && item->kind == MENU_BOOL) {
        menu->toggleItem(menu->selected);
    } else if (item->target && item->kind == MENU_CHOICE) {
        menu->stepChoice(menu->selected, 1);
        choiceChanged(item);
    } else if (item->target) {
        waitingForKey = true;
        item->setValue("-?-");
    } else if (menu == menus->root && strcmp(item->text, "Exit") == 0) {
        requestClose();
    } else if (menu == menus->root && strcmp(item->text, "Toggle Fullscreen") == 0) {
        toggleFullscreen();
        requestClose();
    } else {
        onMenuItem();
    }
}
