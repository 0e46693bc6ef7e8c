/*
 * Adds rectangles to a RectPacker, packs them into an area and compares the positions and the used
 * size. The rectangles are placed by falling area, yet rects.items is read by order of addition,
 * so an index here is the order of the addRectangle calls. pack takes the width and height by
 * reference: they go in as the room available and come out as the extent used.
 */
#include "foundation/rect_packer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
struct Placement {
    unsigned w, h, x, y;
};
struct Case {
    const char* name;
    unsigned areaW, areaH;
    // Positions, like usedW and usedH below, are compared only when the case fits.
    std::vector<Placement> rects; // in order of addition, with expected positions
    bool fits;
    unsigned usedW, usedH;
};
} // namespace

TEST(RectPacker, Placements) {
    // Room below a placed rectangle is taken before room to its right: the second quarter goes to
    // (0, 128), the third to (128, 0). A 32x32 below a 64x64 gives a used size of 64 by 96.
    Case cases[] = {
        {"none", 256, 256, {}, true, 0, 0},
        {"whole area", 256, 256, {{256, 256, 0, 0}}, true, 256, 256},
        {"too wide", 256, 256, {{257, 10, 0, 0}}, false, 0, 0},
        {"two halves", 256, 256, {{128, 256, 0, 0}, {128, 256, 128, 0}}, true, 256, 256},
        {"four quarters", 256, 256,
         {{128, 128, 0, 0}, {128, 128, 0, 128}, {128, 128, 128, 0}, {128, 128, 128, 128}}, true, 256, 256},
        {"large then small", 256, 256, {{64, 64, 0, 0}, {32, 32, 0, 64}}, true, 64, 96},
        {"small added first", 256, 256, {{32, 32, 0, 64}, {64, 64, 0, 0}}, true, 64, 96},
        {"zero width in zero strip", 8, 8, {{8, 8, 0, 0}, {0, 8, 8, 0}}, true, 8, 8},
    };
    for (const Case& c : cases) {
        RectPacker packer;
        for (const Placement& p : c.rects) packer.addRectangle(p.w, p.h);
        // Copies, because pack overwrites its arguments.
        unsigned w = c.areaW, h = c.areaH;
        EXPECT_EQ(packer.pack(w, h), c.fits) << c.name;
        if (!c.fits) continue;
        EXPECT_EQ(w, c.usedW) << c.name;
        EXPECT_EQ(h, c.usedH) << c.name;
        for (unsigned i = 0; i < c.rects.size(); i++) {
            EXPECT_EQ(packer.rects.items[i]->x, c.rects[i].x) << c.name << " #" << i;
            EXPECT_EQ(packer.rects.items[i]->y, c.rects[i].y) << c.name << " #" << i;
        }
    }
}

TEST(RectPacker, EqualAreasKeepThePartitionOrder) {
    // Areas 5, 7, 7, 3 (as 1-high strips): the second 7 ends up first.
    RectPacker packer;
    // Placed side by side in the order 7, 7, 5, 3, the strips start at 0, 7, 14 and 19. The order
    // of equal areas is fixed here because a change of sort would move rectangles.
    for (unsigned w : {5u, 7u, 7u, 3u}) packer.addRectangle(w, 1);
    unsigned w = 100, h = 1;
    ASSERT_TRUE(packer.pack(w, h));
    EXPECT_EQ(packer.rects.items[2]->x, 0u);
    EXPECT_EQ(packer.rects.items[1]->x, 7u);
    EXPECT_EQ(packer.rects.items[0]->x, 14u);
    EXPECT_EQ(packer.rects.items[3]->x, 19u);
}

TEST(RectPacker, FailureKeepsEarlierPlacements) {
    RectPacker packer;
    packer.addRectangle(200, 200);
    packer.addRectangle(100, 100);
    // After the 200x200 only 56 is left on either side, too little for 100, yet w and h still
    // report the extent of what was placed.
    unsigned w = 256, h = 256;
    EXPECT_FALSE(packer.pack(w, h));
    EXPECT_EQ(w, 200u);
    EXPECT_EQ(h, 200u);
}
