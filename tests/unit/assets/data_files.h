// Shared helpers of the data tests: paths into the built data tree and whole-file reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string demoPath(const char* relative) {
    return std::string(DOF_DEMO_ROOT) + "/" + relative;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}
