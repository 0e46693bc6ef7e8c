// Level description parser and quad builder; see level_plan.h for the format's ideas
// and assets/quarnel.level for the format itself.
#include "makelevel/level_plan.h"
#include "scene/lightmap_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// --- Parsing -------------------------------------------------------------------------

bool parseFloats(std::istringstream& in, std::vector<float>& out) {
    std::string word;
    while (in >> word) {
        if (word.compare(0, 2, "//") == 0) break;
        char* end = nullptr;
        float value = std::strtof(word.c_str(), &end);
        if (end == word.c_str() || *end != 0 || !std::isfinite(value)) return false;
        out.push_back(value);
    }
    return true;
}

bool parseBatch(const std::string& word, int& batch) {
    if (word == "floor")
        batch = BatchFloor;
    else if (word == "walls")
        batch = BatchWalls;
    else if (word == "stone")
        batch = BatchStone;
    else
        return false;
    return true;
}

} // namespace

const CellKind* LevelPlan::kindAt(int row, int column) const {
    static const CellKind outside; // solid
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns()) return &outside;
    if (column >= (int)rows[row].size()) return &outside;
    char symbol = rows[row][column];
    for (const CellKind& kind : kinds)
        if (kind.symbol == symbol) return &kind;
    return &outside;
}

bool parseLevelPlan(const std::string& text, LevelPlan& plan, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const char* what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        lineNumber++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word.compare(0, 2, "//") == 0) continue;
        if (word == "x" || word == "z") {
            std::vector<float>& edges = word == "x" ? plan.xs : plan.zs;
            if (!parseFloats(in, edges)) return fail("expected numbers");
        } else if (word == "solid" || word == "open" || word == "arch") {
            CellKind kind;
            std::string symbol, batch;
            if (!(in >> symbol) || symbol.size() != 1) return fail("expected one plan character");
            kind.symbol = symbol[0];
            kind.solid = word == "solid";
            if (!kind.solid) {
                if (!(in >> kind.floorY >> kind.ceilingY))
                    return fail("expected floor and ceiling heights");
                if (kind.ceilingY <= kind.floorY) return fail("ceiling below floor");
            }
            if (word == "arch") {
                std::string axis;
                if (!(in >> kind.archTopY >> axis) || (axis != "x" && axis != "z"))
                    return fail("expected the arch's top height and its axis (x or z)");
                if (kind.archTopY <= kind.ceilingY) return fail("arch top below its springing");
                kind.archAxis = axis == "x" ? 0 : 2;
            }
            if (!(in >> batch) || !parseBatch(batch, kind.sideBatch))
                return fail("expected a batch: floor, walls or stone");
            if (word == "arch") {
                std::streampos at = in.tellg();
                std::string count;
                if ((in >> count) && count.compare(0, 2, "//") != 0) {
                    char* end = nullptr;
                    long n = std::strtol(count.c_str(), &end, 10);
                    if (*end != 0 || n < 4 || n > 32)
                        return fail("expected the arch's number of facets, 4 to 32");
                    kind.archSegments = (int)n;
                } else {
                    in.clear();
                    in.seekg(at);
                }
            }
            for (const CellKind& other : plan.kinds)
                if (other.symbol == kind.symbol) return fail("plan character defined twice");
            plan.kinds.push_back(kind);
        } else if (word == "row") {
            std::string cells;
            if (!(in >> cells)) return fail("expected plan characters");
            plan.rows.push_back(cells);
        } else if (word == "inside") {
            std::vector<float> p;
            if (!parseFloats(in, p) || p.size() != 3) return fail("expected x y z");
            plan.insidePoints.push_back({p[0], p[1], p[2]});
        } else if (word == "box") {
            LevelPlan::Box box;
            std::string batch, open;
            if (!(in >> box.low.x >> box.low.y >> box.low.z >> box.high.x >> box.high.y >>
                  box.high.z))
                return fail("expected the box's lower and upper corners");
            if (!(box.low.x < box.high.x && box.low.y < box.high.y && box.low.z < box.high.z))
                return fail("a box's upper corner must lie above its lower one on every axis");
            if (!(in >> batch) || !parseBatch(batch, box.batch))
                return fail("expected a batch: floor, walls or stone");
            box.openBelow = box.openAbove = false;
            for (;;) {
                std::streampos at = in.tellg();
                if ((in >> open) && (open == "open" || open == "hung")) {
                    (open == "open" ? box.openBelow : box.openAbove) = true;
                    continue;
                }
                in.clear();
                in.seekg(at);
                break;
            }
            plan.boxes.push_back(box);
        } else if (word == "texscale") {
            float units;
            if (!(in >> units) || !(units > 0))
                return fail("expected world units per texture repeat");
            plan.textureScale = 1.0f / units;
        } else {
            return fail(("unknown keyword '" + word + "'").c_str());
        }
        std::string rest;
        if (word != "x" && word != "z" && word != "inside" && (in >> rest) &&
            rest.compare(0, 2, "//") != 0)
            return fail("unexpected text at the end of the line");
    }
    return true;
}

