// The display-mode list: enumeration of the primary display, the menu's ordering and
// filtering, and the switch to the nearest listed mode.
#include "framework/display_modes.h"

#include "framework/application.h"

#include <cstdlib>

// Expects both arrays to be empty: i doubles as the record's position in platformModes, which
// holds only if the two adds start together from zero.
void DisplayModeList::enumerate() {
    platform::DisplayModeRecord record;
    for (unsigned i = 0; platform::enumDisplayModes(i, record); i++) {
        modes.add(DisplayMode{record.width, record.height, record.bitsPerPixel, record.refreshRate,
                              (int)i});
        platformModes.add(record);
    }
    platformModeCount = platformModes.count;
}

static long long pixelCount(const DisplayMode& m) {
    // Widened before multiplying, so a large width times height does not overflow int.
    return (long long)m.width * m.height;
}

void DisplayModeList::sortModes() {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Written as i + 1 < count because count - 1 would wrap on an empty list.
        for (unsigned i = 0; i + 1 < modes.count; i++) {
            // Strictly greater: swapping equal counts would lose their order and keep the outer
            // loop running forever.
            if (pixelCount(modes.items[i]) > pixelCount(modes.items[i + 1])) {
                DisplayMode t = modes.items[i];
                modes.items[i] = modes.items[i + 1];
                modes.items[i + 1] = t;
                swapped = true;
            }
        }
    }
}

void DisplayModeList::filterModes(int minWidth, int minHeight, int minBits, int maxWidth,
                                  int maxHeight, int maxBits, int minRefresh, int maxRefresh) {
    unsigned kept = 0;
    for (unsigned i = 0; i < modes.count; i++) {
        const DisplayMode& m = modes.items[i];
        if (m.width < minWidth || m.width > maxWidth || m.height < minHeight ||
            m.height > maxHeight || m.bitsPerPixel < minBits || m.bitsPerPixel > maxBits ||
            m.refreshRate < minRefresh || m.refreshRate > maxRefresh)
            continue;
        // Compacts in place; kept never passes i, so no unread mode is overwritten.
        modes.items[kept++] = m;
    }
    modes.count = kept;
}

// Compares neighbours only, so modes of one size must already be adjacent. With target 85, rates
// 60, 75 and 100 lie 25, 10 and 15 away, so 75 stays; on a tie the earlier rate wins.
void DisplayModeList::chooseRefreshRates(int target) {
    unsigned kept = 0;
    unsigned runStart = 0;
    while (runStart < modes.count) {
        unsigned runEnd = runStart + 1;
        while (runEnd < modes.count && modes.items[runEnd].width == modes.items[runStart].width &&
               modes.items[runEnd].height == modes.items[runStart].height)
            runEnd++;
        int best = modes.items[runStart].refreshRate;
        long long bestDistance = std::llabs((long long)best - target);
        for (unsigned i = runStart + 1; i < runEnd; i++) {
            long long d = std::llabs((long long)modes.items[i].refreshRate - target);
            if (d < bestDistance) {
                bestDistance = d;
                best = modes.items[i].refreshRate;
            }
        }
        // Every entry of the run with the chosen rate stays, so one size can still appear more
        // than once.
        for (unsigned i = runStart; i < runEnd; i++)
            if (modes.items[i].refreshRate == best) modes.items[kept++] = modes.items[i];
        runStart = runEnd;
    }
    modes.count = kept;
}

static uint32_t absDifference(int a, int b) {
    // Subtracting as unsigned gives the exact gap even where the signed difference would overflow.
    return a > b ? (uint32_t)a - (uint32_t)b : (uint32_t)b - (uint32_t)a;
}

uint32_t modeDistance(const DisplayMode& mode, int width, int height, int bits, int refresh) {
    // One bit of depth weighs as much as 256 pixels of size, and one pixel as much as 256 steps of
    // refresh. Asking for 1920x1080 at 60 against 1280x720 at 75, equal depth, gives (360 + 640) *
    // 256 + 15 = 256015.
    uint32_t d = absDifference(bits, mode.bitsPerPixel) * 256u +
                 absDifference(height, mode.height) + absDifference(width, mode.width);
    return d * 256u + absDifference(refresh, mode.refreshRate);
}

bool DisplayModeList::setMode(int width, int height, int bits, int refresh) {
    if (modes.count == 0) return false;
    uint32_t bestDistance = 2147483647u;
    int best = -1;
    for (unsigned i = 0; i < modes.count; i++) {
        uint32_t d = modeDistance(modes.items[i], width, height, bits, refresh);
        // On equal distances the earlier mode wins, which in a sorted list is the one with no more
        // pixels.
        if (d < bestDistance) {
            bestDistance = d;
            best = (int)i;
        }
    }
    if (best < 0) return false;
    return applyMode((unsigned)best);
}

bool DisplayModeList::applyMode(unsigned index) {
    if (index >= modes.count) return false;
    // The index refers to the filtered list; platformIndex travels with each mode through sorting
    // and filtering and leads back to its full record.
    int platformIndex = modes.items[index].platformIndex;
    if (platformIndex < 0 || (unsigned)platformIndex >= platformModes.count) return false;
    return platform::changeDisplayMode(platformModes.items[platformIndex]);
}

bool DisplayModeList::restoreMode() {
    return platform::restoreDisplayMode();
}

void buildDisplayModes() {
    DisplayModeList* list = new DisplayModeList();
    list->enumerate();
    list->sortModes();
    list->filterModes(640, 480, 32, 2147483647, 2147483647, 2147483647, 0, 2147483647);
    // Runs after the filter, so a rate offered only by a removed mode cannot be chosen.
    list->chooseRefreshRates(85);
    if (appInstance) {
        // The application takes ownership of the new list and the previous one is freed.
        delete appInstance->displayModes;
        appInstance->displayModes = list;
    } else {
        delete list;
    }
}
