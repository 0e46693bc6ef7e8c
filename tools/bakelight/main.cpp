// bakelight: bakes "LightMap.dds" for a level model. It lays the atlas out with the
// program's own layout code and casts its shadow and occlusion rays through the
// program's own collision tree, so the image always meets the coordinates the
// program computes at start-up.
//
//   bakelight <level .vorn> <output .dds> [--threads N] [--preview out.png [x y z yaw]]
//
// --preview also renders a view of the lit level (lightmap only, a flat tint per
// batch) by casting rays through the same tree, to look at the lighting without a
// window.
#include "bakelight/light_baker.h"
#include "image/image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_UNUSED
#include <stb/stb_image_write.h>

namespace {

// Runs one bake from the command line: the level is loaded and checked, its atlas laid out, a
// collision tree built over its triangles, the light baked and the texels saved. The order
// matters, since the bake and the preview both read the layout and the built tree. A hit in the
// tree leads back to an entry of the layout's frames, so the layout has to stay in place while the
// tree is in use. Bad usage returns 2, a failed step prints its reason and returns 1.
int fail(const char* what, const char* detail) {
    std::fprintf(stderr, "bakelight: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    return 1;
}

// Casts one ray per pixel from `eye` and reads the baked bytes where it lands, so it can only run
// after the bake. The view has no pitch: yaw, in radians, turns it about the vertical axis, and
// yaw 0 looks along +z.
bool writePreview(const char* path, const Model& model, const LightmapLayout& layout,
                  const BspTree& tree, const BakeSettings& settings, const BakeResult& baked,
                  vec3 eye, float yaw) {
    const int width = 640, height = 480;
    // Maps a quad's index to its batch, at six indices (two triangles) a quad: batches of 12 and 6
    // indices give 0, 0, 1. This relies on the layout's frames running through the batches in the
    // same order.
    std::vector<unsigned> batchOfQuad;
    for (unsigned b = 0; b < model.batches.count; b++)
        for (unsigned q = 0; q < model.batches.items[b]->indexCount / 6; q++)
            batchOfQuad.push_back(b);
    vec3 right = {std::cos(-yaw), 0, -std::sin(-yaw)}, up = {0, 1, 0},
         forward = {std::sin(-yaw), 0, std::cos(-yaw)};
    const std::vector<vec3> corners = levelQuadCorners(model);
    // Half the picture's width at distance 1, for a horizontal half angle of 0.75 radians. The
    // vertical extent below is scaled by height / width, which keeps pixels square.
    float t = std::tan(0.75f);
    std::vector<uint8_t> pixels(width * height * 3, 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Rays go through pixel centres, and y is flipped because row 0 is the top of the
            // picture.
            float px = ((x + 0.5f) / width * 2 - 1) * t,
                  py = (1 - (y + 0.5f) / height * 2) * t * height / width;
            vec3 dir = normalize(forward + px * right + py * up);
            vec3 hit;
            void* user = nullptr;
            // A ray that meets nothing, or a triangle without a frame, leaves the pixel at its
            // initial black.
            if (!tree.intersect(eye, eye + dir * 32768.0f, &hit, true, &user) || !user) continue;
            const LightmapFrame* f = (const LightmapFrame*)user;
            // The pointer's distance from the start of the frames is the quad's index, which also
            // selects its four corners and its batch.
            unsigned k = (unsigned)(f - layout.frames.items);
            float s, tt;
            quadCoordinates(&corners[(size_t)k * 4], hit, s, tt);
            // The half texel taken off puts whole numbers on texel centres: in an atlas 256 wide,
            // a coordinate of 0.5 / 256 gives 0, which reads texel 0 alone.
            float lu = (f->lightmapOrigin.x + f->scale[0] * s) * baked.width - 0.5f;
            float lv = (f->lightmapOrigin.y + f->scale[3] * tt) * baked.height - 0.5f;
            // floor, not a cast, keeps the fractions in 0..1 below zero too: -0.25 gives texel -1
            // and fraction 0.75, and the clamp below then brings the index back to 0.
            int x0 = (int)std::floor(lu), y0 = (int)std::floor(lv);
            float fx = lu - x0, fy = lv - y0;
            vec3 c = {0, 0, 0};
            // Bit 0 of k2 picks the column and bit 1 the row of the four neighbours. Their weights
            // add up to 1: fractions 0.25 and 0.5 give 0.375, 0.125, 0.375, 0.125.
            for (int k2 = 0; k2 < 4; k2++) {
                int xx = std::min(std::max(x0 + (k2 & 1), 0), (int)baked.width - 1);
                int yy = std::min(std::max(y0 + (k2 >> 1), 0), (int)baked.height - 1);
                float w = ((k2 & 1) ? fx : 1 - fx) * ((k2 >> 1) ? fy : 1 - fy);
                const uint8_t* p = &baked.rgb[(yy * baked.width + xx) * 3];
                c += w * vec3{(float)p[0], (float)p[1], (float)p[2]};
            }
            // As the lighting shader does: the stored light decoded (sRGB) and scaled
            // by LIGHT_SCALE over the base colour (here the texture's average).
            vec3 tint = settings.albedo[batchOfQuad[k] % 3];
            uint8_t* o = &pixels[(y * width + x) * 3];
            float rgb[3] = {c.x, c.y, c.z}, tone[3] = {tint.x, tint.y, tint.z};
            // The product is already displayed brightness, so it gets no further sRGB curve. It is
            // capped at 1 to fit a byte: a stored 255 over a tint of 0.4 at scale 1.8 gives 0.72,
            // written as 184.
            for (int ch = 0; ch < 3; ch++)
                o[ch] = (uint8_t)std::lround(255.0f *
                                             std::min(1.0f, tone[ch] * settings.tone.lightScale *
                                                                srgbDecode(rgb[ch] / 255.0f)));
        }
    return stbi_write_png(path, width, height, 3, pixels.data(), width * 3) != 0;
}

// True only if strtod consumes the whole of a non-empty text: "-390" passes, "12x" and
// "level.vorn" do not.
bool isNumber(const char* text) {
    char* end = nullptr;
    std::strtod(text, &end);
    return end != text && *end == 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* input = nullptr;
    const char* output = nullptr;
    const char* preview = nullptr;
    vec3 eye = {-390, -120, 390};
    float yaw = -1.9f;
    BakeSettings settings = levelBakeSettings();
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            settings.threads = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--preview") && i + 1 < argc) {
            preview = argv[++i];
            // The view is optional, so a number must follow the picture's path for the four values
            // to be taken. In "--preview p.png level.vorn out.dds" the next word is no number and
            // stays a positional argument.
            if (i + 4 < argc && isNumber(argv[i + 1])) {
                eye = {(float)std::atof(argv[i + 1]), (float)std::atof(argv[i + 2]),
                       (float)std::atof(argv[i + 3])};
                yaw = (float)std::atof(argv[i + 4]);
                i += 4;
            }
        } else if (!input) {
            input = argv[i];
        } else if (!output) {
            output = argv[i];
        } else {
            // A third positional argument clears the input, so that the test after the loop prints
            // the usage.
            input = nullptr;
            break;
        }
    }
    if (!input || !output) {
        std::fprintf(stderr, "usage: bakelight <level .vorn> <output .dds> [--threads N] "
                             "[--preview out.png [x y z yaw]]\n");
        return 2;
    }