bool checkLevelPlan(const LevelPlan& plan, std::string& error) {
    if (plan.xs.size() < 2 || plan.zs.size() < 2) {
        error = "the plan needs at least two x and two z edges";
        return false;
    }
    for (size_t i = 1; i < plan.xs.size(); i++)
        if (!(plan.xs[i] > plan.xs[i - 1])) {
            error = "x edges must increase";
            return false;
        }
    for (size_t i = 1; i < plan.zs.size(); i++)
        if (!(plan.zs[i] < plan.zs[i - 1])) {
            error = "z edges must decrease (the first plan row is the northern one)";
            return false;
        }
    if ((int)plan.rows.size() != plan.rowCount()) {
        error = "the plan has " + std::to_string(plan.rows.size()) + " rows, the z edges make " +
                std::to_string(plan.rowCount());
        return false;
    }
    for (int r = 0; r < plan.rowCount(); r++) {
        if ((int)plan.rows[r].size() != plan.columns()) {
            error = "plan row " + std::to_string(r + 1) + " has " +
                    std::to_string(plan.rows[r].size()) + " cells, the x edges make " +
                    std::to_string(plan.columns());
            return false;
        }
        for (int c = 0; c < plan.columns(); c++) {
            char symbol = plan.rows[r][c];
            bool known = false;
            for (const CellKind& kind : plan.kinds)
                known = known || kind.symbol == symbol;
            if (!known) {
                error = std::string("plan row ") + std::to_string(r + 1) + ": unknown cell '" +
                        symbol + "'";
                return false;
            }
            bool border = r == 0 || c == 0 || r == plan.rowCount() - 1 || c == plan.columns() - 1;
            if (border && !plan.kindAt(r, c)->solid) {
                error =
                    "plan row " + std::to_string(r + 1) + ": the border of the plan must be solid";
                return false;
            }
            const CellKind* kind = plan.kindAt(r, c);
            if (kind->archAxis >= 0) {
                // A vault's run must end on solid cells and open onto cells that rise above it.
                int dr = kind->archAxis == 0 ? 0 : 1, dc = kind->archAxis == 0 ? 1 : 0;
                const CellKind* before = plan.kindAt(r - dr, c - dc);
                const CellKind* after = plan.kindAt(r + dr, c + dc);
                if ((before != kind && !before->solid) || (after != kind && !after->solid)) {
                    error =
                        "plan row " + std::to_string(r + 1) + ": an arch must end on solid cells";
                    return false;
                }
                for (int side = -1; side <= 1; side += 2) {
                    const CellKind* n = plan.kindAt(r + side * dc, c + side * dr);
                    if (!n->solid && (n->ceilingY <= kind->archTopY || n->archAxis >= 0 ||
                                      n->floorY > kind->ceilingY)) {
                        error = "plan row " + std::to_string(r + 1) +
                                ": an arch must open onto cells that rise above its top";
                        return false;
                    }
                    // The neighbours along one run must be alike, for the faces above the vault.
                    if (after == kind && plan.kindAt(r + dr + side * dc, c + dc + side * dr) != n) {
                        error = "plan row " + std::to_string(r + 1) +
                                ": the cells beside an arch must be alike";
                        return false;
                    }
                }
            }
        }
    }
    for (const vec3& p : plan.insidePoints) {
        int column = -1, row = -1;
        for (int c = 0; c < plan.columns(); c++)
            if (p.x > plan.xs[c] && p.x < plan.xs[c + 1]) column = c;
        for (int r = 0; r < plan.rowCount(); r++)
            if (p.z < plan.zs[r] && p.z > plan.zs[r + 1]) row = r;
        const CellKind* kind = plan.kindAt(row, column);
        if (kind->solid || p.y <= kind->floorY || p.y >= kind->ceilingY) {
            error = "the point (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                    std::to_string(p.z) + ") is not inside the level";
            return false;
        }
    }
    return true;
}

