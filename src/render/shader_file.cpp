// The shader-file splitter (see shader_file.h). It works on a bounded byte range and never
// writes into the file's bytes, so the same code serves the loader and the fuzz target.
#include "render/shader_file.h"

#include <cstring>

// One shader text is cut into two stage sources by searching for both markers and copying what
// follows each, up to the other marker or the end. Both searches run over the same bounded range
// before either source is built, because each section's end depends on where the other marker
// lies. The sections may come in either order.
const char* const VERTEX_SHADER_MARKER = "[Vertex shader]";
const char* const FRAGMENT_SHADER_MARKER = "[Fragment shader]";
const char* const SHADER_PRELUDE = "#define saturate(x) clamp(x,0.0,1.0)\n#define lerp mix\n";

namespace {

// First occurrence of `needle` in text[0, length), or -1.
long findText(const char* text, size_t length, const char* needle) {
    size_t needleLength = strlen(needle);
    if (needleLength > length) return -1;
    for (size_t i = 0; i + needleLength <= length; i++) {
        if (text[i] == needle[0] && memcmp(text + i, needle, needleLength) == 0) return (long)i;
    }
    return -1;
}

int countLineFeeds(const char* text, size_t length) {
    int count = 0;
    for (size_t i = 0; i < length; i++)
        if (text[i] == '\n') count++;
    return count;
}

void buildSource(const char* text, size_t length, long marker, size_t markerLength,
                 long otherMarker, const char* extraDefines, String& source) {
    size_t begin = (size_t)marker + markerLength;
    // Only a later marker ends the section. With the vertex marker at 100 and the fragment marker
    // at 20, the vertex text runs to the end and the fragment text stops at 100.
    size_t end = (otherMarker > marker) ? (size_t)otherMarker : length;
    source.assign(extraDefines ? extraDefines : "");
    appendFormat(source, "#line %d\n", countLineFeeds(text, (size_t)marker));
    source.append(text + begin, (unsigned)(end - begin));
}

} // namespace

void splitShaderFile(const char* data, size_t size, const char* extraDefines,
                     ShaderFileSections& sections) {
    // Null data counts as empty text, so both has-flags come out false.
    size_t length = data ? strnlen(data, size) : 0;
    long vertex = findText(data, length, VERTEX_SHADER_MARKER);
    long fragment = findText(data, length, FRAGMENT_SHADER_MARKER);
    sections.hasVertex = vertex >= 0;
    sections.hasFragment = fragment >= 0;
    sections.vertexSource.assign("");
    sections.fragmentSource.assign("");
    if (sections.hasVertex)
        buildSource(data, length, vertex, strlen(VERTEX_SHADER_MARKER), fragment, extraDefines,
                    sections.vertexSource);
    if (sections.hasFragment)
        buildSource(data, length, fragment, strlen(FRAGMENT_SHADER_MARKER), vertex, extraDefines,
                    sections.fragmentSource);
}
