// Image library speed against reference implementations on the same input, in one run:
// block decoding against libsquish (and BC7 beside DXT5), mipmap generation against memcpy of the
// same bytes, TGA and BMP reading against stb_image, and resampling and screenshot encoding (TGA,
// PNG) for the record. After the runs the binary prints each ratio (ours / theirs in throughput;
// above 1 means faster).
#include "image/image.h"
#include "fastest_runs.h"

#include <benchmark/benchmark.h>
#include <squish.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const int Side = 2048;

double minimum(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Five repetitions each; the ratios use the fastest (CPU time), which is the least disturbed
// by whatever else the machine runs.
#define IMAGE_BENCHMARK(fn)                                                                        \
    BENCHMARK(fn)                                                                                  \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Repetitions(5)                                                                           \
        ->DisplayAggregatesOnly(true)                                                              \
        ->ComputeStatistics("min", minimum)

// A smooth picture with some noise, so run-length and block contents look like real ones.
std::vector<unsigned char> picture(int w, int h, int channels) {
    std::vector<unsigned char> p(size_t(w) * h * channels);
    unsigned seed = 7;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < channels; c++) {
                seed = seed * 1664525u + 1013904223u;
                p[(size_t(y) * w + x) * channels + c] =
                    (unsigned char)((x * (c + 1) + y * (3 - c)) / 8 + (seed >> 29));
            }
    return p;
}

// Blocks made by squish from the picture, so both decoders see real encoder output.
const std::vector<unsigned char>& blocks(int flags) {
    static std::map<int, std::vector<unsigned char>> cache;
    std::vector<unsigned char>& b = cache[flags];
    if (b.empty()) {
        std::vector<unsigned char> rgba = picture(Side, Side, 4);
        b.resize(size_t(squish::GetStorageRequirements(Side, Side, flags)));
        squish::CompressImage(rgba.data(), Side, Side, b.data(), flags | squish::kColourRangeFit);
    }
    return b;
}

void decodeOurs(benchmark::State& state, PixelFormat format, int flags) {
    const std::vector<unsigned char>& b = blocks(flags);
    for (auto _ : state) {
        Image image;
        image.setPixels(const_cast<unsigned char*>(b.data()), Side, Side, format, false, false);
        image.decompress(true);
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Side) * Side);
}

// squish's block decoder over the same blocks into an RGBA image, on one thread like ours
// (its DecompressImage spreads the blocks over OpenMP threads; see the _squishImage runs).
void decodeSquish(benchmark::State& state, int flags) {
    const std::vector<unsigned char>& b = blocks(flags);
    std::vector<unsigned char> out(size_t(Side) * Side * 4);
    int blockBytes = flags & squish::kDxt1 ? 8 : 16;
    for (auto _ : state) {
        const unsigned char* block = b.data();
        for (int y = 0; y < Side; y += 4)
            for (int x = 0; x < Side; x += 4, block += blockBytes) {
                unsigned char rgba[64];
                squish::Decompress(rgba, block, flags);
                for (int r = 0; r < 4; r++)
                    memcpy(&out[(size_t(y + r) * Side + x) * 4], rgba + 16 * r, 16);
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Side) * Side);
}

void decodeSquishImage(benchmark::State& state, int flags) {
    const std::vector<unsigned char>& b = blocks(flags);
    std::vector<unsigned char> out(size_t(Side) * Side * 4);
    for (auto _ : state) {
        squish::DecompressImage(out.data(), Side, Side, b.data(), flags);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Side) * Side);
}

void BM_DecompressDXT1_ours(benchmark::State& s) {
    decodeOurs(s, DXT1, squish::kDxt1);
}
void BM_DecompressDXT1_squish(benchmark::State& s) {
    decodeSquish(s, squish::kDxt1);
}
void BM_DecompressDXT5_ours(benchmark::State& s) {
    decodeOurs(s, DXT5, squish::kDxt5);
}
void BM_DecompressDXT5_squish(benchmark::State& s) {
    decodeSquish(s, squish::kDxt5);
}
void BM_DecompressDXT1_squishImage(benchmark::State& s) {
    decodeSquishImage(s, squish::kDxt1);
}
void BM_DecompressDXT5_squishImage(benchmark::State& s) {
    decodeSquishImage(s, squish::kDxt5);
}
IMAGE_BENCHMARK(BM_DecompressDXT1_ours);
IMAGE_BENCHMARK(BM_DecompressDXT1_squish);
IMAGE_BENCHMARK(BM_DecompressDXT5_ours);
IMAGE_BENCHMARK(BM_DecompressDXT5_squish);
IMAGE_BENCHMARK(BM_DecompressDXT1_squishImage)->UseRealTime();
IMAGE_BENCHMARK(BM_DecompressDXT5_squishImage)->UseRealTime();