// --- Quads ---------------------------------------------------------------------------

namespace {

struct QuadSink {
    float scale;
    std::vector<LevelQuad> quads;

    // A parallelogram or trapezoid given by its four corners in order; they are
    // reversed when needed so that the quad faces along `inward`. Base texture
    // coordinates are a planar projection chosen by the dominant normal axis.
    void add(vec3 q0, vec3 q1, vec3 q2, vec3 q3, vec3 inward, int batch) {
        vec3 n = cross(q1 - q0, q2 - q0);
        if (dot(n, inward) < 0) std::swap(q1, q3);
        LevelQuad quad;
        quad.corner[0] = q0;
        quad.corner[1] = q1;
        quad.corner[2] = q2;
        quad.corner[3] = q3;
        quad.batch = batch;
        float ax = std::fabs(inward.x), ay = std::fabs(inward.y), az = std::fabs(inward.z);
        for (int k = 0; k < 4; k++) {
            const vec3& p = quad.corner[k];
            if (ay >= ax && ay >= az)
                quad.uv[k] = {p.x * scale, p.z * scale};
            else if (az >= ax)
                quad.uv[k] = {p.x * scale, -p.y * scale};
            else
                quad.uv[k] = {p.z * scale, -p.y * scale};
        }
        quads.push_back(quad);
    }

    // As add, with the base texture coordinates given corner by corner (for surfaces a planar
    // projection would tear where their facets turn from one axis to another).
    void add(vec3 q0, vec3 q1, vec3 q2, vec3 q3, const vec2 uv[4], vec3 inward, int batch) {
        add(q0, q1, q2, q3, inward, batch);
        LevelQuad& quad = quads.back();
        const bool swapped = !(quad.corner[1].x == q1.x && quad.corner[1].y == q1.y &&
                               quad.corner[1].z == q1.z);
        quad.uv[0] = uv[0];
        quad.uv[1] = swapped ? uv[3] : uv[1];
        quad.uv[2] = uv[2];
        quad.uv[3] = swapped ? uv[1] : uv[3];
    }

