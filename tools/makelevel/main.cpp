// makelevel: turns the level description (assets/quarnel.level) into the level
// model "Map.vorn" and checks that its lightmap rectangles fit the atlas with the
// program's own layout code.
//
//   makelevel <level description> <output .vorn>
#include "makelevel/level_model.h"
#include "makelevel/level_plan.h"
#include "scene/lightmap_layout.h"
#include "scene/model.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Takes a text plan to a model file in a fixed order: parse, check the plan, build the quads,
// check them, build the model, check it and lay out its lightmap. Each step relies on what the one
// before has accepted, and the first failure ends the run with a message on stderr. The model is
// saved last, so a failed check leaves the output path untouched. Exit code 2 means wrong
// arguments, 1 a failed step.
int fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "makelevel: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: makelevel <level description> <output .vorn>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail("cannot read", argv[1]);
    std::stringstream text;
    text << in.rdbuf();

    LevelPlan plan;
    std::string error;
    // The || stops at a failed parse, so checkLevelPlan does not see a half-filled plan, and error
    // holds the message of whichever step failed.
    if (!parseLevelPlan(text.str(), plan, error) || !checkLevelPlan(plan, error))
        return fail(argv[1], error);
    std::vector<LevelQuad> quads = buildLevelQuads(plan);
    if (!checkLevelQuads(quads, error)) return fail("the plan makes a bad quad", error);

    Model model;
    unsigned counts[BatchCount] = {};
    for (const LevelQuad& q : quads)
        counts[q.batch]++;
    if (!buildLevelModel(quads, model, error)) return fail("level too large", error);

    // The program's own layout: the level must fit the atlas it computes at start-up.
    char reason[200] = "";
    if (!checkLevelModel(model, reason, sizeof reason))
        return fail("the level breaks a rule", reason);
    {
        // The layout runs on a copy read back from the encoded bytes. This tests the encoding and
        // keeps what addLightmapAttribute adds out of the model saved below.
        Model copy;
        Array<uint8_t> bytes;
        encodeModel(model, bytes);
        if (!copy.loadFromMemory(bytes.items, bytes.count))
            return fail("the model does not read back", "");
        addLightmapAttribute(copy);
        LightmapLayout layout;
        if (!layoutLightmap(copy, layout)) {
            unsigned long need = 0, perBatch[BatchCount] = {};
            for (const LevelQuad& q : quads) {
                // A quad's area comes from its two edges that meet at Q0, each turned into texels
                // by lightmapSide: sides of 10 and 4 texels add 40.
                unsigned a = lightmapSide(length(q.corner[1] - q.corner[0])) *
                             lightmapSide(length(q.corner[3] - q.corner[0]));
                need += a;
                perBatch[q.batch] += a;
                if (getenv("MAKELEVEL_DEBUG"))
                    std::printf("%d %u  %g %g %g\n", q.batch, a, q.corner[0].x, q.corner[0].y,
                                q.corner[0].z);
            }
            std::printf("texels by batch: %lu %lu %lu\n", perBatch[0], perBatch[1], perBatch[2]);
            return fail("Lightmap too small", "the rectangles of " + std::to_string(quads.size()) +
                                                  " quads need " + std::to_string(need) +
                                                  " texels, more than 256 x 256 can hold");
        }
        unsigned long used = 0;
        for (unsigned i = 0; i < layout.rects.count; i++)
            used += layout.rects.items[i].width * layout.rects.items[i].height;
        std::printf("makelevel: %u quads (floor %u, walls %u, stone %u), atlas %u x %u, %.1f%% of "
                    "it in use\n",
                    (unsigned)quads.size(), counts[0], counts[1], counts[2], layout.width,
                    layout.height, 100.0 * used / (layout.width * layout.height));
    }

    if (!saveModel(model, argv[2])) return fail("cannot write", argv[2]);
    return 0;
}
