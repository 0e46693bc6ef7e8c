// The settings store on the registry: values under HKEY_CURRENT_USER\Software\Ombrix, read
// falling back to HKEY_LOCAL_MACHINE\SOFTWARE\Ombrix, and the framework's eleven settings
// saved there and loaded back. Each test starts with both keys removed (the Wine prefix is
// the run's own; under it the machine-wide key is writable, as for an administrator).
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace platform;

namespace {

// Checks the settings store against the registry itself: values are planted with Win32 calls and
// read through the store, or written through the store and read back with Win32 calls. The helpers
// plant values under either root, list the user's key directly, or list the merged view the store
// gives. Writes reach the registry when the settings key is closed, so checks of the user's key
// come after closeSettings. The last tests run loadSettings and saveSettings over the same keys;
// their variables and settingsStore outlive a test, so the store is released before a load that
// has to see the registry afresh.
struct RegistrySettings : ::testing::Test {
    void SetUp() override { removeKeys(); }
    void TearDown() override { removeKeys(); }

    // The results are ignored because a missing key is the normal case. RegDeleteKeyA does not
    // delete a key that has subkeys, so tests must put values only directly under these two.
    static void removeKeys() {
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Ombrix");
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ombrix");
    }
    static HKEY key(HKEY root) {
        HKEY k = nullptr;
        const char* path = root == HKEY_CURRENT_USER ? "Software\\Ombrix" : "SOFTWARE\\Ombrix";
        // Opens the key if it exists and creates it otherwise, so several puts in one test add to
        // the same key. The caller must close the handle.
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        return k;
    }
    static void putInteger(HKEY root, const char* name, DWORD value) {
        HKEY k = key(root);
        RegSetValueExA(k, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
        RegCloseKey(k);
    }
    static void putString(HKEY root, const char* name, const char* text) {
        HKEY k = key(root);
        // The size of a REG_SZ value includes the terminator: "yes" is stored as 4 bytes.
        RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
        RegCloseKey(k);
    }
    // The user's key as the registry holds it: name -> (type, integer value).
    static std::map<std::string, std::pair<DWORD, DWORD>> userValues() {
        std::map<std::string, std::pair<DWORD, DWORD>> values;
        HKEY k = nullptr;
        // A missing key and a key without values both give an empty map.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ombrix", 0, KEY_READ, &k) != ERROR_SUCCESS)
            return values;
        for (DWORD i = 0;; i++) {
            char name[256];
            // RegEnumValueA overwrites length and size with what it found, so both must be set to
            // the full capacity again for each value.
            DWORD length = sizeof name, type = 0, data = 0, size = sizeof data;
            LONG r = RegEnumValueA(k, i, name, &length, nullptr, &type, (BYTE*)&data, &size);
            if (r == ERROR_NO_MORE_ITEMS) break;
            // Other types keep their type but get 0 as the value, since their bytes are no
            // integer.
            values[name] = {type, type == REG_DWORD ? data : 0};
        }
        RegCloseKey(k);
        return values;
    }
    // What the store lists: name -> integer, for the integer values.
    static std::map<std::string, int32_t> storeIntegers() {
        std::map<std::string, int32_t> values;
        SettingsKey* k = openSettingsForReading();
        if (!k) return values;
        char name[256];
        SettingType type;
        // Only the end marker stops the loop; an entry that cannot be returned uses up its index
        // and the next one is tried.
        for (unsigned i = 0; enumSetting(k, i, name, sizeof name, type) != ENUM_NO_MORE_ITEMS;
             i++) {
            int32_t v;
            if (type == SETTING_INTEGER && readSetting(k, name, v)) values[name] = v;
        }
        closeSettings(k);
        return values;
    }
};

TEST_F(RegistrySettings, NoKeyMeansNoStoreAndWritingCreatesTheUsersKey) {
    EXPECT_EQ(openSettingsForReading(), nullptr);
    SettingsKey* k = openSettingsForWriting();
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(writeSetting(k, "Width", 1024));
    EXPECT_TRUE(writeSetting(k, "WindowedLeft", -8));
    // Writes are held back until closeSettings, whose result therefore tells whether the save
    // worked.
    EXPECT_TRUE(userValues().empty()) << "written before the key was closed";
    EXPECT_TRUE(closeSettings(k));
    auto values = userValues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values["Width"], std::make_pair((DWORD)REG_DWORD, (DWORD)1024));
    // A negative number is stored as its 32-bit pattern: -8 becomes 0xFFFFFFF8, and the store
    // reads it back as -8.
    EXPECT_EQ(values["WindowedLeft"], std::make_pair((DWORD)REG_DWORD, (DWORD)-8));
    EXPECT_EQ(storeIntegers(),
              (std::map<std::string, int32_t>{{"Width", 1024}, {"WindowedLeft", -8}}));
}

TEST_F(RegistrySettings, TheMachineKeyServesOnlyNamesTheUserHasNot) {
    putInteger(HKEY_LOCAL_MACHINE, "Width", 1280);
    putInteger(HKEY_LOCAL_MACHINE, "Height", 1024);
    // The lower-case spelling still hides the machine's "Width", as names match without regard to
    // case: 640 is listed and 1280 is not, while Height comes through from the machine key.
    putInteger(HKEY_CURRENT_USER, "width", 640);
    EXPECT_EQ(storeIntegers(), (std::map<std::string, int32_t>{{"width", 640}, {"Height", 1024}}));
    SettingsKey* k = openSettingsForReading();
    ASSERT_NE(k, nullptr);
    int32_t v = 0;
    EXPECT_TRUE(readSetting(k, "WIDTH", v));
    EXPECT_EQ(v, 640);
    EXPECT_TRUE(readSetting(k, "height", v));
    EXPECT_EQ(v, 1024);
    EXPECT_FALSE(readSetting(k, "RefreshRate", v));
    closeSettings(k);
    // A save goes to the user's key only, and keeps the letter case of the name there.
    k = openSettingsForWriting();
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(writeSetting(k, "Width", 800));
    // The user's key has no Height yet, so this creates one there; from then on its 600 hides the
    // machine's 1024.
    EXPECT_TRUE(writeSetting(k, "Height", 600));
    EXPECT_TRUE(closeSettings(k));
    auto values = userValues();
    // The map compares names exactly, so this finds the value only if the write of "Width" kept
    // the old spelling "width".
    EXPECT_EQ(values.count("width"), 1u);
    EXPECT_EQ(values["width"].second, 800u);
    EXPECT_EQ(values["Height"].second, 600u);
    EXPECT_EQ(storeIntegers(), (std::map<std::string, int32_t>{{"width", 800}, {"Height", 600}}));
}

TEST_F(RegistrySettings, AMachineKeyAloneIsReadable) {
    putInteger(HKEY_LOCAL_MACHINE, "ShowFPS", 0);
    EXPECT_EQ(storeIntegers(), (std::map<std::string, int32_t>{{"ShowFPS", 0}}));
}

TEST_F(RegistrySettings, AStringValueIsNotAnIntegerAndASaveReplacesItWithTheDword) {
    putString(HKEY_CURRENT_USER, "ShowFPS", "yes");
    putInteger(HKEY_LOCAL_MACHINE, "ShowFPS", 0); // shadowed by the user's string
    SettingsKey* k = openSettingsForReading();
    ASSERT_NE(k, nullptr);
    char name[256];
    // Starts as the wrong answer, so the check for SETTING_OTHER shows that the call really set
    // it.
    SettingType type = SETTING_INTEGER;
    ASSERT_EQ(enumSetting(k, 0, name, sizeof name, type), ENUM_OK);
    EXPECT_STREQ(name, "ShowFPS");
    EXPECT_EQ(type, SETTING_OTHER);
    // One entry in all: the machine's value of the same name is not listed a second time.
    EXPECT_EQ(enumSetting(k, 1, name, sizeof name, type), ENUM_NO_MORE_ITEMS);
    int32_t v = 7;
    // The user's string blocks the name altogether. The read fails instead of falling back to the
    // machine's 0.
    EXPECT_FALSE(readSetting(k, "ShowFPS", v));
    closeSettings(k);
    k = openSettingsForWriting();
    // Written in another letter case and over another type: the entry must stay "ShowFPS" while
    // its string gives way to a REG_DWORD.
    EXPECT_TRUE(writeSetting(k, "showfps", 1));
    EXPECT_TRUE(closeSettings(k));
    auto values = userValues();
    ASSERT_EQ(values.size(), 1u) << "the name keeps its letter case";
    EXPECT_EQ(values["ShowFPS"], std::make_pair((DWORD)REG_DWORD, (DWORD)1));
}

TEST_F(RegistrySettings, ANameLongerThanTheBufferIsSkipped) {
    // At 300 characters the name cannot fit the 256-byte buffer used below.
    std::string longName(300, 'n');
    putInteger(HKEY_CURRENT_USER, longName.c_str(), 1);
    putInteger(HKEY_CURRENT_USER, "Fullscreen", 1);
    SettingsKey* k = openSettingsForReading();
    ASSERT_NE(k, nullptr);
    char name[256];
    SettingType type;
    int seen = 0, tooLong = 0;
    for (unsigned i = 0;; i++) {
        EnumResult r = enumSetting(k, i, name, sizeof name, type);
        if (r == ENUM_NO_MORE_ITEMS) break;
        // A name that does not fit is reported for its own index only, so the loop goes on and
        // still reaches "Fullscreen", in whichever order the two come.
        if (r == ENUM_MORE_DATA) tooLong++;
        if (r == ENUM_OK) seen++;
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(tooLong, 1);
    closeSettings(k);
}

TEST_F(RegistrySettings, TheLastWriteOfANameWins) {
    SettingsKey* k = openSettingsForWriting();
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(writeSetting(k, "MouseSpeed", 3));
    // Both spellings mean one pending value: it keeps the name first given, "MouseSpeed", and
    // takes the later number, 9.
    EXPECT_TRUE(writeSetting(k, "mousespeed", 9));
    EXPECT_TRUE(closeSettings(k));
    auto values = userValues();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values["MouseSpeed"].second, 9u);
}

TEST(RegistryKeys, NullKeysAreRefused) {
    int32_t v;
    char name[8];
    SettingType type;
    EXPECT_FALSE(readSetting(nullptr, "Width", v));
    EXPECT_FALSE(writeSetting(nullptr, "Width", 1));
    // A null key looks like an empty list, so an enumeration loop ends at its first step.
    EXPECT_EQ(enumSetting(nullptr, 0, name, sizeof name, type), ENUM_NO_MORE_ITEMS);
    EXPECT_FALSE(closeSettings(nullptr));
}

} // namespace