    void rectangle(vec3 origin, vec3 a, vec3 b, vec3 inward, int batch) {
        add(origin, origin + a, origin + a + b, origin + b, inward, batch);
    }
};

// One wall face found on a border line of the grid, before merging.
struct Face {
    int side;     // which way it looks: +1 towards the increasing coordinate, -1 the other way
    float y0, y1; // vertical extent
    int batch;
    float s0, s1; // extent along the line
    bool operator<(const Face& o) const {
        if (side != o.side) return side < o.side;
        if (y0 != o.y0) return y0 < o.y0;
        if (y1 != o.y1) return y1 < o.y1;
        if (batch != o.batch) return batch < o.batch;
        return s0 < o.s0;
    }
};

// The faces that open cell `a` sees of its neighbour `b` across a border; an arch
// neighbour shows its vault instead and is handled apart.
void facesSeen(const CellKind& a, const CellKind& b, int side, float s0, float s1,
               std::vector<Face>& out) {
    if (a.solid) return;
    if (b.solid) {
        out.push_back({side, a.floorY, a.ceilingY, b.sideBatch, s0, s1});
        return;
    }
    if (b.floorY > a.floorY)
        out.push_back({side, a.floorY, std::min(a.ceilingY, b.floorY), b.sideBatch, s0, s1});
    if (b.archAxis < 0 && b.ceilingY < a.ceilingY)
        out.push_back({side, std::max(a.floorY, b.ceilingY), a.ceilingY, b.sideBatch, s0, s1});
}

// Merges faces that continue each other along one line and emits them. `point`
// makes a world position from (position along the line, height).
template <class Point>
void emitFaces(std::vector<Face>& faces, Point point, vec3 normalPlus, QuadSink& sink) {
    std::sort(faces.begin(), faces.end());
    for (size_t i = 0; i < faces.size();) {
        Face f = faces[i++];
        while (i < faces.size() && faces[i].side == f.side && faces[i].y0 == f.y0 &&
               faces[i].y1 == f.y1 && faces[i].batch == f.batch && faces[i].s0 == f.s1)
            f.s1 = faces[i++].s1;
        if (f.y1 <= f.y0) continue;
        vec3 inward = normalPlus * (float)f.side;
        sink.add(point(f.s0, f.y0), point(f.s1, f.y0), point(f.s1, f.y1), point(f.s0, f.y1), inward,
                 f.batch);
    }
}

// Height of an arch's soffit at parameter k of n segments (a half ellipse).
float archHeight(const CellKind& kind, int k, int n) {
    float angle = 3.14159265f * (float)k / (float)n;
    return kind.ceilingY + (kind.archTopY - kind.ceilingY) * std::sin(angle);
}
float archAlong(float a0, float a1, int k, int n) {
    float angle = 3.14159265f * (float)k / (float)n;
    return 0.5f * (a0 + a1) - 0.5f * (a1 - a0) * std::cos(angle);
}

// Facets of a vault unless the level says: 4 for small ones, 6 above 300 units of span.
int archSegments(const CellKind& kind, float span) {
    if (kind.archSegments > 0) return kind.archSegments;
    return span > 300 ? 6 : 4;
}

// The face above a vault of `segments` facets, from its curve (`curve`(s): position
// along the vault and height of the facets' ends) up to the ceiling of the cell beside
// it, handed to `emit` as quads of (along, height) corners. Each facet is an edge of a
// quad, and each quad costs a lightmap rectangle of at least 8 x 8 texels (its size
// follows the two edges from its first corner), so the face is cut whichever of two
// ways costs the fewer texels:
// - a strip from each facet up to the ceiling, its first corner at its shorter side;
// - fans: each half of the face seen from its upper outer corner, two facets to a quad
//   (its first corner where the two facets meet, so that its rectangle follows them;
//   its two triangles are the fan's), and the middle between both corners in one quad,
//   or in two with the facet that an odd half leaves over. The quads are not convex,
//   so their frames' edges do not give their side: see quadNormal in the baker.
template <class Curve, class Emit>
void spandrel(int segments, float top, float ceiling, Curve curve, Emit emit) {
    struct Quad {
        vec2 p[4];
    };
    auto side = [](vec2 a, vec2 b) {
        return lightmapSide(std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)));
    };
    auto cost = [&](const std::vector<Quad>& quads) {
        unsigned texels = 0;
        for (const Quad& q : quads)
            texels += side(q.p[0], q.p[1]) * side(q.p[0], q.p[3]);
        return texels;
    };
    const int middle = segments / 2;
    std::vector<Quad> best;
    for (int s = 0; s < segments; s++) {
        const vec2 p = curve(s), q = curve(s + 1);
        if (q.y > p.y)
            best.push_back({{q, p, vec2{p.x, ceiling}, vec2{q.x, ceiling}}});
        else
            best.push_back({{p, q, vec2{q.x, ceiling}, vec2{p.x, ceiling}}});
    }
    if (segments % 2 == 0 && segments >= 4 && ceiling > top) {
        std::vector<Quad> fans;
        const vec2 low = {curve(0).x, ceiling}, high = {curve(segments).x, ceiling},
                   above = {curve(middle).x, ceiling};
        for (int s = 0; s + 2 <= middle; s += 2)
            fans.push_back({{curve(s + 1), curve(s + 2), low, curve(s)}});
        int right = middle;
        if (middle % 2 == 0) {
            fans.push_back({{curve(middle), high, above, low}});
        } else {
            // The facet of each half that no pair takes goes with its half of the middle.
            fans.push_back({{curve(middle), curve(middle + 1), high, above}});
            fans.push_back({{curve(middle), above, low, curve(middle - 1)}});
            right = middle + 1;
        }
        for (int s = right; s + 2 <= segments; s += 2)
            fans.push_back({{curve(s + 1), curve(s + 2), high, curve(s)}});
        if (cost(fans) < cost(best)) best.swap(fans);
    }
    for (const Quad& q : best)
        emit(q.p[0], q.p[1], q.p[2], q.p[3]);
}

