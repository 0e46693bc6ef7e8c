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

// Holds the texts and bindings behind the on-screen menu and turns menu keys into changes of
// settings. Items point straight at the program's variables, so a toggle, step or key assignment
// writes the variable first and then rewrites the item's text after its last colon. The tree owns
// itself from the root down, while the navigator and the Application keep plain pointers into it
// to know which menu is shown. buildMenus creates the tree; after that menuKeyDown drives it, and
// captureKey finishes a rebinding that menuKeyDown began. The control tables are read afresh at
// each refresh, so the Keys page and the shared-key notes follow the current bindings.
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

// Copies exactly length bytes and adds the terminator itself, so text need not end there. The copy
// comes from checkedMalloc, and the owner releases it with free, not delete.
char* copyText(const char* text, size_t length) {
    char* copy = static_cast<char*>(checkedMalloc(length + 1));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// A number item shows its value in digits.
void showNumber(MenuItem* item, int value) {
    // The longest 32-bit value, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    item->setValue(text);
}

} // namespace

// The result is a string literal that nobody frees. Null is also what makes assignKey refuse a
// key, so adding a pair to the table makes that key bindable.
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

// Deleting the submenu deletes its items in turn, so the whole branch goes. The target is a
// variable of the program's and is left alone.
MenuItem::~MenuItem() {
    free(text);
    delete submenu;
}

// Works on the last colon: "Forward: " with "Space" keeps 9 characters and gives "Forward: Space",
// and a later "Tab" gives "Forward: Tab". A value must therefore hold no colon itself, or the next
// call would cut there and keep part of the old value.
void MenuItem::setValue(const char* value) {
    const char* colon = strrchr(text, ':');
    if (!colon) return;
    size_t keep = size_t(colon - text) + 1;
    // For a label that ends right at its colon there is no such character; counting one would copy
    // the terminator into the middle and hide the value.
    if (colon[1] != '\0') keep++; // the space after the colon
    size_t valueLength = strlen(value);
    char* newText = static_cast<char*>(checkedMalloc(keep + valueLength + 1));
    memcpy(newText, text, keep);
    memcpy(newText + keep, value, valueLength + 1);
    // Freed after both copies, so value may point into the old text.
    free(text);
    text = newText;
}

// ---- Menu -------------------------------------------------------------------

Menu::Menu() : parent(nullptr), selected(0) {}

// The array holds bare pointers, so the items are deleted one by one before its storage goes.
Menu::~Menu() {
    for (unsigned i = 0; i < items.count; i++)
        delete items.items[i];
    items.release();
}

// The kind decides how target is read: as a bool for MENU_BOOL, otherwise as an int key code.
// Choice and number items need their own add methods, which also set the names or the range. A
// code without a name leaves the label bare. The index returned is the one setSubmenu and
// stepChoice take.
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

// Needs a non-null target and at least one choice. The list is kept by pointer, so it must outlive
// the item; buildMenus passes static arrays.
int Menu::addChoiceItem(const char* text, int* target, const char* const* choices, int count) {
    MenuItem* item = new MenuItem(text, target, MENU_CHOICE);
    item->choices = choices;
    item->choiceCount = count;
    // Corrects the variable itself, not just the text: a stored 7 with 3 choices becomes 0.
    if (*target < 0 || *target >= count) *target = 0;
    item->setValue(choices[*target]);
    items.add(item);
    return int(items.count) - 1;
}

int Menu::addNumberItem(const char* text, int* target, int minimum, int maximum) {
    MenuItem* item = new MenuItem(text, target, MENU_NUMBER);
    item->minimum = minimum;
    item->maximum = maximum;
    showNumber(item, *target);
    items.add(item);
    return int(items.count) - 1;
}