// BC7 blocks are decoded as the DDS file is read: a 2048 x 2048 file (extended header,
// BC7_UNORM) of blocks of every mode in equal numbers, with random fields (no BC7 encoder
// is packaged to make real ones, nor a second decoder to compare with), read into RGBA8.
const std::vector<unsigned char>& bc7File() {
    static std::vector<unsigned char> file;
    if (file.empty()) {
        file.assign(148, 0);
        auto set = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; i++)
                file[at + i] = (unsigned char)(v >> (8 * i));
        };
        memcpy(file.data(), "DDS ", 4);
        set(4, 124);
        set(8, 0x1007);
        set(12, Side);
        set(16, Side);
        set(76, 32);
        set(80, 4); // a four-character code
        memcpy(file.data() + 84, "DX10", 4);
        set(108, 0x1000);
        set(128, 98); // BC7_UNORM
        set(132, 3);  // a 2D texture
        set(140, 1);  // one of them
        unsigned seed = 11;
        size_t blocks = size_t(Side / 4) * (Side / 4);
        for (size_t i = 0; i < blocks; i++) {
            unsigned char block[16];
            for (unsigned char& b : block) {
                seed = seed * 1664525u + 1013904223u;
                b = (unsigned char)(seed >> 24);
            }
            int mode = int(i % 8);
            block[0] = (unsigned char)((block[0] << (mode + 1)) | (1 << mode));
            file.insert(file.end(), block, block + 16);
        }
    }
    return file;
}

void BM_DecodeBC7_ours(benchmark::State& state) {
    const std::vector<unsigned char>& file = bc7File();
    for (auto _ : state) {
        Image image;
        if (!image.readDDS(file.data(), file.size(), true, false)) {
            state.SkipWithError(lastImageError());
            break;
        }
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Side) * Side);
}
IMAGE_BENCHMARK(BM_DecodeBC7_ours);

// Source bytes: level 0 of the 2048 x 2048 RGBA8 image for both.
void BM_GenerateMipmaps_ours(benchmark::State& state) {
    Image image;
    image.width = image.height = Side;
    image.format = RGBA8;
    size_t chain = size_t(image.byteSize(0, AllLevels));
    unsigned char* p = (unsigned char*)malloc(chain);
    std::vector<unsigned char> level0 = picture(Side, Side, 4);
    memcpy(p, level0.data(), level0.size());
    image.setPixels(p, Side, Side, RGBA8, true, true); // room for the chain: filtering only
    for (auto _ : state) {
        image.generateMipmaps();
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(level0.size()));
}
void BM_GenerateMipmaps_memcpy(benchmark::State& state) {
    std::vector<unsigned char> from = picture(Side, Side, 4), to(from.size());
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(from.size()));
}
IMAGE_BENCHMARK(BM_GenerateMipmaps_ours);
IMAGE_BENCHMARK(BM_GenerateMipmaps_memcpy);

// A 24-bit file of the picture, made by our writer.
const std::vector<unsigned char>& file(const char* kind) {
    static std::map<std::string, std::vector<unsigned char>> cache;
    std::vector<unsigned char>& f = cache[kind];
    if (f.empty()) {
        std::vector<unsigned char> rgb = picture(Side, Side, 3);
        Image image;
        image.setPixels(rgb.data(), Side, Side, RGB8, false, false);
        unsigned char* data;
        size_t size;
        if (!image.saveToMemory(kind, true, &data, &size)) abort();
        f.assign(data, data + size);
        free(data);
    }
    return f;
}

void readOurs(benchmark::State& state, const char* kind) {
    const std::vector<unsigned char>& f = file(kind);
    for (auto _ : state) {
        Image image;
        bool ok = kind[1] == 't' ? image.readTGA(f.data(), f.size(), true, false)
                                 : image.readBMP(f.data(), f.size(), true, false);
        if (!ok) state.SkipWithError(lastImageError());
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Side) * Side * 3);
}
void readStb(benchmark::State& state, const char* kind) {
    const std::vector<unsigned char>& f = file(kind);
    for (auto _ : state) {
        int w, h, n;
        unsigned char* p = stbi_load_from_memory(f.data(), int(f.size()), &w, &h, &n, 0);
        if (!p) state.SkipWithError("stb_image failed");
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Side) * Side * 3);
}
void BM_ReadTGA24_ours(benchmark::State& s) {
    readOurs(s, ".tga");
}
void BM_ReadTGA24_stb(benchmark::State& s) {
    readStb(s, ".tga");
}
void BM_ReadBMP24_ours(benchmark::State& s) {
    readOurs(s, ".bmp");
}
void BM_ReadBMP24_stb(benchmark::State& s) {
    readStb(s, ".bmp");
}
IMAGE_BENCHMARK(BM_ReadTGA24_ours);
IMAGE_BENCHMARK(BM_ReadTGA24_stb);
IMAGE_BENCHMARK(BM_ReadBMP24_ours);
IMAGE_BENCHMARK(BM_ReadBMP24_stb);

