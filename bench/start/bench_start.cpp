// Exec to the first frame on the screen, for dof and for the floor of a start (the plain
// floor of bench_scene_frame --first-frame: the same data loaded, two small programs, one
// frame), each under three states of Mesa's shader cache:
//   no cache  MESA_SHADER_CACHE_DISABLE=true: every program is compiled, as on every start
//             where the cache cannot be written;
//   empty     a cache folder of its own, empty at each run: a first start on a fresh machine;
//   warm      a cache folder filled by one untimed run before.
// The programs run in turns, so that all see the same load; each is preloaded with
// libfirst_swap.so, which stamps the clock at the first swap and ends the program there.
// Prints the median of the runs of each, and the ratio of dof's to the floor's.
//
//   build/bench/start/bench_start [--runs N] [--dof PATH]
// --dof times another build of dof (its data tree stays the build's). Runs under its own
// virtual X server when no display is set.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int RUN_LIMIT_MS = 120 * 1000; // a start that takes longer has hung

long long monotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

enum Cache { NO_CACHE, EMPTY_CACHE, WARM_CACHE };
const char* const CACHE_NAMES[] = {"no cache", "empty cache", "warm cache"};

struct Program {
    const char* name;
    std::vector<std::string> argv;
    std::string warmCache; // the folder its warm runs share
};

// One start of the program; the seconds from before the fork to its first swap, or -1.
double timeStart(const Program& program, Cache cache, const std::string& scratch, int run) {
    std::string cacheFolder = program.warmCache;
    if (cache == EMPTY_CACHE) {
        cacheFolder = scratch + "/empty-" + program.name + "-" + std::to_string(run);
        std::filesystem::create_directories(cacheFolder);
    }
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const long long start = monotonicNs();
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        setenv("FIRST_SWAP_FD", std::to_string(fds[1]).c_str(), 1);
        setenv("LD_PRELOAD", START_STAMP, 1);
        if (cache == NO_CACHE) {
            setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        } else {
            unsetenv("MESA_SHADER_CACHE_DISABLE");
            setenv("MESA_SHADER_CACHE_DIR", cacheFolder.c_str(), 1);
            setenv("XDG_CACHE_HOME", cacheFolder.c_str(), 1);
        }
        setenv("XDG_CONFIG_HOME", scratch.c_str(),
               1); // no settings of the user's, none saved there
        std::vector<char*> args;
        for (const std::string& arg : program.argv)
            args.push_back((char*)arg.c_str());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return -1;
    }
    char text[64] = "";
    size_t got = 0;
    pollfd waiting = {fds[0], POLLIN, 0};
    const long long deadline = start + (long long)RUN_LIMIT_MS * 1000000LL;
    for (;;) {
        int left = (int)((deadline - monotonicNs()) / 1000000);
        if (left <= 0 || poll(&waiting, 1, left) <= 0) break;
        ssize_t n = read(fds[0], text + got, sizeof text - 1 - got);
        if (n <= 0) break;
        got += (size_t)n;
        if (memchr(text, '\n', got)) break;
    }
    close(fds[0]);
    if (!memchr(text, '\n', got)) {
        fprintf(stderr, "bench_start: %s gave no first frame within %d s (%s)\n", program.name,
                RUN_LIMIT_MS / 1000, CACHE_NAMES[cache]);
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!memchr(text, '\n', got)) return -1;
    return (double)(atoll(text) - start) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string dof = START_DOF;
    for (int i = 1; i + 1 < argc; i++) {
        if (!strcmp(argv[i], "--runs")) runs = std::max(1, atoi(argv[i + 1]));
        if (!strcmp(argv[i], "--dof")) dof = argv[i + 1];
    }
    if (!getenv("DISPLAY") && !getenv("START_BENCH_NESTED")) {
        setenv("START_BENCH_NESTED", "1", 1);
        std::vector<char*> args = {(char*)START_WITH_XVFB, argv[0]};
        for (int i = 1; i < argc; i++)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(START_WITH_XVFB, args.data());
        perror("bench_start: cannot start the virtual X server");
        return 1;
    }
    char scratchName[] = "/tmp/start-bench-XXXXXX";
    if (!mkdtemp(scratchName)) return 1;
    const std::string scratch = scratchName;
    std::vector<Program> programs = {
        {"dof", {dof, "--data", START_DATA}, scratch + "/warm-dof"},
        {"floor", {START_FLOOR, "--first-frame"}, scratch + "/warm-floor"},
    };
    printf("Exec to the first frame, %d runs of each, in turns; dof is %s\n", runs, dof.c_str());
    // The warm caches are filled by a run that is not timed.
    for (const Program& program : programs) {
        std::filesystem::create_directories(program.warmCache);
        if (timeStart(program, WARM_CACHE, scratch, 0) < 0) return 1;
    }
    std::vector<double> times[2][3];
    for (int run = 1; run <= runs; run++)
        for (int cache = NO_CACHE; cache <= WARM_CACHE; cache++)
            for (size_t p = 0; p < programs.size(); p++) {
                double t = timeStart(programs[p], (Cache)cache, scratch, run);
                if (t < 0) return 1;
                times[p][cache].push_back(t);
            }
    printf("%-12s %10s %10s %14s\n", "", "dof s", "floor s", "dof / floor");
    for (int cache = NO_CACHE; cache <= WARM_CACHE; cache++) {
        double a = median(times[0][cache]), b = median(times[1][cache]);
        printf("%-12s %10.3f %10.3f %14.2f\n", CACHE_NAMES[cache], a, b, a / b);
    }
    for (int cache = NO_CACHE; cache <= WARM_CACHE; cache++) {
        printf("%s, every run (dof | floor):", CACHE_NAMES[cache]);
        for (int p = 0; p < 2; p++) {
            for (double t : times[p][cache])
                printf(" %.3f", t);
            if (p == 0) printf(" |");
        }
        printf("\n");
    }
    double ratio = median(times[0][NO_CACHE]) / median(times[1][NO_CACHE]);
    printf("dof without a cache / the floor's start: %.2f (goal: at most 1.5)\n", ratio);
    std::filesystem::remove_all(scratch);
    return 0;
}
