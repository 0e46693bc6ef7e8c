// The renderer names are matched in any letter case anywhere in the string: wrappers put
// their own name first, and SwiftShader's builds spell themselves differently.
#include "render/renderer_kind.h"

#include <cctype>
#include <cstring>

namespace {

bool containsWord(const char* text, const char* word) {
    if (!text) return false;
    const size_t length = std::strlen(word);
    for (const char* at = text; *at; at++) {
        size_t i = 0;
        while (i < length && at[i] &&
               std::tolower((unsigned char)at[i]) == std::tolower((unsigned char)word[i]))
            i++;
        if (i == length) return true;
    }
    return false;
}

} // namespace

bool drawnByLlvmpipe(const char* renderer) {
    return containsWord(renderer, "llvmpipe") || containsWord(renderer, "lavapipe");
}

bool isSoftwareRenderer(const char* renderer) {
    return drawnByLlvmpipe(renderer) || containsWord(renderer, "softpipe") ||
           containsWord(renderer, "swiftshader");
}
