// The render layer's error reporter (see error_report.h).
#include "render/error_report.h"

#include <cstdio>

namespace {
ErrorReporter currentReporter = nullptr;
}

void setErrorReporter(ErrorReporter reporter) {
    currentReporter = reporter;
}

void reportError(const char* text) {
    // Null or empty text is dropped, so no blank line is printed.
    if (!text || !*text) return;
    // Only the standard-error branch appends a line break.
    if (currentReporter)
        currentReporter(text);
    else
        fprintf(stderr, "%s\n", text);
}