void resizeBench(benchmark::State& state, int filter) {
    std::vector<unsigned char> rgba = picture(1024, 1024, 4);
    for (auto _ : state) {
        Image image;
        image.setPixels(rgba.data(), 1024, 1024, RGBA8, false, false);
        image.resize(2048, 2048, filter);
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(2048) * 2048 * 4);
}
void BM_Resize1024to2048_bilinear(benchmark::State& s) {
    resizeBench(s, FilterBilinear);
}
void BM_Resize1024to2048_bicubic(benchmark::State& s) {
    resizeBench(s, FilterBicubic);
}
IMAGE_BENCHMARK(BM_Resize1024to2048_bilinear);
IMAGE_BENCHMARK(BM_Resize1024to2048_bicubic);

// A screenshot's encoding, for the record: an 800 x 600 RGB frame of gradients with a little
// noise, as TGA (what F9 wrote before) and as PNG.
void encodeScreenshot(benchmark::State& state, const char* name) {
    std::vector<unsigned char> rgb = picture(800, 600, 3);
    size_t bytes = 0;
    for (auto _ : state) {
        Image image;
        image.setPixels(rgb.data(), 800, 600, RGB8, false, false);
        unsigned char* data;
        if (!image.saveToMemory(name, true, &data, &bytes)) state.SkipWithError(lastImageError());
        benchmark::DoNotOptimize(data);
        free(data);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(800) * 600 * 3);
    state.counters["file_bytes"] = double(bytes);
}
void BM_EncodeScreenshot800x600_tga(benchmark::State& s) {
    encodeScreenshot(s, "shot.tga");
}
void BM_EncodeScreenshot800x600_png(benchmark::State& s) {
    encodeScreenshot(s, "shot.png");
}
IMAGE_BENCHMARK(BM_EncodeScreenshot800x600_tga);
IMAGE_BENCHMARK(BM_EncodeScreenshot800x600_png);

} // namespace

int main(int argc, char** argv) {
    FastestRuns reporter;
    reporter.run(argc, argv);
    struct Pair {
        const char* what;
        const char* ours;
        const char* theirs;
        double goal;
    } pairs[] = {
        {"DXT1 decompression vs squish", "BM_DecompressDXT1_ours", "BM_DecompressDXT1_squish", 1.5},
        {"DXT5 decompression vs squish", "BM_DecompressDXT5_ours", "BM_DecompressDXT5_squish", 1.5},
        {"generateMipmaps vs memcpy", "BM_GenerateMipmaps_ours", "BM_GenerateMipmaps_memcpy", 0.8},
        {"24-bit TGA read vs stb_image", "BM_ReadTGA24_ours", "BM_ReadTGA24_stb", 1.0},
        {"24-bit BMP read vs stb_image", "BM_ReadBMP24_ours", "BM_ReadBMP24_stb", 1.0},
    };
    printf("\n%-32s %8s %6s   (fastest of 5 repetitions, CPU time, one thread each)\n",
           "speed ratio, ours / theirs", "ratio", "goal");
    for (const Pair& p : pairs) {
        auto a = reporter.seconds.find(p.ours), b = reporter.seconds.find(p.theirs);
        if (a == reporter.seconds.end() || b == reporter.seconds.end()) continue;
        double ratio = b->second / a->second;
        printf("%-32s %8.2f %6.2f %s\n", p.what, ratio, p.goal, ratio >= p.goal ? "met" : "MISSED");
    }
    // BC7 has no second decoder here to race: beside DXT5, ours against ours.
    auto bc7 = reporter.seconds.find("BM_DecodeBC7_ours");
    auto dxt5 = reporter.seconds.find("BM_DecompressDXT5_ours");
    if (bc7 != reporter.seconds.end() && dxt5 != reporter.seconds.end())
        printf("%-32s %8.2f  (BC7 %.2f ms, DXT5 %.2f ms for %d x %d)\n", "BC7 decode time / DXT5's",
               bc7->second / dxt5->second, bc7->second * 1e3, dxt5->second * 1e3, Side, Side);
    benchmark::Shutdown();
    return 0;
}
