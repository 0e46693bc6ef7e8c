// A data tree for running the scene without the asset pipeline: the fixture
// hall as "Models/Quarnel/Map.vorn", procedural base textures, a flare sprite,
// a lightmap lit by the two flares and laid out by the program's own layout
// code, and the two shader files, arranged as the program expects them
// (root/Dof is the working directory).
#pragma once

#include <string>

#include "scene/model.h"

namespace scenedata {

// The shader files of the source tree (assets/).
std::string shaderSource(const char* name);

// Writes the tree under root (created as needed) for the given level, or the
// fixture hall when level is null. False, with a line on stderr, on failure.
bool writeDataTree(const std::string& root, const Model* level = nullptr);

} // namespace scenedata
