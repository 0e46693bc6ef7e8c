// Menu tree and key names on their own: labels with values, wrap-around,
// marking, the navigator's remembered selections and the key capture.
#include <gtest/gtest.h>

#include <string>

#include "framework/menu.h"

namespace {

// Checks three layers of the menu code: the table that turns key codes into names, the items and
// selection of a single Menu, and the navigator that walks between linked menus. Each test builds
// its own menus, acts on them through method calls and reads the public fields back. The index
// returned by addItem ties the calls together, because setSubmenu and toggleItem take it. The last
// test joins the layers: assignKey looks up a name and then changes both the bound int and the
// label.
TEST(KeyNames, TableHoldsEveryBindableKeyAndNothingElse) {
    EXPECT_EQ(78u, keyNameCount());
    struct Case {
        unsigned code;
        const char* name;
    } cases[] = {
        {9, "Tab"},        {16, "Shift"},      {17, "Ctrl"},       {13, "Enter"},
        {8, "Backspace"},  {32, "Space"},      {36, "Home"},       {35, "End"},
        {45, "Insert"},    {46, "Delete"},     {37, "Left Arrow"}, {39, "Right Arrow"},
        {38, "Up Arrow"},  {40, "Down Arrow"}, {48, "0"},          {57, "9"},
        {65, "A"},         {87, "W"},          {90, "Z"},          {96, "Numpad 0"},
        {105, "Numpad 9"}, {107, "+"},         {109, "-"},         {106, "*"},
        {111, "/"},        {108, "Separator"}, {110, "Decimal"},   {112, "F1"},
        {120, "F9"},       {123, "F12"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(nullptr, keyName(c.code)) << c.code;
        EXPECT_STREQ(c.name, keyName(c.code)) << c.code;
    }
    // These codes sit just outside the named ranges: 47 and 58 around the digits, 64 and 91 around
    // the letters, 95 below Numpad 0 and 124 above F12. 65536 + 65 would turn into 65, "A", if the
    // code were cut to 16 bits.
    for (unsigned code : {0u, 27u, 47u, 58u, 64u, 91u, 95u, 124u, 256u, 65536u + 65u})
        EXPECT_EQ(nullptr, keyName(code)) << code;
}

TEST(MenuItem, ValuesReplaceWhatFollowsTheLastColon) {
    bool flag = true;
    int key = 38;
    Menu menu;
    menu.addItem("Invert Mouse: ", &flag, MENU_BOOL);
    menu.addItem("Forward: ", &key, MENU_KEY);
    menu.addItem("Exit");
    EXPECT_STREQ("Invert Mouse: True", menu.items.items[0]->text);
    EXPECT_STREQ("Forward: Up Arrow", menu.items.items[1]->text);
    // setValue changes the label alone. The bound int still holds 38, which is what lets a
    // cancelled key capture restore the old name.
    menu.items.items[1]->setValue("-?-");
    EXPECT_STREQ("Forward: -?-", menu.items.items[1]->text);
    menu.items.items[1]->setValue("Numpad 7");
    EXPECT_STREQ("Forward: Numpad 7", menu.items.items[1]->text);
    // "Exit" has no colon, so there is no place for a value and the label stays whole.
    menu.items.items[2]->setValue("X");
    EXPECT_STREQ("Exit", menu.items.items[2]->text);

    // The text is cut after the last colon and any space behind it, so "a: b: " stays and "c"
    // goes. "odd:" has no such space and none is added.
    MenuItem twoColons("a: b: c", nullptr, MENU_KEY);
    twoColons.setValue("d");
    EXPECT_STREQ("a: b: d", twoColons.text);
    MenuItem colonLast("odd:", nullptr, MENU_KEY);
    colonLast.setValue("v");
    EXPECT_STREQ("odd:v", colonLast.text);

    int unnamed = 27; // a binding whose key has no name shows no value
    EXPECT_EQ(3, menu.addItem("Odd: ", &unnamed, MENU_KEY));
    EXPECT_STREQ("Odd: ", menu.items.items[3]->text);
}

TEST(Menu, SelectionWrapsBothWays) {
    Menu menu;
    for (const char* label : {"a", "b", "c"})
        menu.addItem(label);
    EXPECT_EQ(0, menu.selected);
    // Going back from item 0 of three lands on item 2, the last.
    menu.selectPrevious();
    EXPECT_EQ(2, menu.selected);
    menu.selectNext();
    EXPECT_EQ(0, menu.selected);
    menu.selectNext();
    menu.selectNext();
    EXPECT_EQ(2, menu.selected);
    menu.selectPrevious();
    EXPECT_EQ(1, menu.selected);

    Menu empty;
    // With no items there is nothing to wrap around: the selection stays 0 and no item is
    // selected.
    empty.selectNext();
    empty.selectPrevious();
    EXPECT_EQ(0, empty.selected);
    EXPECT_EQ(nullptr, empty.selectedItem());
}

TEST(Menu, MarkOnlyMarksOneOfSeveralEqualLabels) {
    Menu menu;
    for (int i = 0; i < 4; i++)
        menu.addItem("800X600");
    // The second call must also clear the mark set by the first. With equal labels, only the index
    // can tell the items apart.
    menu.markOnly(0);
    menu.markOnly(2);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(i == 2, menu.items.items[i]->marked) << i;
}

TEST(Menu, ToggleFlipsTheBoundBoolOnly) {
    bool flag = true;
    Menu menu;
    menu.addItem("Invert Mouse: ", &flag, MENU_BOOL);
    menu.addItem("Plain");
    menu.toggleItem(0);
    EXPECT_FALSE(flag);
    EXPECT_STREQ("Invert Mouse: False", menu.items.items[0]->text);
    menu.toggleItem(0);
    EXPECT_TRUE(flag);
    EXPECT_STREQ("Invert Mouse: True", menu.items.items[0]->text);
    // Item 1 has no bound bool and index 7 is past the end; both calls must do nothing.
    menu.toggleItem(1);
    menu.toggleItem(7);
    EXPECT_STREQ("Plain", menu.items.items[1]->text);
}

TEST(MenuNavigator, EscapeReturnsToParentWithItsSelection) {
    MenuNavigator nav;
    Menu* root = nav.root;
    root->addItem("Toggle Fullscreen");
    int configure = root->addItem("Configure");
    Menu* sub = new Menu;
    sub->addItem("one");
    int deeper = sub->addItem("two");
    Menu* leaf = new Menu;
    leaf->addItem("leaf");
    sub->setSubmenu(deeper, leaf);
    root->setSubmenu(configure, sub);
    EXPECT_EQ(root, sub->parent);

    EXPECT_FALSE(nav.enterSubmenu()); // "Toggle Fullscreen" has none
    root->selectNext();
    ASSERT_TRUE(nav.enterSubmenu());
    EXPECT_EQ(sub, nav.current);
    // Entering follows the selected item, so the selection has to move to "two" before the next
    // enterSubmenu.
    sub->selectNext();
    ASSERT_TRUE(nav.enterSubmenu());
    EXPECT_EQ(leaf, nav.current);
    ASSERT_TRUE(nav.leaveSubmenu());
    EXPECT_EQ(sub, nav.current);
    EXPECT_EQ(1, nav.current->selected);
    ASSERT_TRUE(nav.leaveSubmenu());
    EXPECT_EQ(1, nav.current->selected);
    // The root has no parent, so leaving it reports false and current does not move.
    EXPECT_FALSE(nav.leaveSubmenu());
    EXPECT_EQ(root, nav.current);
}

TEST(AssignKey, NamedKeyBindsAndUnnamedKeyKeepsTheOldBinding) {
    struct Case {
        unsigned pressed;
        int expectedBinding;
        const char* expectedText;
    } cases[] = {
        {87, 87, "Forward: W"},
        {27, 38, "Forward: Up Arrow"},         // Escape has no name
        {65536 + 87, 38, "Forward: Up Arrow"}, // nor any code beyond the table
        {96, 96, "Forward: Numpad 0"},
    };
    for (const Case& c : cases) {
        int forward = 38;
        Menu menu;
        menu.addItem("Forward: ", &forward, MENU_KEY);
        // Puts the label in the state shown while a key is awaited. For a key without a name,
        // assignKey must rebuild the text from the old binding, 38, or "-?-" would stay.
        menu.items.items[0]->setValue("-?-");
        assignKey(menu, c.pressed);
        EXPECT_EQ(c.expectedBinding, forward) << c.pressed;
        EXPECT_STREQ(c.expectedText, menu.items.items[0]->text) << c.pressed;
    }
}

} // namespace
