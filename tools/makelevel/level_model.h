// The level's quads as a model in the program's level layout: three batches (floor,
// walls, stone), four 20-byte vertices (position, base texture coordinates) and six
// 16-bit indices a quad, drawn as the triangles (i0, i1, i2) and (i0, i2, i3).
#pragma once

#include "makelevel/level_plan.h"
#include "scene/model.h"

#include <string>
#include <vector>

// Adds the three batches to an empty model; false, with a reason, when a batch would
// need more vertices than 16-bit indices reach.
bool buildLevelModel(const std::vector<LevelQuad>& quads, Model& model, std::string& error);
