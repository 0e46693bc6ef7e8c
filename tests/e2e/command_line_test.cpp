// The real program's command line: --help and a bad option, a run-only window size
// that leaves the stored settings alone, and the benchmark mode playing the shipped
// flight to its summary.
#include "dof_session.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace e2e;

namespace {

const std::string demoRoot = DOF_DEMO_ROOT;

// Looks a name up in the settings file, which is read again on each call. The first entry with
// that name wins; a name that is not there gives -999, which equals none of the values the tests
// store, so a lost entry fails the comparison.
int storedValue(const ScratchHome& home, const std::string& name) {
    for (const auto& v : readSettings(home))
        if (v.first == name) return v.second;
    return -999;
}

} // namespace

TEST(CommandLine, HelpExitsZeroAndAnUnknownOptionTwo) {
    DofSession s(demoRoot);
    ASSERT_TRUE(s.start("", {"--help"}));
    ASSERT_TRUE(s.process.waitExit(60)) << "dof --help did not end within 60 s";
    EXPECT_EQ(s.process.exitCode(), 0);
    // rfind with position 0 can match only at the very start, so this is a prefix test: the usage
    // text must come before any other output.
    EXPECT_EQ(s.output().rfind("usage: dof [options]\n", 0), 0u) << s.output();
    EXPECT_NE(s.output().find("--benchmark PATH"), std::string::npos);

    // The same session is started again, so the settings check at the end covers both runs.
    ASSERT_TRUE(s.start("", {"--bogus"}));
    ASSERT_TRUE(s.process.waitExit(60)) << "dof --bogus did not end within 60 s";
    EXPECT_EQ(s.process.exitCode(), 2);
    EXPECT_EQ(s.output().rfind("dof: unknown option --bogus\nusage: dof [options]\n", 0), 0u)
        << s.output();
    EXPECT_FALSE(fileExists(s.home.settingsFile())) << "nothing ran, nothing is saved";
}

TEST(CommandLine, SizeIsForThisRunOnly) {
    DofSession s(demoRoot);
    // The stored rectangle is 840 - 40 = 800 wide and 660 - 60 = 600 high, unlike the 640x480
    // asked for below. A run that saved its own size would therefore change these values.
    const std::vector<std::pair<std::string, int>> stored = {
        {"WindowedLeft", 40}, {"WindowedTop", 60},  {"WindowedRight", 840}, {"WindowedBottom", 660},
        {"Fullscreen", 0},    {"Width", 1280},      {"Height", 1024}};
    writeSettings(s.home, stored);
    ASSERT_TRUE(s.start("", {"--size", "640x480"}));
    std::string window = s.waitForWindow("^640x480$");
    ASSERT_FALSE(window.empty()) << s.output();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.desktop.windowGeometry(window, x, y, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ASSERT_TRUE(s.quit()) << "dof did not end within 60 s of Escape";
    EXPECT_EQ(s.process.exitCode(), 0) << s.output();
    // Compared only once the process has ended, so that anything written on the way out is seen
    // too.
    for (const auto& v : stored) EXPECT_EQ(storedValue(s.home, v.first), v.second) << v.first;
}

TEST(Benchmark, ShippedFlightPrintsTheSummaryAndExitsZero) {
    DofSession s(demoRoot);
    ASSERT_TRUE(s.start("", {"--benchmark", s.dofDir + "/../Flights/flight.path", "--frames", "200"}));
    // Software rendering on a loaded machine: a frame may take a good fraction of a second.
    bool ended = s.process.waitExit(600);
    // 200 timed frames and 50 warm-up frames make 250, so the limit leaves 2.4 s a frame.
    ASSERT_TRUE(ended) << "the benchmark of 250 frames did not end within 600 s\n" << s.output();
    EXPECT_EQ(s.process.exitCode(), 0) << s.output();
    std::string out = s.output();
    // The leading newlines pin each label to the start of a line. The measured figures differ
    // between machines and are left out; " ms\np95" checks the unit of the median and that p95
    // follows it directly.
    for (const char* line : {"\nwindow   800x600\n", "\nframes   200 (after 50 warm-up frames)\n",
                             "\ntiming   each frame timed to the finished frame\n",
                             "\nmedian   ", " ms\np95      ", "\np99      ", "\nfps      "})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    EXPECT_EQ(out.rfind("renderer ", 0), 0u) << out;
    EXPECT_FALSE(fileExists(s.dofDir + "/demo.log")) << "a benchmark writes no demo.log";
    EXPECT_FALSE(fileExists(s.home.settingsFile())) << "a benchmark leaves the settings alone";
}

TEST(Benchmark, PathThatCannotBePlayedFailsWithOneLine) {
    DofSession s(demoRoot);
    // 50 bytes are two records of 24 and 2 left over, so the length alone rules the file out.
    std::string path = s.home.path() + "/short.path";
    { std::ofstream(path, std::ios::binary) << std::string(50, 'x'); }
    ASSERT_TRUE(s.start("", {"--benchmark", path}));
    ASSERT_TRUE(s.process.waitExit(60)) << "dof did not end within 60 s";
    EXPECT_EQ(s.process.exitCode(), 1);
    // Compared whole, not by prefix: a usage text or a renderer line beside the message would fail
    // here.
    EXPECT_EQ(s.output(), "dof: cannot play " + path +
                              ": 50 bytes is not a whole number of 24-byte camera records\n");
}