void Menu::stepChoice(int index, int step) {
    if (index < 0 || unsigned(index) >= items.count) return;
    MenuItem* item = items.items[index];
    if (item->kind == MENU_NUMBER && item->target) {
        // A stored value out of range steps into it.
        int& value = *static_cast<int*>(item->target);
        // Added in long long so that a value near the limits of int cannot overflow before it is
        // clamped. With a range of 1 to 20, a stored 50 stepped by -1 gives 49 and lands on 20.
        const long long next = (long long)value + step;
        value = int(next < item->minimum   ? item->minimum
                    : next > item->maximum ? item->maximum
                                           : next);
        showNumber(item, value);
        return;
    }
    // An empty list must stop here, since the count is the divisor below.
    if (item->kind != MENU_CHOICE || !item->target || item->choiceCount <= 0) return;
    int& value = *static_cast<int*>(item->target);
    int n = item->choiceCount;
    // The remainder of a negative number is negative in C++, hence the added n. With 3 choices, 0
    // stepped by -1 gives -1, then 2, the last one; 2 stepped by 1 gives 3, then 0.
    value = ((value + step) % n + n) % n;
    item->setValue(item->choices[value]);
}

// Sets the parent link that leaveSubmenu follows back. With an index out of range nothing is taken
// over and the submenu stays the caller's.
void Menu::setSubmenu(int index, Menu* submenu) {
    if (index < 0 || unsigned(index) >= items.count) return;
    MenuItem* item = items.items[index];
    // Setting the same submenu again must not delete it; a different one replaces and destroys the
    // old branch.
    if (item->submenu != submenu) delete item->submenu;
    item->submenu = submenu;
    if (submenu) submenu->parent = this;
}

// An index that matches no item, such as -1, clears every mark.
void Menu::markOnly(int index) {
    for (unsigned i = 0; i < items.count; i++)
        items.items[i]->marked = int(i) == index;
}

// Wraps from the last item to the first; from -1 (no highlight) it goes to the first.
void Menu::selectNext() {
    if (items.count == 0) return;
    selected++;
    if (selected >= int(items.count) || selected < 0) selected = 0;
}

// Wraps from the first item to the last; from -1 it also goes to the last.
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

// Null also when selected is -1, as on the Keys page, so callers test the result before use.
MenuItem* Menu::selectedItem() const {
    if (selected < 0 || unsigned(selected) >= items.count) return nullptr;
    return items.items[selected];
}

// ---- MenuNavigator ----------------------------------------------------------

MenuNavigator::MenuNavigator() : root(new Menu), current(root) {}

// The current menu is part of the root's tree and needs no delete of its own.
MenuNavigator::~MenuNavigator() {
    delete root;
}

// Moves the pointer and nothing else, so the submenu opens with the highlight it had when last
// left.
bool MenuNavigator::enterSubmenu() {
    MenuItem* item = current->selectedItem();
    if (!item || !item->submenu) return false;
    current = item->submenu;
    return true;
}

// False at the root, which menuKeyDown takes as the sign to close the menu.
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
        // The binding is untouched, but the item may be showing the "-?-" of a pending capture, so
        // the old name has to be written back.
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

// ---- The controls and their keys -------------------------------------------------

