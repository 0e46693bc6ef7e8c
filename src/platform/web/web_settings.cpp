// The settings store of the web page: the browser's localStorage, one item per integer value,
// named "Ombrix/" and the setting's name, holding the value in decimal. A key opened for
// writing collects the writes and puts them all into localStorage at closeSettings.
// Without localStorage (storage switched off, a private window that refuses it) there is no
// store: the program starts from its defaults and keeps nothing.
#include "platform/document_settings.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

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

} // namespace

SettingsKey* openDocumentSettings(bool writing) {
    char* values = storedValues();
    if (!values) return nullptr;
    SettingsKey* key = new SettingsKey{writing, std::string(), SettingsDocument()};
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

bool commitDocumentSettings(const SettingsKey& key) {
    bool ok = true;
    for (unsigned i = 0; const SettingsLine* line = key.document.namedLine(i); i++)
        if (line->type == SETTING_INTEGER) ok = storeValue(line->name.c_str(), line->value) && ok;
    return ok;
}

} // namespace platform
