// demostat: summarises a frame-time log written by a camera-path playback.
//   demostat demo.log [--skip N] [--svg plot.svg] [--title TEXT]
#include "frame_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

static const char usage[] =
    "usage: demostat LOG [--skip N] [--svg FILE] [--title TEXT]\n"
    "  LOG           a frame-time log written by a camera-path playback (demo.log)\n"
    "  --skip N      leave out the first N frame times\n"
    "  --svg FILE    also draw the frame times into FILE\n"
    "  --title TEXT  the picture's title\n";

int main(int argc, char** argv) {
    const char* input = nullptr;
    const char* svgPath = nullptr;
    std::string title = "Frame time";
    size_t skip = 0;
    for (int i = 1; i < argc; i++) {
        // A help that was asked for is no error.
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--skip") && i + 1 < argc) skip = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--svg") && i + 1 < argc) svgPath = argv[++i];
        else if (!std::strcmp(argv[i], "--title") && i + 1 < argc) title = argv[++i];
        else if (!input && argv[i][0] != '-') input = argv[i];
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (!input) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "demostat: cannot read %s\n", input);
        return 1;
    }
    std::stringstream text;
    text << file.rdbuf();
    FrameLog log;
    std::string error;
    if (!parseFrameLog(text.str(), log, error)) {
        std::fprintf(stderr, "demostat: %s: %s\n", input, error.c_str());
        return 1;
    }
    FrameStats s = summarise(log.frameTimes, skip);
    if (s.frames == 0) {
        std::fprintf(stderr, "demostat: %s holds no frame times\n", input);
        return 1;
    }
    String summary;
    appendFrameStatsText(summary, s);
    std::printf("frames   %zu (%zu passes)\n%s", s.frames, log.passStarts.size(), summary.data);
    if (svgPath) {
        std::ofstream svg(svgPath, std::ios::binary);
        svg << frameTimeSvg(log, s, title);
        if (!svg) {
            std::fprintf(stderr, "demostat: cannot write %s\n", svgPath);
            return 1;
        }
    }
    return 0;
}
