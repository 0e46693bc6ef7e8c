// The entry point's body and the window procedure. The program's main() calls
// runApplication() after static initialisation has set appInstance.
#pragma once

#include "platform/platform.h"

#include "framework/command_line.h" // readCommandLine, for main()

// Start-up, window passes and shutdown. Returns the exit code: that of the last quit
// message after a normal run, non-zero when start-up failed. With options: the working
// folder, the run's own window size or mode (the stored ones are written back unchanged
// at exit), the first-run settings, or the benchmark, which prints its summary and
// saves no settings.
int runApplication();
int runApplication(const CommandLine& options);

// The data files the program reads relative to its working folder, ending in a null; set
// by main() before runApplication. Any that is missing at start is named on standard
// error, with the working folder and how to start the program right, before a box can
// say that a file could not be loaded.
extern const char* const* requiredDataFiles;

// Turns the window's messages into calls on appInstance.
void windowProcedure(const platform::Message& message);
