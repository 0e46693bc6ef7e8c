// Where every layer's failures go. The loaders below the framework (images, shaders,
// textures, the level) report a line for the user with reportError; the program's entry
// point sets the sink once at start (the framework's error log, shown in the "Error" box);
// without one (tools, tests) lines go to standard error. reportDetail carries the reason
// behind a reported line (what the image library said of a texture): it is for whoever
// reads standard error, never for the box.
#pragma once

typedef void (*ErrorSink)(const char* text);

// Null restores the standard-error default.
void setErrorSink(ErrorSink sink);
// Hands one line (or several, separated by line breaks) to the sink.
void reportError(const char* text);
// One line on standard error, whatever the sink.
void reportDetail(const char* text);
