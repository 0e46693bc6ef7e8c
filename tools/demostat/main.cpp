// demostat: summarises a frame-time log written by a camera-path playback.
//   demostat demo.log [--skip N] [--svg plot.svg] [--title TEXT]
#include "frame_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "foundation/whole_file.h"

static const char usage[] =
    "usage: demostat LOG [--skip N] [--svg FILE] [--title TEXT]\n"
    "  LOG           a frame-time log written by a camera-path playback (demo.log)\n"
    "  --skip N      leave out the first N frame times\n"
    "  --svg FILE    also draw the frame times into FILE\n"
    "  --title TEXT  the picture's title\n";

// A log of a day's playback at a thousand frames a second is well under this.
static const size_t MAX_LOG_BYTES = size_t(1) << 30;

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
    // Read as every loader reads: a folder or a device is named as such, not taken for
    // an empty log.
    WholeFile file;
    if (!readWholeFile(input, MAX_LOG_BYTES, file)) {
        std::fprintf(stderr, "demostat: cannot read %s: %s\n", input, file.reason());
        return 1;
    }
    FrameLog log;
    std::string error;
    if (!parseFrameLog(std::string((const char*)file.data(), file.size()), log, error)) {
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
    const size_t passes = log.passStarts.size();
    std::printf("frames   %zu (%zu %s)\n%s", s.frames, passes, passes == 1 ? "pass" : "passes",
                summary.data);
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
