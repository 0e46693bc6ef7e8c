// Parsing and writing of the settings file's text.
#include "platform/settings_document.h"

#include <cstring>

#include <cstdio>
#include <strings.h>

namespace platform {

// Splits settings text into line records, finds integers by name, and joins the records back into
// text. Parsing and appending both store a record first and then index its position, so the
// indexes hold vector positions, which stay right when the vector grows. Setting an integer
// rebuilds that record's text at once, so writing only joins stored texts, each followed by a line
// feed.
static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

SettingsLine parseSettingsLine(const std::string& text) {
    SettingsLine line{text, false, SETTING_OTHER, std::string(), 0};
    size_t i = 0, n = text.size();
    if (i >= n || text[i] != '"') return line;
    i++;
    std::string name;
    bool closed = false;
    while (i < n) {
        char c = text[i++];
        if (c == '"') {
            closed = true;
            break;
        }
        // A backslash before any other character stays in the name as itself.
        if (c == '\\' && i < n && (text[i] == '"' || text[i] == '\\')) c = text[i++];
        // A NUL or control byte in a name cannot be handed on as a name.
        if ((unsigned char)c < 32) return line;
        name.push_back(c);
    }
    if (!closed || i >= n || text[i] != '=') return line;
    i++;
    // From here on, an early return leaves a named line of another kind, such as "A"="text".
    line.named = true;
    line.name = name;
    static const char prefix[] = "dword:";
    // The subtraction cannot wrap, since i never exceeds n here.
    if (n - i < 6 || strncasecmp(text.c_str() + i, prefix, 6) != 0) return line;
    i += 6;
    uint32_t value = 0;
    int digits = 0;
    while (i < n && hexValue(text[i]) >= 0) {
        // Leading zeros count too: a ninth digit makes the line another kind of value instead of
        // overflowing the 32 bits.
        if (++digits > 8) return line;
        value = value * 16 + (uint32_t)hexValue(text[i++]);
    }
    // Blanks include the carriage return, so lines ending in CR LF still parse as integers.
    while (i < n && isBlank(text[i]))
        i++;
    if (digits == 0 || i != n) return line;
    line.type = SETTING_INTEGER;
    // The bits are kept, so ffffffff reads as -1.
    line.value = (int32_t)value;
    return line;
}

std::string formatSettingsLine(const std::string& name, int32_t value) {
    std::string text = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') text.push_back('\\');
        text.push_back(c);
    }
    char digits[16];
    snprintf(digits, sizeof digits, "%08x", (unsigned)(uint32_t)value);
    text += "\"=dword:";
    text += digits;
    return text;
}

// Names match ignoring ASCII case, as strcasecmp does in the C locale.
static std::string foldedName(const char* name) {
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

void SettingsDocument::indexLine(size_t index) {
    const SettingsLine& line = lines[index];
    if (!line.named) return;
    namedLines.push_back(index);
    // emplace leaves an existing entry alone, so the first of several integers with the same
    // folded name wins.
    if (line.type == SETTING_INTEGER) firstIntegers.emplace(foldedName(line.name.c_str()), index);
}

void SettingsDocument::parse(const char* bytes, size_t size) {
    lines.clear();
    namedLines.clear();
    firstIntegers.clear();
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && bytes[end] != '\n')
            end++;
        lines.push_back(parseSettingsLine(std::string(bytes + start, end - start)));
        indexLine(lines.size() - 1);
        // Skips the line feed, so text ending in one yields no extra empty line, while "a\n\nb"
        // yields three lines.
        start = end + 1;
    }
}

std::string SettingsDocument::write() const {
    std::string out;
    for (const SettingsLine& line : lines) {
        out += line.text;
        out.push_back('\n');
    }
    return out;
}

const SettingsLine* SettingsDocument::namedLine(unsigned index) const {
    // The pointer is good only until lines is refilled or grows.
    return index < namedLines.size() ? &lines[namedLines[index]] : nullptr;
}

const SettingsLine* SettingsDocument::findInteger(const char* name) const {
    auto found = firstIntegers.find(foldedName(name));
    return found == firstIntegers.end() ? nullptr : &lines[found->second];
}

void SettingsDocument::setInteger(const char* name, int32_t value) {
    SettingsLine* line = const_cast<SettingsLine*>(findInteger(name));
    if (line) {
        // Name, type and position stay the same, so neither index needs updating.
        line->value = value;
        line->text = formatSettingsLine(line->name, value);
        return;
    }
    // Also reached when the name exists only with another kind of value; that line stays, and the
    // integer is added at the end.
    lines.push_back(
        SettingsLine{formatSettingsLine(name, value), true, SETTING_INTEGER, name, value});
    indexLine(lines.size() - 1);
}

EnumResult SettingsDocument::enumerate(unsigned index, char* name, unsigned nameCapacity,
                                       SettingType& type) const {
    const SettingsLine* line = namedLine(index);
    if (!line) return ENUM_NO_MORE_ITEMS;
    // One more byte is for the terminating NUL: a 7-character name needs a capacity of 8. On
    // failure, name and type are left untouched.
    if (line->name.size() + 1 > nameCapacity) return ENUM_MORE_DATA;
    std::memcpy(name, line->name.c_str(), line->name.size() + 1);
    type = line->type;
    return ENUM_OK;
}

bool SettingsDocument::readInteger(const char* name, int32_t& value) const {
    const SettingsLine* line = findInteger(name);
    if (!line) return false;
    value = line->value;
    return true;
}

} // namespace platform
