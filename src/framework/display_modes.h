// The fullscreen display modes worth offering (at least 640 x 480 at 32 bits, one
// refresh rate per size, smallest first) and the switch to the nearest of them.
#pragma once

#include "foundation/array.h"
#include "platform/platform.h"

struct DisplayMode {
    int width, height, bitsPerPixel, refreshRate;
    int platformIndex; // index of the full record in platformModes
};

struct DisplayModeList {
    Array<DisplayMode> modes; // sorted and filtered: what the menu shows
    unsigned platformModeCount = 0;
    // Every enumerated record, in enumeration order, never filtered.
    Array<platform::DisplayModeRecord> platformModes;

    // Lists the primary display's modes in enumeration order (unsorted, unfiltered).
    void enumerate();
    // Ascending pixel count; equal counts keep their order (bubble passes).
    void sortModes();
    // Removes every mode with a value outside the inclusive bounds, keeping the order.
    void filterModes(int minWidth, int minHeight, int minBits, int maxWidth, int maxHeight,
                     int maxBits, int minRefresh, int maxRefresh);
    // Per run of equal sizes keeps only the first rate nearest to target.
    void chooseRefreshRates(int target);
    // Switches to the nearest listed mode; false for an empty list or a failed switch.
    bool setMode(int width, int height, int bits, int refresh);
    bool applyMode(unsigned index);
    bool restoreMode();
};

// Distance used by setMode: colour depth first, then summed size, then refresh.
uint32_t modeDistance(const DisplayMode& mode, int width, int height, int bits, int refresh);

// Start-up: creates appInstance's list (enumerate, sort, filter, refresh rates for 85 Hz).
void buildDisplayModes();
