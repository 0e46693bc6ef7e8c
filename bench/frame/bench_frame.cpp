// bench_frame: plays the recorded flight in `dof` and reports its frame times.
//   bench_frame [--size WxH] [--frames N] [--warmup N] [--svg FILE] [--demo DIR] [--path FILE]
//   bench_frame --soak MINUTES [--size WxH]     resident memory once a second, frame-time drift
//   bench_frame --wine DIST [--size WxH] ...    dof.exe of the Windows download DIST under Wine
//                                               (in a prefix of the run's own)
// The program runs in its own virtual X server with a private home, in its benchmark
// mode (`dof --benchmark PATH --frames N --csv FILE`), which prints the summary; the
// frame times of its CSV file make the plot. The soak asks for more frames than it
// waits for and ends the run with Escape, after which dof reports the frames it timed.
#include "frame_log.h"
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace e2e;

namespace {

struct Options {
    int width = 800, height = 600;
    size_t frames = 2000, warmup = 50;
    double soakMinutes = 0;
    std::string svg, demo = DOF_DEMO_ROOT, path = DOF_FLIGHT_PATH, program;
    bool wine = false;
};

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The CSV file dof writes: "frame,seconds", then one row a timed frame.
bool readTimes(const std::string& path, std::vector<double>& times) {
    std::istringstream text(readFile(path));
    std::string line;
    if (!std::getline(text, line) || line != "frame,seconds") return false;
    while (std::getline(text, line)) {
        size_t comma = line.find(',');
        if (comma == std::string::npos) return false;
        times.push_back(std::atof(line.c_str() + comma + 1));
    }
    return !times.empty();
}

size_t fileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? size_t(info.st_size) : 0;
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int usage() {
    std::fprintf(stderr, "usage: bench_frame [--size WxH] [--frames N] [--warmup N] [--svg FILE]\n"
                         "                   [--soak MINUTES] [--demo DIR] [--path FILE]\n");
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
        else if (a == "--warmup" && more) o.warmup = std::strtoul(argv[++i], nullptr, 10);
        else if (a == "--soak" && more) o.soakMinutes = std::atof(argv[++i]);
        else if (a == "--svg" && more) o.svg = argv[++i];
        else if (a == "--demo" && more) o.demo = argv[++i];
        else if (a == "--path" && more) o.path = argv[++i];
        else if (a == "--wine" && more) {
            // The private tree links to the download's files: a full path.
            char* full = realpath(argv[++i], nullptr);
            o.wine = true;
            o.demo = full ? full : argv[i];
            free(full);
        }
        else return usage();
    }
    std::string program = o.wine ? "dof.exe" : "dof";
    if (!fileExists(o.demo + "/Dof/" + program)) {
        std::fprintf(stderr, "bench_frame: no program at %s/Dof/%s (build it first)\n", o.demo.c_str(),
                     program.c_str());
        return 1;
    }
    if (o.wine && o.soakMinutes > 0) {
        std::fprintf(stderr, "bench_frame: no soak under Wine\n");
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
    std::string dir = privateDemoTree(o.demo, home);
    std::vector<std::string> env = display.env();
    for (const std::string& e : home.env()) env.push_back(e);

    // The soak runs for its minutes, not for a number of frames: it asks for more than
    // any machine draws in that time.
    bool soak = o.soakMinutes > 0;
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", o.width, o.height);
    std::string csv = home.path() + "/times.csv";
    std::vector<std::string> command = {dir + "/dof", "--benchmark", o.path, "--windowed", "--size", size,
                                     "--frames", std::to_string(soak ? 10000000 : o.frames),
                                     "--warmup", std::to_string(o.warmup), "--csv", csv};
    if (o.wine) {
        // scripts/with-wine makes the prefix (in the private home) before the program starts.
        command[0] = "./dof.exe";
        command.insert(command.begin(), DOF_WITH_WINE);
        env.push_back("WINEPREFIX=" + home.path() + "/wine-prefix");
    }
    Process dof;
    std::string output = home.path() + "/dof-output.txt";
    if (!dof.start(command, env, dir, output)) return 1;

    std::vector<long> rss;
    if (soak) {
        Desktop desktop(display);
        std::string window = desktop.findWindow(std::string("^") + size + "$", 120);
        for (double t = 0; t < o.soakMinutes * 60 && dof.running(); t += 1) {
            rss.push_back(residentKiB(dof.id()));
            if (rss.size() % 30 == 0) {
                std::printf("%5zu s  rss %ld KiB\n", rss.size(), rss.back());
                std::fflush(stdout);
            }
            sleepSeconds(1);
        }
        if (!window.empty() && dof.running()) {
            desktop.focus(window);
            desktop.key("Escape");
        }
    }
    if (!dof.waitExit(soak ? 120 : 1800)) {
        std::fprintf(stderr, "bench_frame: dof did not end (waited for %zu frames)\n%s", o.frames,
                     readFile(output).c_str());
        return 1;
    }
    // A soak ended by Escape is a stopped benchmark (status 1); anything else must succeed.
    if (dof.exitCode() != 0 && !(soak && dof.exitCode() == 1)) {
        std::fprintf(stderr, "bench_frame: dof failed (status %d)\n%s", dof.exitCode(), readFile(output).c_str());
        return 1;
    }
    std::string report = readFile(output);
    std::fputs(report.c_str(), stdout);

    FrameLog log;
    if (!readTimes(csv, log.frameTimes)) {
        std::fprintf(stderr, "bench_frame: dof wrote no frame times to %s\n", csv.c_str());
        return 1;
    }
    // Pass marks for the plot: the flight starts again every record count frames, counted
    // from the first frame dof played (the warm-up came before the first timed one).
    size_t records = fileSize(o.path) / 24;
    for (size_t i = 0; records && i < log.frameTimes.size(); i++)
        if ((o.warmup + i) % records == 0) log.passStarts.push_back(i);
    FrameStats s = summarise(log.frameTimes);
    if (!o.svg.empty()) {
        char heading[96];
        std::snprintf(heading, sizeof heading, "dof frame time, %dx%d window, %zu frames", o.width, o.height, s.frames);
        std::ofstream svg(o.svg, std::ios::binary);
        svg << frameTimeSvg(log, s, heading);
        if (!svg.flush()) {
            std::fprintf(stderr, "bench_frame: cannot write %s\n", o.svg.c_str());
            return 1;
        }
        std::printf("plot     %s\n", o.svg.c_str());
    }
    if (soak) {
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
