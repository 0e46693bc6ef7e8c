// What the command line does to a run, on the scripted platform: the run-only window
// size and mode (the store keeps its values), the first-run settings, and the
// benchmark mode with its path checks, timing, summary and files.
#include "framework/benchmark.h"
#include "framework/camera_path.h"
#include "framework/command_line.h"
#include "framework/main_loop.h"
#include "framework/gl_application.h"
#include "framework/settings.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Runs the whole program through runApplication with chosen options and judges it from outside: by
// exit code, the scripted platform's log, the stored settings, the printed text and the files
// written. A test usually stores settings, fills a CommandLine, calls the fixture's run and then
// reads the results. During the run an idle callback plays the user and, unless told otherwise,
// queues the close. The benchmark tests get their camera path from a file written into a temporary
// folder. Path lookup and command line reading are also tested by direct calls, without a run.
std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before anything reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds the file's content with the program's own encoder. Records follow each other with no
// header, 24 bytes each, so three records make 72 bytes.
std::string cameraPath(const std::vector<CameraRecord>& records) {
    std::string bytes;
    for (const CameraRecord& r : records) {
        unsigned char b[CAMERA_RECORD_SIZE];
        encodeCameraRecord(r, b);
        bytes.append((const char*)b, sizeof b);
    }
    return bytes;
}

struct RunOptions : ::testing::Test {
    // For setting up the application before a run. run sets it to null afterwards, because the
    // program may have deleted the object by then; during a run, use appInstance.
    TestApplication* app = nullptr;
    std::string folder;

