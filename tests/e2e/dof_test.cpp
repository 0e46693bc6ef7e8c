// The real program as a user meets it: started in a virtual X server, driven only by
// keys, checked only through what a user can see (window, screenshots, console replies
// pasted from the clipboard, demo.log, the settings file, the exit status).
#include "dof_session.h"
#include "scene/bsp_tree.h"
#include "scene/lightmap_layout.h"
#include "scene/model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <signal.h>
#include <sys/stat.h>

using namespace e2e;

namespace {

const std::string demoRoot = DOF_DEMO_ROOT;

std::map<std::string, int> settingsOf(const ScratchHome& home) {
    std::map<std::string, int> values;
    for (const auto& v : readSettings(home)) values[v.first] = v.second;
    return values;
}

bool parseTriple(const std::vector<std::string>& reply, double v[3]) {
    return reply.size() == 1 && std::sscanf(reply[0].c_str(), "%lf, %lf, %lf", &v[0], &v[1], &v[2]) == 3;
}

// Replaces the link to a data folder of the private tree by a folder of links to its
// files, leaving `hidden` out and putting `replacement` (when not empty) in its place.
void alterDataFile(DofSession& s, const std::string& folder, const std::string& relative,
                   const std::string& replacement) {
    std::string root = s.dofDir + "/..";
    capture({"sh", "-c",
             "set -e; cd \"$1\"; src=$(readlink -f \"$2\"); rm \"$2\"; cp -rs \"$src\" \"$2\"; rm \"$2/$3\"",
             "sh", root, folder, relative},
            {}, 30);
    if (!replacement.empty()) std::ofstream(root + "/" + folder + "/" + relative, std::ios::binary) << replacement;
}

std::string startAndWait(DofSession& s, const char* title = "^800x600$") {
    if (!s.start()) return "";
    return s.waitForWindow(title);
}

} // namespace

