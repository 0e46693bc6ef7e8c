// Lightmap baking; see light_baker.h for the light model.
#include "bakelight/light_baker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

struct Random {
    uint32_t state;
    float next() {
        state = hash(state + 0x9e3779b9u);
        return (float)(state >> 8) * (1.0f / 16777216.0f);
    }
};

// An orthonormal basis around n.
void basis(const vec3& n, vec3& t, vec3& b) {
    vec3 a = std::fabs(n.x) < 0.6f ? vec3{1, 0, 0} : vec3{0, 1, 0};
    t = normalize(cross(n, a));
    b = cross(n, t);
}

} // namespace

float ToneCurve::map(float x) const {
    return map(x, white);
}

float ToneCurve::map(float x, float ceiling) const {
    if (!(x > 0)) return 0;
    x = std::pow(x, lift);
    float bend = std::min(knee, 0.75f * ceiling);
    if (x <= bend) return x;
    float room = ceiling - bend;
    // t / (1 + t): the slope of the line at the knee, and still rising however bright the
    // light (an exponential would round to the ceiling within a few stops).
    const float t = (x - bend) / room;
    return bend + room * (t / (1.0f + t));
}

vec3 ToneCurve::store(const vec3& light, const vec3& albedo) const {
    vec3 e = {std::max(light.x, 0.0f) * exposure, std::max(light.y, 0.0f) * exposure,
              std::max(light.z, 0.0f) * exposure};
    const float shown[3] = {e.x * albedo.x, e.y * albedo.y, e.z * albedo.z};
    const float colour[3] = {albedo.x, albedo.y, albedo.z};
    float peak = std::max(std::max(shown[0], shown[1]), shown[2]);
    if (!(peak > 0)) return {0, 0, 0};
    // A stored 1 shows the base colour times the shader's scale and no more; where a
    // dark colour leaves less room than white, the shoulder bends below that instead
    // of running into it.
    float ceiling = white;
    for (int c = 0; c < 3; c++)
        if (shown[c] > 0) ceiling = std::min(ceiling, lightScale * colour[c] * peak / shown[c]);
    float k = map(peak, ceiling) / peak / lightScale;
    return {std::min(e.x * k, 1.0f), std::min(e.y * k, 1.0f), std::min(e.z * k, 1.0f)};
}

BakeSettings levelBakeSettings() {
    BakeSettings s;
    // Warm lamps, but white-balanced as an eye in the hall would see them, so that lit
    // stone reads as pale stone rather than orange.
    s.lamps.push_back({{800, 0, 750}, {1.0f, 0.86f, 0.71f}, 14});
    s.lamps.push_back({{-400, 0, 160}, {1.0f, 0.90f, 0.78f}, 14});
    // The dais lamp burns just under its lantern (the level's fixture), whose underside it
    // lights to a glow; it has no flare, and the lantern keeps its light off the vault.
    s.lamps.push_back({{1980, 292, 455}, {1.0f, 0.88f, 0.74f}, 6});
    // The aisles' lanterns, likewise without flares: a pool on each aisle's floor.
    s.lamps.push_back({{-200, 142, 880}, {0.8f, 0.70f, 0.58f}, 6});
    s.lamps.push_back({{1100, 142, 30}, {0.8f, 0.70f, 0.58f}, 6});
    s.albedo[0] = {0.50f, 0.33f, 0.20f};
    s.albedo[1] = {0.66f, 0.48f, 0.31f};
    s.albedo[2] = {0.74f, 0.70f, 0.62f};
    // Light with contrast: a bright pool under each lamp, the aisles and the dais in their
    // own light and dark, little ambient lift and no light that casts no shadow; the
    // brighter exposure gives the lit parts the range the darker rest leaves them.
    s.pool = 0.25f;
    s.ambient = {0.01f, 0.01f, 0.012f};
    s.bounce = 0.4f;
    s.fill = 0.0f;
    s.shadowRays = 64;
    s.tone.lift = 1.0f;
    s.tone.exposure = 3.0f;
    return s;
}

