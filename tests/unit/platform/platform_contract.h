// The contract every platform backend keeps (platform.h): the message orders inside and
// around the calls, the key and character messages, the release of held keys on focus
// loss, the cursor's display counter. platform_contract.cpp holds the cases; each
// backend's test program links it and defines contract::system(), which plays that
// backend's window system: it makes the system report a key, a typed character or a lost
// focus to a window, the way that system does.
#pragma once

#include "platform/platform.h"

namespace contract {

// The window class the cases register and create their windows with.
constexpr const char* CLASS_NAME = "Contract";

struct System {
    virtual ~System() = default;
    // Before each case (the scripted backend starts from a clean state).
    virtual void reset() {}
    // The system reports, to the window of that title: a key going down (alt: Alt is
    // held; repeat: the keyboard's auto-repeat), a key going up, one typed Latin-1
    // character, the focus moving to another program.
    virtual void press(const char* title, unsigned key, bool alt, bool repeat) = 0;
    virtual void release(const char* title, unsigned key, bool alt) = 0;
    virtual void type(const char* title, unsigned char character) = 0;
    virtual void loseFocus(const char* title) = 0;
};

// Defined by each backend's test program.
System& system();

} // namespace contract