TEST(FirstRun, OpensAn800x600WindowAndSavesTheElevenSettings) {
    DofSession s(demoRoot);
    std::string window = startAndWait(s);
    ASSERT_FALSE(window.empty()) << s.output();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(s.desktop.windowGeometry(window, x, y, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.process.exitCode(), 0) << s.output();
    std::map<std::string, int> values = settingsOf(s.home);
    const std::map<std::string, int> defaults = {{"MouseSpeed", 5}, {"InvertMouse", 1}, {"ShowFPS", 1},
                                                 {"Fullscreen", 0}, {"Width", 1024},    {"Height", 768},
                                                 {"RefreshRate", 85}};
    for (const auto& d : defaults) EXPECT_EQ(values.count(d.first) ? values[d.first] : -999, d.second) << d.first;
    for (const char* name : {"WindowedLeft", "WindowedRight", "WindowedTop", "WindowedBottom"})
        EXPECT_EQ(values.count(name), 1u) << name;
    EXPECT_EQ(values["WindowedRight"] - values["WindowedLeft"], 800);
    EXPECT_EQ(values["WindowedBottom"] - values["WindowedTop"], 600);
}

// A place saved on a larger desktop lies off this 1280x1024 screen: the window opens on it
// instead, Escape reaches it, and the place it got is saved.
TEST(WindowPlace, APlaceOffTheScreenOpensTheWindowOnIt) {
    DofSession s(demoRoot);
    writeSettings(s.home, {{"WindowedLeft", 3000}, {"WindowedTop", 2000}, {"WindowedRight", 3800},
                           {"WindowedBottom", 2600}});
    std::string window = startAndWait(s);
    ASSERT_FALSE(window.empty()) << s.output();
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(s.desktop.windowGeometry(window, x, y, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, 1280) << "the window is off the screen";
    EXPECT_LE(y + h, 1024) << "the window is off the screen";
    ASSERT_TRUE(s.quit()) << "Escape did not reach the window";
    EXPECT_EQ(s.process.exitCode(), 0) << s.output();
    std::map<std::string, int> values = settingsOf(s.home);
    EXPECT_LT(values["WindowedLeft"], 1280 - 160);
    EXPECT_LT(values["WindowedTop"], 1024 - 100);
}

TEST(Settings, FrameRateTurnedOffStaysOffAfterARestart) {
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    s.desktop.key("space");
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(settingsOf(s.home)["ShowFPS"], 0);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    Screenshot shot = s.screenshot();
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(settingsOf(s.home)["ShowFPS"], 0);
    EXPECT_TRUE(shot.ok());
}

TEST(Fullscreen, AltEnterSwitchesToFullscreenAndBack) {
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    s.desktop.key("alt+Return");
    std::string full = s.waitForWindow("^1024x768$", 60);
    ASSERT_FALSE(full.empty()) << s.output();
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(s.desktop.windowGeometry(full, x, y, w, h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    s.desktop.key("alt+Return");
    std::string windowed = s.waitForWindow("^800x600$", 60);
    ASSERT_FALSE(windowed.empty()) << s.output();
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.process.exitCode(), 0);
    EXPECT_EQ(settingsOf(s.home)["Fullscreen"], 0);
}

TEST(Console, SetposThenPosAnswersThePosition) {
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    EXPECT_EQ(s.command("setpos 1, -2, 3"), std::vector<std::string>{"Command OK"});
    EXPECT_EQ(s.command("pos"), std::vector<std::string>{"1, -2, 3"});
    EXPECT_EQ(s.command("setposition"), std::vector<std::string>{"Unknown command"});
    ASSERT_TRUE(s.quit());
}

// The level's own collision tree, built as the program builds it at start-up.
struct LevelTree {
    Model model;
    LightmapLayout layout;
    BspTree tree;
    bool ok = false;
    LevelTree() {
        ok = model.load((demoRoot + "/Models/Quarnel/Map.vorn").c_str());
        if (!ok) return;
        addLightmapAttribute(model);
        ok = layoutLightmap(model, layout);
        addLevelTriangles(model, layout, tree);
        ok = ok && tree.build(3, 1, 2);
    }
    // True when a sphere of `radius` at p touches a wall.
    bool touches(const double p[3], float radius) const {
        vec3 v{(float)p[0], (float)p[1], (float)p[2]};
        return tree.pushSphere(v, radius);
    }
};

TEST(Flight, ArrowKeyMovesTheCameraAndAWallStopsIt) {
    LevelTree level;
    ASSERT_TRUE(level.ok);
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    // Put the camera 150 units in front of the wall it looks at and fly on for longer
    // than it takes to get there: it must move, and stop 48 units from the wall.
    vec3 eye{-390, -120, 390}, dir{std::sin(1.9f), 0, std::cos(1.9f)}, hit;
    ASSERT_TRUE(level.tree.intersect(eye, eye + 32768.0f * dir, &hit, true, nullptr));
    vec3 near = hit - 150.0f * dir;
    char setpos[96];
    std::snprintf(setpos, sizeof setpos, "setpos %g, %g, %g", near.x, near.y, near.z);
    ASSERT_EQ(s.command(setpos), std::vector<std::string>{"Command OK"});
    s.desktop.keyDown("Up");
    s.wait(1.5);
    s.desktop.keyUp("Up");
    double p[3];
    ASSERT_TRUE(parseTriple(s.command("pos"), p));
    vec3 stopped{(float)p[0], (float)p[1], (float)p[2]};
    EXPECT_GT(length(stopped - near), 50) << "the camera did not fly forward";
    EXPECT_FALSE(level.touches(p, 47)) << "closer than 48 units to a wall";
    EXPECT_TRUE(level.touches(p, 49.5f)) << "not stopped at the wall";
    ASSERT_TRUE(s.quit());
}

TEST(Menu, ForwardCanBeReboundToW) {
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    // F1, Configure, Controls, Forward: Enter waits for a key, W is assigned; three
    // Escapes climb back out and close the menu.
    for (const char* key : {"F1", "Down", "Return", "Down", "Return", "Down", "Return", "w", "Escape",
                            "Escape", "Escape"})
        s.desktop.key(key);
    double start[3], afterUp[3], afterW[3];
    ASSERT_TRUE(parseTriple(s.command("pos"), start));
    s.desktop.keyDown("Up");
    s.wait(1.0);
    s.desktop.keyUp("Up");
    ASSERT_TRUE(parseTriple(s.command("pos"), afterUp));
    EXPECT_EQ(std::hypot(afterUp[0] - start[0], afterUp[2] - start[2]), 0) << "Up still flies forward";
    s.desktop.keyDown("w");
    s.wait(1.0);
    s.desktop.keyUp("w");
    ASSERT_TRUE(parseTriple(s.command("pos"), afterW));
    EXPECT_GT(std::hypot(afterW[0] - start[0], afterW[2] - start[2]), 50) << "W does not fly forward";
    ASSERT_TRUE(s.quit());
}

TEST(DepthOfField, ApertureKeysChangeTheBlur) {
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    s.desktop.keyDown("KP_Subtract");
    s.wait(2.5);
    s.desktop.keyUp("KP_Subtract");
    Screenshot sharp = s.screenshot();
    s.desktop.keyDown("KP_Add");
    s.wait(3.0);
    s.desktop.keyUp("KP_Add");
    Screenshot blurred = s.screenshot();
    ASSERT_TRUE(sharp.ok() && blurred.ok());
    // Below the frame-rate text; the focus follows the centre, so the edges blur.
    double a = sharp.sharpness(0, 0.15, 1, 1), b = blurred.sharpness(0, 0.15, 1, 1);
    EXPECT_GT(sharp.meanLuminance(), 10) << "the frame is black";
    EXPECT_LT(b, a * 0.85) << "sharpness with aperture 0: " << a << ", with 0.3: " << b;
    ASSERT_TRUE(s.quit());
}

TEST(ViewSize, WindowSizedViewsAreSharperWindowedAndInFullscreenAndTheChoiceIsSaved) {
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    // Aperture closed: what differs is only how finely the views are drawn.
    s.desktop.keyDown("KP_Subtract");
    s.wait(2.5);
    s.desktop.keyUp("KP_Subtract");
    Screenshot stretched = s.screenshot();
    // F1, Configure, up to its last item (View size), Enter; F1 closes the menu.
    for (const char* key : {"F1", "Down", "Return", "Up", "Return", "F1"})
        s.desktop.key(key);
    s.wait(1.0);
    Screenshot fine = s.screenshot();
    ASSERT_TRUE(stretched.ok() && fine.ok());
    // Below the frame-rate text.
    double a = stretched.sharpness(0, 0.15, 1, 1), b = fine.sharpness(0, 0.15, 1, 1);
    EXPECT_GT(b, a * 1.1) << "512 x 512 views: " << a << ", window-sized: " << b;

    // Fullscreen makes a new window at the mode's size; the views follow it there.
    s.desktop.key("alt+Return");
    ASSERT_FALSE(s.waitForWindow("^1024x768$", 60).empty()) << s.output();
    s.wait(1.0);
    Screenshot full = s.screenshot();
    // The menu is where it was left: F1 and Enter switch back to 512, and again to Window.
    for (const char* key : {"F1", "Return", "F1"})
        s.desktop.key(key);
    s.wait(1.0);
    Screenshot fullStretched = s.screenshot();
    for (const char* key : {"F1", "Return", "F1"})
        s.desktop.key(key);
    ASSERT_TRUE(full.ok() && fullStretched.ok());
    EXPECT_EQ(full.width, 1024);
    EXPECT_GT(full.meanLuminance(), 10) << "the fullscreen frame is black";
    double c = full.sharpness(0, 0.15, 1, 1), d = fullStretched.sharpness(0, 0.15, 1, 1);
    EXPECT_GT(c, d * 1.1) << "fullscreen, 512 x 512 views: " << d << ", window-sized: " << c;
    s.desktop.key("alt+Return");
    ASSERT_FALSE(s.waitForWindow("^800x600$", 60).empty()) << s.output();
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.process.exitCode(), 0) << s.output();
    EXPECT_EQ(settingsOf(s.home)["ViewSize"], 1); // "Window"
}

namespace {

size_t logFrames(const std::string& log) {
    size_t frames = 0;
    for (size_t p = 0; (p = log.find("\r\n", p)) != std::string::npos; p += 2)
        if (log.compare(p - 1, 1, "]") != 0) frames++;
    return frames;
}

// The camera records of a path file: position and angles, little-endian floats.
std::vector<std::array<float, 6>> pathRecords(const std::string& bytes) {
    std::vector<std::array<float, 6>> records(bytes.size() / 24);
    for (size_t i = 0; i < records.size(); i++) std::memcpy(records[i].data(), bytes.data() + i * 24, 24);
    return records;
}

} // namespace

TEST(CameraPath, RecordAndPlayBack) {
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    EXPECT_EQ(s.command("demorec flight.path"), std::vector<std::string>{"Demo recording initialized"});
    s.desktop.keyDown("Up");
    s.wait(0.8);
    s.desktop.keyUp("Up");
    s.desktop.keyDown("Left");
    s.wait(0.5);
    s.desktop.keyUp("Left");
    EXPECT_EQ(s.command("demostop"), std::vector<std::string>{"Demo recording stopped"});
    std::string path = readFile(s.dofDir + "/flight.path");
    EXPECT_GT(path.size(), 24u);
    EXPECT_EQ(path.size() % 24, 0u);
    EXPECT_EQ(s.command("demoplay flight.path"), std::vector<std::string>{"Demo play initialized"});
    s.wait(3.0);
    EXPECT_EQ(s.command("demostop"), std::vector<std::string>{"Demo play stopped"});
    std::string log = readFile(s.dofDir + "/demo.log");
    EXPECT_EQ(log.rfind("[Beginning of demo]\r\n", 0), 0u) << log.substr(0, 80);
    EXPECT_GT(logFrames(log), 3u);
    // The playback left the camera on one of the recorded places.
    double p[3];
    ASSERT_TRUE(parseTriple(s.command("pos"), p));
    bool onThePath = false;
    for (const auto& r : pathRecords(path))
        onThePath = onThePath || std::hypot(p[0] - r[0], p[1] - r[1], p[2] - r[2]) < 0.01;
    EXPECT_TRUE(onThePath) << p[0] << ", " << p[1] << ", " << p[2];
    ASSERT_TRUE(s.quit());
}

// Two views down the aisle past a pillar, where textures are seen at grazing angles:
// with anisotropic filtering, Mesa's software renderer never finished such a frame, and
// the program took no key and no signal from then on.
TEST(CameraPath, GrazingViewsDoNotFreezeTheFrame) {
    const float records[2][6] = {{173.08481f, -118.21054f, 199.52135f, 0, -1.9f, 0},
                                 {372.66425f, -117.53442f, 132.05243f, 0, -1.9f, 0}};
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    std::ofstream(s.dofDir + "/grazing.path", std::ios::binary).write((const char*)records, sizeof records);
    EXPECT_EQ(s.command("demoplay grazing.path"), std::vector<std::string>{"Demo play initialized"});
    s.wait(3.0);
    EXPECT_EQ(s.command("demostop"), std::vector<std::string>{"Demo play stopped"});
    EXPECT_GT(logFrames(readFile(s.dofDir + "/demo.log")), 3u);
    ASSERT_TRUE(s.quit());
}

TEST(Screenshots, F9WritesTheFrameAsATga) {
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    s.wait(1.0);
    Screenshot shot = s.screenshot();
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.width, 800);
    EXPECT_EQ(shot.height, 600);
    EXPECT_GT(shot.meanLuminance(), 10) << "the frame is black";
    EXPECT_GT(shot.sharpness(0, 0.15, 1, 1), 0.5) << "the frame is flat";
    ASSERT_TRUE(s.quit());
}

TEST(Screenshots, PngChosenInTheMenuIsWhatF9Writes) {
    DofSession s(demoRoot);
    ASSERT_FALSE(startAndWait(s).empty()) << s.output();
    // F1, Configure, its fourth item (Screenshot format: TGA) to PNG, and out again.
    for (const char* key : {"F1", "Down", "Return", "Down", "Down", "Down", "Return", "Escape", "Escape"})
        s.desktop.key(key);
    s.wait(1.0);
    const std::string png = s.home.desktop() + "/Screenshot00.png";
    s.desktop.key("F9");
    ASSERT_TRUE(waitFor(30, [&] { return fileExists(png); })) << "no PNG; " << s.output();
    // The file is written in one go; ask again while it may still be on its way.
    std::string described;
    int code = -1;
    waitFor(30, [&] {
        described = capture({"identify", "-format", "%m %wx%h %[channels] %[fx:mean]", png}, {}, 30, &code);
        return code == 0;
    });
    ASSERT_EQ(code, 0) << described;
    char kind[16] = {}, size[32] = {}, channels[16] = {};
    double mean = 0;
    ASSERT_EQ(std::sscanf(described.c_str(), "%15s %31s %15s %lf", kind, size, channels, &mean), 4) << described;
    EXPECT_STREQ(kind, "PNG");
    EXPECT_STREQ(size, "800x600");
    EXPECT_STREQ(channels, "srgb") << "RGB without alpha";
    EXPECT_GT(mean, 0.04) << "the picture is black";
    EXPECT_FALSE(fileExists(s.home.desktop() + "/Screenshot00.tga"));
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(settingsOf(s.home)["ScreenshotFormat"], 1);
}

TEST(BadData, MissingTextureShowsTheErrorAndExitsNonZero) {
    DofSession s(demoRoot);
    alterDataFile(s, "Textures", "floor6.dds", "");
    ASSERT_TRUE(s.start());
    std::string box = s.waitForWindow("^Error$", 120);
    ASSERT_FALSE(box.empty()) << s.output();
    EXPECT_TRUE(waitFor(10, [&] { return s.output().find("Couldn't load \"../Textures/floor6.dds\"") != std::string::npos; }))
        << s.output();
    s.desktop.focus(box);
    s.desktop.key("Return");
    ASSERT_TRUE(s.process.waitExit(60)) << "the program did not end after the error box";
    EXPECT_NE(s.process.exitCode(), 0);
    EXPECT_LT(s.process.exitCode(), 128) << "the program crashed";
}

// Started where no data is, neither in the working folder nor beside the program (a copy
// of it, run by its path, no --data): before the box, standard error says which folder
// was used, what is missing and how to start it right; and while the box waits for its
// click, SIGTERM still ends the program.
TEST(BadData, WrongWorkingFolderIsExplainedAndSigtermEndsTheBox) {
    DofSession s(demoRoot);
    std::vector<std::string> env = s.display.env();
    for (const std::string& e : s.home.env()) env.push_back(e);
    const std::string copy = s.home.path() + "/bin/dof";
    ASSERT_EQ(capture({"sh", "-c", "mkdir -p \"$1/bin\" && cp \"$2\" \"$1/bin/dof\" && echo ok", "sh",
                       s.home.path(), demoRoot + "/Dof/dof"},
                      {}, 30),
              "ok\n");
    ASSERT_TRUE(s.process.start({copy}, env, s.home.path(), s.outputPath()));
    std::string box = s.waitForWindow("^Error$", 120);
    ASSERT_FALSE(box.empty()) << s.output();
    const std::string out = s.output();
    const size_t explained = out.find("dof: the working folder " + s.home.path() +
                                      " lacks the data files ../Models/Quarnel/Map.vorn, "
                                      "LightMap.dds, lighting.shd, combine.shd, "
                                      "../Textures/Particle.tga");
    EXPECT_NE(explained, std::string::npos) << out;
    EXPECT_NE(out.find("../Textures/Fonts/Future.font"), std::string::npos) << out;
    EXPECT_NE(out.find("start dof with --data DIR"), std::string::npos) << out;
    EXPECT_LT(explained, out.find("Couldn't load \"../Textures/Particle.tga\"")) << out;
    ASSERT_EQ(0, ::kill(s.process.id(), SIGTERM));
    ASSERT_TRUE(s.process.waitExit(30)) << "SIGTERM did not end the program within 30 s";
    EXPECT_EQ(s.process.exitCode(), 128 + SIGTERM) << s.output();
}

// An X server with only its built-in fonts: SDL's box finds no font to draw with. The
// program goes on as after a dismissed box and says on standard error why none came.
TEST(BadData, WithNoBoxToShowTheErrorStillEndsTheProgram) {
    DofSession s(demoRoot, "1280x1024x24", "-fp built-ins");
    alterDataFile(s, "Textures", "floor6.dds", "");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.process.waitExit(60)) << "the program did not end without its error box\n"
                                        << s.output();
    EXPECT_NE(s.process.exitCode(), 0);
    EXPECT_LT(s.process.exitCode(), 128) << "the program crashed\n" << s.output();
    EXPECT_NE(s.output().find("Couldn't load \"../Textures/floor6.dds\""), std::string::npos)
        << s.output();
    EXPECT_NE(s.output().find("Error: the message box could not be shown: "), std::string::npos)
        << s.output();
}

