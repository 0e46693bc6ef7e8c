// A clipboard reader that leaves before it is answered (see x_requestor.h).
#include "x_requestor.h"

#include <X11/Xlib.h>

// Asks for the clipboard over a separate X connection and destroys the asking window straight
// away, so the selection's owner is left answering a window that no longer exists.
bool askForClipboardAndVanish() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window requestor =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False),
                      XInternAtom(display, "UTF8_STRING", False),
                      XInternAtom(display, "VANISHED", False), requestor, CurrentTime);
    XDestroyWindow(display, requestor);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
