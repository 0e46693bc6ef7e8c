// Fuzz target for the ".vorn" reader and for everything the scene's start-up
// does with a model that the reader accepted: the level rules, the lightmap
// layout and the collision tree with one query of each kind.
#include <cstddef>
#include <cstdint>

#include "scene/bsp_tree.h"
#include "scene/lightmap_layout.h"
#include "scene/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model model;
    if (!model.loadFromMemory(data, size)) return 0;
    char reason[200];
    if (!checkLevelModel(model, reason, sizeof reason)) return 0;
    unsigned quads = 0;
    for (unsigned b = 0; b < model.batches.count; b++)
        quads += model.batches.items[b]->indexCount / 6;
    if (quads > 512) return 0; // the tree's build is quadratic; keep runs fast
    addLightmapAttribute(model);
    LightmapLayout layout;
    if (!layoutLightmap(model, layout)) return 0;
    BspTree tree;
    addLevelTriangles(model, layout, tree);
    tree.build(3, 1, 2);
    vec3 hit;
    void* frame = nullptr;
    tree.intersect(vec3{0, 0, 0}, vec3{1000, 300, -2000}, &hit, true, &frame);
    vec3 p = {10, 20, 30};
    tree.pushSphere(p, 48);
    return 0;
}
