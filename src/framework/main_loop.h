// The entry point's body and the window procedure. The program's main() calls
// runApplication() after static initialisation has set appInstance.
#pragma once

#include "platform/platform.h"

// Start-up, window passes and shutdown. Returns the exit code: that of the last quit
// message after a normal run, non-zero when start-up failed.
int runApplication();

// Turns the window's messages into calls on appInstance.
void windowProcedure(const platform::Message& message);
