// The settings file's text, parsed and written in memory so that parsing is tested and
// fuzzed without files. One line per value, `"Name"=dword:XXXXXXXX` for a 32-bit
// integer (hexadecimal, as the value's unsigned bits); `"Name"=` followed by anything
// else is a value of another kind; every other line is text. All lines survive a
// rewrite unchanged except the integers that are set.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

struct SettingsLine {
    std::string text; // the line as found, without its line feed
    bool named;       // a value line: "Name"=...
    SettingType type; // for named lines
    std::string name; // unescaped
    int32_t value;    // for SETTING_INTEGER
};

// The lines are read and changed only through the operations below, which keep two
// indexes beside them, so that a file of a hundred thousand lines is read in one pass:
// the named lines in order, and the first integer line of each name.
struct SettingsDocument {
    std::vector<SettingsLine> lines;

    // Never fails: what it does not understand stays text. Reads exactly size bytes.
    void parse(const char* bytes, size_t size);
    std::string write() const;

    // The index-th named line (integers and other values, in file order), or null.
    const SettingsLine* namedLine(unsigned index) const;
    // The first integer line whose name equals name ignoring case, or null.
    const SettingsLine* findInteger(const char* name) const;
    // Replaces the first integer of that name (keeping the stored name) or appends one.
    void setInteger(const char* name, int32_t value);

    // The settings store's enumSetting and readSetting (platform.h) on this document, for
    // the stores that keep their values in one.
    EnumResult enumerate(unsigned index, char* name, unsigned nameCapacity,
                         SettingType& type) const;
    bool readInteger(const char* name, int32_t& value) const;

  private:
    std::vector<size_t> namedLines;                        // indexes into lines
    std::unordered_map<std::string, size_t> firstIntegers; // ASCII-lowercased name -> line
    void indexLine(size_t index);
};

// Parses one line; exposed for the tests.
SettingsLine parseSettingsLine(const std::string& text);
std::string formatSettingsLine(const std::string& name, int32_t value);

} // namespace platform
