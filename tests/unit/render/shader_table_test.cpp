// The shader table on the recording GL: what loading a shader file compiles and links, the
// stages' results and logs, the table's free-entry reuse, and the one program that handles of
// the same text share with uniform values of their own.
#include "render/shader_file.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

// A shader file in a temporary folder, removed with the fixture.
class ShaderLoading : public ::testing::Test {
  protected:
    std::string path;
    GLRenderDevice* device = nullptr;

    // mkdtemp writes the unique name over the X characters, so the folder has to be a writable
    // array and not a pointer to a literal. If it fails, the assertion ends the set-up and the
    // test body does not run.
    void SetUp() override {
        char folder[] = "/tmp/dof_shader_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        path = std::string(folder) + "/test.shd";
        device = makeRecordingDevice(1);
    }
    // The file has to go before its folder, because rmdir removes only an empty one.
    void TearDown() override {
        delete device;
        remove(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
    // Replaces what the file held before. Binary mode keeps the line feeds as written, on which
    // the #line numbers depend.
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
    // The recording GL numbers its objects in order of creation, so these values also show that
    // the program is created first, then the vertex and the fragment shader.
    EXPECT_EQ(record->program, 1u);
    EXPECT_EQ(record->vertexShader, 2u);
    EXPECT_EQ(record->fragmentShader, 3u);
}

// Both stages fail here, and both logs are expected: a failed vertex stage must not keep the
// fragment stage from being compiled and reported.
TEST_F(ShaderLoading, AFailedStageGivesBothLogsInOrderAndNoLink) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    recordingGL().compileSucceeds = false;
    recordingGL().compileLog = "0:1(1): error: syntax error";
    EXPECT_EQ(device->loadShader(path.c_str()), -1);
    std::vector<std::string> expected = {"Vertex shader error:\n", "0:1(1): error: syntax error",
                                         "Fragment shader error:\n", "0:1(1): error: syntax error",
                                         "Shader file \"" + path +
                                             "\" could not be built (the reason is above)"};
    EXPECT_EQ(collectedErrors(), expected);
    // rfind with position 0 finds the prefix only at the start of the call, so a result other than
    // 0 means that this call is no link.
    for (const std::string& call : recordingGL().calls)
        EXPECT_NE(call.rfind("glLinkProgramARB", 0), 0u);
    // A failed load must not take up an entry of the table, or the next handle would skip a
    // number.
    EXPECT_EQ(device->shaders.count, 0u);
    // The objects are deleted: vertex, fragment, program.
    auto& calls = recordingGL().calls;
    // Stops the test here if too few calls were recorded, since the unsigned index below would
    // otherwise wrap round.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], "glDeleteObjectARB(2)");
    EXPECT_EQ(calls[calls.size() - 1], "glDeleteObjectARB(1)");
}

// With both stages compiled there are no stage headings: the program's log comes first and the
// line naming the file last.
TEST_F(ShaderLoading, ALinkFailureAddsTheProgramLog) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    recordingGL().linkSucceeds = false;
    recordingGL().linkLog = "error: no main";
    EXPECT_EQ(device->loadShader(path.c_str()), -1);
    EXPECT_EQ(collectedErrors(),
              (std::vector<std::string>{"error: no main", "Shader file \"" + path +
                                                              "\" could not be built (the "
                                                              "reason is above)"}));
}

// A missing section is found before GL is asked for anything, so no source is compiled even though
// the vertex section is there. Each failure gives exactly one message.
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

// The third load takes the freed handle 0 instead of 2. The count stays 2 because it covers the
// entries in use so far, and handle 1 keeps its place throughout.
TEST_F(ShaderLoading, FreedEntriesAreReused) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    EXPECT_EQ(device->loadShader(path.c_str()), 0);
    EXPECT_EQ(device->loadShader(path.c_str()), 1);
    device->deleteShader(0);
    EXPECT_EQ(device->loadShader(path.c_str()), 0);
    EXPECT_EQ(device->shaders.count, 2u);
}

