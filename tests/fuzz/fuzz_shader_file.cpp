// Fuzz target: the shader-file splitter, with and without extra defines.
#include "render/shader_file.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ShaderFileSections sections;
    splitShaderFile((const char*)data, size, nullptr, sections);
    // The text ends at the first NUL, so no source holds one before its end.
    if (strlen(sections.vertexSource.data) != sections.vertexSource.length ||
        strlen(sections.fragmentSource.data) != sections.fragmentSource.length)
        __builtin_trap();
    splitShaderFile((const char*)data, size, "#define EXTRA 1\n", sections);
    return 0;
}
