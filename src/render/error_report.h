// How the render layer's loaders say why they failed. The error log that the entry point shows
// lives in the framework, above this layer, so the application points the reporter at it when
// it creates its context; until then (tools, tests) lines go to standard error.
#pragma once

typedef void (*ErrorReporter)(const char* text);

// Null restores the standard-error default.
void setErrorReporter(ErrorReporter reporter);
// Hands one line (or several, separated by line breaks) to the reporter.
void reportError(const char* text);
