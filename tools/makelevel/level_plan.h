// The level description and the quads made from it.
//
// A level is drawn as a plan: a grid of cells over the floor, with column edges
// along x and row edges along z given as lists of coordinates, so narrow pillars
// and wide bays share one grid. Each plan character names a kind of cell: solid
// (wall or pillar, with the batch of its faces) or open (a floor height, a ceiling
// height and the batch of the faces its solid parts show to neighbouring cells).
// Where an open cell meets a solid one, or an open one with a higher floor or a
// lower ceiling, the level gets a wall face looking into the open cell. Faces in
// one plane with the same extent are merged into long quads, floors and ceilings
// into large rectangles, to keep the lightmap atlas small.
//
// Arches: an arch kind is an open cell whose ceiling is a vault spanning the cell
// along x (or z): its soffit is split into slanted quads, one a facet, and the faces
// above it into trapezoids or, cheaper for the lightmap atlas, into quads of two facets
// each (not convex, but planar, and drawn as the two triangles of a fan).
//
// Every quad is wound clockwise seen from inside: cross(Q1 - Q0, Q2 - Q0) points
// into the room, which is also the front side of the collision tree's planes.
#pragma once

#include "foundation/vector_math.h"

#include <string>
#include <vector>

// Texture batches of the level, in the order the program binds its base textures.
enum LevelBatch { BatchFloor = 0, BatchWalls = 1, BatchStone = 2, BatchCount = 3 };

struct CellKind {
    char symbol = 0;
    bool solid = true;
    int sideBatch = BatchWalls; // faces of this cell's solid parts
    float floorY = 0, ceilingY = 0;
    // Arch: the ceiling rises from ceilingY at the cell's ends to archTopY in its middle.
    int archAxis = -1; // -1 none, 0 along x, 2 along z
    float archTopY = 0;
    int archSegments = 0; // facets of the vault; 0: by its span
    int floorBatch = BatchFloor;
    int ceilingBatch = BatchStone;
};

struct LevelQuad {
    vec3 corner[4]; // Q0..Q3 in order around the quad
    vec2 uv[4];     // base texture coordinates
    int batch;
};

struct LevelPlan {
    std::vector<float> xs; // column edges, increasing
    std::vector<float> zs; // row edges, decreasing (first plan row is north)
    std::vector<CellKind> kinds;
    std::vector<std::string> rows;      // plan rows, north first
    std::vector<vec3> insidePoints;     // points the level must enclose
    // Fixtures standing free in the open cells (lamp shades, caps, rods): boxes whose faces
    // look outwards, all six or without the bottom one (a shade open below).
    struct Box {
        vec3 low, high;
        int batch;
        bool openBelow; // "open": no bottom face (a shade open below)
        bool openAbove; // "hung": no top face (it hangs from the ceiling it touches)
    };
    std::vector<Box> boxes;
    float textureScale = 1.0f / 320.0f; // base texture repeats per world unit

    int columns() const { return (int)xs.size() - 1; }
    int rowCount() const { return (int)zs.size() - 1; }
    const CellKind* kindAt(int row, int column) const; // solid outside the plan
};

// Parses the text of a level description; on failure returns false with a
// message naming the line.
bool parseLevelPlan(const std::string& text, LevelPlan& plan, std::string& error);

// Checks the plan (every cell kind known, rows of the right length, closed by
// solid cells at its border, every inside point in an open cell).
bool checkLevelPlan(const LevelPlan& plan, std::string& error);

// The quads of the level, batch by batch in a fixed order (the same bytes every run).
std::vector<LevelQuad> buildLevelQuads(const LevelPlan& plan);

// Checks what the collision tree needs of the quads: no degenerate triangle (it has
// no plane) and no two faces in one plane looking opposite ways (the tree keeps
// coplanar triangles in one node and tests them with that node's normal, so one of
// the two would be invisible to the focus probe, the camera and the baker's rays).
bool checkLevelQuads(const std::vector<LevelQuad>& quads, std::string& error);
