// The settings store of the real platform: the settings file, read whole when a key is
// opened and replaced whole when a key opened for writing is closed. A file that cannot
// be read, or is implausibly large, counts as no store (the program then uses defaults)
// and is left alone at exit; a damaged line is kept as text and is not a value.
#include "platform/document_settings.h"
#include "platform/native.h"

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform {

static const size_t maxSettingsFileSize = 4u << 20;

SettingsKey* openDocumentSettings(bool writing) {
    SettingsKey* key = new SettingsKey{writing, std::string(), SettingsDocument()};
    if (!native::settingsFilePath(key->path)) {
        delete key;
        return nullptr;
    }
    // A settings file reached through a link stays a link: the file it names is replaced.
    char resolved[PATH_MAX];
    if (realpath(key->path.c_str(), resolved)) key->path = resolved;
    std::string content;
    if (native::readWholeFile(key->path.c_str(), content, maxSettingsFileSize)) {
        key->document.parse(content.data(), content.size());
    } else if (!writing || access(key->path.c_str(), F_OK) == 0) {
        // No store to read; and one that exists but cannot be read is never replaced, so
        // the lines it holds are not lost.
        struct stat info;
        if (!writing && stat(key->path.c_str(), &info) == 0)
            fprintf(stderr, "dof: the settings file %s %s; the first-run settings are used\n",
                    key->path.c_str(),
                    !S_ISREG(info.st_mode)                       ? "is not a regular file"
                    : (size_t)info.st_size > maxSettingsFileSize ? "is over 4 MiB"
                                                                 : "cannot be read");
        delete key;
        return nullptr;
    }
    return key;
}

bool commitDocumentSettings(const SettingsKey& key) {
    return native::replaceFile(key.path.c_str(), key.document.write());
}

} // namespace platform
