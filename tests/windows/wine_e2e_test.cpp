// dof.exe from the Windows download as a user meets it, under Wine in a virtual X server:
// driven only by keys, checked through what a user sees (windows, screenshots on the
// desktop, console replies pasted from the clipboard, demo.log, the registry as
// `reg query` shows it, the exit status).
#include "wine_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <sys/stat.h>

using namespace e2e;

namespace {

#define START_OR_FAIL(session)                                                                     \
    ASSERT_TRUE(session.ready()) << session.problem();                                             \
    ASSERT_TRUE(session.start());                                                                  \
    ASSERT_FALSE(session.dof.waitForWindow("^800x600$").empty()) << session.dof.output()

// With DOF_PICTURES set, a screenshot is kept there under the given name.
void keepPicture(const std::string& path, const std::string& name) {
    const char* folder = std::getenv("DOF_PICTURES");
    if (folder) capture({"cp", path, std::string(folder) + "/" + name}, {}, 20);
}

bool parseTriple(const std::vector<std::string>& reply, double v[3]) {
    return reply.size() == 1 &&
           std::sscanf(reply[0].c_str(), "%lf, %lf, %lf", &v[0], &v[1], &v[2]) == 3;
}

TEST(FirstRun, OpensAn800x600WindowAndTheRegistryThenHoldsEverySetting) {
    WineSession s;
    START_OR_FAIL(s);
    std::string window = s.dof.waitForWindow("^800x600$", 10);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.dof.desktop.windowGeometry(window, x, y, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    ASSERT_TRUE(s.dof.quit());
    EXPECT_EQ(s.dof.process.exitCode(), 0) << s.dof.output();
    std::map<std::string, int> values = s.registry();
    const std::map<std::string, int> defaults = {
        {"MouseSpeed", 5}, {"InvertMouse", 1}, {"ShowFPS", 1},     {"Fullscreen", 0},
        {"Width", 1024},   {"Height", 768},    {"RefreshRate", 85}};
    for (const auto& d : defaults)
        EXPECT_EQ(values.count(d.first) ? values[d.first] : -999, d.second) << d.first;
    for (const char* name :
         {"WindowedLeft", "WindowedRight", "WindowedTop", "WindowedBottom", "VSync",
          "ScreenshotFormat", "ViewSize", "RefineWhenStill", "AntiAliasing", "WindowedMaximized"})
        EXPECT_EQ(values.count(name), 1u) << name;
    EXPECT_EQ(values.size(), 17u) << "every setting, each a REG_DWORD";
    EXPECT_EQ(values["WindowedRight"] - values["WindowedLeft"], 800);
    EXPECT_EQ(values["WindowedBottom"] - values["WindowedTop"], 600);
    // The caption stays on the screen: the client area lies below and right of the corner.
    EXPECT_GE(values["WindowedLeft"], 0);
    EXPECT_GT(values["WindowedTop"], 0);
}

TEST(Settings, FrameRateTurnedOffStaysOffAfterARestart) {
    WineSession s;
    START_OR_FAIL(s);
    s.dof.desktop.key("space");
    ASSERT_TRUE(s.dof.quit());
    EXPECT_EQ(s.registry()["ShowFPS"], 0);
    int left = s.registry()["WindowedLeft"], top = s.registry()["WindowedTop"];
    ASSERT_TRUE(s.start());
    std::string window = s.dof.waitForWindow("^800x600$");
    ASSERT_FALSE(window.empty()) << s.dof.output();
    ASSERT_TRUE(s.dof.quit());
    std::map<std::string, int> values = s.registry();
    EXPECT_EQ(values["ShowFPS"], 0);
    EXPECT_EQ(values["WindowedLeft"], left) << "the window moved between runs";
    EXPECT_EQ(values["WindowedTop"], top);
}

TEST(Fullscreen, AltEnterSwitchesToFullscreenAndBack) {
    WineSession s;
    START_OR_FAIL(s);
    s.dof.desktop.key("alt+Return");
    std::string full = s.dof.waitForWindow("^1024x768$", 60);
    ASSERT_FALSE(full.empty()) << s.dof.output();
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(s.dof.desktop.windowGeometry(full, x, y, w, h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    s.dof.desktop.key("alt+Return");
    ASSERT_FALSE(s.dof.waitForWindow("^800x600$", 60).empty()) << s.dof.output();
    ASSERT_TRUE(s.dof.quit());
    EXPECT_EQ(s.dof.process.exitCode(), 0);
    std::map<std::string, int> values = s.registry();
    EXPECT_EQ(values["Fullscreen"], 0);
    EXPECT_EQ(values["WindowedRight"] - values["WindowedLeft"], 800)
        << "the windowed place was kept";
}

// A place saved on a larger desktop (or edited by hand) lies off this 1280x1024 one: the
// window opens on the screen instead, Escape reaches it, and the place it got is saved.
TEST(WindowPlace, APlaceOffTheScreenOpensTheWindowOnIt) {
    WineSession s;
    ASSERT_TRUE(s.ready()) << s.problem();
    for (const auto& v : std::vector<std::pair<const char*, int>>{
             {"WindowedLeft", 3000}, {"WindowedTop", 2000}, {"WindowedRight", 3800},
             {"WindowedBottom", 2600}})
        s.wine({"reg", "add", "HKCU\\Software\\Ombrix", "/v", v.first, "/t", "REG_DWORD", "/d",
                std::to_string(v.second), "/f"});
    START_OR_FAIL(s);
    std::string window = s.dof.waitForWindow("^800x600$", 10);
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(s.dof.desktop.windowGeometry(window, x, y, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, 1280) << "the window is off the screen";
    EXPECT_LE(y + h, 1024) << "the window is off the screen";
    s.dof.wait(1.0);
    Screenshot shot = s.dof.screenshot();
    EXPECT_TRUE(shot.ok());
    keepPicture(s.dof.home.desktop() + "/Screenshot00.tga", "wine-off-screen-place.tga");
    ASSERT_TRUE(s.dof.quit()) << "Escape did not reach the window";
    EXPECT_EQ(s.dof.process.exitCode(), 0);
    std::map<std::string, int> values = s.registry();
    EXPECT_LT(values["WindowedLeft"], 1280 - 160);
    EXPECT_LT(values["WindowedTop"], 1024 - 100);
    EXPECT_EQ(values["WindowedRight"] - values["WindowedLeft"], 800);
}

// Stored maximised (as a quit while maximised leaves it): the window comes back
// maximised, and quitting keeps the normal place, not the maximised area.
TEST(WindowPlace, AMaximisedWindowKeepsItsNormalPlace) {
    WineSession s;
    ASSERT_TRUE(s.ready()) << s.problem();
    for (const auto& v : std::vector<std::pair<const char*, int>>{{"WindowedLeft", 200},
                                                                   {"WindowedTop", 150},
                                                                   {"WindowedRight", 840},
                                                                   {"WindowedBottom", 630},
                                                                   {"WindowedMaximized", 1}})
        s.wine({"reg", "add", "HKCU\\Software\\Ombrix", "/v", v.first, "/t", "REG_DWORD", "/d",
                std::to_string(v.second), "/f"});
    ASSERT_TRUE(s.start());
    std::string window = s.dof.waitForWindow("^[0-9]+x[0-9]+$", 120);
    ASSERT_FALSE(window.empty()) << s.dof.output();
    // The caption is the client size, as the program sees it (without a window manager
    // the X window itself keeps its size).
    std::string title;
    ASSERT_TRUE(waitFor(30, [&] {
        title = s.dof.desktop.windowName(window);
        return std::atoi(title.c_str()) > 1000;
    })) << "not maximised: " << title;
    ASSERT_TRUE(s.dof.quit());
    std::map<std::string, int> values = s.registry();
    EXPECT_EQ(values["WindowedLeft"], 200);
    EXPECT_EQ(values["WindowedTop"], 150);
    EXPECT_EQ(values["WindowedRight"], 840);
    EXPECT_EQ(values["WindowedBottom"], 630);
    EXPECT_EQ(values["WindowedMaximized"], 1);
}

// Alt+F4 closes the window as its close button does: the program ends normally and saves.
TEST(Keys, AltF4ClosesTheWindowAndTheSettingsAreSaved) {
    WineSession s;
    START_OR_FAIL(s);
    s.dof.desktop.key("space"); // a change to save
    s.dof.wait(0.5);
    s.dof.desktop.key("alt+F4");
    ASSERT_TRUE(s.dof.process.waitExit(60)) << "Alt+F4 did not close the window";
    EXPECT_EQ(s.dof.process.exitCode(), 0) << s.dof.output();
    EXPECT_EQ(s.registry()["ShowFPS"], 0);
}

TEST(Console, SetposThenPosAnswersThroughTheClipboard) {
    WineSession s;
    START_OR_FAIL(s);
    EXPECT_EQ(s.dof.command("setpos 1, -2, 3"), std::vector<std::string>{"Command OK"});
    EXPECT_EQ(s.dof.command("pos"), std::vector<std::string>{"1, -2, 3"});
    EXPECT_EQ(s.dof.command("setposition"), std::vector<std::string>{"Unknown command"});
    ASSERT_TRUE(s.dof.quit());
}

TEST(Screenshots, F9WritesTheFrameToTheDesktopFolder) {
    WineSession s;
    START_OR_FAIL(s);
    s.dof.wait(1.0);
    Screenshot shot = s.dof.screenshot();
    ASSERT_TRUE(shot.ok()) << "no Screenshot00.tga in " << s.dof.home.desktop();
    EXPECT_EQ(shot.width, 800);
    EXPECT_EQ(shot.height, 600);
    EXPECT_GT(shot.meanLuminance(), 10) << "the frame is black";
    EXPECT_GT(shot.sharpness(0, 0.15, 1, 1), 0.5) << "the frame is flat";
    Screenshot second = s.dof.screenshot();
    EXPECT_TRUE(second.ok()) << "no Screenshot01.tga";
    ASSERT_TRUE(s.dof.quit());
}

// A data file missing from the download (a texture, the level itself) is an error box
// naming it and a non-zero exit, never a black void that exits 0.
TEST(BadData, AMissingTextureOrLevelShowsTheErrorBoxAndExitsNonZero) {
    struct Case {
        const char* folder; // a link of the private tree, below the Dof folder's parent
        const char* file;   // inside it
    } cases[] = {{"Textures", "floor6.dds"}, {"Models", "Quarnel/Map.vorn"}};
    for (const Case& c : cases) {
        WineSession s;
        ASSERT_TRUE(s.ready()) << s.problem();
        // The private tree's link becomes a folder of links without the file.
        int code = -1;
        capture({"sh", "-c",
                 "set -e; cd \"$1\"/..; src=$(readlink -f \"$2\"); rm \"$2\"; cp -rs \"$src\" "
                 "\"$2\"; rm \"$2/$3\"",
                 "sh", s.dof.dofDir, c.folder, c.file},
                {}, 30, &code);
        ASSERT_EQ(code, 0) << c.file;
        ASSERT_TRUE(s.start());
        std::string box = s.dof.waitForWindow("^Error$", 120);
        ASSERT_FALSE(box.empty()) << c.file << ": " << s.dof.output();
        s.dof.desktop.focus(box);
        s.dof.desktop.key("Return");
        ASSERT_TRUE(s.dof.process.waitExit(60)) << "the program did not end after the error box";
        EXPECT_NE(s.dof.process.exitCode(), 0) << c.file;
        EXPECT_LT(s.dof.process.exitCode(), 128) << "the program crashed";
        std::string name = std::string(c.file).substr(std::string(c.file).rfind('/') + 1);
        EXPECT_NE(s.dof.output().find(name), std::string::npos) << s.dof.output();
    }
}

size_t logFrames(const std::string& log) {
    size_t frames = 0;
    for (size_t p = 0; (p = log.find("\r\n", p)) != std::string::npos; p += 2)
        if (log.compare(p - 1, 1, "]") != 0) frames++;
    return frames;
}

TEST(CameraPath, RecordAndPlayBackWritesDemoLog) {
    WineSession s;
    START_OR_FAIL(s);
    // The download's Dof folder is the data tree itself: its data files are never written.
    EXPECT_EQ(s.dof.command("demorec LightMap.dds"),
              (std::vector<std::string>{"Error recording demo",
                                        "Cannot write LightMap.dds: it is one of the program's "
                                        "data files"}));
    const std::vector<std::string> intoModels = s.dof.command("demorec ..\\Models\\new.path");
    ASSERT_EQ(intoModels.size(), 2u);
    EXPECT_EQ(intoModels[1].rfind("Cannot write ..\\Models\\new.path: it would be written into "
                                  "the program's data in ",
                                  0),
              0u)
        << intoModels[1];
    EXPECT_EQ(s.dof.command("demorec flight.path"),
              std::vector<std::string>{"Demo recording initialized"});
    s.dof.desktop.keyDown("Up");
    s.dof.wait(0.8);
    s.dof.desktop.keyUp("Up");
    EXPECT_EQ(s.dof.command("demostop"), std::vector<std::string>{"Demo recording stopped"});
    std::string path = readFile(s.dof.dofDir + "/flight.path");
    EXPECT_GT(path.size(), 24u);
    EXPECT_EQ(path.size() % 24, 0u);
    EXPECT_EQ(s.dof.command("demoplay flight.path"),
              std::vector<std::string>{"Demo play initialized"});
    s.dof.wait(3.0);
    EXPECT_EQ(s.dof.command("demostop"), std::vector<std::string>{"Demo play stopped"});
    std::string log = readFile(s.dof.dofDir + "/demo.log");
    EXPECT_EQ(log.rfind("[Beginning of demo]\r\n", 0), 0u) << log.substr(0, 80);
    EXPECT_GT(logFrames(log), 3u);
    double p[3];
    ASSERT_TRUE(parseTriple(s.dof.command("pos"), p));
    bool onThePath = false;
    for (size_t i = 0; i + 24 <= path.size(); i += 24) {
        float r[3];
        std::memcpy(r, path.data() + i, 12);
        onThePath = onThePath || std::hypot(p[0] - r[0], p[1] - r[1], p[2] - r[2]) < 0.01;
    }
    EXPECT_TRUE(onThePath) << p[0] << ", " << p[1] << ", " << p[2];
    ASSERT_TRUE(s.dof.quit());
}

// The same data on the same renderer gives the same picture as the Linux program: the
// start view, a few seconds in (the focus has settled), without the frame-rate text.
TEST(Picture, StartViewMatchesTheLinuxBuild) {
    Screenshot shots[2];
    {
        DofSession native(DOF_DEMO_ROOT);
        writeSettings(native.home, {{"ShowFPS", 0}});
        ASSERT_TRUE(native.start());
        ASSERT_FALSE(native.waitForWindow("^800x600$").empty()) << native.output();
        native.wait(6);
        shots[0] = native.screenshot();
        keepPicture(native.home.desktop() + "/Screenshot00.tga", "linux-start.tga");
        ASSERT_TRUE(native.quit());
    }
    {
        WineSession s;
        ASSERT_TRUE(s.ready()) << s.problem();
        s.wine({"reg", "add", "HKCU\\Software\\Ombrix", "/v", "ShowFPS", "/t", "REG_DWORD", "/d",
                "0", "/f"});
        ASSERT_TRUE(s.start());
        ASSERT_FALSE(s.dof.waitForWindow("^800x600$").empty()) << s.dof.output();
        s.dof.wait(6);
        shots[1] = s.dof.screenshot();
        keepPicture(s.dof.home.desktop() + "/Screenshot00.tga", "wine-start.tga");
        ASSERT_TRUE(s.dof.quit());
    }
    ASSERT_TRUE(shots[0].ok() && shots[1].ok());
    ASSERT_EQ(shots[0].width, shots[1].width);
    ASSERT_EQ(shots[0].height, shots[1].height);
    double sum = 0;
    for (size_t i = 0; i < shots[0].rgb.size(); i++)
        sum += std::abs((int)shots[0].rgb[i] - (int)shots[1].rgb[i]);
    double mean = sum / (double)shots[0].rgb.size();
    std::printf("mean absolute difference of the start views: %.3f of 255\n", mean);
    EXPECT_GT(shots[1].meanLuminance(), 10) << "the frame is black";
    EXPECT_LT(mean, 2.0) << "the Windows program draws another picture";
}

// Started as a shortcut without "Start in" or the Run box starts it: the working folder is
// another one, and the program finds its data around itself.
TEST(StartFromAnotherFolder, TheLevelIsDrawnAndCameraPathsGoBesideTheProgram) {
    WineSession s;
    ASSERT_TRUE(s.ready()) << s.problem();
    std::string elsewhere = s.dof.home.path() + "/elsewhere";
    capture({"mkdir", "-p", elsewhere}, {}, 20);
    std::ofstream(s.dof.dofDir + "/dof-from-elsewhere")
        << "#!/bin/sh\ncd \"" << elsewhere << "\" && exec \"" << std::getenv("DOF_WITH_WINE")
        << "\" \"" << s.dof.dofDir << "/dof.exe\" \"$@\"\n";
    chmod((s.dof.dofDir + "/dof-from-elsewhere").c_str(), 0755);
    ASSERT_TRUE(s.dof.start(s.dof.dofDir + "/dof-from-elsewhere"));
    ASSERT_FALSE(s.dof.waitForWindow("^800x600$").empty()) << s.dof.output();
    s.dof.wait(1.0);
    Screenshot shot = s.dof.screenshot();
    ASSERT_TRUE(shot.ok()) << s.dof.output();
    EXPECT_GT(shot.meanLuminance(), 10) << "the frame is black";
    EXPECT_GT(shot.sharpness(0, 0.15, 1, 1), 0.5) << "the frame is flat";
    keepPicture(s.dof.home.desktop() + "/Screenshot00.tga", "wine-from-elsewhere.tga");
    EXPECT_EQ(s.dof.command("demorec moved.path"),
              std::vector<std::string>{"Demo recording initialized"});
    EXPECT_EQ(s.dof.command("demostop"), std::vector<std::string>{"Demo recording stopped"});
    ASSERT_TRUE(s.dof.quit());
    EXPECT_EQ(s.dof.process.exitCode(), 0) << s.dof.output();
    EXPECT_TRUE(fileExists(s.dof.dofDir + "/moved.path"));
    EXPECT_FALSE(fileExists(elsewhere + "/moved.path"));
}

// A user named Michał whose downloads folder is "Загрузки": the data tree unzipped there and
// given with --data, the desktop under the user's name. Wine hands the program the
// arguments and the folders as the system has them (a UTF-8 locale on this side).
TEST(UnicodePaths, DataUnderACyrillicFolderAndADesktopUnderAPolishName) {
    WineSession s;
    ASSERT_TRUE(s.ready()) << s.problem();
    const std::string downloads = s.dof.home.path() + "/\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8";
    const std::string desktop = s.dof.home.path() + "/Micha\xc5\x82/Desktop";
    int code = -1;
    capture({"sh", "-c", "set -e; mkdir -p \"$2\" \"$3\"; cp -rs \"$1\"/.. \"$2/ombrix\"",
             "sh", s.dof.dofDir, downloads, desktop},
            {}, 30, &code);
    ASSERT_EQ(code, 0);
    const char* withWine = std::getenv("DOF_WITH_WINE");
    std::vector<std::string> env = s.dof.display.env();
    env.push_back("LANG=C.UTF-8");
    const std::string shellFolders =
        "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    // The prefix's own desktop value goes back afterwards: the later cases save there.
    std::string before = capture({withWine, "reg", "query", shellFolders, "/v", "Desktop"}, env, 120);
    std::string type, value;
    {
        size_t at = before.find("REG_");
        size_t end = before.find_first_of("\r\n", at);
        if (at != std::string::npos) {
            std::istringstream fields(before.substr(at, end - at));
            fields >> type;
            std::getline(fields >> std::ws, value);
        }
    }
    struct Restore {
        std::function<void()> run;
        ~Restore() { run(); }
    } restore{[&] {
        if (type.empty())
            capture({withWine, "reg", "delete", shellFolders, "/v", "Desktop", "/f"}, env, 120);
        else
            capture({withWine, "reg", "add", shellFolders, "/v", "Desktop", "/t", type, "/d", value,
                     "/f"},
                    env, 120);
    }};
    capture({withWine, "reg", "add", shellFolders, "/v", "Desktop", "/t", "REG_EXPAND_SZ", "/d",
             "Z:" + desktop, "/f"},
            env, 120, &code);
    ASSERT_EQ(code, 0);
    std::ofstream(s.dof.dofDir + "/dof-utf8")
        << "#!/bin/sh\nLANG=C.UTF-8 exec \"" << withWine << "\" ./dof.exe \"$@\"\n";
    chmod((s.dof.dofDir + "/dof-utf8").c_str(), 0755);
    ASSERT_TRUE(s.dof.start(s.dof.dofDir + "/dof-utf8", {"--data", "Z:" + downloads + "/ombrix/Dof"}));
    ASSERT_FALSE(s.dof.waitForWindow("^800x600$").empty()) << s.dof.output();
    EXPECT_EQ(s.dof.command("demorec flight2.path"),
              std::vector<std::string>{"Demo recording initialized"});
    EXPECT_EQ(s.dof.command("demostop"), std::vector<std::string>{"Demo recording stopped"});
    s.dof.desktop.key("F9");
    bool shot = waitFor(30, [&] { return fileExists(desktop + "/Screenshot00.tga"); });
    keepPicture(desktop + "/Screenshot00.tga", "wine-unicode-paths.tga");
    ASSERT_TRUE(s.dof.quit());
    EXPECT_EQ(s.dof.process.exitCode(), 0) << s.dof.output();
    EXPECT_TRUE(fileExists(downloads + "/ombrix/Dof/flight2.path")) << "the camera path";
    EXPECT_TRUE(shot) << "no Screenshot00.tga in " << desktop << "\n" << s.dof.output();
}

// imgconv.exe takes its file names from the wide command line too.
TEST(UnicodePaths, ImgconvConvertsAPictureInACyrillicFolder) {
    WineSession s;
    ASSERT_TRUE(s.ready()) << s.problem();
    const std::string folder = s.dof.home.path() + "/\xd0\x9a\xd0\xb0\xd1\x80\xd1\x82\xd0\xb8\xd0\xbd\xd0\xba\xd0\xb8";
    int code = -1;
    capture({"sh", "-c", "mkdir -p \"$1\" && cp \"$2\" \"$1/\xd0\xb2\xd1\x81\xd0\xbf\xd1\x8b\xd1\x88\xd0\xba\xd0\xb0.tga\"", "sh",
             folder, WineSession::distFolder() + "/Textures/Particle.tga"},
            {}, 20, &code);
    ASSERT_EQ(code, 0);
    const std::string in = "Z:" + folder + "/\xd0\xb2\xd1\x81\xd0\xbf\xd1\x8b\xd1\x88\xd0\xba\xd0\xb0.tga";
    const std::string out = "Z:" + folder + "/\xd0\xb2\xd1\x81\xd0\xbf\xd1\x8b\xd1\x88\xd0\xba\xd0\xb0.dds";
    const char* withWine = std::getenv("DOF_WITH_WINE");
    std::vector<std::string> env = {"LANG=C.UTF-8"};
    const std::string imgconv = WineSession::distFolder() + "/imgconv.exe";
    capture({withWine, imgconv, in, out}, env, 120, &code);
    EXPECT_EQ(code, 0);
    std::string info = capture({withWine, imgconv, "--info", out}, env, 120, &code);
    EXPECT_EQ(code, 0) << info;
    EXPECT_NE(info.find("128x128"), std::string::npos) << info;
}

// From a command prompt: dof-cli.exe waits for the program and passes its output and its
// exit status on (what %ERRORLEVEL% then says), the options with a path outside the ANSI
// code page included.
TEST(ConsoleCompanion, PassesTheOutputAndTheExitStatusThrough) {
    WineSession s;
    ASSERT_TRUE(s.ready()) << s.problem();
    const std::string folder = s.dof.home.path() + "/\xd0\x9f\xd1\x83\xd1\x82\xd1\x8c";
    capture({"sh", "-c", "mkdir -p \"$1\" && cp \"$2\" \"$1/\xd0\x9f\xd0\xbe\xd0\xbb\xd1\x91\xd1\x82.path\"",
             "sh", folder, s.dof.dofDir + "/flight.path"},
            {}, 20);
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* output;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: dof"},
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{"--benchmark", "Z:" + folder + "/\xd0\x9f\xd0\xbe\xd0\xbb\xd1\x91\xd1\x82.path", "--frames",
          "5", "--warmup", "0"},
         0,
         "median"},
    };
    const char* withWine = std::getenv("DOF_WITH_WINE");
    for (const Case& c : cases) {
        std::string program = "Z:" + s.dof.dofDir + "/dof-cli.exe";
        for (char& ch : program)
            if (ch == '/') ch = '\\';
        std::vector<std::string> argv = {withWine, "cmd", "/c", program};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        argv.push_back("2>&1"); // the error lines too, as cmd shows them
        std::vector<std::string> env = s.dof.display.env();
        env.push_back("LANG=C.UTF-8");
        int code = -1;
        std::string output = capture(argv, env, 300, &code);
        EXPECT_EQ(code, c.exitCode) << c.arguments[0] << ": " << output;
        EXPECT_NE(output.find(c.output), std::string::npos) << c.arguments[0] << ": " << output;
    }
}

} // namespace
