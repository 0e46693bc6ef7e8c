// RectPacker: guillotine first-fit packing of rectangles, largest area first, into a
// given area, over a binary tree of free rectangles. The placements are part of the
// contract: the baked lightmap is laid out with exactly this packer.
#pragma once

#include "foundation/array.h"

struct PackRect {
    unsigned x;
    unsigned y;
    unsigned width;
    unsigned height;
};

class RectPacker {
public:
    // In order of addition; pack() fills in x and y.
    Array<PackRect*> rects;

    RectPacker() = default;
    RectPacker(const RectPacker&) = delete;
    RectPacker& operator=(const RectPacker&) = delete;
    ~RectPacker();

    void addRectangle(unsigned width, unsigned height);
    // On entry width x height is the area. Places every rectangle and returns true, or
    // returns false when one does not fit. On return width and height hold the largest
    // right and bottom edges of the rectangles placed.
    bool pack(unsigned& width, unsigned& height);
};