// Greedy rectangles over cells that share a key, rows first.
template <class Key> void mergeCells(const LevelPlan& plan, Key key, std::vector<int>& outRects) {
    int rows = plan.rowCount(), columns = plan.columns();
    std::vector<char> used(rows * columns, 0);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            if (used[r * columns + c] || key(r, c) < 0) continue;
            int k = key(r, c);
            int c1 = c;
            while (c1 + 1 < columns && !used[r * columns + c1 + 1] && key(r, c1 + 1) == k)
                c1++;
            int r1 = r;
            for (;;) {
                if (r1 + 1 >= rows) break;
                bool same = true;
                for (int cc = c; cc <= c1 && same; cc++)
                    same = !used[(r1 + 1) * columns + cc] && key(r1 + 1, cc) == k;
                if (!same) break;
                r1++;
            }
            for (int rr = r; rr <= r1; rr++)
                for (int cc = c; cc <= c1; cc++)
                    used[rr * columns + cc] = 1;
            outRects.insert(outRects.end(), {r, c, r1, c1});
        }
}

} // namespace

std::vector<LevelQuad> buildLevelQuads(const LevelPlan& plan) {
    QuadSink sink;
    sink.scale = plan.textureScale;
    const int rows = plan.rowCount(), columns = plan.columns();

    // Floors and flat ceilings: one key per height, so equal heights merge.
    std::vector<float> heights;
    auto heightKey = [&](float y) {
        for (size_t i = 0; i < heights.size(); i++)
            if (heights[i] == y) return (int)i;
        heights.push_back(y);
        return (int)heights.size() - 1;
    };
    for (int pass = 0; pass < 2; pass++) {
        bool floors = pass == 0;
        std::vector<int> rects;
        mergeCells(
            plan,
            [&](int r, int c) {
                const CellKind* k = plan.kindAt(r, c);
                if (k->solid || (!floors && k->archAxis >= 0)) return -1;
                return heightKey(floors ? k->floorY : k->ceilingY) * 4 +
                       (floors ? k->floorBatch : k->ceilingBatch);
            },
            rects);
        for (size_t i = 0; i < rects.size(); i += 4) {
            int r0 = rects[i], c0 = rects[i + 1], r1 = rects[i + 2], c1 = rects[i + 3];
            const CellKind* k = plan.kindAt(r0, c0);
            float y = floors ? k->floorY : k->ceilingY;
            float x0 = plan.xs[c0], x1 = plan.xs[c1 + 1], zNorth = plan.zs[r0],
                  zSouth = plan.zs[r1 + 1];
            vec3 origin = {x0, y, zSouth};
            sink.rectangle(origin, {0, 0, zNorth - zSouth}, {x1 - x0, 0, 0},
                           {0, floors ? 1.0f : -1.0f, 0}, floors ? k->floorBatch : k->ceilingBatch);
        }
    }

    // Walls on the lines of constant x, then of constant z.
    for (int c = 0; c <= columns; c++) {
        std::vector<Face> faces;
        for (int r = 0; r < rows; r++) {
            const CellKind* west = plan.kindAt(r, c - 1);
            const CellKind* east = plan.kindAt(r, c);
            float s0 = plan.zs[r + 1], s1 = plan.zs[r];
            facesSeen(*west, *east, -1, s0, s1, faces); // seen from the west, looking at -x normal
            facesSeen(*east, *west, +1, s0, s1, faces);
        }
        float x = plan.xs[c];
        emitFaces(
            faces,
            [x](float s, float y) {
                return vec3{x, y, s};
            },
            vec3{1, 0, 0}, sink);
    }
    for (int r = 0; r <= rows; r++) {
        std::vector<Face> faces;
        for (int c = 0; c < columns; c++) {
            const CellKind* north = plan.kindAt(r - 1, c);
            const CellKind* south = plan.kindAt(r, c);
            float s0 = plan.xs[c], s1 = plan.xs[c + 1];
            facesSeen(*north, *south, +1, s0, s1, faces); // north cell looks south: normal +z
            facesSeen(*south, *north, -1, s0, s1, faces);
        }
        float z = plan.zs[r];
        emitFaces(
            faces,
            [z](float s, float y) {
                return vec3{s, y, z};
            },
            vec3{0, 0, 1}, sink);
    }

    // Arches: the vault's soffit and the faces above it on both open sides, once per
    // run of arch cells, made at the run's first cell.
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            const CellKind* k = plan.kindAt(r, c);
            if (k->archAxis < 0) continue;
            bool alongX = k->archAxis == 0;
            int dr = alongX ? 0 : -1, dc = alongX ? 1 : 0;  // towards increasing x or z
            if (plan.kindAt(r - dr, c - dc) == k) continue; // not the first cell of its run
            int rEnd = r, cEnd = c;
            while (plan.kindAt(rEnd + dr, cEnd + dc) == k)
                rEnd += dr, cEnd += dc;
            float a0 = alongX ? plan.xs[c] : plan.zs[r + 1],
                  a1 = alongX ? plan.xs[cEnd + 1] : plan.zs[rEnd];
            float b0 = alongX ? plan.zs[r + 1] : plan.xs[c],
                  b1 = alongX ? plan.zs[r] : plan.xs[c + 1];
            auto point = [alongX](float a, float b, float y) {
                return alongX ? vec3{a, y, b} : vec3{b, y, a};
            };
            const CellKind* sideLow = alongX ? plan.kindAt(r + 1, c) : plan.kindAt(r, c - 1);
            const CellKind* sideHigh = alongX ? plan.kindAt(r - 1, c) : plan.kindAt(r, c + 1);
            const int segments = archSegments(*k, a1 - a0);
            // The soffit's texture runs along the curve, unrolled, so it does not break at
            // each facet.
            float arc = a0;
            for (int s = 0; s < segments; s++) {
                float aS = archAlong(a0, a1, s, segments), aE = archAlong(a0, a1, s + 1, segments);
                float yS = archHeight(*k, s, segments), yE = archHeight(*k, s + 1, segments);
                // Soffit: faces down and towards the vault's middle.
                vec3 tangent = point(aE, 0, 0) - point(aS, 0, 0) + vec3{0, yE - yS, 0};
                vec3 across = point(0, 1, 0) - point(0, 0, 0);
                vec3 down = cross(across, tangent);
                if (down.y > 0) down = -down;
                const float step = std::sqrt((aE - aS) * (aE - aS) + (yE - yS) * (yE - yS));
                const float v0 = arc * sink.scale, v1 = (arc + step) * sink.scale;
                arc += step;
                const vec2 uv[4] = {{b0 * sink.scale, v0},
                                    {b0 * sink.scale, v1},
                                    {b1 * sink.scale, v1},
                                    {b1 * sink.scale, v0}};
                sink.add(point(aS, b0, yS), point(aE, b0, yE), point(aE, b1, yE), point(aS, b1, yS),
                         uv, down, k->sideBatch);
            }
            // Towards an open neighbour, the face above the vault up to its ceiling.
            for (int side = 0; side < 2; side++) {
                const CellKind* n = side == 0 ? sideLow : sideHigh;
                if (n->solid) continue;
                float b = side == 0 ? b0 : b1;
                vec3 out = point(0, side == 0 ? -1.0f : 1.0f, 0) - point(0, 0, 0);
                spandrel(
                    segments, k->archTopY, n->ceilingY,
                    [&](int s) {
                        return vec2{archAlong(a0, a1, s, segments), archHeight(*k, s, segments)};
                    },
                    [&](vec2 p0, vec2 p1, vec2 p2, vec2 p3) {
                        sink.add(point(p0.x, b, p0.y), point(p1.x, b, p1.y), point(p2.x, b, p2.y),
                                 point(p3.x, b, p3.y), out, k->sideBatch);
                    });
            }
            // Towards a solid neighbour, the back wall under the vault above the springing
            // (the grid faces end at the springing): trapezoids under each segment, except
            // that the first two and the last two segments make one quad each, since a
            // segment that starts at the springing would leave a triangle.
            for (int side = 0; side < 2; side++) {
                const CellKind* n = side == 0 ? sideLow : sideHigh;
                if (!n->solid) continue;
                float b = side == 0 ? b0 : b1;
                vec3 in = point(0, side == 0 ? 1.0f : -1.0f, 0) - point(0, 0, 0);
                auto at = [&](int s) {
                    return point(archAlong(a0, a1, s, segments), b, archHeight(*k, s, segments));
                };
                auto foot = [&](int s) {
                    return point(archAlong(a0, a1, s, segments), b, k->ceilingY);
                };
                sink.add(foot(0), foot(2), at(2), at(1), in, n->sideBatch);
                for (int s = 2; s < segments - 2; s++)
                    sink.add(foot(s), foot(s + 1), at(s + 1), at(s), in, n->sideBatch);
                sink.add(foot(segments - 2), foot(segments), at(segments - 1), at(segments - 2), in,
                         n->sideBatch);
            }
        }

    // Fixtures: each face looks away from the box.
    for (const LevelPlan::Box& b : plan.boxes) {
        const vec3 l = b.low, h = b.high, size = h - l;
        const vec3 dx{size.x, 0, 0}, dy{0, size.y, 0}, dz{0, 0, size.z};
        sink.rectangle(l, dy, dz, {-1, 0, 0}, b.batch);
        sink.rectangle(vec3{h.x, l.y, l.z}, dy, dz, {1, 0, 0}, b.batch);
        sink.rectangle(l, dx, dy, {0, 0, -1}, b.batch);
        sink.rectangle(vec3{l.x, l.y, h.z}, dx, dy, {0, 0, 1}, b.batch);
        if (!b.openAbove) sink.rectangle(vec3{l.x, h.y, l.z}, dx, dz, {0, 1, 0}, b.batch);
        if (!b.openBelow) sink.rectangle(l, dx, dz, {0, -1, 0}, b.batch);
    }

    // Batches in order, quads in the order they were made within each.
    std::vector<LevelQuad> ordered;
    for (int batch = 0; batch < BatchCount; batch++)
        for (const LevelQuad& q : sink.quads)
            if (q.batch == batch) ordered.push_back(q);
    return ordered;
}

