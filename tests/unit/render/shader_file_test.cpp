// Shader files: how a file's bytes become the two stages' sources.
#include "render/shader_file.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The file is a std::string so that it can hold a NUL byte; extraDefines may be null for none. A
// section that is not found is expected as an empty source, not a null one.
struct SplitCase {
    const char* name;
    std::string file;
    const char* extraDefines;
    bool hasVertex, hasFragment;
    const char* vertex;
    const char* fragment;
};

// The number after #line is the count of line feeds before the section's marker: with "[Fragment
// shader]\nB\n" in front, the vertex section gets 2. A section runs from just behind its marker to
// the other marker or the end of the text.
const SplitCase splitCases[] = {
    {"four lines", "[Vertex shader]\nA\n[Fragment shader]\nB\n", nullptr, true, true,
     "#line 0\n\nA\n", "#line 2\n\nB\n"},
    {"extra defines come first", "[Vertex shader]\nA\n[Fragment shader]\nB\n", "#define X 1\n",
     true, true, "#define X 1\n#line 0\n\nA\n", "#define X 1\n#line 2\n\nB\n"},
    {"text before the first marker only counts lines",
     "// a\n// b\n// c\n// d\n// e\n[Vertex shader]\nA\n[Fragment shader]\nB\n", nullptr, true,
     true, "#line 5\n\nA\n", "#line 7\n\nB\n"},
    {"fragment first", "[Fragment shader]\nB\n[Vertex shader]\nA\n", nullptr, true, true,
     "#line 2\n\nA\n", "#line 0\n\nB\n"},
    {"CR LF counts line feeds only", "[Vertex shader]\r\nA\r\n[Fragment shader]\r\nB\r\n", nullptr,
     true, true, "#line 0\n\r\nA\r\n", "#line 2\n\r\nB\r\n"},
    {"the rest of the marker line belongs to the section",
     "[Vertex shader] // v\nA[Fragment shader]B", nullptr, true, true, "#line 0\n // v\nA",
     "#line 1\nB"},
    {"a later marker is ordinary text", "[Vertex shader]\n[Vertex shader]\n[Fragment shader]\nB",
     nullptr, true, true, "#line 0\n\n[Vertex shader]\n", "#line 2\n\nB"},
    {"markers are case-sensitive", "[vertex shader]\nA\n[Fragment shader]\nB", nullptr, false, true,
     "", "#line 2\n\nB"},
    {"text ends at the first NUL", std::string("[Vertex shader]\nA\0[Fragment shader]\nB", 36),
     nullptr, true, false, "#line 0\n\nA", ""},
    {"no markers", "void main() {}", nullptr, false, false, "", ""},
    {"empty file", "", nullptr, false, false, "", ""},
};

TEST(ShaderFileSplit, BuildsEachStagesSource) {
    for (const SplitCase& c : splitCases) {
        ShaderFileSections sections;
        // The split gets pointer and length, while its results are compared as C strings, so each
        // source has to end with a NUL.
        splitShaderFile(c.file.data(), c.file.size(), c.extraDefines, sections);
        EXPECT_EQ(sections.hasVertex, c.hasVertex) << c.name;
        EXPECT_EQ(sections.hasFragment, c.hasFragment) << c.name;
        EXPECT_STREQ(sections.vertexSource.data, c.vertex) << c.name;
        EXPECT_STREQ(sections.fragmentSource.data, c.fragment) << c.name;
    }
}

TEST(ShaderFileSplit, AMarkerCutOffAtTheEndIsNotFound) {
    // The incomplete marker is not dropped: its characters stay in the fragment section as
    // ordinary text.
    const char text[] = "[Fragment shader]\nB\n[Vertex sha";
    ShaderFileSections sections;
    // One is taken off so that the array's closing NUL is not passed as part of the file.
    splitShaderFile(text, sizeof text - 1, nullptr, sections);
    EXPECT_FALSE(sections.hasVertex);
    EXPECT_STREQ(sections.fragmentSource.data, "#line 0\n\nB\n[Vertex sha");
}

} // namespace
