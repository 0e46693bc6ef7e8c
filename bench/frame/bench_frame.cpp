// bench_frame: plays the recorded flight in `dof` and reports its frame times.
//   bench_frame [--size WxH] [--frames N] [--svg FILE] [--demo DIR] [--path FILE]
//   bench_frame --soak MINUTES [--size WxH]     resident memory once a second, frame-time drift
// The program runs in its own virtual X server with a private home, driven through its
// console exactly as a user would ("demoplay", "demostop", Escape).
#include "frame_log.h"
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace e2e;

namespace {

struct Options {
    int width = 800, height = 600;
    size_t frames = 2000;
    double soakMinutes = 0;
    std::string svg, demo = DOF_DEMO_ROOT, path = DOF_FLIGHT_PATH, program;
};

size_t countFrames(const std::string& log) {
    FrameLog parsed;
    std::string error;
    // The last line may be half written; drop it.
    std::string whole = log.substr(0, log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
    return parseFrameLog(whole, parsed, error) ? parsed.frameTimes.size() : 0;
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void console(Desktop& desktop, const std::string& command) {
    desktop.key("Tab");
    desktop.type(command);
    desktop.key("Return");
    desktop.key("Tab");
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int usage() {
    std::fprintf(stderr, "usage: bench_frame [--size WxH] [--frames N] [--svg FILE] [--soak MINUTES]\n"
                         "                   [--demo DIR] [--path FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--size" && more && std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) == 2) continue;
        if (a == "--frames" && more) o.frames = std::strtoul(argv[++i], nullptr, 10);
        else if (a == "--soak" && more) o.soakMinutes = std::atof(argv[++i]);
        else if (a == "--svg" && more) o.svg = argv[++i];
        else if (a == "--demo" && more) o.demo = argv[++i];
        else if (a == "--path" && more) o.path = argv[++i];
        else return usage();
    }
    if (!fileExists(o.demo + "/Dof/dof")) {
        std::fprintf(stderr, "bench_frame: no program at %s/Dof/dof (build it first)\n", o.demo.c_str());
        return 1;
    }
    if (!fileExists(o.path)) {
        std::fprintf(stderr, "bench_frame: no camera path at %s\n", o.path.c_str());
        return 1;
    }

    char screen[64];
    std::snprintf(screen, sizeof screen, "%dx%dx24", std::max(o.width, 640) + 64, std::max(o.height, 480) + 64);
    VirtualDisplay display(screen);
    if (!display.ok()) {
        std::fprintf(stderr, "bench_frame: no virtual X server\n");
        return 1;
    }
    ScratchHome home;
    writeSettings(home, {{"WindowedLeft", 0}, {"WindowedTop", 0}, {"WindowedRight", o.width},
                         {"WindowedBottom", o.height}, {"Fullscreen", 0}});
    std::string dir = privateDemoTree(o.demo, home);
    std::vector<std::string> env = display.env();
    for (const std::string& e : home.env()) env.push_back(e);

    Process dof;
    std::string output = home.path() + "/dof-output.txt";
    if (!dof.start({dir + "/dof"}, env, dir, output)) return 1;
    Desktop desktop(display);
    char title[32];
    std::snprintf(title, sizeof title, "^%dx%d$", o.width, o.height);
    std::string window = desktop.findWindow(title, 120);
    if (window.empty()) {
        std::fprintf(stderr, "bench_frame: no window titled %s appeared\n%s", title + 1,
                     readFile(output).c_str());
        return 1;
    }
    desktop.focus(window);
    console(desktop, "demoplay " + o.path);

    std::string logPath = dir + "/demo.log";
    std::vector<long> rss;
    if (o.soakMinutes > 0) {
        for (double t = 0; t < o.soakMinutes * 60 && dof.running(); t += 1) {
            rss.push_back(residentKiB(dof.id()));
            if (rss.size() % 30 == 0) {
                std::printf("%5zu s  rss %ld KiB\n", rss.size(), rss.back());
                std::fflush(stdout);
            }
            sleepSeconds(1);
        }
    } else {
        size_t wanted = o.frames;
        bool enough = waitFor(1800, [&] { return !dof.running() || countFrames(readFile(logPath)) >= wanted; });
        if (!enough) std::fprintf(stderr, "bench_frame: gave up waiting for %zu frames\n", wanted);
    }
    if (!dof.running()) {
        std::fprintf(stderr, "bench_frame: dof ended during the run (status %d)\n%s", dof.exitCode(),
                     readFile(output).c_str());
        return 1;
    }
    console(desktop, "demostop");
    desktop.key("Escape");
    if (!dof.waitExit(60)) {
        std::fprintf(stderr, "bench_frame: dof did not close\n");
        return 1;
    }

    FrameLog log;
    std::string error;
    if (!parseFrameLog(readFile(logPath), log, error) || log.frameTimes.empty()) {
        std::fprintf(stderr, "bench_frame: demo.log unusable: %s\n", error.c_str());
        return 1;
    }
    if (o.soakMinutes <= 0 && log.frameTimes.size() > o.frames) log.frameTimes.resize(o.frames);
    FrameStats s = summarise(log.frameTimes);
    std::printf("window   %dx%d\nframes   %zu\nmean     %.3f ms\nmedian   %.3f ms\np95      %.3f ms\n"
                "p99      %.3f ms\nmax      %.3f ms\nfps      %.1f\n",
                o.width, o.height, s.frames, s.mean * 1e3, s.median * 1e3, s.p95 * 1e3, s.p99 * 1e3,
                s.max * 1e3, s.framesPerSecond);
    if (!o.svg.empty()) {
        char heading[96];
        std::snprintf(heading, sizeof heading, "dof frame time, %dx%d window, %zu frames", o.width, o.height, s.frames);
        std::ofstream(o.svg, std::ios::binary) << frameTimeSvg(log, s, heading);
        std::printf("plot     %s\n", o.svg.c_str());
    }
    if (o.soakMinutes > 0) {
        // Flat means: after the first 10 seconds, resident memory grows by less than
        // 2 MiB, and the median frame time of the last quarter is within 15% of the first's.
        size_t warm = std::min<size_t>(10, rss.size() / 4);
        long first = rss.size() > warm ? rss[warm] : 0, last = rss.empty() ? 0 : rss.back();
        long peak = rss.empty() ? 0 : *std::max_element(rss.begin() + (long)warm, rss.end());
        size_t q = log.frameTimes.size() / 4;
        double early = medianOf({log.frameTimes.begin(), log.frameTimes.begin() + (long)q});
        double late = medianOf({log.frameTimes.end() - (long)q, log.frameTimes.end()});
        bool flat = last - first < 2048 && peak - first < 2048;
        bool steady = early > 0 && late < early * 1.15;
        std::printf("rss      %ld KiB after %zu s, %ld KiB at the end, peak %ld KiB (%zu samples)\n", first,
                    warm, last, peak, rss.size());
        std::printf("drift    median %.3f ms in the first quarter, %.3f ms in the last\n", early * 1e3,
                    late * 1e3);
        std::printf("soak     memory %s, frame time %s\n", flat ? "flat" : "GROWING",
                    steady ? "steady" : "DRIFTING");
        return flat && steady ? 0 : 1;
    }
    return 0;
}