namespace {

// What a key press does, in the order onKeyDown asks (input.cpp): the menu key first,
// then the console key, Escape, the frame-rate key, the screenshot key; a key none of
// those took is held, and every control held on it acts.
enum ControlRank { RANK_MENU, RANK_CONSOLE, RANK_FPS, RANK_SCREENSHOT, RANK_HELD };

// For a binding, key points at the variable rather than holding its value, so a rebinding shows up
// here without touching the table. A null key makes programKey count instead.
struct Control {
    int* key;            // the binding, or null for a key of the program's
    unsigned programKey; // the code of a program's key
    const char* name;    // as the Controls menu labels it
    const char* action;  // as the Keys page says it
    ControlRank rank;
};

// The eleven bindings in the Controls menu's order.
const Control boundControls[] = {
    {&keyForward, 0, "Forward", "fly forward", RANK_HELD},
    {&keyBackward, 0, "Backward", "fly backward", RANK_HELD},
    {&keyLeft, 0, "Left", "fly left", RANK_HELD},
    {&keyRight, 0, "Right", "fly right", RANK_HELD},
    {&keyUp, 0, "Up", "fly up", RANK_HELD},
    {&keyDown, 0, "Down", "fly down", RANK_HELD},
    {&keyResetCamera, 0, "Reset camera", "back to the start", RANK_HELD},
    {&keyToggleFps, 0, "Toggle Fps", "frame rate on / off", RANK_FPS},
    {&keyMenu, 0, "Menu", "menu on / off", RANK_MENU},
    {&keyConsole, 0, "Console", "console on / off", RANK_CONSOLE},
    {&keyScreenshot, 0, "Screenshot", "screenshot", RANK_SCREENSHOT},
};
const unsigned boundControlCount = sizeof boundControls / sizeof boundControls[0];

// The keys a program reads as held besides the bindings (addProgramKey).
enum { MOST_PROGRAM_KEYS = 8 };
// Entry i here belongs with label i in programKeyLabels. Entries from programControlCount on are
// leftovers and are not read.
Control programControls[MOST_PROGRAM_KEYS];
const char* programKeyLabels[MOST_PROGRAM_KEYS];
unsigned programControlCount = 0;

unsigned controlCount() {
    return boundControlCount + programControlCount;
}

// Puts both tables under one index: 0 to 10 are the bindings and 11 onwards the program's keys, so
// 12 is programControls[1]. There is no range check; index must be below controlCount().
const Control& control(unsigned index) {
    return index < boundControlCount ? boundControls[index]
                                     : programControls[index - boundControlCount];
}

unsigned controlKey(const Control& c) {
    return c.key ? unsigned(*c.key) : c.programKey;
}

// The keys the page names without a binding behind them, after the controls: the
// window's, then what the menu and the console answer to while they are open.
const char* const fixedKeyLines[] = {
    "Alt+Enter: fullscreen on / off",
    "Escape: free the mouse, then quit",
    "Mouse: look around (after a click)",
    "Up, Down, Enter: in the menu, choose and open",
    "Left, Right: in the menu, change a setting",
    "Escape: in the menu, back; in the console, close",
    "Enter: in the console, run the line",
    "Up, Down: in the console, earlier lines",
    "Left, Right, Home, End: in the console, move the caret",
    "Backspace, Delete: in the console, erase",
    "Tab: in the console, complete a command word",
    "Ctrl+C, Ctrl+Insert: in the console, copy its lines",
};
const unsigned fixedKeyLineCount = sizeof fixedKeyLines / sizeof fixedKeyLines[0];

// Of the controls on the same key as `index`, the one that acts first: a held control
// acts only where no key press took the key before it; held ones act together.
int winnerOnKey(unsigned index) {
    const unsigned key = controlKey(control(index));
    // The control at index matches its own key, so for a valid index the result is never -1. The
    // strict comparison keeps the earlier of two equal ranks. With Forward and Console on one key,
    // Forward is found first and Console then replaces it by its lower rank.
    int winner = -1;
    for (unsigned i = 0; i < controlCount(); i++)
        if (controlKey(control(i)) == key &&
            (winner < 0 || control(i).rank < control(unsigned(winner)).rank))
            winner = int(i);
    return winner;
}

// " (also Toggle Fps)" for a binding whose key another control has too, else "".
void sharedKeyNote(unsigned index, String& note) {
    note.assign("");
    const unsigned key = controlKey(control(index));
    for (unsigned i = 0; i < controlCount(); i++) {
        if (i == index || controlKey(control(i)) != key) continue;
        // The note's own length tells whether this is the first name: two others give " (also
        // Menu, Console)".
        note.append(note.length ? ", " : " (also ");
        note.append(control(i).name);
    }
    if (note.length) note.append(")");
}

// The page's line of a control: the key, what it does, and on a shared key which of the
// controls acts.
void controlLine(unsigned index, String& text) {
    const Control& c = control(index);
    const char* key =
        c.key ? keyName(unsigned(*c.key)) : programKeyLabels[index - boundControlCount];
    // The page is drawn in two columns split at the first ": ", so a key's name must not contain
    // one; later ones, as in ", never: ", are harmless.
    text.assign(key ? key : "?");
    text.append(": ");
    text.append(c.action);
    String note;
    sharedKeyNote(index, note);
    if (note.length == 0) return;
    const int winner = winnerOnKey(index);
    const Control& first = control(unsigned(winner));
    // With Forward and Menu both on Space, Menu's line reads "Space: menu on / off, before the
    // others on it" and Forward's "Space: fly forward, never: Menu takes the key first". When the
    // winner is itself a held control, they all act together.
    if (unsigned(winner) == index && c.rank != RANK_HELD) {
        text.append(", before the others on it");
    } else if (first.rank != RANK_HELD) {
        text.append(", never: ");
        text.append(first.name);
        text.append(" takes the key first");
    } else {
        text.append(", with the others on it");
    }
}

} // namespace

