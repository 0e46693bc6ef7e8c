// Shader files: how a file's bytes become the two stages' sources, and what loadShader does
// with the stages' results and logs (on the recording GL).
#include "render/shader_file.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct SplitCase {
    const char* name;
    std::string file;
    const char* extraDefines;
    bool hasVertex, hasFragment;
    const char* vertex;
    const char* fragment;
};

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
        splitShaderFile(c.file.data(), c.file.size(), c.extraDefines, sections);
        EXPECT_EQ(sections.hasVertex, c.hasVertex) << c.name;
        EXPECT_EQ(sections.hasFragment, c.hasFragment) << c.name;
        EXPECT_STREQ(sections.vertexSource.data, c.vertex) << c.name;
        EXPECT_STREQ(sections.fragmentSource.data, c.fragment) << c.name;
    }
}

TEST(ShaderFileSplit, AMarkerCutOffAtTheEndIsNotFound) {
    const char text[] = "[Fragment shader]\nB\n[Vertex sha";
    ShaderFileSections sections;
    splitShaderFile(text, sizeof text - 1, nullptr, sections);
    EXPECT_FALSE(sections.hasVertex);
    EXPECT_STREQ(sections.fragmentSource.data, "#line 0\n\nB\n[Vertex sha");
}

// A shader file in a temporary folder, removed with the fixture.
class ShaderLoading : public ::testing::Test {
  protected:
    std::string path;
    GLRenderDevice* device = nullptr;

    void SetUp() override {
        char folder[] = "/tmp/dof_shader_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        path = std::string(folder) + "/test.shd";
        device = makeRecordingDevice(1);
    }
    void TearDown() override {
        delete device;
        remove(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
    void write(const char* text) {
        FILE* file = fopen(path.c_str(), "wb");
        fputs(text, file);
        fclose(file);
    }
};

TEST_F(ShaderLoading, CompilesThePreludeAndEachSection) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    EXPECT_EQ(device->loadShader(path.c_str()), 0);
    ASSERT_EQ(recordingGL().shaderSources.size(), 2u);
    EXPECT_EQ(recordingGL().shaderSources[0], std::string(SHADER_PRELUDE) + "#line 0\n\nA\n");
    EXPECT_EQ(recordingGL().shaderSources[1], std::string(SHADER_PRELUDE) + "#line 2\n\nB\n");
    EXPECT_TRUE(collectedErrors().empty());
    ShaderRecord* record = device->shaderRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->program, 1u);
    EXPECT_EQ(record->vertexShader, 2u);
    EXPECT_EQ(record->fragmentShader, 3u);
}

TEST_F(ShaderLoading, AFailedStageGivesBothLogsInOrderAndNoLink) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    recordingGL().compileSucceeds = false;
    recordingGL().compileLog = "0:1(1): error: syntax error";
    EXPECT_EQ(device->loadShader(path.c_str()), -1);
    std::vector<std::string> expected = {"Vertex shader error:\n", "0:1(1): error: syntax error",
                                         "Fragment shader error:\n", "0:1(1): error: syntax error"};
    EXPECT_EQ(collectedErrors(), expected);
    for (const std::string& call : recordingGL().calls)
        EXPECT_NE(call.rfind("glLinkProgramARB", 0), 0u);
    EXPECT_EQ(device->shaders.count, 0u);
    // The objects are deleted: vertex, fragment, program.
    auto& calls = recordingGL().calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], "glDeleteObjectARB(2)");
    EXPECT_EQ(calls[calls.size() - 1], "glDeleteObjectARB(1)");
}

TEST_F(ShaderLoading, ALinkFailureAddsTheProgramLog) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    recordingGL().linkSucceeds = false;
    recordingGL().linkLog = "error: no main";
    EXPECT_EQ(device->loadShader(path.c_str()), -1);
    EXPECT_EQ(collectedErrors(), std::vector<std::string>{"error: no main"});
}

TEST_F(ShaderLoading, MissingFileOrSectionIsNamed) {
    EXPECT_EQ(device->loadShader("/no/such.shd"), -1);
    write("[Vertex shader]\nA\n");
    EXPECT_EQ(device->loadShader(path.c_str()), -1);
    ASSERT_EQ(collectedErrors().size(), 2u);
    EXPECT_EQ(collectedErrors()[0], "Couldn't load \"/no/such.shd\"");
    EXPECT_EQ(collectedErrors()[1],
              "Shader file \"" + path + "\" has no [Fragment shader] section");
    EXPECT_TRUE(recordingGL().shaderSources.empty());
}

TEST_F(ShaderLoading, FreedEntriesAreReused) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    EXPECT_EQ(device->loadShader(path.c_str()), 0);
    EXPECT_EQ(device->loadShader(path.c_str()), 1);
    device->deleteShader(0);
    EXPECT_EQ(device->loadShader(path.c_str()), 0);
    EXPECT_EQ(device->shaders.count, 2u);
}

} // namespace
