// A clipboard reader that leaves before it is answered, from a connection of its own to the
// X server. Kept apart from the tests because Xlib's names (Window, None, True) clash with
// the platform's.
#pragma once

// Asks for the CLIPBOARD selection as UTF8_STRING into a fresh window, then destroys the
// window and waits until the server has seen both; false when no connection could be made.
bool askForClipboardAndVanish();
