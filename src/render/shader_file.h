// Shader files: one text file holding a program's vertex and fragment stages, each section
// starting right after its marker "[Vertex shader]" or "[Fragment shader]" (first occurrence,
// case-sensitive) and ending where the other marker begins, if that comes later, or at the end
// of the text. Text before the first marker is ignored; the text ends at the first NUL byte.
//
// Each stage's source is `extraDefines` (when given), then "#line N\n" with N the number of
// line feeds before the marker (so the compiler's line numbers are the file's), then the
// section's text.
#pragma once

#include "foundation/string.h"

#include <cstddef>

extern const char* const VERTEX_SHADER_MARKER;   // "[Vertex shader]"
extern const char* const FRAGMENT_SHADER_MARKER; // "[Fragment shader]"
// Given to the compiler ahead of every stage, so that shaders can use saturate and lerp.
extern const char* const SHADER_PRELUDE;

struct ShaderFileSections {
    bool hasVertex = false;
    bool hasFragment = false;
    String vertexSource;
    String fragmentSource;
};

// Splits `size` bytes of a shader file (which need not be NUL-terminated) into the two stages'
// sources. A section whose marker is missing leaves its has-flag false and its source empty.
void splitShaderFile(const char* data, size_t size, const char* extraDefines,
                     ShaderFileSections& sections);