// The three texts are kept by pointer and must stay valid while the entry is in use. buildMenus
// makes one Keys item per line existing at that time, so a key added before it gets its own line.
void addProgramKey(unsigned code, const char* keyLabel, const char* name, const char* action) {
    for (unsigned i = 0; i < programControlCount; i++)
        if (programControls[i].programKey == code) {
            programControls[i].name = name;
            programControls[i].action = action;
            programKeyLabels[i] = keyLabel;
            return;
        }
    // A new code beyond the table's size is ignored; replacing an existing one above still works
    // when the table is full.
    if (programControlCount == MOST_PROGRAM_KEYS) return;
    // The null key is what tells controlKey and controlLine to use the code and label given here.
    programControls[programControlCount] = Control{nullptr, code, name, action, RANK_HELD};
    programKeyLabels[programControlCount] = keyLabel;
    programControlCount++;
}

void clearProgramKeys() {
    programControlCount = 0;
}

unsigned keysPageLineCount() {
    return controlCount() + fixedKeyLineCount;
}

void refreshKeysPage(Menu& page) {
    // Rewrites items but adds none, so it stops at whichever runs out first, the lines or the
    // page's items.
    for (unsigned i = 0; i < keysPageLineCount() && i < page.items.count; i++) {
        String text;
        if (i < controlCount())
            controlLine(i, text);
        else
            text.assign(fixedKeyLines[i - controlCount()]);
        MenuItem* item = page.items.items[i];
        free(item->text);
        // The whole text is replaced. setValue would not do, as it keeps everything up to the last
        // colon and so the old key's name.
        item->text = copyText(text.data, text.length);
    }
}

void refreshKeyItems(Menu& menu) {
    for (unsigned i = 0; i < menu.items.count; i++) {
        MenuItem* item = menu.items.items[i];
        if (item->kind != MENU_KEY || !item->target) continue;
        for (unsigned c = 0; c < boundControlCount; c++) {
            // Matched by the variable's address, not by key code, since two controls on the same
            // key have equal codes.
            if (boundControls[c].key != item->target) continue;
            const char* name = keyName(unsigned(*boundControls[c].key));
            String value(name ? name : "");
            String note;
            sharedKeyNote(c, note);
            value.append(note);
            // Replaces the former key and note together, so notes do not pile up: "Forward: Space
            // (also Menu)" can go straight back to "Forward: W".
            item->setValue(value.data);
        }
    }
}

// ---- The Application's menu tree ------------------------------------------------

