// The shader table on the recording GL: what loading a shader file compiles and links, the
// stages' results and logs, and the table's free-entry reuse.
#include "render/shader_file.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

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
