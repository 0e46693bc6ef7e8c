// The one error sink (see error_sink.h).
#include "foundation/error_sink.h"

#include <cstdio>

namespace {
// Process-wide state shared by setErrorSink and reportError; reportDetail never consults it.
ErrorSink currentSink = nullptr;
}

void setErrorSink(ErrorSink sink) {
    currentSink = sink;
}

void reportError(const char* text) {
    // Null and empty text are dropped, so no blank line is reported.
    if (!text || !*text) return;
    if (currentSink)
        currentSink(text);
    else
        fprintf(stderr, "%s\n", text);
}

void reportDetail(const char* text) {
    if (!text || !*text) return;
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
}