    void SetUp() override {
        resetFrameworkState();
        app = new TestApplication();
        appInstance = app;
        char name[] = "/tmp/dof-run-options-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override {
        // A run that ended before its windows leaves the application behind, and it is deleted
        // here. This relies on a run that deletes the application also clearing appInstance;
        // otherwise it would be deleted twice.
        if (appInstance) delete appInstance;
        appInstance = nullptr;
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    // Runs with the options; closeAfter 0 leaves the closing to the program.
    int run(const CommandLine& options, std::function<void(int)> perFrame = nullptr,
            int closeAfter = 3) {
        // The lambda copies perFrame and closeAfter, because the platform keeps it beyond this
        // statement. The test's own action comes before the close is queued, so it still acts on
        // the last count. The equality test queues the close once.
        scripted::onIdle([=](int count) {
            if (perFrame) perFrame(count);
            if (closeAfter && count == closeAfter) scripted::queue(MSG_CLOSE);
        });
        int code = runApplication(options);
        app = nullptr;
        return code;
    }
    int stored(const char* name) {
        // The value -999 stands for a setting that is not stored; no test here stores that number.
        for (auto& v : scripted::storedSettings())
            if (v.name == name) return v.value;
        return -999;
    }
    // A benchmark of a three-record flight (x = 1, 4, 7).
    std::string flightPath;
    CommandLine benchmarkOf(unsigned frames, unsigned warmup) {
        flightPath = folder + "/flight.path";
        writeBytes(flightPath, cameraPath({{{1, 2, 3}, {0.1f, 0.2f, 0}},
                                           {{4, 5, 6}, {0.3f, 0.4f, 0}},
                                           {{7, 8, 9}, {0.5f, 0.6f, 0}}}));
        CommandLine options;
        // The option keeps a pointer into flightPath, which is why that string is a member and not
        // a local. A second call to benchmarkOf rewrites it, so options from an earlier call
        // should no longer be used.
        options.benchmarkPath = flightPath.c_str();
        options.frames = frames;
        options.warmup = warmup;
        return options;
    }
};

// Takes edges, not a size: 10, 20, 810, 620 is a window of 800 x 600 at 10, 20. Width and Height
// are stored as 1280 x 1024, unlike any size the tests ask for, so a mix-up shows.
void storeWindow(int left, int top, int right, int bottom, int fullscreen) {
    storeSetting("WindowedLeft", left);
    storeSetting("WindowedTop", top);
    storeSetting("WindowedRight", right);
    storeSetting("WindowedBottom", bottom);
    storeSetting("Fullscreen", fullscreen);
    storeSetting("Width", 1280);
    storeSetting("Height", 1024);
}

TEST_F(RunOptions, SizeIsForThisRunAndTheStoreKeepsPlaceAndSize) {
    storeWindow(10, 20, 810, 620, 0);
    CommandLine options;
    options.width = 640;
    options.height = 480;
    EXPECT_EQ(run(options, [](int frame) {
                  // If the run saved its window on closing, WindowedLeft would become 30 and the
                  // checks below would fail.
                  if (frame == 1) scripted::moveWindow(30, 40, 700, 500); // the user moves it
              }),
              0);
    // The corner comes from the store and the size from the options. findLog gives the position of
    // a log line, or -1 when there is none.
    EXPECT_GE(scripted::findLog("createWindow Demo \"Title\" overlapped 10,20 640x480"), 0)
        << ::testing::PrintToString(scripted::log());
    EXPECT_EQ(stored("WindowedLeft"), 10);
    EXPECT_EQ(stored("WindowedTop"), 20);
    EXPECT_EQ(stored("WindowedRight"), 810);
    EXPECT_EQ(stored("WindowedBottom"), 620);
    EXPECT_EQ(stored("Width"), 1280);
    EXPECT_EQ(stored("Height"), 1024);
    // Equal values alone would not show a write that happened to store the same number, so the
    // list of writes is checked too.
    for (const std::string& name : scripted::settingsWrites())
        EXPECT_TRUE(name != "WindowedLeft" && name != "Width") << name;
}

// A window stored maximised still opens at the size asked for, and what the window does in
// the run (maximised by the user) is not what the next plain start finds.
TEST_F(RunOptions, SizeOpensThatSizeOverAStoredMaximisedWindowAndLeavesTheWordStored) {
    const struct {
        int storedMaximized;
        bool maximizedInTheRun;
    } cases[] = {{1, false}, {0, true}};
    // The first case covers what opening does with a stored maximised window, the second what
    // closing does with a window maximised in the run.
    for (const auto& c : cases) {
        storeWindow(10, 20, 810, 620, 0);
        storeSetting("WindowedMaximized", c.storedMaximized);
        CommandLine options;
        options.width = 640;
        options.height = 480;
        const bool maximize = c.maximizedInTheRun;
        EXPECT_EQ(run(options,
                      [maximize](int frame) {
                          if (frame == 1 && maximize) scripted::moveWindow(0, 20, 1280, 1004, true);
                      }),
                  0);
        EXPECT_GE(scripted::findLog("createWindow Demo \"Title\" overlapped 10,20 640x480"), 0)
            << ::testing::PrintToString(scripted::log());
        // The stored 1 must be ignored when the window opens, not merely corrected later.
        EXPECT_EQ(scripted::findLog("maximizeWindow"), -1)
            << "stored " << c.storedMaximized << ": " << ::testing::PrintToString(scripted::log());
        EXPECT_EQ(stored("WindowedMaximized"), c.storedMaximized);
        // A run uses up its application, so the fixture is restarted by hand for the next case.
        // The last SetUp is matched by the TearDown that the test framework calls.
        TearDown();
        SetUp();
    }
}

TEST_F(RunOptions, SizeWithFullscreenIsTheRunsMode) {
    storeWindow(0, 0, 800, 600, 0);
    // The list holds both the size asked for and the stored 1280 x 1024, so the log shows which of
    // the two the run picked.
    scripted::setDisplayModes({{640, 480, 32, 60, 0}, {1280, 1024, 32, 60, 1}});
    CommandLine options;
    options.width = 640;
    options.height = 480;
    options.windowMode = WINDOW_MODE_FULLSCREEN;
    EXPECT_EQ(run(options), 0);
    EXPECT_GE(scripted::findLog("changeDisplayMode 640x480"), 0)
        << ::testing::PrintToString(scripted::log());
    EXPECT_GE(scripted::findLog("createWindow Demo \"Title\" popup 0,0 640x480"), 0);
    EXPECT_EQ(stored("Fullscreen"), 0);
    EXPECT_EQ(stored("Width"), 1280);
}

TEST_F(RunOptions, WindowedIsForThisRunEvenAfterAltEnter) {
    storeWindow(0, 0, 800, 600, 1);
    scripted::setDisplayModes({{1280, 1024, 32, 60, 0}});
    CommandLine options;
    options.windowMode = WINDOW_MODE_WINDOWED;
    EXPECT_EQ(run(
                  options,
                  [](int frame) {
                      // Alt+Enter is queued at the first count. Closing at 4 instead of the usual
                      // 3 leaves the run an extra turn to create the fullscreen window.
                      if (frame == 1) scripted::queueSysKey(VK_RETURN, true); // to fullscreen
                  },
                  4),
              0);
    // The option wins over the stored fullscreen 1 at the start; the popup window below comes from
    // Alt+Enter.
    EXPECT_GE(scripted::findLog("createWindow Demo \"Title\" overlapped 0,0 800x600"), 0);
    EXPECT_GE(scripted::findLog("createWindow Demo \"Title\" popup"), 0);
    EXPECT_EQ(stored("Fullscreen"), 1);
}

TEST_F(RunOptions, ResetSettingsStartsFromTheFirstRunValues) {
    storeWindow(10, 20, 650, 500, 0);
    storeSetting("MouseSpeed", 9);
    storeSetting("VSync", VSYNC_ON);
    storeSetting("Editor", 42); // not ours: kept
    CommandLine options;
    options.resetSettings = true;
    EXPECT_EQ(run(options), 0);
    // The width logged by the application's init is already 1024, not the stored 1280, so the
    // reset has to happen before init.
    EXPECT_GE(scripted::findLog("app init ticks=300000 width=1024"), 0);
    EXPECT_GE(scripted::findLog("createWindow Demo \"Title\" overlapped 0,0 800x600"), 0);
    // The first-run values also reach the store: after the run, the old 9 is gone.
    EXPECT_EQ(stored("MouseSpeed"), 5);
    EXPECT_EQ(stored("WindowedRight"), 800);
    EXPECT_EQ(stored("Width"), 1024);
    EXPECT_EQ(stored("VSync"), VSYNC_DRIVER_DEFAULT);
    EXPECT_EQ(stored("Editor"), 42);
}

TEST_F(RunOptions, DataFolderBecomesTheWorkingFolder) {
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    CommandLine options;
    options.dataFolder = folder.c_str();
    std::string seen;
    EXPECT_EQ(run(options,
                  [&](int frame) {
                      char now[4096];
                      // The folder is read while a frame runs, because that is when the program
                      // would open its data files.
                      if (frame == 1 && getcwd(now, sizeof now)) seen = now;
                  }),
              0);
    char resolved[4096]; // the folder as getcwd names it (/tmp may be a link)
    ASSERT_NE(getcwd(resolved, sizeof resolved), nullptr);
    // Goes back to the first folder, since TearDown removes the one the run moved into.
    ASSERT_EQ(chdir(before), 0);
    EXPECT_EQ(seen, resolved);

    std::string missing = folder + "/missing";
    options.dataFolder = missing.c_str();
    // The first run used up the application, so the second needs a new one. The log is cleared so
    // that the first run's createWindow is not found again.
    appInstance = app = new TestApplication();
    scripted::log().clear();
    EXPECT_EQ(run(options), 1);
    EXPECT_LT(scripted::findLog("createWindow"), 0);
}

TEST_F(RunOptions, BenchmarkPlaysThePathTimesTheFramesAndEnds) {
    CommandLine options = benchmarkOf(5, 2);
    std::string csv = folder + "/times.csv", json = folder + "/summary.json";
    options.csvPath = csv.c_str();
    options.jsonPath = json.c_str();
    // A benchmark must override this: the summary has to say "frame rate shown no".
    storeSetting("ShowFPS", 1);
    storeSetting("ViewSize", VIEW_SIZE_WINDOW); // said in the summary, as every such setting
    storeSetting("AntiAliasing", SETTING_OFF);
    std::vector<float> xs; // the camera's x after each frame drawn
    int drawn = 0;
    bool overlaysOpened = false;
    testing::internal::CaptureStdout();
    int code = run(
        options,
        [&](int frame) {
            TestApplication* t = static_cast<TestApplication*>(appInstance);
            // The callback can come without a new frame having been drawn. Comparing the frame
            // counts records each drawn frame's x once.
            if (t->frames != drawn) xs.push_back(t->position.x);
            drawn = t->frames;
            if (frame == 2) {
                scripted::queueKey(VK_F1);  // no menu
                scripted::queueKey(VK_TAB); // no console
                scripted::queueSysKey(VK_RETURN, true); // no fullscreen switch
            }
            // Keeps a true once seen, so an overlay that opened and closed again during the run
            // still counts.
            overlaysOpened = overlaysOpened || menuOpen || consoleOpen;
        },
        0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << out;
    EXPECT_FALSE(overlaysOpened);
    EXPECT_FALSE(ShowFPS);
    EXPECT_EQ(VSync, VSYNC_OFF);
    // A single createWindow also shows that Alt+Enter did not build a second window.
    EXPECT_EQ(scripted::logLines("createWindow").size(), 1u);
    // Warm-up and timed frames drawn, and not one more; the path loops one record a frame.
    EXPECT_EQ(scripted::logLines("app drawFrame").size(), 7u);
    // Seven frames over three records start again after the third. Warm-up frames move along the
    // path too, so the first timed frame is the third one drawn, at x = 7.
    EXPECT_EQ(xs, (std::vector<float>{1, 4, 7, 1, 4, 7, 1}));
    // Every frame of the scripted clock lasts 3000 ticks at 300000 a second.
    EXPECT_NE(out.find("window   800x600\n"
                       "settings view size window, vsync off, frame rate shown no, "
                       "anti-aliasing off, refine when still on\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("frames   5 (after 2 warm-up frames)\n"
                       "timing   each frame timed to the finished frame\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(framesTimedToFinish); // only while the benchmark runs
    // 3000 / 300000 is 0.01 seconds, or 10 ms. All five timed frames last equally long, so the
    // median and the 99th percentile agree.
    EXPECT_NE(out.find("median   10.000 ms\n"), std::string::npos) << out;
    EXPECT_NE(out.find("p99      10.000 ms\n"), std::string::npos) << out;
    // Rows are numbered from 1 and hold timed frames only; the two warm-up frames do not appear.
    EXPECT_EQ(readText(csv), "frame,seconds\n1,0.010000\n2,0.010000\n3,0.010000\n"
                             "4,0.010000\n5,0.010000\n");
    std::string summary = readText(json);
    EXPECT_NE(summary.find("\"frames\": 5,"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"width\": 800, \"height\": 600"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"stopped\": false"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"settings\": {\"view_size\": \"window\", \"vsync\": \"off\", "
                           "\"frame_rate_shown\": \"no\", \"anti_aliasing\": \"off\", "
                           "\"refine_when_still\": \"on\"}"),
              std::string::npos)
        << summary;
    // A benchmark leaves the settings as they were.
    EXPECT_TRUE(scripted::settingsWrites().empty());
}

TEST_F(RunOptions, EscapeStopsTheBenchmarkEarlyAndFails) {
    CommandLine options = benchmarkOf(1000, 0);
    std::string json = folder + "/summary.json";
    options.jsonPath = json.c_str();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = run(
        options, [](int frame) {
            // The callback's count is not the number of timed frames: Escape queued at count 6
            // ends the run with 4 of them.
            if (frame == 6) scripted::queue(MSG_KEY_DOWN, VK_ESCAPE);
        },
        0);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // Stopping early counts as a failure, yet the summary is still printed and the JSON file still
    // written. Both say that the run was cut short.
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("the benchmark was stopped after 4 of 1000 timed frames"),
              std::string::npos)
        << err;
    EXPECT_NE(out.find("frames   4 (after 0 warm-up frames), stopped before the end\n"),
              std::string::npos)
        << out;
    // Nothing was stored in this test, so 512 is the view size of a first run.
    EXPECT_NE(out.find("settings view size 512, "), std::string::npos) << out;
    const std::string summary = readText(json);
    EXPECT_NE(summary.find("\"stopped\": true"), std::string::npos) << summary;
}

// Any stored corner with any --size: the run's window gets the size asked for, with no
// arithmetic past the integers' range, and the store keeps what it held.
TEST_F(RunOptions, SizeBesideAStoredCornerFarOutNeverOverflows) {
    // Each axis is judged by itself: a usable 10 or 100 is kept while the other coordinate falls
    // back to 0. In the second case 0x7ffffe00 + 640 would pass the largest int by 129. In the
    // last one the top plus 480 still fits and yet gives 0, so the fallback is not limited to sums
    // that overflow.
    const struct {
        int left, top;
        const char* window;
    } cases[] = {
        {0x7fffffff, 0x7fffffff, "createWindow Demo \"Title\" overlapped 0,0 640x480"},
        {0x7ffffe00, 10, "createWindow Demo \"Title\" overlapped 0,10 640x480"},
        {-0x7fffffff - 1, 0, "createWindow Demo \"Title\" overlapped 0,0 640x480"},
        {100, 0x7ffffd00, "createWindow Demo \"Title\" overlapped 100,0 640x480"},
    };
    for (const auto& c : cases) {
        // Starts every case afresh. TearDown comes first because the framework has already called
        // SetUp once.
        TearDown();
        SetUp();
        storeWindow(c.left, c.top, 800, 600, 0);
        CommandLine options;
        options.width = 640;
        options.height = 480;
        EXPECT_EQ(run(options), 0);
        EXPECT_GE(scripted::findLog(c.window), 0) << c.left << ", " << c.top << ": "
                                                  << ::testing::PrintToString(scripted::log());
        // The correction is for the window alone; the far corner stays in the store as it was.
        EXPECT_EQ(stored("WindowedLeft"), c.left);
        EXPECT_EQ(stored("WindowedTop"), c.top);
    }
}

// --view-size is for this run: the run draws at that size, the store keeps its own.
TEST_F(RunOptions, ViewSizeIsForThisRunAndTheStoreKeepsItsOwn) {
    storeSetting("ViewSize", VIEW_SIZE_512);
    CommandLine options;
    options.viewSize = VIEW_SIZE_CHOICE_WINDOW;
    // Stays -1 if no frame ever ran, which the check below would then report.
    int during = -1;
    EXPECT_EQ(run(options, [&](int frame) {
                  if (frame == 1) during = ViewSize;
              }),
              0);
    // ViewSize is read during the run, since the store by itself could not show what the run used.
    EXPECT_EQ(during, VIEW_SIZE_WINDOW);
    EXPECT_EQ(stored("ViewSize"), VIEW_SIZE_512);
}

TEST_F(RunOptions, PathsThatCannotBePlayedAreRefusedBeforeAnyWindow) {
    // The bad value sits in the second record, and the message counts records from 1: "record 2 of
    // 2".
    std::string nan = cameraPath({{{1, 2, 3}, {0, 0, 0}}, {{NAN, 0, 0}, {0, 0, 0}}});
    ASSERT_EQ(0, mkfifo((folder + "/pipe.path").c_str(), 0644));
    ASSERT_EQ(0, mkdir((folder + "/folder.path").c_str(), 0755));
    // bytes matters only where create is true. The other names are missing on purpose, were made
    // just above or belong to the system. 50 bytes is two records and 2 bytes over; 20 bytes is
    // less than one record and has its own message.
    const struct {
        const char* name;
        std::string bytes;
        bool create;
        const char* reason;
    } cases[] = {
        {"missing.path", "", false, "no such file"},
        {"empty.path", "", true, "the file is empty"},
        {"short.path", std::string(50, '\0'),
         true, "50 bytes is not a whole number of 24-byte camera records"},
        {"tiny.path", std::string(20, '\0'), true,
         "20 bytes is less than one 24-byte camera record"},
        {"nan.path", nan, true, "record 2 of 2 holds a value that is not a finite number"},
        {"pipe.path", "", false, "it is not a regular file"}, // never waits for a writer
        {"folder.path", "", false, "it is a folder"},
        {"/proc/self/mem", "", false, "its size cannot be measured"},
    };
    for (const auto& c : cases) {
        // A name that starts with a slash is used as it stands; the others go into the temporary
        // folder.
        std::string path = c.name[0] == '/' ? c.name : folder + "/" + c.name;
        if (c.create) writeBytes(path, c.bytes);
        Benchmark benchmark;
        String error;
        EXPECT_FALSE(loadBenchmarkPath(path.c_str(), benchmark, error)) << c.name;
        EXPECT_EQ(std::string(error.data), "cannot play " + path + ": " + c.reason);
        // A refused path leaves no records behind, so the caller has nothing to play or free.
        EXPECT_EQ(benchmark.records, nullptr);
    }
    // short.path is still there from the loop above. This time it goes through a whole run, where
    // the reason is printed behind "dof: " and the exit code is 1.
    std::string path = folder + "/short.path";
    CommandLine options;
    options.benchmarkPath = path.c_str();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(options), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("dof: cannot play " + path), std::string::npos) << err;
    EXPECT_LT(scripted::findLog("createWindow"), 0);
    EXPECT_LT(scripted::findLog("errorBox"), 0) << "a benchmark never waits on a box";
}

// The installed launcher runs the program in the user's working folder (--data): a
// relative path that is not in the current folder is found there too.
TEST_F(RunOptions, ARelativePathIsLookedForInTheWorkingFolderToo) {
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    ASSERT_EQ(0, mkdir((folder + "/work").c_str(), 0755));
    writeBytes(folder + "/work/flight.path", cameraPath({{{1, 2, 3}, {0, 0, 0}}}));
    // With this as the current folder the plain name is not found, as the file lies one level down
    // in work. Only the second lookup can succeed.
    ASSERT_EQ(0, chdir(folder.c_str()));
    Benchmark found;
    String error;
    EXPECT_TRUE(findBenchmarkPath("flight.path", (folder + "/work").c_str(), found, error))
        << error.data;
    EXPECT_EQ(1u, found.recordCount);
    Benchmark missing;
    EXPECT_FALSE(findBenchmarkPath("other.path", (folder + "/work").c_str(), missing, error));
    // When both places fail, the message names both folders in the order they were tried.
    EXPECT_EQ("cannot play other.path: no such file in " + folder + " nor in " + folder + "/work",
              std::string(error.data));
    // Without a working folder of its own, the current folder's answer stands.
    EXPECT_FALSE(findBenchmarkPath("other.path", nullptr, missing, error));
    EXPECT_EQ("cannot play other.path: no such file", std::string(error.data));
    // Goes back before TearDown removes the folder the process is standing in.
    ASSERT_EQ(0, chdir(here));
}

TEST_F(RunOptions, BenchmarkFailuresArePrintedNeverShownInABox) {
    app->failLoad = true;
    // Two messages in one text. Each line must get its own "dof: " in the output, and the exact
    // comparison allows nothing else on stderr.
    app->loadError = "Couldn't load \"a.dds\"\nCouldn't load \"b.dds\"";
    CommandLine options = benchmarkOf(10, 0);
    testing::internal::CaptureStderr();
    // No close is queued, so the run has to end by itself.
    EXPECT_NE(run(options, nullptr, 0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "dof: Couldn't load \"a.dds\"\ndof: Couldn't load \"b.dds\"\n");
    EXPECT_LT(scripted::findLog("errorBox"), 0);
}

TEST_F(RunOptions, ALevelRefusedAtInitIsPrintedInABenchmarkAndBoxedOtherwise) {
    const char* refused = "The level \"../Models/Quarnel/Map.vorn\" is damaged: too short";
    app->failInit = true;
    app->initError = refused;
    CommandLine options = benchmarkOf(10, 0);
    testing::internal::CaptureStderr();
    // The same refusal is tried twice: here as a benchmark, which prints it, and below as a plain
    // start, which shows it in a box.
    EXPECT_EQ(run(options, nullptr, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("dof: ") + refused + "\n");
    EXPECT_LT(scripted::findLog("errorBox"), 0) << "a benchmark never waits on a box";
    EXPECT_LT(scripted::findLog("createWindow"), 0);

    // Collected errors and the log outlast a run. Without clearing them, the first refusal could
    // turn up in the second run's box.
    clearErrors();
    scripted::log().clear();
    delete appInstance; // not deleted by a start that ended before the windows
    appInstance = app = new TestApplication();
    app->failInit = true;
    app->initError = refused;
    EXPECT_EQ(run(CommandLine(), nullptr, 0), 1);
    auto boxes = scripted::logLines("errorBox");
    ASSERT_EQ(boxes.size(), 1u);
    // The box text ends with a line break after the message, so the expected string has one before
    // the closing quote.
    EXPECT_EQ(boxes[0], std::string("errorBox \"Error\" \"") + refused + "\n\"");
}

TEST_F(RunOptions, OutputFilesThatCannotBeWrittenAreRefusedBeforeAnyWindow) {
    // Both paths are named variables because the cases keep only pointers into them.
    const std::string missingFolder = folder + "/none/times.csv";
    const std::string aFolder = folder + "/out";
    ASSERT_EQ(mkdir(aFolder.c_str(), 0700), 0);
    // A null path means that this output is not asked for, so each case tests one file: one in a
    // folder that does not exist, the other a name already taken by a folder. The reasons are the
    // system's own error texts.
    struct Case {
        const char* csv;
        const char* json;
        std::string line;
    } cases[] = {
        {missingFolder.c_str(), nullptr,
         "dof: cannot write " + missingFolder + ": No such file or directory\n"},
        {nullptr, aFolder.c_str(), "dof: cannot write " + aFolder + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        scripted::log().clear();
        CommandLine options = benchmarkOf(10, 0);
        options.csvPath = c.csv;
        options.jsonPath = c.json;
        testing::internal::CaptureStderr();
        // The second round needs no new application: a start refused this early leaves appInstance
        // in place, and the fixture deletes it at the end.
        EXPECT_EQ(run(options, nullptr, 0), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_LT(scripted::findLog("createWindow"), 0) << c.line;
    }
}

// The result is an exit code, 0 after help and 2 after an error, or -1 when there is no reason to
// exit. Help goes to stdout, while an error goes to stderr with the same usage text behind it.
TEST(ReadCommandLine, HelpExitsZeroAndErrorsExitTwoWithTheUsage) {
    const char* help[] = {"dof", "--help"};
    const char* bogus[] = {"dof", "--bogus"};
    const char* none[] = {"dof"};
    CommandLine options;
    testing::internal::CaptureStdout();
    EXPECT_EQ(readCommandLine(2, help, options), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), commandLineUsage);
    testing::internal::CaptureStderr();
    EXPECT_EQ(readCommandLine(2, bogus, options), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("dof: unknown option --bogus\n") + commandLineUsage);
    EXPECT_EQ(readCommandLine(1, none, options), -1);
}

} // namespace
