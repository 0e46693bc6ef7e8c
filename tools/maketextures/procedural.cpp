// Procedural textures; see procedural.h.
#include "maketextures/procedural.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <cstring> // stb_dxt uses memcpy without including it

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace {

// Draws square RGB pictures pixel by pixel from text recipes and packs them into DXT1 blocks with
// mip levels. parseRecipes checks the ranges, drawPicture picks a drawing function by kind, and
// compressWithMips works on the buffer it returns. No state is kept between calls: the randomness
// comes from hashing lattice, board or block numbers with the recipe's seed, so a recipe gives the
// same picture every run. The drawing code divides by size, count and pieces without testing them,
// so recipes must pass parseRecipes first.
uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}
// The nesting makes the order of the arguments count, so cell (1, 2) and cell (2, 1) get unrelated
// values.
uint32_t hash3(uint32_t a, uint32_t b, uint32_t c) {
    return hash(a * 0x9e3779b1u ^ hash(b * 0x85ebca77u ^ hash(c)));
}
// Keeps the top 24 bits, which a float holds exactly, so the result stays below 1; converting all
// 32 bits could round up to 1.
float unit(uint32_t h) {
    return (float)(h >> 8) * (1.0f / 16777216.0f);
}

// Maps 0 to 0 and 1 to 1 with zero slope at both ends, so blended noise shows no crease at the
// lattice lines.
float smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Value noise on a lattice that repeats every `period` cells in both directions;
// x and y are in cells.
float periodicNoise(float x, float y, int periodX, int periodY, uint32_t seed) {
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = smooth(x - x0), fy = smooth(y - y0);
    auto at = [&](int i, int j) {
        // The second modulo brings negative indices into range: with a period of 4, -1 gives -1,
        // then 3. Index 4 wraps to 0, which joins the opposite edges.
        i = ((i % periodX) + periodX) % periodX;
        j = ((j % periodY) + periodY) % periodY;
        return unit(hash3((uint32_t)i, (uint32_t)j, seed));
    };
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Fractal sum of periodic noise over u, v in [0, 1): `cellsX` x `cellsY` cells at
// the first octave, doubling after.
float fbm(float u, float v, int cellsX, int cellsY, int octaves, uint32_t seed) {
    float sum = 0, amplitude = 0.5f, norm = 0;
    for (int o = 0; o < octaves; o++) {
        sum += amplitude *
               periodicNoise(u * cellsX, v * cellsY, cellsX, cellsY, seed + (uint32_t)o * 101u);
        norm += amplitude;
        amplitude *= 0.5f;
        // The cell counts serve as both scale and period, so doubling them together keeps every
        // octave seamless over the tile.
        cellsX *= 2;
        cellsY *= 2;
    }
    // Dividing by the summed amplitudes keeps the result in 0 to 1 for any number of octaves;
    // three of them sum to 0.875.
    return sum / norm;
}

float clamp01(float x) {
    return x < 0 ? 0 : x > 1 ? 1 : x;
}

void put(std::vector<uint8_t>& rgb, int size, int x, int y, float r, float g, float b) {
    uint8_t* p = &rgb[((size_t)y * size + x) * 3];
    p[0] = (uint8_t)std::lround(clamp01(r) * 255);
    p[1] = (uint8_t)std::lround(clamp01(g) * 255);
    p[2] = (uint8_t)std::lround(clamp01(b) * 255);
}

// Darkening of a joint: 1 away from it, falling to 1 - depth at the line itself.
float jointShade(float distance, float width, float depth) {
    if (distance >= width) return 1;
    float t = distance / width;
    // With width 2 and depth 0.4, distance 0 gives 0.6, distance 1 gives 1 - 0.4 * 0.75 = 0.7, and
    // distance 2 gives 1.
    return 1 - depth * (1 - t * t);
}

// Wood: boards side by side across v (`horizontal` planks run along u), each cut
// into `pieces` lengths with staggered ends, with grain along the board.
void drawWood(const Recipe& r, std::vector<uint8_t>& rgb, bool horizontal) {
    const int n = r.size;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            float along = (horizontal ? x : y) / (float)n, across = (horizontal ? y : x) / (float)n;
            float boardPos = across * r.count;
            int board = (int)std::floor(boardPos);
            float inBoard = boardPos - board;
            float offset = unit(hash3((uint32_t)board, 7, r.seed)); // staggered ends
            float piecePos = along * r.pieces + offset;
            int piece = (int)std::floor(piecePos);
            float inPiece = piecePos - piece;
            // The offset pushes the end of a board past its last piece, and wrapping gives that
            // part the identity of piece 0. With 4 pieces and an offset of 0.3, along = 0.95 gives
            // 4.1, so piece 4 becomes 0 and matches the start of the next repeat.
            int pieceId = ((piece % r.pieces) + r.pieces) % r.pieces;
            uint32_t id = hash3((uint32_t)board, (uint32_t)pieceId, r.seed);
            float tone = 1 + r.variation * (unit(id) * 2 - 1);
            // Grain: stretched noise warps rings that run along the board.
            float warp = fbm(along, across, 4, r.count * 2, 3, r.seed + 11 + id % 7);
            // The factor 6 times pi makes three full waves across a board; the warp bends them and
            // the id shifts their phase from piece to piece.
            float rings =
                0.5f +
                0.5f * std::sin((across * r.count * 6.0f + warp * 5.0f + unit(id >> 3) * 6.28f) *
                                3.14159f);
            float streak = fbm(along, across, 2, r.count * 8, 4, r.seed + 23);
            float fibre = fbm(along, across, 8, r.size / 2, 2, r.seed + 31 + id % 5);
            float g = 1 - r.grain * (0.35f * rings * rings + 0.45f * (streak - 0.5f) +
                                     0.35f * (fibre - 0.5f));
            // Joints between boards and at the ends of pieces, a little light on one edge.
            float edgeA = std::min(inBoard, 1 - inBoard) * n / r.count; // pixels to the side joints
            float edgeB = std::min(inPiece, 1 - inPiece) * n / r.pieces; // pixels to the end joints
            float shade = jointShade(edgeA, 2.5f, r.joint) * jointShade(edgeB, 2.0f, r.joint);
            // The light strip starts at 2.5 pixels, just where the joint's shade has returned to
            // 1, and lies only on the low side of each board.
            if (inBoard * n / r.count < 4 && inBoard * n / r.count >= 2.5f) shade *= 1.05f;
            float k = tone * g * shade;
            put(rgb, n, x, y, r.color[0] * k, r.color[1] * k * (0.98f + 0.04f * rings),
                r.color[2] * k);
        }
}

