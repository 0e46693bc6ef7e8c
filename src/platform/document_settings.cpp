// The settings store's functions of platform.h on a SettingsDocument (document_settings.h).
#include "platform/document_settings.h"

namespace platform {

SettingsKey* openSettingsForReading() {
    return openDocumentSettings(false);
}

SettingsKey* openSettingsForWriting() {
    return openDocumentSettings(true);
}

EnumResult enumSetting(SettingsKey* key, unsigned index, char* name, unsigned nameCapacity,
                       SettingType& type) {
    // A null key reads as an empty store, so a loop over a store that could not be opened ends at
    // its first call.
    return key ? key->document.enumerate(index, name, nameCapacity, type) : ENUM_NO_MORE_ITEMS;
}

bool readSetting(SettingsKey* key, const char* name, int32_t& value) {
    return key && key->document.readInteger(name, value);
}

bool writeSetting(SettingsKey* key, const char* name, int32_t value) {
    // The value changes only the document in memory; closeSettings puts it in the store.
    if (!key || !key->writing) return false;
    key->document.setInteger(name, value);
    return true;
}

bool closeSettings(SettingsKey* key) {
    if (!key) return false;
    bool ok = !key->writing || commitDocumentSettings(*key);
    // The key is freed even when the commit fails, so the caller must not use it again.
    delete key;
    return ok;
}

} // namespace platform
