// The settings store on Windows: named REG_DWORD values under Software\Ombrix in the
// registry. Writes go to the user's own key (HKEY_CURRENT_USER), which an ordinary account
// may write; reads take a value from the machine-wide key (HKEY_LOCAL_MACHINE) only when
// the user's key has no value of that name, so a value an administrator put there serves as
// a default until the first run saves its own.
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

const char userKeyPath[] = "Software\\Ombrix";
const char machineKeyPath[] = "SOFTWARE\\Ombrix";

struct Value {
    std::string name;
    DWORD type;
};

bool sameName(const std::string& a, const char* b) {
    return lstrcmpiA(a.c_str(), b) == 0;
}

// Every value of a key, in the registry's enumeration order.
void listValues(HKEY key, std::vector<Value>& values) {
    if (!key) return;
    for (DWORD index = 0;; index++) {
        char name[16384]; // the registry's longest value name, 16383 characters
        DWORD length = sizeof name;
        DWORD type = 0;
        LONG result = RegEnumValueA(key, index, name, &length, nullptr, &type, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) continue;
        values.push_back(Value{std::string(name, length), type});
    }
}

// Reads one REG_DWORD. found is set when the key has a value of that name at all.
bool queryInteger(HKEY key, const char* name, int32_t& value, bool& found) {
    found = false;
    if (!key) return false;
    DWORD type = 0, data = 0, size = sizeof data;
    LONG result = RegQueryValueExA(key, name, nullptr, &type, (BYTE*)&data, &size);
    if (result == ERROR_FILE_NOT_FOUND) return false;
    found = true;
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return false;
    value = (int32_t)data;
    return true;
}

} // namespace

struct SettingsKey {
    HKEY user = nullptr;
    HKEY machine = nullptr;
    bool writing = false;
    std::vector<Value> values; // the user's values, then the machine's not shadowed by them
    std::vector<std::pair<std::string, int32_t>> writes;
};

static void gatherValues(SettingsKey* key) {
    listValues(key->user, key->values);
    std::vector<Value> machine;
    listValues(key->machine, machine);
    for (const Value& v : machine) {
        bool shadowed = false;
        for (const Value& u : key->values)
            shadowed = shadowed || sameName(u.name, v.name.c_str());
        if (!shadowed) key->values.push_back(v);
    }
}

SettingsKey* openSettingsForReading() {
    SettingsKey* key = new SettingsKey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, userKeyPath, 0, KEY_READ, &key->user) != ERROR_SUCCESS)
        key->user = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, machineKeyPath, 0, KEY_READ, &key->machine) !=
        ERROR_SUCCESS)
        key->machine = nullptr;
    if (!key->user && !key->machine) {
        delete key;
        return nullptr;
    }
    gatherValues(key);
    return key;
}

EnumResult enumSetting(SettingsKey* key, unsigned index, char* name, unsigned nameCapacity,
                       SettingType& type) {
    if (!key || index >= key->values.size()) return ENUM_NO_MORE_ITEMS;
    const Value& value = key->values[index];
    if (value.name.size() + 1 > nameCapacity) return ENUM_MORE_DATA;
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    type = value.type == REG_DWORD ? SETTING_INTEGER : SETTING_OTHER;
    return ENUM_OK;
}

bool readSetting(SettingsKey* key, const char* name, int32_t& value) {
    if (!key || !name) return false;
    bool found = false;
    if (queryInteger(key->user, name, value, found)) return true;
    if (found) return false; // the user's value of that name is not an integer
    return queryInteger(key->machine, name, value, found);
}

SettingsKey* openSettingsForWriting() {
    HKEY user = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, userKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &user, nullptr) != ERROR_SUCCESS)
        return nullptr;
    SettingsKey* key = new SettingsKey;
    key->user = user;
    key->writing = true;
    listValues(key->user, key->values);
    return key;
}

bool writeSetting(SettingsKey* key, const char* name, int32_t value) {
    if (!key || !key->writing || !name || !*name) return false;
    for (auto& w : key->writes) {
        if (sameName(w.first, name)) {
            w.second = value;
            return true;
        }
    }
    // A value of that name keeps its letter case. One of another kind (a string typed in by
    // hand, say) reads as missing, so the program's own value replaces it: otherwise every
    // change the user makes to that setting would be lost at each exit.
    std::string stored = name;
    for (const Value& v : key->values) {
        if (!sameName(v.name, name)) continue;
        stored = v.name;
        break;
    }
    key->writes.emplace_back(stored, value);
    return true;
}

bool closeSettings(SettingsKey* key) {
    if (!key) return false;
    bool ok = true;
    if (key->writing) {
        for (const auto& w : key->writes) {
            DWORD data = (DWORD)w.second;
            if (RegSetValueExA(key->user, w.first.c_str(), 0, REG_DWORD, (const BYTE*)&data,
                               sizeof data) != ERROR_SUCCESS)
                ok = false;
        }
        if (!key->writes.empty() && RegFlushKey(key->user) != ERROR_SUCCESS) ok = false;
    }
    if (key->user) RegCloseKey(key->user);
    if (key->machine) RegCloseKey(key->machine);
    delete key;
    return ok;
}

} // namespace platform
