// The on-screen menu: a tree of text menus, one shown at a time, driven by the
// arrow keys, Enter and Escape. Items may be bound to a bool (toggled in place) or
// to a key-code variable (reassigned by the next key press); the bound value is
// shown after the label's ": ". The Application drives it (menu.cpp holds its
// menu operations too: buildMenus, onMenuItem, the menu keys and the drawing).
#pragma once

#include "foundation/array.h"

// Kinds of bound item. A plain item (no target) also has kind MENU_KEY. A MENU_CHOICE
// item is bound to an int that indexes its list of value names; a MENU_NUMBER item to an
// int from its minimum to its maximum.
enum { MENU_KEY = 0, MENU_BOOL = 1, MENU_CHOICE = 2, MENU_NUMBER = 3 };

// Name shown for a key code, or null for a key that cannot be bound.
const char* keyName(unsigned code);
// Number of (code, name) pairs in the key names table.
unsigned keyNameCount();

struct Menu;

struct MenuItem {
    char* text;    // owned; the label followed by the bound value, if any
    Menu* submenu; // owned, or null
    void* target;  // int key code for MENU_KEY, bool for MENU_BOOL, int for MENU_CHOICE
    int kind;
    bool marked;
    const char* const* choices = nullptr; // MENU_CHOICE: the value names (not owned)
    int choiceCount = 0;
    int minimum = 0, maximum = 0; // MENU_NUMBER

    MenuItem(const char* label, void* target, int kind);
    ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    // Replaces what follows the label's last ": " by value; a label without a
    // colon keeps its text.
    void setValue(const char* value);
};

struct Menu {
    Array<MenuItem*> items; // owned items
    Menu* parent;           // null for the root
    int selected;           // highlighted item; kept while other menus are shown

    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Appends an item with a copy of text and, for a bound item, its value.
    int addItem(const char* text, void* target = nullptr, int kind = MENU_KEY);
    // The item at index takes ownership of submenu, which hangs under this menu.
    void setSubmenu(int index, Menu* submenu);
    void markOnly(int index);
    void selectNext();
    void selectPrevious();
    // Appends a MENU_CHOICE item showing choices[*target] (the first name for a value
    // out of range, which it also stores).
    int addChoiceItem(const char* text, int* target, const char* const* choices, int count);
    // Appends a MENU_NUMBER item showing *target (as stored, even out of range).
    int addNumberItem(const char* text, int* target, int minimum, int maximum);
    // Flips the bool bound to a MENU_BOOL item and shows its new value.
    void toggleItem(int index);
    // Moves a MENU_CHOICE item's value by step (+1 next, -1 previous, wrapping round), or
    // a MENU_NUMBER item's by step within its range, and shows it.
    void stepChoice(int index, int step);
    // The highlighted item, or null in a menu without items.
    MenuItem* selectedItem() const;
};

struct MenuNavigator {
    Menu* root; // owned; deleting it deletes the whole tree
    Menu* current;

    MenuNavigator();
    ~MenuNavigator();
    MenuNavigator(const MenuNavigator&) = delete;
    MenuNavigator& operator=(const MenuNavigator&) = delete;

    bool enterSubmenu();
    bool leaveSubmenu();
};

// The key capture of a key-binding item: a key with a name becomes the binding of
// the menu's selected item; any other key (Escape included) keeps the old one.
void assignKey(Menu& menu, unsigned key);

// A key the program reads as held besides the bindings (the scene's aperture keys): the
// Keys page lists it after the bindings, and a binding on the same key is marked. keyLabel
// names the key on the page, name the control ("Aperture wider"), action what it does.
// Adding a code again replaces its entry.
void addProgramKey(unsigned code, const char* keyLabel, const char* name, const char* action);
// Forgets them (a test's fresh start).
void clearProgramKeys();

// The Keys page's lines: the bindings, the program's keys, then the keys that cannot be
// rebound (the window's, the menu's and the console's own).
unsigned keysPageLineCount();
// Rewrites the Keys page's lines from the current key bindings ("Up Arrow: fly forward"
// ...); on a key that several controls share, a line says which of them acts. Lines a
// program appended after them stay.
void refreshKeysPage(Menu& page);
// Shows each key-binding item's key, followed by the other controls on the same key:
// "Forward: Space (also Toggle Fps)".
void refreshKeyItems(Menu& menu);

#include "framework/overlay.h" // drawMenu