// Only the uniform calls since the last clearCalls.
std::vector<std::string> uniformCalls() {
    std::vector<std::string> found;
    // Lookups are left out by themselves, since glGetUniformLocationARB starts with "glGet".
    for (const std::string& call : recordingGL().calls)
        if (call.rfind("glUniform", 0) == 0) found.push_back(call);
    return found;
}

// Counts by the start of the call, for calls whose arguments do not matter; each comparison adds 0
// or 1.
int countCalls(const char* prefix) {
    int n = 0;
    for (const std::string& call : recordingGL().calls)
        n += call.rfind(prefix, 0) == 0;
    return n;
}

TEST_F(ShaderLoading, HandlesOfTheSameTextShareOneProgram) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(device->loadShader(path.c_str(), "#define X\n"), i);
    // Eight loads leave two sources, one for each stage: the first load compiles and links, and
    // the other seven take over its program while still getting handles of their own.
    EXPECT_EQ(recordingGL().shaderSources.size(), 2u);
    EXPECT_EQ(countCalls("glLinkProgramARB"), 1);
    for (int i = 1; i < 8; i++) {
        ASSERT_NE(device->shaderRecord(i), nullptr);
        EXPECT_EQ(device->shaderRecord(i)->program, device->shaderRecord(0)->program);
    }
    // Other defines make another text, and with it a program of its own.
    EXPECT_EQ(device->loadShader(path.c_str(), "#define Y\n"), 8);
    EXPECT_EQ(device->loadShader(path.c_str()), 9);
    // Three different texts with two stages each make 6 sources. No defines at all is also a text
    // of its own.
    EXPECT_EQ(recordingGL().shaderSources.size(), 6u);
    EXPECT_NE(device->shaderRecord(8)->program, device->shaderRecord(0)->program);
    EXPECT_NE(device->shaderRecord(9)->program, device->shaderRecord(8)->program);
}

TEST_F(ShaderLoading, ASharedProgramGoesWithItsLastHandle) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    ASSERT_EQ(device->loadShader(path.c_str()), 0);
    ASSERT_EQ(device->loadShader(path.c_str()), 1);
    // Read before the deletions, because the record can no longer be reached once its handle is
    // gone.
    const unsigned program = device->shaderRecord(1)->program;
    clearCalls();
    device->deleteShader(0);
    // Handle 1 still uses the program, so deleting handle 0 frees only the table entry.
    EXPECT_EQ(countCalls("glDeleteObjectARB"), 0);
    EXPECT_EQ(device->shaderRecord(0), nullptr);
    ASSERT_NE(device->shaderRecord(1), nullptr);
    device->deleteShader(1);
    // The last handle takes all three GL objects with it, the two shaders first and the program at
    // the end.
    EXPECT_EQ(countCalls("glDeleteObjectARB"), 3);
    EXPECT_EQ(recordingGL().calls.back(), "glDeleteObjectARB(" + std::to_string(program) + ")");
    // Nothing is left to share: the text is compiled again.
    recordingGL().shaderSources.clear();
    EXPECT_EQ(device->loadShader(path.c_str()), 0);
    EXPECT_EQ(recordingGL().shaderSources.size(), 2u);
}