// Stone: courses of blocks with staggered joints, mottled, with worn edges.
void drawStone(const Recipe& r, std::vector<uint8_t>& rgb) {
    const int n = r.size;
    const float courseHeight = (float)n / r.count, blockWidth = (float)n / r.pieces;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            int course = (int)(y / courseHeight);
            float inCourseY = y - course * courseHeight;
            float shift = (course % 2) * blockWidth * 0.5f;
            // Odd courses move by half a block, and fmod carries the block cut by the right edge
            // over to the left. At size 256 with 4 pieces, x = 240 gives 272, then 16, which is
            // block 0, the same block as x = 0.
            float bx = std::fmod(x + shift, (float)n);
            int block = (int)(bx / blockWidth);
            float inBlockX = bx - block * blockWidth;
            uint32_t id = hash3((uint32_t)course, (uint32_t)block, r.seed);
            float tone = 1 + r.variation * (unit(id) * 2 - 1);
            float u = x / (float)n, v = y / (float)n;
            float mottle = fbm(u, v, 8, 8, 5, r.seed + 5);
            float fine = fbm(u, v, 64, 64, 2, r.seed + 9);
            float pits = fbm(u, v, 128, 128, 1, r.seed + 17);
            float g = tone * (1 - r.grain * (0.5f * (mottle - 0.5f) + 0.3f * (fine - 0.5f))) *
                      (pits > 0.86f ? 0.93f : 1.0f);
            float dx = std::min(inBlockX, blockWidth - inBlockX),
                  dy = std::min(inCourseY, courseHeight - inCourseY);
            // Mortar: a rough line whose width wanders with the noise.
            float rough = 1.5f + 2.0f * fbm(u, v, 16, 16, 2, r.seed + 13);
            float d = std::min(dx, dy);
            float mortar = d < rough ? 1.0f : 0.0f;
            // The bevel starts at the mortar's edge, not at the block's. Inside the mortar the
            // distance is negative, but k does not use the bevel there.
            float bevel = jointShade(d - rough, 5.0f, 0.25f);
            float warm = 0.03f * (unit(id >> 5) - 0.5f);
            // Mortar leaves out the block's tone, so it does not change brightness from one block
            // to the next.
            float k = mortar > 0 ? 0.82f * (1 - r.joint) + 0.1f * fine : g * bevel;
            put(rgb, n, x, y, r.color[0] * k * (1 + warm), r.color[1] * k,
                r.color[2] * k * (1 - warm));
        }
}

// The flare: a bright core with a wide soft halo, black at the rim (it is added to
// the picture, so black means nothing is drawn there).
void drawGlow(const Recipe& r, std::vector<uint8_t>& rgb) {
    const int n = r.size;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            // Sampling at pixel centres keeps the glow symmetric: at size 4 the columns lie at
            // -0.75, -0.25, 0.25 and 0.75.
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            float core = std::exp(-d * d / 0.01f);
            float halo = 0.95f * std::exp(-d * d / 0.1f) + 0.45f * std::exp(-d / 0.3f);
            // Fades from full at d = 0.7 to zero at d = 1. The exponentials alone do not reach
            // zero and would leave the square's outline visible.
            float rim = d >= 1 ? 0 : 1 - smooth(clamp01((d - 0.7f) / 0.3f));
            // Near the centre this goes above 2, and put clamps it, which widens the white core.
            float i = (core + halo) * rim;
            // White in the middle, the recipe's colour in the halo.
            put(rgb, n, x, y, i * (core + (1 - core) * r.color[0]),
                i * (core + (1 - core) * r.color[1]), i * (core + (1 - core) * r.color[2]));
        }
}

} // namespace

