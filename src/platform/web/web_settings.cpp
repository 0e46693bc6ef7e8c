// The settings store of the web page: the browser's localStorage, one item per integer value,
// named "Ombrix/" and the setting's name, holding the value in decimal. A key opened for
// writing collects the writes and puts them all into localStorage at closeSettings.
// Without localStorage (storage switched off, a private window that refuses it) there is no
// store: the program starts from its defaults and keeps nothing.
#include "platform/platform.h"
#include "platform/settings_document.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

struct SettingsKey {
    bool writing;
    SettingsDocument document;
};

namespace {

// Every stored value as "Name=value" lines; null without localStorage.
EM_JS(char*, storedValues, (), {
    try {
        var storage = window.localStorage;
        var lines = "";
        for (var i = 0; i < storage.length; i++) {
            var name = storage.key(i);
            if (name.indexOf('Ombrix/') != 0) continue;
            var value = parseInt(storage.getItem(name), 10);
            if (isNaN(value)) continue;
            lines += name.substring(7) + '=' + (value | 0) + '\n';
        }
        return stringToNewUTF8(lines);
    } catch (e) {
        return 0;
    }
});

EM_JS(int, storeValue, (const char* name, int value), {
    try {
        window.localStorage.setItem('Ombrix/' + UTF8ToString(name), String(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

SettingsKey* openKey(bool writing) {
    char* values = storedValues();
    if (!values) return nullptr;
    SettingsKey* key = new SettingsKey{writing, SettingsDocument()};
    for (char* line = values; *line;) {
        char* end = strchr(line, '\n');
        if (!end) break;
        *end = '\0';
        char* equals = strrchr(line, '=');
        if (equals && equals != line) {
            *equals = '\0';
            key->document.setInteger(line, (int32_t)strtol(equals + 1, nullptr, 10));
        }
        line = end + 1;
    }
    free(values);
    return key;
}

} // namespace

SettingsKey* openSettingsForReading() {
    return openKey(false);
}
SettingsKey* openSettingsForWriting() {
    return openKey(true);
}

EnumResult enumSetting(SettingsKey* key, unsigned index, char* name, unsigned nameCapacity,
                       SettingType& type) {
    return key ? key->document.enumerate(index, name, nameCapacity, type) : ENUM_NO_MORE_ITEMS;
}

bool readSetting(SettingsKey* key, const char* name, int32_t& value) {
    return key && key->document.readInteger(name, value);
}

bool writeSetting(SettingsKey* key, const char* name, int32_t value) {
    if (!key || !key->writing) return false;
    key->document.setInteger(name, value);
    return true;
}

bool closeSettings(SettingsKey* key) {
    if (!key) return false;
    bool ok = true;
    if (key->writing)
        for (unsigned i = 0; const SettingsLine* line = key->document.namedLine(i); i++)
            if (line->type == SETTING_INTEGER)
                ok = storeValue(line->name.c_str(), line->value) && ok;
    delete key;
    return ok;
}

} // namespace platform