void Application::buildMenus() {
    Menu* root = menus->root;
    // menuKeyDown recognises this item and "Exit" by their text, so a change of wording has to be
    // made there too.
    root->addItem("Toggle Fullscreen");
    int configure = root->addItem("Configure");
    int keys = root->addItem("Keys");
    root->addItem("Exit");

    // The tree owns this menu once setSubmenu has run. The member is a plain pointer, as are those
    // of the other submenus; onMenuItem and menuKeyDown compare the current menu with some of
    // them.
    configureMenu = new Menu;
    root->setSubmenu(configure, configureMenu);
    int modes = configureMenu->addItem("Set Fullscreen mode");
    int controls = configureMenu->addItem("Controls");
    // In the order of the stored values (VSYNC_DRIVER_DEFAULT, VSYNC_ON, VSYNC_OFF).
    static const char* const vsyncNames[] = {"Driver default", "On", "Off"};
    configureMenu->addChoiceItem("VSync: ", &VSync, vsyncNames, 3);
    static const char* const screenshotFormatNames[] = {"TGA", "PNG"}; // SCREENSHOT_TGA, _PNG
    configureMenu->addChoiceItem("Screenshot format: ", &ScreenshotFormat, screenshotFormatNames,
                                 2);

    // A page to read, not to choose from: no line is highlighted.
    keysMenu = new Menu;
    root->setSubmenu(keys, keysMenu);
    for (unsigned i = 0; i < keysPageLineCount(); i++)
        keysMenu->addItem("");
    // Without a selected item, selectedItem() gives null here.
    keysMenu->selected = -1;
    // Has to follow the loop that adds the empty items, because the refresh fills only items that
    // exist.
    refreshKeysPage(*keysMenu);

    displayModeMenu = new Menu;
    configureMenu->setSubmenu(modes, displayModeMenu);
    if (displayModes) {
        // Items are added in the list's order, one per mode: onMenuItem uses the selected line as
        // the index into the same list.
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
    // Each label ends in ": " so that setValue has a place for the key, and each variable must
    // also appear in boundControls, or refreshKeyItems will not find its item.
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
    controlsMenu->addNumberItem("Mouse speed: ", &MouseSpeed, 1, 20);
    // Comes after the bindings are added: addItem shows the bare key name, and this adds the notes
    // on shared keys.
    refreshKeyItems(*controlsMenu);
}

// Answers Enter on a plain item and returns true only when a display mode was stored; in other
// menus it does nothing.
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

// The order matters: assignKey writes the bare key name, and the refresh then puts the notes back
// on every item the change affects.
void Application::captureKey(unsigned key) {
    assignKey(*menus->current, key);
    // A key taken from another control marks both.
    refreshKeyItems(*menus->current);
}

// Handles one key press while the menu is open. The arrow keys and Escape finish inside the
// switch; Enter alone leaves it, and what it does then depends on the item: a submenu first, then
// a bound value, then a command known by its text.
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
        // Within a submenu this goes up one level and the menu stays open; at the root it returns
        // false, which closes the menu.
        menuOpen = menus->leaveSubmenu();
        return;
    case VK_LEFT:
    case VK_RIGHT:
        // A bool has two values, so Left and Right both flip it. Key items ignore the arrows.
        if (item && item->target && item->kind == MENU_BOOL) menu->toggleItem(menu->selected);
        if (item && item->target && item->kind == MENU_NUMBER)
            menu->stepChoice(menu->selected, key == VK_LEFT ? -1 : 1);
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
    } else if (item->target && item->kind == MENU_NUMBER) {
        // Enter goes up one and round from the top, so that it alone reaches every value.
        const int value = *static_cast<int*>(item->target);
        // At 20 in a range of 1 to 20 the step is 1 - 20 = -19, which lands on 1. The same sum
        // brings a stored 50 back to 1, and a value below the range is clamped up to the minimum.
        menu->stepChoice(menu->selected, value >= item->maximum ? item->minimum - value : 1);
    } else if (item->target && item->kind == MENU_CHOICE) {
        menu->stepChoice(menu->selected, 1);
        choiceChanged(item);
    } else if (item->target) {
        // What remains with a target is a key item. Its binding stays as it is until captureKey
        // passes a key to assignKey, which replaces the "-?-" with the new name or the old one.
        waitingForKey = true;
        item->setValue("-?-");
    } else if (menu == menus->root && strcmp(item->text, "Exit") == 0) {
        requestClose();
    } else if (menu == menus->root && strcmp(item->text, "Toggle Fullscreen") == 0) {
        // The mode is switched before the close is requested, which sets this apart from Exit.
        toggleFullscreen();
        requestClose();
    } else {
        onMenuItem();
    }
}