    Model model;
    const char* reason = nullptr;
    if (!model.load(input, &reason)) return fail(input, reason);
    char rule[200] = "";
    if (!checkLevelModel(model, rule, sizeof rule)) return fail(input, rule);
    addLightmapAttribute(model);
    LightmapLayout layout;
    if (!layoutLightmap(model, layout))
        return fail("Lightmap too small", "the level's rectangles do not fit 256 x 256");
    BspTree tree;
    addLevelTriangles(model, layout, tree);
    tree.build(3, 1, 2);
    std::fprintf(stderr, "bakelight: %u quads, atlas %u x %u, tree of %u nodes\n",
                 layout.rects.count, layout.width, layout.height, tree.nodeCount());

    BakeResult baked;
    bakeLightmap(model, layout, tree, settings, baked);
    std::fprintf(stderr, "bakelight: %.1f million rays in %.1f s, %.2f million rays per second\n",
                 baked.rays / 1e6, baked.seconds,
                 baked.seconds > 0 ? baked.rays / 1e6 / baked.seconds : 0.0);

    Image image;
    // The vector keeps its own buffer, so the image is given a separate malloc block holding a
    // copy of the bytes.
    unsigned char* pixels = (unsigned char*)std::malloc(baked.rgb.size());
    if (!pixels) return fail("out of memory", nullptr);
    std::memcpy(pixels, baked.rgb.data(), baked.rgb.size());
    image.setPixels(pixels, (int)baked.width, (int)baked.height, RGB8, true, false);
    if (!image.save(output, true)) return fail("cannot write", output);
    // The preview comes after the save, so if it fails the lightmap has already been written,
    // though the program still returns 1.
    if (preview && !writePreview(preview, model, layout, tree, settings, baked, eye, yaw))
        return fail("cannot write", preview);
    return 0;
}
