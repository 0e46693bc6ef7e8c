// Settings survive a crash during the save at exit. Child processes save the eleven
// settings through the program's own exit path in a tight loop, alternating two complete
// sets, and are killed with SIGKILL at a random moment; after every kill the settings file
// must parse and hold exactly one of the two sets, and the folder may hold at most the one
// temporary file a killed save leaves (the next save reuses it).
#include "framework/settings.h"
#include "platform/settings_document.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

struct SettingSet {
    int mouseSpeed, invertMouse, showFps, left, right, top, bottom, fullscreen, width, height,
        refresh, vsync, screenshotFormat, viewSize, refine, antiAliasing, maximized;
};

// Every value differs between the two sets, so any mix of them is visible.
const SettingSet setA = {3, 1, 0, 10, 810, 20, 620, 0, 1024, 768, 60, 1, 0, 512, 1, 0, 0};
const SettingSet setB = {9, 0, 1, 111, 1391, 222, 1246, 1, 1600, 1200, 75, 2, 1, 0, 0, 1, 1};

const char* const names[] = {
    "MouseSpeed",  "InvertMouse",    "ShowFPS",          "WindowedLeft", "WindowedRight",
    "WindowedTop", "WindowedBottom", "Fullscreen",       "Width",        "Height",
    "RefreshRate", "VSync",          "ScreenshotFormat", "ViewSize",     "RefineWhenStill",
    "AntiAliasing", "WindowedMaximized"};

std::vector<int> valuesOf(const SettingSet& s) {
    return {s.mouseSpeed, s.invertMouse, s.showFps,          s.left,    s.right,
            s.top,        s.bottom,      s.fullscreen,       s.width,   s.height,
            s.refresh,    s.vsync,       s.screenshotFormat, s.viewSize, s.refine,
            s.antiAliasing, s.maximized};
}

void useSet(const SettingSet& s) {
    MouseSpeed = s.mouseSpeed;
    InvertMouse = s.invertMouse != 0;
    ShowFPS = s.showFps != 0;
    WindowedLeft = s.left;
    WindowedRight = s.right;
    WindowedTop = s.top;
    WindowedBottom = s.bottom;
    Fullscreen = s.fullscreen != 0;
    Width = s.width;
    Height = s.height;
    RefreshRate = s.refresh;
    VSync = s.vsync;
    ScreenshotFormat = s.screenshotFormat;
    ViewSize = s.viewSize;
    RefineWhenStill = s.refine;
    AntiAliasing = s.antiAliasing;
    WindowedMaximized = s.maximized != 0;
}

// The child: start like the program, then save at "exit" over and over until killed.
[[noreturn]] void saveForever() {
    loadSettings();
    for (unsigned i = 0;; i++) {
        useSet(i % 2 ? setB : setA);
        saveSettings();
    }
}

struct SettingsCrash : ::testing::Test {
    std::string root;
    std::string folder() { return root + "/config/Ombrix"; }

    void SetUp() override {
        char pattern[] = "/tmp/dof-settings-crash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("HOME", (root + "/home").c_str(), 1);
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> folderEntries() {
        std::vector<std::string> entries;
        if (DIR* d = opendir(folder().c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    entries.push_back(e->d_name);
            closedir(d);
        }
        return entries;
    }
    // Which set the file holds: 'A', 'B', or a description of what is wrong.
    std::string classify() {
        std::string content = readFile(folder() + "/settings.reg");
        if (content.empty()) return "an empty or missing file";
        SettingsDocument document;
        document.parse(content.data(), content.size());
        if (document.lines.size() != sizeof names / sizeof names[0])
            return "a file of " + std::to_string(document.lines.size()) + " lines:\n" + content;
        std::vector<int> found;
        for (const char* name : names) {
            const SettingsLine* line = document.findInteger(name);
            if (!line) return std::string("a file without ") + name + ":\n" + content;
            found.push_back(line->value);
        }
        if (found == valuesOf(setA)) return "A";
        if (found == valuesOf(setB)) return "B";
        return "a mix of both sets:\n" + content;
    }
};

TEST_F(SettingsCrash, KilledSavesLeaveOneCompleteSetAndNoPileOfTemporaries) {
    // A first complete save, so every later round has an old file to keep.
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        loadSettings();
        useSet(setA);
        saveSettings();
        _exit(0);
    }
    int status = 0;
    pid_t ended = 0;
    const auto firstLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((ended = waitpid(first, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < firstLimit)
        usleep(10000);
    if (ended == 0) {
        kill(first, SIGKILL);
        waitpid(first, nullptr, 0);
    }
    ASSERT_EQ(ended, first) << "gave up after 60 s waiting for the first save to end; killed it";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(classify(), "A");

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay(0, 3000); // microseconds before the kill
    const unsigned maxRounds = 200;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    unsigned rounds = 0, seenA = 0, seenB = 0, withTemporary = 0;
    for (; rounds < maxRounds && std::chrono::steady_clock::now() < giveUp; rounds++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) saveForever();
        usleep((useconds_t)delay(random));
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << rounds;

        std::string held = classify();
        ASSERT_TRUE(held == "A" || held == "B") << "round " << rounds << ": " << held;
        (held == "A" ? seenA : seenB)++;

        // The settings file plus at most one temporary a killed save left behind.
        std::vector<std::string> entries = folderEntries();
        unsigned others = 0;
        for (const std::string& name : entries)
            if (name != "settings.reg") {
                others++;
                EXPECT_EQ(name.rfind("settings.reg.", 0), 0u) << "unexpected file " << name;
            }
        ASSERT_LE(others, 1u) << "round " << rounds << ": " << entries.size() << " files";
        if (others) withTemporary++;
    }
    EXPECT_GE(rounds, 20u);
    std::printf("%u rounds: %u ended on set A, %u on set B, %u with a temporary left\n", rounds,
                seenA, seenB, withTemporary);

    // A normal save after all the crashes (of the set the file does not hold, so that it
    // writes) leaves the folder clean.
    bool heldA = classify() == "A";
    loadSettings();
    useSet(heldA ? setB : setA);
    saveSettings();
    EXPECT_EQ(classify(), heldA ? "B" : "A");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"settings.reg"});
}

} // namespace
