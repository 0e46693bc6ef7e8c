// The settings store as a SettingsDocument in memory, for the backends whose store is a
// text of lines (the settings file, the web page's localStorage): a key reads the store
// whole when it is opened and, opened for writing, hands the document back whole when it
// is closed. document_settings.cpp implements the store's functions of platform.h on it;
// the backend provides only the two calls below.
#pragma once

#include "platform/settings_document.h"

#include <string>

namespace platform {

struct SettingsKey {
    bool writing;
    std::string path; // where the store lives, for a store that is a file
    SettingsDocument document;
};

// Provided by the backend: a new key holding the store's values, or null when there is no
// store to read (or, for writing, none that can be written).
SettingsKey* openDocumentSettings(bool writing);
// Provided by the backend: puts the document of a key opened for writing into the store in
// one step; false when that failed.
bool commitDocumentSettings(const SettingsKey& key);

} // namespace platform
