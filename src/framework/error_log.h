// The error log: process-wide lines of text that loaders add when init or load fails,
// shown once by the entry point in the "Error" box. Blank lines and line-break
// characters are never stored.
#pragma once

#include "foundation/array.h"

extern Array<char*> errorLog;

// Splits text at line feeds and carriage returns and appends each non-empty line.
void addError(const char* text);
// Every line followed by a line feed, in order, in a new malloc'ed buffer the caller
// frees (an empty log gives an empty text).
char* errorText();
// Releases every line; the block stays allocated.
void clearErrors();