bool checkLevelQuads(const std::vector<LevelQuad>& quads, std::string& error) {
    auto where = [](const LevelQuad& q) {
        char text[64];
        std::snprintf(text, sizeof text, "(%g, %g, %g)", q.corner[0].x, q.corner[0].y,
                      q.corner[0].z);
        return std::string(text);
    };
    std::vector<vec3> normals;
    for (const LevelQuad& q : quads) {
        vec3 n1 = cross(q.corner[1] - q.corner[0], q.corner[2] - q.corner[0]);
        vec3 n2 = cross(q.corner[2] - q.corner[0], q.corner[3] - q.corner[0]);
        if (!(length(n1) > 1.0f) || !(length(n2) > 1.0f)) {
            error = "the quad at " + where(q) + " has a degenerate triangle";
            return false;
        }
        normals.push_back(normalize(n1));
    }
    for (size_t i = 0; i < quads.size(); i++)
        for (size_t j = i + 1; j < quads.size(); j++) {
            if (dot(normals[i], normals[j]) > -0.999f) continue;
            if (std::fabs(dot(normals[i], quads[j].corner[0] - quads[i].corner[0])) > 0.05f)
                continue;
            error = "the faces at " + where(quads[i]) + " and " + where(quads[j]) +
                    " lie in one plane back to back";
            return false;
        }
    return true;
}
