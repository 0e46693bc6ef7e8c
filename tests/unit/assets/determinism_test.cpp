// The data is deterministic: the tools run again give the same bytes as the build's
// data tree, and the baker's result does not depend on its number of threads.
#include "data_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string scratchDir() {
    char pattern[] = "/tmp/dof-assets-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

// A tool still running after 240 s is killed, and the test says so.
int run(const std::string& command) {
    int status = std::system(("timeout -k 10 240 " + command + " > /dev/null 2>&1").c_str());
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137))
        ADD_FAILURE() << "gave up after 240 s waiting for: " << command;
    return status;
}

} // namespace

TEST(Determinism, ToolsMakeTheSameBytesAgain) {
    std::string dir = scratchDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(
        run(std::string(MAKELEVEL) + " " DOF_ASSETS_DIR "/quarnel.level " + dir + "/Map.vorn"), 0);
    EXPECT_EQ(readFile(dir + "/Map.vorn"), readFile(demoPath("Models/Quarnel/Map.vorn")));

    // Three threads rather than all cores: the bytes must not change.
    ASSERT_EQ(
        run(std::string(BAKELIGHT) + " " + dir + "/Map.vorn " + dir + "/LightMap.dds --threads 3"),
        0);
    EXPECT_EQ(readFile(dir + "/LightMap.dds"), readFile(demoPath("Dof/LightMap.dds")));

    ASSERT_EQ(run(std::string(MAKETEXTURES) + " " DOF_ASSETS_DIR "/textures.recipe " + dir), 0);
    for (const char* name : {"floor_wood_4.dds", "floor_wood_3.dds", "floor6.dds", "Particle.tga"})
        EXPECT_EQ(readFile(dir + "/" + name),
                  readFile(demoPath((std::string("Textures/") + name).c_str())))
            << name;

    ASSERT_EQ(run(std::string(MAKEFONT) + " " DOF_FONT_FILE " " + dir + "/Future.font " + dir +
                  "/Future.dds"),
              0);
    EXPECT_EQ(readFile(dir + "/Future.font"), readFile(demoPath("Textures/Fonts/Future.font")));
    EXPECT_EQ(readFile(dir + "/Future.dds"), readFile(demoPath("Textures/Fonts/Future.dds")));
    run("rm -rf " + dir);
}

// The README's `maketextures assets/textures.recipe out --png out`, with folders that do
// not exist yet: they are made, and a folder that is a file is a plain refusal.
TEST(Determinism, MaketexturesMakesItsOutputFolders) {
    std::string dir = scratchDir();
    ASSERT_FALSE(dir.empty());
    const std::string out = dir + "/out/textures", png = dir + "/pictures";
    ASSERT_EQ(run(std::string(MAKETEXTURES) + " " DOF_ASSETS_DIR "/textures.recipe " + out +
                  " --png " + png),
              0);
    EXPECT_EQ(readFile(out + "/floor_wood_4.dds"), readFile(demoPath("Textures/floor_wood_4.dds")));
    EXPECT_EQ(0, access((out + "/Particle.tga").c_str(), F_OK));
    EXPECT_EQ(0, access((png + "/floor6.dds.png").c_str(), F_OK));

    FILE* f = std::fopen((dir + "/plain").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);
    std::string message = dir + "/message";
    EXPECT_NE(std::system((std::string(MAKETEXTURES) + " " DOF_ASSETS_DIR "/textures.recipe " +
                           dir + "/plain > " + message + " 2>&1")
                              .c_str()),
              0);
    const std::vector<uint8_t> said = readFile(message);
    EXPECT_EQ("maketextures: cannot make the folder " + dir + "/plain: Not a directory\n",
              std::string(said.begin(), said.end()));
    run("rm -rf " + dir);
}

TEST(Determinism, ToolsFailCleanlyOnBadInput) {
    std::string dir = scratchDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(run(std::string(MAKELEVEL) + " " + dir + "/missing.level " + dir + "/Map.vorn"), 0);
    EXPECT_NE(run(std::string(BAKELIGHT) + " " + dir + "/missing.vorn " + dir + "/LightMap.dds"),
              0);
    EXPECT_NE(run(std::string(MAKETEXTURES) + " " + dir + "/missing.recipe " + dir), 0);
    EXPECT_NE(run(std::string(MAKEFONT) + " " + dir + "/missing.ttf " + dir + "/a.font " + dir +
                  "/a.dds"),
              0);
    // A damaged level file is refused, not baked.
    FILE* f = std::fopen((dir + "/bad.vorn").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("not a level at all", f);
    std::fclose(f);
    EXPECT_NE(run(std::string(BAKELIGHT) + " " + dir + "/bad.vorn " + dir + "/LightMap.dds"), 0);
    EXPECT_FALSE(access((dir + "/LightMap.dds").c_str(), F_OK) == 0);
    run("rm -rf " + dir);
}
