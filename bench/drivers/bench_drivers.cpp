// bench_drivers: dof on each OpenGL configuration that Debian gives a machine without a GPU
// (llvmpipe, softpipe, zink on lavapipe, llvmpipe held to GL 2.1 and 3.0, and llvmpipe with
// one of the extensions the render layer falls back from taken away), one after the other:
//   bench_drivers [--size WxH] [--frames N] [--only TEXT] [--shots DIR]
// For each: does it start (a window and a screenshot of the start view, 800x600 unless told), how far
// is that picture from llvmpipe's (mean absolute difference of the channels, and the mean
// luminance against llvmpipe's), and the median frame of `dof --benchmark` on the shipped
// flight. Prints a Markdown table. Softpipe times a tenth of the frames (seconds each).
#include "dof_session.h"
#include "harness.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace e2e;

namespace {

std::string windowSize = "800x600";

struct Config {
    const char* name;
    std::vector<std::string> env;
    bool slow; // seconds a frame
};

const Config configs[] = {
    {"llvmpipe", {}, false},
    {"softpipe", {"LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=softpipe"}, true},
    {"zink on lavapipe", {"LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=zink"}, false},
    {"llvmpipe at GL 2.1", {"MESA_GL_VERSION_OVERRIDE=2.1"}, false},
    {"llvmpipe at GL 3.0", {"MESA_GL_VERSION_OVERRIDE=3.0"}, false},
    {"without framebuffer sRGB",
     {"MESA_EXTENSION_OVERRIDE=-GL_EXT_framebuffer_sRGB -GL_ARB_framebuffer_sRGB"}, false},
    {"without GL_EXT_texture_sRGB", {"MESA_EXTENSION_OVERRIDE=-GL_EXT_texture_sRGB"}, false},
    {"without GL_ARB_vertex_buffer_object",
     {"MESA_EXTENSION_OVERRIDE=-GL_ARB_vertex_buffer_object"}, false},
    {"without GL_EXT_texture_compression_s3tc",
     {"MESA_EXTENSION_OVERRIDE=-GL_EXT_texture_compression_s3tc"}, false},
    {"without GL_SGIS_generate_mipmap", {"MESA_EXTENSION_OVERRIDE=-GL_SGIS_generate_mipmap"}, false},
    {"without GL_ARB_sync", {"MESA_EXTENSION_OVERRIDE=-GL_ARB_sync"}, false},
};

struct Result {
    bool started = false;
    Screenshot shot;
    std::string renderer;
    double median = -1; // ms
};

void setEnvironment(const std::vector<std::string>& env, bool set) {
    for (const std::string& e : env) {
        const size_t equals = e.find('=');
        const std::string name = e.substr(0, equals);
        if (set)
            setenv(name.c_str(), e.c_str() + equals + 1, 1);
        else
            unsetenv(name.c_str());
    }
}

// The start view once the focus has settled (it eases over two seconds of frame time;
// softpipe's first frames take that each).
Screenshot startView(bool slow) {
    DofSession s(DOF_DEMO_ROOT);
    writeSettings(s.home, {{"ShowFPS", 0}});
    if (!s.start("", {"--size", windowSize})) return Screenshot();
    if (s.waitForWindow("^" + windowSize + "$", slow ? 300 : 120).empty()) return Screenshot();
    s.wait(slow ? 15 : 5);
    Screenshot shot = s.screenshot();
    s.quit(slow ? 120 : 60);
    return shot;
}

void benchmark(bool slow, int frames, Result& result) {
    DofSession s(DOF_DEMO_ROOT);
    const int timed = slow ? (frames / 10 > 5 ? frames / 10 : 5) : frames;
    if (!s.start("", {"--size", windowSize, "--benchmark", DOF_FLIGHT_PATH, "--frames",
                      std::to_string(timed), "--warmup", slow ? "5" : "50"}))
        return;
    const double limit = slow ? 1800 : 900;
    if (!s.process.waitExit(limit)) {
        std::fprintf(stderr, "bench_drivers: the benchmark did not end within %g s\n", limit);
        return;
    }
    const std::string out = s.output();
    const size_t renderer = out.find("renderer ");
    if (renderer != std::string::npos)
        result.renderer = out.substr(renderer + 9, out.find('\n', renderer) - renderer - 9);
    const size_t median = out.find("\nmedian   ");
    if (median != std::string::npos) result.median = std::atof(out.c_str() + median + 10);
}

// Mean absolute difference of the channels, in per cent of full scale.
double difference(const Screenshot& a, const Screenshot& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return -1;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); i++)
        sum += std::fabs((double)a.rgb[i] - (double)b.rgb[i]);
    return 100.0 * sum / (255.0 * (double)a.rgb.size());
}

} // namespace

int main(int argc, char** argv) {
    int frames = 300;
    std::string only, shots;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc)
            windowSize = argv[++i];
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else if (!std::strcmp(argv[i], "--shots") && i + 1 < argc)
            shots = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_drivers [--size WxH] [--frames N] [--only TEXT] [--shots DIR]\n");
            return 2;
        }
    }
    Result reference;
    std::printf("| configuration | renderer | starts | picture against llvmpipe | median frame |\n"
                "|---|---|---|---|---|\n");
    std::fflush(stdout);
    for (const Config& c : configs) {
        const bool isReference = &c == &configs[0];
        if (!isReference && !only.empty() && std::string(c.name).find(only) == std::string::npos)
            continue;
        setEnvironment(c.env, true);
        Result r;
        r.shot = startView(c.slow);
        r.started = r.shot.ok();
        benchmark(c.slow, frames, r);
        setEnvironment(c.env, false);
        if (isReference) reference = r;
        if (!shots.empty() && r.shot.ok()) {
            std::string path = shots + "/" + c.name + ".ppm";
            for (char& ch : path)
                if (ch == ' ') ch = '-';
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fprintf(f, "P6\n%d %d\n255\n", r.shot.width, r.shot.height);
                std::fwrite(r.shot.rgb.data(), 1, r.shot.rgb.size(), f);
                std::fclose(f);
            }
        }
        char picture[96] = "-";
        if (r.started && reference.started) {
            const double d = difference(r.shot, reference.shot);
            const double light = 100.0 * r.shot.meanLuminance() / reference.shot.meanLuminance();
            std::snprintf(picture, sizeof picture, "%.2f%% (luminance %.1f%%)", d, light);
        }
        char median[32] = "-";
        if (r.median >= 0) std::snprintf(median, sizeof median, "%.1f ms", r.median);
        std::printf("| %s | %s | %s | %s | %s |\n", c.name, r.renderer.c_str(),
                    r.started ? "yes" : "no", picture, median);
        std::fflush(stdout);
    }
    return 0;
}
