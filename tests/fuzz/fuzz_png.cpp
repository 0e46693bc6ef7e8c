// Fuzz target: the PNG reader through Image::load, then processing and the writers.
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzImageBytes("fuzz.png", data, size);
    return 0;
}
