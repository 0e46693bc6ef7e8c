// Peak resident memory of reading a large run-length TGA file: 20000 x 20000 pixels of
// 32 bits, 1.6 GB decoded, from a file of 15.6 MB (every packet a run of 128 pixels).
// The file is written to a temporary folder; the load runs in a fresh process (this
// program started again with --load FILE), so that its peak holds nothing else, and
// reports its peak resident size (VmHWM) and its resident size before the load.
//
//   bench_tga_memory [--side N]     N x N pixels instead of 20000 x 20000
#include "image/image.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A status line of /proc/self/status in kibibytes, or -1.
long statusKiB(const char* field) {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    size_t n = strlen(field);
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, field, n) && line[n] == ':') value = atol(line + n + 1);
    fclose(f);
    return value;
}

bool writeRunLengthTga(const std::string& path, int side) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    unsigned char header[18] = {0};
    header[2] = 10; // run-length true colour
    header[12] = (unsigned char)side;
    header[13] = (unsigned char)(side >> 8);
    header[14] = (unsigned char)side;
    header[15] = (unsigned char)(side >> 8);
    header[16] = 32;
    header[17] = 8; // eight alpha bits, bottom row first
    fwrite(header, 1, sizeof header, f);
    // Runs of 128 pixels, the colour changing from run to run; they cross row ends.
    unsigned char packets[5 * 4096];
    unsigned long long left = (unsigned long long)side * side, run = 0;
    while (left > 0) {
        size_t used = 0;
        while (left > 0 && used < sizeof packets) {
            unsigned count = left < 128 ? (unsigned)left : 128;
            unsigned char* p = packets + used;
            p[0] = (unsigned char)(0x80 | (count - 1));
            p[1] = (unsigned char)run;
            p[2] = (unsigned char)(run >> 8);
            p[3] = (unsigned char)(run >> 16);
            p[4] = 255;
            used += 5;
            left -= count;
            run++;
        }
        if (fwrite(packets, 1, used, f) != used) {
            fclose(f);
            return false;
        }
    }
    return fclose(f) == 0;
}

// The child: load the file as the texture loader's reader does (level 0 only).
int loadAndReport(const char* path) {
    long before = statusKiB("VmRSS");
    Image image;
    if (!image.load(path, true, MipNone)) {
        fprintf(stderr, "bench_tga_memory: cannot read %s: %s\n", path, lastImageError());
        return 1;
    }
    long peak = statusKiB("VmHWM");
    printf("%ld %ld %lld\n", before, peak, (long long)image.byteSize(0, 1));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !strcmp(argv[1], "--load")) return loadAndReport(argv[2]);
    int side = 20000;
    if (argc == 3 && !strcmp(argv[1], "--side")) side = atoi(argv[2]);
    if (side < 1 || side > 65535 || (argc != 1 && argc != 3)) {
        fprintf(stderr, "usage: bench_tga_memory [--side N]\n");
        return 2;
    }
    char folder[] = "/tmp/bench-tga-XXXXXX";
    if (!mkdtemp(folder)) {
        fprintf(stderr, "bench_tga_memory: cannot make a temporary folder: %s\n", strerror(errno));
        return 1;
    }
    const std::string path = std::string(folder) + "/large-rle.tga";
    int status = 1;
    if (!writeRunLengthTga(path, side)) {
        fprintf(stderr, "bench_tga_memory: cannot write %s\n", path.c_str());
    } else {
        long long fileBytes = 0;
        if (FILE* f = fopen(path.c_str(), "rb")) {
            fseek(f, 0, SEEK_END);
            fileBytes = ftell(f);
            fclose(f);
        }
        // Through the shell, whose /proc/self/exe is its own: our path, read here.
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = 0;
        std::string command = std::string("'") + self + "' --load " + path;
        FILE* child = popen(command.c_str(), "r");
        long before = -1, peak = -1;
        long long decoded = -1;
        int got = child ? fscanf(child, "%ld %ld %lld", &before, &peak, &decoded) : 0;
        int exit = child ? pclose(child) : -1;
        if (got == 3 && exit == 0) {
            const double mib = 1024.0 * 1024.0;
            printf("RLE TGA %dx%d, 32 bits, file %.1f MB, decoded %.0f MiB\n", side, side,
                   fileBytes / 1e6, decoded / mib);
            printf("peak resident memory of the load: %.0f MiB (%.0f MiB before it), "
                   "%.2fx the decoded image\n",
                   peak / 1024.0, before / 1024.0, (peak - before) * 1024.0 / decoded);
            status = 0;
        } else {
            fprintf(stderr, "bench_tga_memory: the load failed (exit status %d)\n", exit);
        }
    }
    remove(path.c_str());
    rmdir(folder);
    return status;
}
