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

vec3 texelPosition(const vec3 q[4], unsigned i, unsigned j, unsigned w, unsigned h) {
    float s = w > 1 ? (float)i / (float)(w - 1) : 0.5f;
    float t = h > 1 ? (float)j / (float)(h - 1) : 0.5f;
    // Triangle (Q0, Q1, Q2) carries (0,0) (1,0) (1,1); triangle (Q0, Q2, Q3) carries
    // (0,0) (1,1) (0,1).
    if (s >= t) return q[0] + s * (q[1] - q[0]) + t * (q[2] - q[1]);
    return q[0] + s * (q[2] - q[3]) + t * (q[3] - q[0]);
}

vec3 BakeContext::lightAt(const vec3& point, const vec3& normal, uint32_t seed) {
    const BakeSettings& set = *settings;
    Random random{seed};
    vec3 origin = point + normal * 1.0f;
    vec3 total = {0, 0, 0};
    vec3 t, b;
    basis(normal, t, b);

    for (const BakeLamp& lamp : set.lamps) {
        vec3 toLamp = lamp.position - origin;
        float distance = length(toLamp);
        if (distance < 1e-3f) continue;
        float cosine = dot(normal, toLamp) * (1.0f / distance);
        // Fill: light bounced around the lamp, no shadows, falling off slowly.
        float f = distance / set.fillDistance;
        float fillAmount = set.fill / (1.0f + f * f);
        total += lamp.color * fillAmount * (0.6f + 0.4f * std::max(cosine, 0.0f));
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
        float falloff = 2.0f / (1.0f + d * d); // 1 at the reference distance, 2 at the lamp
        total += lamp.color * (cosine * falloff * (float)visible / (float)set.shadowRays);
    }

    // Ambient occlusion: cosine-weighted directions over the hemisphere.
    int open = 0;
    for (int r = 0; r < set.ambientRays; r++) {
        float u = ((float)r + random.next()) / (float)set.ambientRays;
        float v = random.next();
        float radius = std::sqrt(u), angle = 6.2831853f * v;
        float x = radius * std::cos(angle), y = radius * std::sin(angle),
              z = std::sqrt(std::max(0.0f, 1 - u));
        vec3 dir = x * t + y * b + z * normal;
        rays++;
        if (!tree->intersect(origin, origin + dir * set.ambientReach, nullptr, false, nullptr))
            open++;
    }
    float openness = (float)open / (float)std::max(set.ambientRays, 1);
    total += set.ambient * (0.25f + 0.75f * openness);
    // The occlusion also darkens the fill in corners a little.
    return total * (0.75f + 0.25f * openness);
}

namespace {

uint8_t encode(float linear, float exposure) {
    // Soft shoulder above 1 so that texels next to a lamp do not clip hard, then a
    // gamma that keeps the gradients of the dim parts.
    float x = linear * exposure;
    float mapped = x < 0.8f ? x : 0.8f + 0.2f * (1.0f - std::exp(-(x - 0.8f) / 0.2f));
    float g = std::pow(std::min(std::max(mapped, 0.0f), 1.0f), 1.0f / 1.6f);
    return (uint8_t)std::lround(g * 255.0f);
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
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> rays{0};
    bool terminal = isatty(2);

    auto worker = [&]() {
        BakeContext context{&tree, &settings};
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
            // Samples keep a little away from the quad's edges, where other faces meet it.
            vec3 centre = 0.25f * (q[0] + q[1] + q[2] + q[3]);
            for (unsigned i = 0; i < r.width; i++) {
                vec3 p = texelPosition(q, i, w.row, r.width, r.height);
                vec3 inward = centre - p;
                float l = length(inward);
                if (l > 2.0f) p += inward * (2.0f / l);
                uint32_t seed = hash(w.rect * 0x10001u + w.row * 0x101u + i * 7919u + 1u);
                vec3 light = context.lightAt(p, normal, seed);
                uint8_t* out = &result.rgb[((size_t)(r.y + w.row) * layout.width + r.x + i) * 3];
                out[0] = encode(light.x, settings.exposure);
                out[1] = encode(light.y, settings.exposure);
                out[2] = encode(light.z, settings.exposure);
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
    if (settings.progress) {
        int lastTenth = -1;
        while (done.load() < texels) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            double fraction = texels ? (double)done.load() / (double)texels : 1;
            if (terminal) {
                drawProgress(fraction, elapsed, false);
            } else if ((int)(fraction * 10) != lastTenth) {
                lastTenth = (int)(fraction * 10);
                std::fprintf(stderr, "bakelight: %d%%\n", lastTenth * 10);
            }
        }
    }
    for (std::thread& t : threads)
        t.join();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.rays = rays.load();
    if (settings.progress && terminal) drawProgress(1, result.seconds, true);
}