TEST(BadData, DamagedLevelIsRefusedWithoutACrash) {
    DofSession s(demoRoot);
    std::string garbage = "VORN";
    for (int i = 0; i < 200; i++) garbage += (char)(i * 37 + 11);
    alterDataFile(s, "Models", "Quarnel/Map.vorn", garbage);
    ASSERT_TRUE(s.start());
    std::string box = s.waitForWindow("^Error$", 120);
    if (!box.empty()) {
        s.desktop.focus(box);
        s.desktop.key("Return");
    }
    ASSERT_TRUE(s.process.waitExit(60)) << s.output();
    EXPECT_NE(s.process.exitCode(), 0);
    EXPECT_LT(s.process.exitCode(), 128) << "the program crashed\n" << s.output();
    EXPECT_NE(s.output().find("Map.vorn"), std::string::npos) << s.output();
}

// Started from another folder without --data (a desktop entry without a working folder, a
// shell elsewhere): the program finds its data around itself and draws the level.
TEST(StartFromAnotherFolder, TheProgramFindsItsDataAroundItself) {
    DofSession s(demoRoot);
    std::string elsewhere = s.home.path() + "/elsewhere";
    capture({"mkdir", "-p", elsewhere}, {}, 20);
    std::string script = s.home.path() + "/dof-from-elsewhere";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\ncd \"" << elsewhere << "\" && exec \"" << demoRoot << "/Dof/dof\" \"$@\"\n";
    }
    chmod(script.c_str(), 0755);
    ASSERT_TRUE(s.start(script));
    ASSERT_FALSE(s.waitForWindow("^800x600$").empty()) << s.output();
    s.wait(1.0);
    Screenshot shot = s.screenshot();
    ASSERT_TRUE(shot.ok()) << s.output();
    EXPECT_GT(shot.meanLuminance(), 10) << "the frame is black";
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.process.exitCode(), 0) << s.output();
    EXPECT_EQ(s.output().find("Couldn't load"), std::string::npos) << s.output();
}

