// The harness itself: its display starts, commands run against it, time limits hold.
#include "harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace e2e;

// Runs the helpers against real commands and a real Xvfb. The display test closes its inner scope
// before looking for the folder again, because the destructor removes it.
TEST(Harness, VirtualDisplayAnswersAndLeavesNoFolder) {
    std::string folder;
    {
        VirtualDisplay x("640x480x24");
        ASSERT_TRUE(x.ok());
        int code = -1;
        std::string info = capture({"xdpyinfo"}, x.env(), 20, &code);
        EXPECT_EQ(code, 0);
        EXPECT_NE(info.find("640x480"), std::string::npos);
        folder = x.folder();
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(access(folder.c_str(), F_OK), 0);
    }
    EXPECT_NE(access(folder.c_str(), F_OK), 0) << folder << " is left behind";
}

TEST(Harness, ProcessTimeLimitAndExitCode) {
    Process slow;
    ASSERT_TRUE(slow.start({"sleep", "30"}, {}, "", ""));
    // The child sleeps for 30 s, so this wait must time out and leave it alive for kill().
    EXPECT_FALSE(slow.waitExit(0.3));
    slow.kill();
    EXPECT_FALSE(slow.running());

    Process quick;
    ASSERT_TRUE(quick.start({"sh", "-c", "exit 3"}, {}, "", ""));
    ASSERT_TRUE(quick.waitExit(10));
    EXPECT_EQ(quick.exitCode(), 3);
}

TEST(Harness, ScratchHomeEnvironment) {
    ScratchHome home;
    // The child's shell expands the names, so the output shows that both entries reached its
    // environment.
    std::string out = capture({"sh", "-c", "echo $HOME $XDG_CONFIG_HOME"}, home.env(), 10);
    EXPECT_EQ(out, home.path() + " " + home.path() + "/config\n");
    EXPECT_TRUE(fileExists(home.desktop()));
}
