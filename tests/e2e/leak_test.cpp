// The real program built with AddressSanitizer and LeakSanitizer, used as a user would:
// it flies the shipped camera path for LEAK_FRAMES frames (600 unless the environment says
// otherwise, counted in demo.log), stops, and quits with Escape; LeakSanitizer reports at
// exit. Leaks inside the system's libraries (Mesa, LLVM, SDL, X11...) are suppressed by
// tests/leak/lsan.supp (LEAK_SUPPRESSIONS=0 shows them all); a leak with a frame in the
// program itself fails, and so does any other report of the sanitizer.
#include "dof_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace e2e;

namespace {

size_t framesPlayed(const std::string& dofDir) {
    std::string log = readFile(dofDir + "/demo.log");
    size_t frames = 0;
    for (size_t p = 0; (p = log.find("\r\n", p)) != std::string::npos; p += 2)
        if (log.compare(p - 1, 1, "]") != 0) frames++;
    return frames;
}

// The leak reports (a "Direct leak" or "Indirect leak" line and its stack) of which a frame
// lies in the program or in our sources: our libraries are linked into it statically.
std::vector<std::string> leaksOfOurs(const std::string& report, const std::string& program) {
    std::vector<std::string> ours;
    std::istringstream lines(report);
    std::string line, block;
    bool mine = false;
    auto flush = [&] {
        if (!block.empty() && mine) ours.push_back(block);
        block.clear();
        mine = false;
    };
    while (std::getline(lines, line)) {
        if (line.rfind("Direct leak", 0) == 0 || line.rfind("Indirect leak", 0) == 0) {
            flush();
            block = line;
        } else if (!block.empty() && line.find(" #") != std::string::npos) {
            block += "\n" + line;
            mine = mine || line.find(program + "+") != std::string::npos ||
                   line.find(DOF_SOURCE_DIR "/src/") != std::string::npos;
        } else {
            flush();
        }
    }
    flush();
    return ours;
}

TEST(Leak, AFlightAndAQuitLeaveNoLeakOfOurs) {
    const char* wanted = std::getenv("LEAK_FRAMES");
    const size_t frames = wanted && std::atoi(wanted) > 0 ? size_t(std::atoi(wanted)) : 600;
    const char* suppress = std::getenv("LEAK_SUPPRESSIONS");
    std::string lsan = "print_suppressions=1:report_objects=0";
    if (!suppress || std::string(suppress) != "0")
        lsan = "suppressions=" DOF_SOURCE_DIR "/tests/leak/lsan.supp:" + lsan;
    setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    // Fast unwinding only: the slow one hangs the program inside Mesa. Stacks through the
    // system libraries (built without frame pointers) may then end early, but the frame
    // that called the allocator is always right, and that is where our code shows.
    setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0", 1);

    DofSession s(DOF_DEMO_ROOT);
    {
        std::ifstream flight(DOF_FLIGHT_PATH, std::ios::binary);
        std::ofstream(s.dofDir + "/flight.path", std::ios::binary) << flight.rdbuf();
    }
    ASSERT_TRUE(s.start(DOF_PROGRAM)) << s.output();
    // The sanitizers slow the start (the level, the textures, the shaders) a great deal.
    ASSERT_FALSE(s.waitForWindow("^800x600$", 300).empty()) << s.output();
    ASSERT_EQ(s.command("demoplay flight.path"), std::vector<std::string>{"Demo play initialized"});
    bool played =
        waitFor(900, [&] { return framesPlayed(s.dofDir) >= frames || !s.process.running(); });
    EXPECT_TRUE(played) << "gave up after 900 s waiting for " << frames << " frames in demo.log ("
                        << framesPlayed(s.dofDir) << " played)";
    ASSERT_TRUE(s.process.running()) << "dof ended during the flight:\n" << s.output();
    s.command("demostop");
    const size_t count = framesPlayed(s.dofDir);
    std::printf("leak: %zu frames played (demo.log)\n", count);
    ASSERT_TRUE(s.quit(300)) << "dof did not end within 300 s of Escape";

    const std::string report = s.output();
    std::vector<std::string> ours = leaksOfOurs(report, DOF_PROGRAM);
    for (const std::string& leak : ours)
        ADD_FAILURE() << "a leak with a frame in our code:\n" << leak;
    EXPECT_EQ(report.find("ERROR: AddressSanitizer"), std::string::npos) << report;
    const bool summary = report.find("SUMMARY: AddressSanitizer") != std::string::npos;
    // What LeakSanitizer still reports lies wholly outside our code (system or unloaded
    // modules): it makes the exit status non-zero, and is shown, but is not ours.
    EXPECT_TRUE(s.process.exitCode() == 0 || summary)
        << "dof failed with " << s.process.exitCode() << ":\n"
        << report;
    if (summary) {
        size_t at = report.find("SUMMARY: AddressSanitizer");
        std::printf("leak: left wholly outside our code (system or unloaded modules): %s\n",
                    report.substr(at, report.find('\n', at) - at).c_str());
    }
    EXPECT_GE(count, frames);
}

} // namespace