TEST(Install, InstalledLauncherRunsFromAnyDirectory) {
    ScratchHome prefix;
    int code = -1;
    capture({"cmake", "--install", DOF_BUILD_DIR, "--prefix", prefix.path() + "/usr"}, {}, 120, &code);
    ASSERT_EQ(code, 0);
    for (const char* f : {"/usr/bin/dof", "/usr/bin/imgconv", "/usr/bin/demostat",
                          "/usr/share/applications/ombrix-dof.desktop",
                          "/usr/share/icons/hicolor/scalable/apps/ombrix-dof.svg"})
        EXPECT_TRUE(fileExists(prefix.path() + f)) << f;
    DofSession s(demoRoot);
    ASSERT_TRUE(s.start(prefix.path() + "/usr/bin/dof"));
    ASSERT_FALSE(s.waitForWindow("^800x600$").empty()) << s.output();
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.process.exitCode(), 0) << s.output();
    // The shipped flight is a copy in the working folder, so a demorec of that name
    // cannot reach the installed original.
    std::string copy = s.home.path() + "/.local/share/ombrix/Dof/flight.path";
    struct stat info;
    ASSERT_EQ(lstat(copy.c_str(), &info), 0) << copy;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "a copy, not a link";
    EXPECT_EQ(readFile(copy), readFile(prefix.path() + "/usr/share/ombrix/demo/Flights/flight.path"));
    EXPECT_GT(readFile(copy).size(), 0u);
}