bool parseRecipes(const std::string& text, std::vector<Recipe>& recipes, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        number++;
        size_t hashAt = line.find('#');
        if (hashAt != std::string::npos) line.erase(hashAt);
        std::istringstream in(line);
        std::string word;
        // Blank and comment-only lines are skipped after being counted, so line numbers in
        // messages match the text.
        if (!(in >> word)) continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (word != "texture" && word != "sprite") return fail("expected 'texture' or 'sprite'");
        Recipe r;
        if (!(in >> r.kind >> r.file)) return fail("expected a kind and a file name");
        if (r.kind != "planks" && r.kind != "boards" && r.kind != "stone" && r.kind != "glow")
            return fail("unknown kind '" + r.kind + "'");
        std::string key;
        // Keys may come in any order, a repeated key overrides the earlier value, and keys left
        // out keep the defaults of Recipe.
        while (in >> key) {
            bool ok = true;
            if (key == "size")
                ok = (bool)(in >> r.size);
            else if (key == "seed")
                ok = (bool)(in >> r.seed);
            else if (key == "count")
                ok = (bool)(in >> r.count);
            else if (key == "pieces")
                ok = (bool)(in >> r.pieces);
            else if (key == "color")
                ok = (bool)(in >> r.color[0] >> r.color[1] >> r.color[2]);
            else if (key == "variation")
                ok = (bool)(in >> r.variation);
            else if (key == "grain")
                ok = (bool)(in >> r.grain);
            else if (key == "joint")
                ok = (bool)(in >> r.joint);
            else
                return fail("unknown key '" + key + "'");
            if (!ok) return fail("bad value for '" + key + "'");
        }
        // Halving in compressWithMips must reach exactly 1, hence the power of two; size & (size -
        // 1) is zero only for those among the sizes allowed here.
        if (r.size < 4 || r.size > 4096 || (r.size & (r.size - 1)))
            return fail("size must be a power of two, 4 to 4096");
        // The lower bound prevents division and modulo by zero; the upper one leaves each board,
        // course or piece at least 4 pixels.
        if (r.count < 1 || r.count > r.size / 4 || r.pieces < 1 || r.pieces > r.size / 4)
            return fail("count and pieces must be between 1 and a quarter of the size");
        recipes.push_back(r);
    }
    return true;
}

std::vector<uint8_t> drawPicture(const Recipe& recipe) {
    std::vector<uint8_t> rgb((size_t)recipe.size * recipe.size * 3, 0);
    if (recipe.kind == "planks")
        drawWood(recipe, rgb, true);
    else if (recipe.kind == "boards")
        drawWood(recipe, rgb, false);
    else if (recipe.kind == "stone")
        drawStone(recipe, rgb);
    else
        drawGlow(recipe, rgb);
    return rgb;
}

// Appends the levels largest first, with no header or padding between them, and sets levels to
// their number. Size 8 gives 4 + 1 + 1 + 1 blocks, so 56 bytes in 4 levels.
std::vector<uint8_t> compressWithMips(const std::vector<uint8_t>& rgb, int size, int& levels) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> level = rgb;
    levels = 0;
    for (int s = size;; s /= 2) {
        levels++;
        // Blocks of 4 x 4; levels under 4 x 4 repeat their pixels to fill one block.
        for (int by = 0; by < std::max(s, 4); by += 4)
            for (int bx = 0; bx < std::max(s, 4); bx += 4) {
                unsigned char block[64];
                for (int k = 0; k < 16; k++) {
                    // The modulo matters only under 4 x 4: at s = 2 the columns read 0, 1, 0, 1,
                    // and at s = 1 every read hits the single pixel.
                    int x = (bx + k % 4) % s, y = (by + k / 4) % s;
                    const uint8_t* p = &level[((size_t)y * s + x) * 3];
                    block[k * 4] = p[0];
                    block[k * 4 + 1] = p[1];
                    block[k * 4 + 2] = p[2];
                    block[k * 4 + 3] = 255;
                }
                unsigned char dxt[8];
                stb_compress_dxt_block(dxt, block, 0, STB_DXT_HIGHQUAL);
                out.insert(out.end(), dxt, dxt + 8);
            }
        // The 1 x 1 level has been written by now; halving once more would give size 0.
        if (s == 1) break;
        int h = s / 2;
        std::vector<uint8_t> next((size_t)h * h * 3);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < h; x++)
                for (int c = 0; c < 3; c++) {
                    int sum = level[((2 * y) * s + 2 * x) * 3 + c] +
                              level[((2 * y) * s + 2 * x + 1) * 3 + c] +
                              level[((2 * y + 1) * s + 2 * x) * 3 + c] +
                              level[((2 * y + 1) * s + 2 * x + 1) * 3 + c];
                    // Adding 2 rounds to the nearest value instead of down, so repeated halving
                    // does not darken the small levels: a sum of 7 gives 2, not 1.
                    next[((size_t)y * h + x) * 3 + c] = (uint8_t)((sum + 2) / 4);
                }
        level.swap(next);
    }
    return out;
}