float srgbEncode(float linear) {
    float x = std::min(std::max(linear, 0.0f), 1.0f);
    return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

float srgbDecode(float encoded) {
    float c = std::min(std::max(encoded, 0.0f), 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

vec3 texelPosition(const vec3 q[4], unsigned i, unsigned j, unsigned w, unsigned h) {
    float s = w > 1 ? (float)i / (float)(w - 1) : 0.5f;
    float t = h > 1 ? (float)j / (float)(h - 1) : 0.5f;
    // Triangle (Q0, Q1, Q2) carries (0,0) (1,0) (1,1); triangle (Q0, Q2, Q3) carries
    // (0,0) (1,1) (0,1).
    if (s >= t) return q[0] + s * (q[1] - q[0]) + t * (q[2] - q[1]);
    return q[0] + s * (q[2] - q[3]) + t * (q[3] - q[0]);
}

namespace {

// p - a as x * u + y * v in the plane of u and v (least squares off it).
void solve(const vec3& u, const vec3& v, const vec3& d, float& x, float& y) {
    const float uu = dot(u, u), uv = dot(u, v), vv = dot(v, v);
    const float du = dot(d, u), dv = dot(d, v), det = uu * vv - uv * uv;
    if (!(std::fabs(det) > 1e-12f)) {
        x = y = 0;
        return;
    }
    x = (du * vv - dv * uv) / det;
    y = (dv * uu - du * uv) / det;
}

float clamp01(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}

} // namespace

void quadCoordinates(const vec3 q[4], const vec3& p, float& s, float& t) {
    // Triangle (Q0, Q1, Q2) carries (0,0) (1,0) (1,1): p = Q0 + a (Q1 - Q0) + b (Q2 - Q0)
    // has (a + b, b); triangle (Q0, Q2, Q3) carries (0,0) (1,1) (0,1): p = Q0 + a (Q2 - Q0)
    // + b (Q3 - Q0) has (a, a + b). The point lies in the one whose coordinates are not
    // negative (the diagonal belongs to both).
    const vec3 d = p - q[0];
    float a, b;
    solve(q[1] - q[0], q[2] - q[0], d, a, b);
    if (a >= -1e-4f && b >= -1e-4f) {
        s = clamp01(a + b);
        t = clamp01(b);
        return;
    }
    solve(q[2] - q[0], q[3] - q[0], d, a, b);
    s = clamp01(a);
    t = clamp01(a + b);
}

vec3 quadNormal(const vec3 q[4]) {
    return cross(q[1] - q[0], q[2] - q[0]);
}

std::vector<vec3> levelQuadCorners(const Model& model) {
    std::vector<vec3> corners;
    for (unsigned b = 0; b < model.batches.count; b++) {
        const Batch& batch = *model.batches.items[b];
        for (unsigned q = 0; q < batch.indexCount / 6; q++) {
            unsigned i6[6];
            levelQuadIndices(batch, q, i6);
            for (unsigned k : {0u, 1u, 2u, 5u})
                corners.push_back(levelVertexPosition(batch, i6[k]));
        }
    }
    return corners;
}

vec3 BakeContext::directAt(const vec3& point, const vec3& normal, uint32_t seed) {
    const BakeSettings& set = *settings;
    Random random{seed};
    vec3 origin = point + normal * 1.0f;
    vec3 total = {0, 0, 0};
    for (const BakeLamp& lamp : set.lamps) {
        vec3 toLamp = lamp.position - origin;
        float distance = length(toLamp);
        if (distance < 1e-3f) continue;
        float cosine = dot(normal, toLamp) * (1.0f / distance);
        // Fill: a little light around the lamp, no shadows, falling off slowly.
        float f = distance / set.fillDistance;
        total += lamp.color * (set.fill / (1.0f + f * f) * (0.6f + 0.4f * std::max(cosine, 0.0f)));
        if (cosine <= 0) continue;
        int visible = 0;
        for (int r = 0; r < set.shadowRays; r++) {
            // A point on the lamp's sphere, stratified in one coordinate.
            float u = ((float)r + random.next()) / (float)set.shadowRays;
            float v = random.next();
            float z = 1 - 2 * u, ring = std::sqrt(std::max(0.0f, 1 - z * z)),
                  angle = 6.2831853f * v;
            vec3 target = lamp.position +
                          lamp.radius * vec3{ring * std::cos(angle), z, ring * std::sin(angle)};
            rays++;
            if (!tree->intersect(origin, target, nullptr, false, nullptr)) visible++;
        }
        if (!visible) continue;
        float d = distance / set.referenceDistance;
        // 1 at the reference distance, rising to 1 + 1/pool at the lamp: a clear pool of
        // light under it that fades into the hall.
        float falloff = (1.0f + set.pool) / (set.pool + d * d);
        total += lamp.color * (cosine * falloff * (float)visible / (float)set.shadowRays);
    }
    return total;
}

vec3 BakeContext::indirectAt(const vec3& point, const vec3& normal, uint32_t seed) {
    const BakeSettings& set = *settings;
    Random random{hash(seed ^ 0x5bd1e995u)};
    vec3 origin = point + normal * 1.0f;
    vec3 t, b;
    basis(normal, t, b);
    vec3 gathered = {0, 0, 0};
    int open = 0;
    const int n = std::max(set.bounceRays, 1);
    float reach = direct ? set.bounceReach : set.ambientReach;
    for (int r = 0; r < n; r++) {
        // Cosine-weighted directions, stratified in the radius.
        float u = ((float)r + random.next()) / (float)n;
        float v = random.next();
        float radius = std::sqrt(u), angle = 6.2831853f * v;
        float x = radius * std::cos(angle), y = radius * std::sin(angle);
        float z = std::sqrt(std::max(0.0f, 1 - u));
        vec3 dir = x * t + y * b + z * normal;
        vec3 hit;
        void* user = nullptr;
        rays++;
        if (!tree->intersect(origin, origin + dir * reach, &hit, false, &user)) {
            open++;
            continue;
        }
        if (length(hit - origin) > set.ambientReach) open++;
        const LightmapFrame* frame = (const LightmapFrame*)user;
        // Only the front of a surface sends light back.
        if (direct && frame && direct->facing(frame, dir))
            gathered += direct->leaving(frame, hit, set);
    }
    float openness = (float)open / (float)n;
    return gathered * (set.bounce / (float)n) + set.ambient * (0.25f + 0.75f * openness);
}

bool PassLight::facing(const LightmapFrame* frame, const vec3& direction) const {
    unsigned k = (unsigned)(frame - layout->frames.items);
    if (k >= layout->rects.count || (size_t)k * 4 + 4 > corners->size()) return false;
    return dot(quadNormal(&(*corners)[(size_t)k * 4]), direction) < 0;
}

vec3 PassLight::leaving(const LightmapFrame* frame, const vec3& point,
                        const BakeSettings& settings) const {
    unsigned k = (unsigned)(frame - layout->frames.items);
    if (k >= layout->rects.count || (size_t)k * 4 + 4 > corners->size()) return {0, 0, 0};
    const LightmapRect& r = layout->rects.items[k];
    float s, t;
    quadCoordinates(&(*corners)[(size_t)k * 4], point, s, t);
    float fx = s * (float)(r.width - 1), fy = t * (float)(r.height - 1);
    unsigned x0 = std::min((unsigned)fx, r.width - 1), y0 = std::min((unsigned)fy, r.height - 1);
    unsigned x1 = std::min(x0 + 1, r.width - 1), y1 = std::min(y0 + 1, r.height - 1);
    float ax = fx - (float)x0, ay = fy - (float)y0;
    auto at = [&](unsigned x, unsigned y) {
        return (*texels)[(size_t)(r.y + y) * layout->width + r.x + x];
    };
    vec3 light = (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) +
                 ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
    int batch = (*batchOfQuad)[k];
    const vec3& c = settings.albedo[batch >= 0 && batch < 3 ? batch : 0];
    return {light.x * c.x, light.y * c.y, light.z * c.z};
}

namespace {

uint8_t encodeByte(float stored) {
    return (uint8_t)std::lround(srgbEncode(stored) * 255.0f);
}

struct Work {
    unsigned batch, quad, rect; // which quad; rect is its index in the layout
    unsigned row;               // one row of its rectangle
};

void drawProgress(double fraction, double elapsed, bool final) {
    const int width = 40;
    int filled = (int)(fraction * width + 0.5);
    char bar[width + 1];
    for (int i = 0; i < width; i++)
        bar[i] = i < filled ? '#' : '.';
    bar[width] = 0;
    if (final) {
        std::fprintf(stderr, "\rbakelight: [%s] 100%%  %.1f s          \n", bar, elapsed);
    } else {
        double left = fraction > 0.01 ? elapsed * (1 - fraction) / fraction : 0;
        std::fprintf(stderr, "\rbakelight: [%s] %3d%%  %.1f s left   ", bar, (int)(fraction * 100),
                     left);
    }
    std::fflush(stderr);
}

} // namespace

void bakeLightmap(const Model& model, const LightmapLayout& layout, const BspTree& tree,
                  const BakeSettings& settings, BakeResult& result) {
    auto start = std::chrono::steady_clock::now();
    result.width = layout.width;
    result.height = layout.height;
    result.rgb.assign((size_t)layout.width * layout.height * 3, 0);
    // Texels outside every rectangle are never read; a dim grey keeps them harmless.
    for (size_t i = 0; i < result.rgb.size(); i++)
        result.rgb[i] = 40;

    std::vector<Work> work;
    unsigned rect = 0;
    uint64_t texels = 0;
    for (unsigned b = 0; b < model.batches.count; b++)
        for (unsigned q = 0;
             q < model.batches.items[b]->indexCount / 6 && rect < layout.rects.count; q++, rect++) {
            const LightmapRect& r = layout.rects.items[rect];
            for (unsigned row = 0; row < r.height; row++)
                work.push_back({b, q, rect, row});
            texels += (uint64_t)r.width * r.height;
        }

    unsigned threadCount =
        settings.threads > 0 ? (unsigned)settings.threads : std::thread::hardware_concurrency();
    if (threadCount == 0) threadCount = 1;
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> rays{0};
    bool terminal = isatty(2);
    const int bounces = std::max(settings.bounces, 0);
    const int passes = 1 + std::max(bounces, 1);
    const uint64_t total = texels * (uint64_t)passes;
    int lastTenth = -1;

    // Pass 0 fills the direct light of every texel. Each later pass adds to it what
    // the bounce rays gather off the light of the pass before (so pass k holds k
    // bounces); the last one also writes the stored result. With no bounces the one
    // later pass adds only the ambient term.
    const size_t atlas = (size_t)layout.width * layout.height;
    std::vector<vec3> direct(atlas, vec3{0, 0, 0}), previous, current;
    result.light.assign(atlas, vec3{0, 0, 0});
    std::vector<int> batchOfQuad;
    for (unsigned b = 0; b < model.batches.count; b++)
        for (unsigned q = 0; q < model.batches.items[b]->indexCount / 6; q++)
            batchOfQuad.push_back((int)b);
    const std::vector<vec3> corners = levelQuadCorners(model);
    PassLight source{&layout, &direct, &batchOfQuad, &corners};

    for (int pass = 0; pass < passes; pass++) {
        const bool last = pass == passes - 1;
        std::vector<vec3>& out = pass == 0 ? direct : last ? result.light : current;
        if (pass > 1) {
            previous.swap(current);
            source.texels = &previous;
            if (!last) current.assign(atlas, vec3{0, 0, 0});
        } else if (pass == 1 && !last) {
            current.assign(atlas, vec3{0, 0, 0});
        }
        std::atomic<size_t> next{0};
        auto worker = [&]() {
            BakeContext context{&tree, &settings,
                                bounces > 0 && settings.bounce > 0 ? &source : nullptr};
            for (;;) {
                size_t index = next.fetch_add(1);
                if (index >= work.size()) break;
                const Work& w = work[index];
                const Batch& batch = *model.batches.items[w.batch];
                unsigned i6[6];
                levelQuadIndices(batch, w.quad, i6);
                vec3 q[4] = {levelVertexPosition(batch, i6[0]), levelVertexPosition(batch, i6[1]),
                             levelVertexPosition(batch, i6[2]), levelVertexPosition(batch, i6[5])};
                vec3 normal = normalize(cross(q[1] - q[0], q[2] - q[0]));
                const LightmapRect& r = layout.rects.items[w.rect];
                const vec3& albedo = settings.albedo[w.batch < 3 ? w.batch : 0];
                // Samples keep a little away from the quad's edges, where other faces meet it.
                vec3 centre = 0.25f * (q[0] + q[1] + q[2] + q[3]);
                for (unsigned i = 0; i < r.width; i++) {
                    vec3 p = texelPosition(q, i, w.row, r.width, r.height);
                    vec3 inward = centre - p;
                    float l = length(inward);
                    if (l > 2.0f) p += inward * (2.0f / l);
                    uint32_t seed = hash(w.rect * 0x10001u + w.row * 0x101u + i * 7919u + 1u);
                    size_t texel = (size_t)(r.y + w.row) * layout.width + r.x + i;
                    if (pass == 0) {
                        direct[texel] = context.directAt(p, normal, seed);
                        continue;
                    }
                    // Each bounce casts its own rays.
                    uint32_t passSeed =
                        pass == 1 ? seed : hash(seed + 0x68e31da4u * (uint32_t)pass);
                    out[texel] = direct[texel] + context.indirectAt(p, normal, passSeed);
                    if (!last) continue;
                    vec3 stored = settings.tone.store(out[texel], albedo);
                    uint8_t* o = &result.rgb[texel * 3];
                    o[0] = encodeByte(stored.x);
                    o[1] = encodeByte(stored.y);
                    o[2] = encodeByte(stored.z);
                }
                done.fetch_add(r.width);
                if (context.rays > 100000) {
                    rays.fetch_add(context.rays);
                    context.rays = 0;
                }
            }
            rays.fetch_add(context.rays);
        };

        std::vector<std::thread> threads;
        for (unsigned i = 0; i < threadCount; i++)
            threads.emplace_back(worker);
        const uint64_t passEnd = texels * (uint64_t)(pass + 1);
        while (settings.progress && done.load() < passEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            double fraction = total ? (double)done.load() / (double)total : 1;
            if (terminal) {
                drawProgress(fraction, elapsed, false);
            } else if ((int)(fraction * 10) != lastTenth) {
                lastTenth = (int)(fraction * 10);
                std::fprintf(stderr, "bakelight: %d%%\n", lastTenth * 10);
            }
        }
        for (std::thread& t : threads)
            t.join();
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.rays = rays.load();
    if (settings.progress && terminal) drawProgress(1, result.seconds, true);
}
