// The error log's lines live in one process-wide Array of malloc'ed strings.
#include "framework/error_log.h"

#include "foundation/memory.h"

#include <cstdlib>
#include <cstring>

// Text enters through addError, which cuts it into separately allocated lines; errorText joins
// them into one new buffer, and clearErrors frees them. The array owns its strings, so every entry
// must come from malloc.
Array<char*> errorLog;

static bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

void addError(const char* text) {
    if (!text) return;
    const char* p = text;
    while (*p) {
        const char* end = p;
        while (*end && !isLineBreak(*end))
            end++;
        size_t length = (size_t)(end - p);
        if (length) {
            char* line = (char*)checkedMalloc(length + 1);
            std::memcpy(line, p, length);
            line[length] = 0;
            errorLog.add(line);
        }
        // Skipping the whole run of breaks makes "a\r\n\nb" give two lines, "a" and "b".
        while (isLineBreak(*end))
            end++;
        p = end;
    }
}

char* errorText() {
    // Starts at 1 for the closing zero: lines "ab" and "c" need 1 + 3 + 2 = 6 bytes.
    size_t total = 1;
    for (unsigned i = 0; i < errorLog.count; i++)
        total += std::strlen(errorLog.items[i]) + 1;
    char* text = (char*)checkedMalloc(total);
    char* out = text;
    for (unsigned i = 0; i < errorLog.count; i++) {
        size_t length = std::strlen(errorLog.items[i]);
        std::memcpy(out, errorLog.items[i], length);
        out += length;
        *out++ = '\n';
    }
    *out = 0;
    return text;
}

void clearErrors() {
    for (unsigned i = 0; i < errorLog.count; i++)
        std::free(errorLog.items[i]);
    errorLog.clear();
}
