// Fuzz target: the settings file's parser and writer. Any bytes parse; writing and parsing
// again gives the same text, and setting a value keeps every other line.
#include "platform/settings_document.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    platform::SettingsDocument doc;
    doc.parse((const char*)data, size);
    for (unsigned i = 0; const platform::SettingsLine* line = doc.namedLine(i); i++)
        if (line->type == platform::SETTING_INTEGER && !doc.findInteger(line->name.c_str()))
            abort();
    std::string text = doc.write();
    size_t before = doc.lines.size();
    doc.setInteger("Width", 1024);
    if (doc.lines.size() < before || !doc.findInteger("width")) abort();
    platform::SettingsDocument again;
    again.parse(text.data(), text.size());
    if (again.write() != text) abort();
    return 0;
}