// Three handles of one program; each step makes a handle current and sets uniforms through
// it, and the uniform calls each step issues are exactly these.
TEST_F(ShaderLoading, EachHandleSeesOnlyTheUniformValuesSetThroughIt) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(device->loadShader(path.c_str()), i);
    recordingGL().uniformLocations["Scale"] = 5;
    recordingGL().uniformLocations["Tint"] = 6;
    recordingGL().uniformLocations["Base"] = 7;
    const float tint[3] = {0.5f, 0.25f, 1};
    struct Step {
        const char* what;
        ShaderHandle shader;
        std::function<void()> set;
        std::vector<std::string> calls;
    };
    // The order matters, as each step starts from the values the one before left in the program.
    // In the last step the program holds Scale 0 and Tint 0 from the third handle; the second
    // wants Scale 3 and has never set Tint, so one call is enough.
    const std::vector<Step> steps = {
        {"the first handle sets two values",
         0,
         [&] {
             device->setUniform1f("Scale", 2);
             device->setUniform3f("Tint", tint);
         },
         {"glUniform1fARB(5, 2)", "glUniform3fvARB(6, 1, {0.5 0.25 1})"}},
        {"the second finds GL's zeros, and sets one value",
         1,
         [&] { device->setUniform1f("Scale", 3); },
         {"glUniform1fARB(5, 0)", "glUniform3fvARB(6, 1, {0 0 0})", "glUniform1fARB(5, 3)"}},
        {"back to the first: its two values",
         0,
         [] {},
         {"glUniform1fARB(5, 2)", "glUniform3fvARB(6, 1, {0.5 0.25 1})"}},
        {"the same handle again: nothing", 0, [] {}, {}},
        {"the third has set nothing",
         2,
         [] {},
         {"glUniform1fARB(5, 0)", "glUniform3fvARB(6, 1, {0 0 0})"}},
        {"the second's value comes back", 1, [] {}, {"glUniform1fARB(5, 3)"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        clearCalls();
        // setShader only requests the handle. apply makes it current and brings the program to
        // that handle's values, and only then can the step's own setters act on it.
        device->setShader(step.shader);
        device->apply();
        step.set();
        EXPECT_EQ(uniformCalls(), step.calls);
    }
    // The fixed-function pipeline in between changes nothing of what the program holds.
    device->apply();
    clearCalls();
    device->setShader(1);
    device->apply();
    EXPECT_EQ(uniformCalls(), std::vector<std::string>{});
}

// Handle 1 keeps the shared program alive, and with it the Scale of 2 that the deleted handle had
// set.
TEST_F(ShaderLoading, AHandleMadeInADeletedOnesPlaceStartsFromZeros) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    ASSERT_EQ(device->loadShader(path.c_str()), 0);
    ASSERT_EQ(device->loadShader(path.c_str()), 1);
    recordingGL().uniformLocations["Scale"] = 5;
    device->setShader(0);
    device->apply();
    device->setUniform1f("Scale", 2);
    device->setTexture("Base", -1);
    device->deleteShader(0);
    // The program still holds handle 0's value; the new handle 0 must not see it.
    ASSERT_EQ(device->loadShader(path.c_str()), 0);
    clearCalls();
    device->setShader(0);
    device->apply();
    EXPECT_EQ(uniformCalls(), std::vector<std::string>{"glUniform1fARB(5, 0)"});
    clearCalls();
    // Handle 1 has set nothing either, and the program is at 0 by now, so the switch sends no
    // value.
    device->setShader(1);
    device->apply();
    EXPECT_EQ(uniformCalls(), std::vector<std::string>{});
}

TEST_F(ShaderLoading, SamplerUnitsFollowTheHandle) {
    write("[Vertex shader]\nA\n[Fragment shader]\nB\n");
    ASSERT_EQ(device->loadShader(path.c_str()), 0);
    ASSERT_EQ(device->loadShader(path.c_str()), 1);
    recordingGL().uniformLocations["Base"] = 7;
    recordingGL().uniformLocations["Light"] = 8;
    device->setShader(0);
    device->setTexture("Base", -1);
    device->setTexture("Light", -1);
    device->apply();
    clearCalls();
    // The second handle names one sampler only: the other goes back to unit 0.
    device->setShader(1);
    device->setTexture("Light", -1);
    device->apply();
    // The switch first puts both samplers back to unit 0. The third call is the handle's own
    // request: Light is the only name now, so it gets unit 0.
    EXPECT_EQ(uniformCalls(),
              (std::vector<std::string>{"glUniform1iARB(7, 0)", "glUniform1iARB(8, 0)",
                                        "glUniform1iARB(8, 0)"}));
}

} // namespace