// The framework's own load and save over the registry, as the program does them.
#include "framework/settings.h"

namespace {

TEST_F(RegistrySettings, AFirstRunSavesEverySettingAsADword) {
    loadSettings();
    // Only these two are changed by hand; the other expected numbers are what the load gives when
    // neither key exists.
    WindowedLeft = 8;
    WindowedRight = 808;
    saveSettings();
    auto values = userValues();
    const std::map<std::string, DWORD> expected = {
        {"MouseSpeed", 5},       {"InvertMouse", 1}, {"ShowFPS", 1},          {"WindowedLeft", 8},
        {"WindowedRight", 808},  {"WindowedTop", 0}, {"WindowedBottom", 600}, {"Fullscreen", 0},
        {"Width", 1024},         {"Height", 768},    {"RefreshRate", 85},     {"VSync", 0},
        {"ScreenshotFormat", 0}, {"ViewSize", 0},    {"RefineWhenStill", 1},  {"AntiAliasing", 1},
        {"WindowedMaximized", 0}};
    for (const auto& e : expected) {
        ASSERT_EQ(values.count(e.first), 1u) << e.first;
        EXPECT_EQ(values[e.first], std::make_pair((DWORD)REG_DWORD, e.second)) << e.first;
    }
    // The loop above finds missing or wrong values, and the equal count rules out extra ones.
    EXPECT_EQ(values.size(), expected.size()) << "a value the program does not know of";
    // Changed behind the program's back: 1 was saved, so a false ShowFPS after the next load can
    // only have come from the registry.
    putInteger(HKEY_CURRENT_USER, "ShowFPS", 0);
    settingsStore.release();
    loadSettings();
    EXPECT_FALSE(ShowFPS);
    EXPECT_EQ(WindowedRight, 808);
}

// A value typed in by hand as a string: the first run after it takes the default, and the
// exit writes the value the user chose as a REG_DWORD, so the choice is kept from then on.
TEST_F(RegistrySettings, AProgramSettingOfTheWrongTypeIsWrittenAsADwordAtExit) {
    // The text "0" would read as false if it were converted, so a true ShowFPS after the load
    // shows that the string was passed over for the default.
    putString(HKEY_CURRENT_USER, "ShowFPS", "0");
    settingsStore.release(); // what an earlier case loaded
    loadSettings();
    EXPECT_TRUE(ShowFPS) << "a string is not a stored value";
    ShowFPS = false; // Space, as the user would
    saveSettings();
    EXPECT_EQ(userValues()["ShowFPS"], std::make_pair((DWORD)REG_DWORD, (DWORD)0));
    // Released again so that the last check rests on the saved REG_DWORD and not on what is still
    // in memory.
    settingsStore.release();
    loadSettings();
    EXPECT_FALSE(ShowFPS);
}

} // namespace
