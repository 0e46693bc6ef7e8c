// Recording and playing camera paths through the console commands and the
// frame steps, in a scratch folder, checking the files byte for byte.
#include "overlay_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "framework/camera_path.h"
#include "framework/main_loop.h"

namespace {

using namespace platform;

std::string readFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeRecords(const char* name, const std::vector<CameraRecord>& records,
                  size_t extraBytes = 0) {
    std::string bytes;
    for (const CameraRecord& r : records) {
        unsigned char b[CAMERA_RECORD_SIZE];
        encodeCameraRecord(r, b);
        bytes.append(reinterpret_cast<char*>(b), sizeof b);
    }
    bytes.append(extraBytes, '\x7f');
    std::ofstream(name, std::ios::binary) << bytes;
}

CameraRecord record(float i) {
    return {{i, 2 * i, -i}, {i / 10, -i / 10, i / 100}};
}

class CameraPathTest : public OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        press(VK_TAB);
        ASSERT_TRUE(consoleOpen);
    }
    // Makes a data tree in the scratch folder with the shell line setup and enters its
    // working folder; models becomes the real path of its Models folder.
    void enterDataTree(const char* setup, const char* working, std::string& models) {
        ASSERT_EQ(0, system(setup));
        char path[4096];
        ASSERT_NE(nullptr, getcwd(path, sizeof path));
        top = path;
        ASSERT_NE(nullptr, realpath("data/Models", path));
        models = path;
        ASSERT_EQ(0, chdir(working));
    }
    void frames(int n) {
        for (int i = 0; i < n; i++)
            app->updateFrame();
    }
    void expectCamera(const CameraRecord& r, int frame) {
        EXPECT_EQ(r.position.x, app->position.x) << "frame " << frame;
        EXPECT_EQ(r.position.y, app->position.y) << "frame " << frame;
        EXPECT_EQ(r.position.z, app->position.z) << "frame " << frame;
        EXPECT_EQ(r.angles.x, app->angles.x) << "frame " << frame;
        EXPECT_EQ(r.angles.y, app->angles.y) << "frame " << frame;
        EXPECT_EQ(r.angles.z, app->angles.z) << "frame " << frame;
    }
    std::string top; // the scratch folder, left by enterDataTree
};

TEST_F(CameraPathTest, RecordedFlightPlaysBackFrameByFrame) {
    // Somewhere no earlier recording of this process can have ended.
    app->position = {1234.5f, -3, 0.125f};
    command("demorec flight.cam");
    EXPECT_EQ("Demo recording initialized", lastReply());
    std::vector<CameraRecord> flown;
    for (int i = 0; i < 5; i++) {
        app->position = {1234.5f + i, -3, 0.125f};
        app->angles = {0.01f * i, -0.02f * i, 0};
        flown.push_back({app->position, app->angles});
        app->recordingStep();
        app->recordingStep(); // a frame standing still adds nothing
    }
    command("demostop");
    EXPECT_EQ("Demo recording stopped", lastReply());
    EXPECT_FALSE(app->demoRecording);
    EXPECT_EQ(5u * CAMERA_RECORD_SIZE, readFile("flight.cam").size());

    app->position = {0, 0, 0};
    command("demoplay flight.cam");
    EXPECT_EQ("Demo play initialized", lastReply());
    ASSERT_TRUE(app->demoPlaying);
    for (int frame = 0; frame < 12; frame++) {
        app->updateFrame();
        expectCamera(flown[frame % 5], frame);
    }
    command("demostop");
    EXPECT_EQ("Demo play stopped", lastReply());
    EXPECT_FALSE(app->demoPlaying);
    app->position = {9, 9, 9};
    frames(1); // stopped: the camera is its own again
    EXPECT_EQ(9, app->position.x);
}

TEST_F(CameraPathTest, FiftyByteFilePlaysTwoRecords) {
    writeRecords("fifty.cam", {record(1), record(2)}, 2);
    command("demoplay fifty.cam");
    ASSERT_TRUE(app->demoPlaying);
    EXPECT_EQ(2u, app->demoRecordCount);
    const int order[] = {1, 2, 1, 2, 1};
    for (int frame = 0; frame < 5; frame++) {
        frames(1);
        expectCamera(record(float(order[frame])), frame);
    }
}

TEST_F(CameraPathTest, ThreeRecordsOverSevenFramesLog) {
    writeRecords("three.cam", {record(1), record(2), record(3)});
    command("demoplay three.cam");
    ASSERT_TRUE(app->demoPlaying);
    const float times[] = {0.5f, 0.25f, 0.125f, 1, 2, 0.015625f, 0.001f};
    for (float t : times) {
        frameTime = t;
        frames(1);
    }
    // The log is readable while the playback runs.
    const char* expected = "[Beginning of demo]\r\n0.500000\r\n0.250000\r\n0.125000\r\n"
                           "[Beginning of demo]\r\n1.000000\r\n2.000000\r\n0.015625\r\n"
                           "[Beginning of demo]\r\n0.001000\r\n";
    EXPECT_EQ(expected, readFile("demo.log"));
    command("demostop");
    EXPECT_EQ(expected, readFile("demo.log"));
}

TEST_F(CameraPathTest, CommandReplies) {
    writeRecords("one.cam", {record(1)});
    writeRecords("short.cam", {}, 23);
    writeRecords("empty.cam", {});
    mkdir("folder.cam", 0755);
    ASSERT_EQ(0, mkfifo("pipe.cam", 0644));
    struct Case {
        const char* line;
        const char* reply; // its lines, the last lines of the history
        bool recording, playing;
    } cases[] = {
        {"demostop", "No demo active", false, false},
        {"demorec", "No filename specified", false, false},
        {"demorec ", "No filename specified", false, false}, // a space and no name
        {"demorec no/such/dir/x.cam",
         "Error recording demo\nCannot write no/such/dir/x.cam: No such file or directory", false,
         false},
        // Opened without waiting for a writer at the other end, then refused.
        {"demorec pipe.cam", "Error recording demo\nCannot write pipe.cam: it is not a regular file",
         false, false},
        {"demorec folder.cam", "Error recording demo\nCannot write folder.cam: it is a folder",
         false, false},
        {"demoplay", "No filename specified", false, false},
        {"demoplay ", "No filename specified", false, false},
        {"demoplay missing.cam", "Error playing demo\nCannot play missing.cam: no such file", false,
         false},
        {"demoplay short.cam",
         "Error playing demo\nCannot play short.cam: 23 bytes is less than one 24-byte camera "
         "record",
         false, false},
        {"demoplay empty.cam", "Error playing demo\nCannot play empty.cam: the file is empty",
         false, false},
        {"demoplay folder.cam", "Error playing demo\nCannot play folder.cam: it is a folder", false,
         false},
        {"demoplay pipe.cam", "Error playing demo\nCannot play pipe.cam: it is not a regular file",
         false, false},
        {"demoplay /dev/zero", // endless, no size
         "Error playing demo\nCannot play /dev/zero: it is not a regular file", false, false},
        {"demoplay /proc/self/mem", // says it is empty, and is not
         "Error playing demo\nCannot play /proc/self/mem: its size cannot be measured", false,
         false},
        {"demorec rec.cam", "Demo recording initialized", true, false},
        {"demorec other.cam", "Demo already being recorded", true, false},
        {"demoplay one.cam", "Stop demo recording first", true, false},
        {"demostop", "Demo recording stopped", false, false},
        {"DemoPlay one.cam", "Demo play initialized", false, true},
        {"demorec rec2.cam", "Stop demo play first", false, true},
        {"demoplay one.cam", "Demo play initialized", false, true},
        {"demoplay short.cam", "Error playing demo\nCannot play short.cam: 23 bytes is less than "
                               "one 24-byte camera record",
         false, false},
        {"demostop", "No demo active", false, false},
    };
    for (const Case& c : cases) {
        command(c.line);
        const std::vector<std::string> lines = history();
        std::string shown;
        for (size_t n = std::count(c.reply, c.reply + strlen(c.reply), '\n') + 1; n > 0; n--)
            shown += lines[lines.size() - n] + (n > 1 ? "\n" : "");
        EXPECT_EQ(c.reply, shown) << c.line;
        EXPECT_EQ(c.recording, app->demoRecording) << c.line;
        EXPECT_EQ(c.playing, app->demoPlaying) << c.line;
        EXPECT_EQ(c.recording || c.playing, app->demoFile != nullptr) << c.line;
    }
    EXPECT_FALSE(access("rec2.cam", F_OK) == 0);
    EXPECT_EQ(0, access("rec.cam", F_OK));
    struct stat info;
    ASSERT_EQ(0, lstat("pipe.cam", &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "a refused name is left as it was";
}

// The installed program's working folder is a tree of links into its data tree: a
// camera path or log written there replaces a link by a file of its own, and a name
// that reaches into the data tree through a linked folder is refused. The data stay
// as they were shipped.
TEST_F(CameraPathTest, WritesNeverReachTheDataTreeThroughTheWorkingFoldersLinks) {
    std::string data;
    enterDataTree("mkdir -p data/Models/Quarnel data/Dof work/Dof && "
                  "printf level > data/Models/Quarnel/Map.vorn && "
                  "printf shader > data/Dof/lighting.shd && "
                  "printf log > data/Dof/demo.log && "
                  "ln -s ../data/Models work/Models && "
                  "ln -s ../../data/Dof/lighting.shd work/Dof/lighting.shd && "
                  "ln -s ../../data/Dof/demo.log work/Dof/demo.log",
                  "work/Dof", data);
    if (HasFatalFailure()) return;
    writeRecords("two.cam", {record(1), record(2)});
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"demorec lighting.shd", "Demo recording initialized"},
        {"demostop", "Demo recording stopped"},
        {"demorec ../Models/Quarnel/Map.vorn",
         "Cannot write ../Models/Quarnel/Map.vorn: it would be written into the program's data in "},
        {"demorec ../Models/Quarnel/new.path",
         "Cannot write ../Models/Quarnel/new.path: it would be written into the program's data in "},
        {"demoplay two.cam", "Demo play initialized"},
        {"demostop", "Demo play stopped"},
    };
    for (const auto& c : cases) {
        app->position.x += 1; // a record to write
        command(c.line);
        app->updateFrame();
        std::string expected = c.reply;
        if (expected.back() == ' ') expected += data;
        EXPECT_EQ(expected, lastReply()) << c.line;
    }
    struct stat info;
    for (const char* name : {"lighting.shd", "demo.log"}) {
        ASSERT_EQ(0, lstat(name, &info)) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name << " is the working folder's own file now";
    }
    EXPECT_EQ(size_t(CAMERA_RECORD_SIZE), readFile("lighting.shd").size());
    EXPECT_EQ("[Beginning of demo]\r\n0.010000\r\n", readFile("demo.log"));
    EXPECT_EQ(-1, access("../Models/Quarnel/new.path", F_OK));
    ASSERT_EQ(0, chdir(top.c_str()));
    EXPECT_EQ("level", readFile("data/Models/Quarnel/Map.vorn"));
    EXPECT_EQ("shader", readFile("data/Dof/lighting.shd"));
    EXPECT_EQ("log", readFile("data/Dof/demo.log"));
}

// Started at the data tree itself (--data build/demo/Dof, or the program run from its own
// folder), the working folder holds the data files with no links: they and the data
// folders above it are refused, and a new name beside them is the working folder's own.
TEST_F(CameraPathTest, StartedAtTheDataTreeItselfTheDataFilesAreNeverWritten) {
    std::string models;
    enterDataTree("mkdir -p data/Models/Quarnel data/Dof && "
                  "printf level > data/Models/Quarnel/Map.vorn && "
                  "printf shader > data/Dof/lighting.shd",
                  "data/Dof", models);
    if (HasFatalFailure()) return;
    const char* const dataFiles[] = {"../Models/Quarnel/Map.vorn", "lighting.shd", nullptr};
    struct Required {
        const char* const* were = requiredDataFiles;
        ~Required() { requiredDataFiles = were; }
    } required;
    requiredDataFiles = dataFiles;
    const std::string inModels =
        std::string("it would be written into the program's data in ") + models;
    const struct {
        const char* name;
        std::string reason; // empty: recorded
    } cases[] = {
        {"lighting.shd", "it is one of the program's data files"},
        {"./lighting.shd", "it is one of the program's data files"},
        {"../Dof/lighting.shd", "it is one of the program's data files"},
        {"../Models/Quarnel/Map.vorn", inModels},
        {"../Models/new.path", inModels},
        {"new.path", ""},
    };
    for (const auto& c : cases) {
        app->position.x += 1; // a record to write
        command((std::string("demorec ") + c.name).c_str());
        app->updateFrame();
        if (c.reason.empty()) {
            EXPECT_EQ("Demo recording initialized", lastReply()) << c.name;
            command("demostop");
        } else {
            EXPECT_EQ(std::string("Cannot write ") + c.name + ": " + c.reason, lastReply());
        }
    }
    EXPECT_EQ(size_t(CAMERA_RECORD_SIZE), readFile("new.path").size());
    EXPECT_EQ(-1, access("../Models/new.path", F_OK));
    ASSERT_EQ(0, chdir(top.c_str()));
    EXPECT_EQ("level", readFile("data/Models/Quarnel/Map.vorn"));
    EXPECT_EQ("shader", readFile("data/Dof/lighting.shd"));
}

// A disk that fills up (/dev/full stands in for it): the first write that fails ends the
// recording with a line naming the file; a log that cannot be written is given up with
// one line, while the flight plays on.
TEST_F(CameraPathTest, AWriteThatFailsIsReportedOnceAndEndsTheRecording) {
    auto fullDisk = [&] {
        fclose(app->demoFile);
        app->demoFile = fopen("/dev/full", "wb");
        ASSERT_NE(nullptr, app->demoFile);
    };
    command("demorec rec.cam");
    ASSERT_TRUE(app->demoRecording);
    fullDisk();
    app->position = {4321.5f, -7, 7}; // where no earlier recording of this process ended
    app->updateFrame();
    EXPECT_EQ("Cannot write rec.cam: No space left on device", lastReply());
    EXPECT_FALSE(app->demoRecording);
    EXPECT_EQ(nullptr, app->demoFile);
    command("demostop");
    EXPECT_EQ("No demo active", lastReply());

    // What a close could not write is reported by demostop.
    command("demorec rec.cam");
    fullDisk();
    setvbuf(app->demoFile, nullptr, _IOFBF, 4096);
    fwrite("xyz", 1, 3, app->demoFile); // held in the buffer until the close
    command("demostop");
    const std::vector<std::string> lines = history();
    EXPECT_EQ((std::vector<std::string>{"Demo recording stopped",
                                        "Cannot write rec.cam: No space left on device"}),
              std::vector<std::string>(lines.end() - 2, lines.end()));

    writeRecords("two.cam", {record(1), record(2)});
    command("demoplay two.cam");
    fullDisk();
    const size_t before = history().size();
    frames(5);
    EXPECT_EQ(before + 1, history().size()) << "one line for the whole playback";
    EXPECT_EQ("Cannot write demo.log: No space left on device", lastReply());
    EXPECT_TRUE(app->demoPlaying);
    expectCamera(record(1), 4);
    command("demostop");
    EXPECT_EQ("Demo play stopped", lastReply());
}

TEST_F(CameraPathTest, FileNameIsTheRestOfTheLine) {
    app->position = {555, 1, 1};
    command("demorec my flight.cam");
    EXPECT_EQ("Demo recording initialized", lastReply());
    app->recordingStep();
    command("demostop");
    EXPECT_EQ(size_t(CAMERA_RECORD_SIZE), readFile("my flight.cam").size());
}

TEST_F(CameraPathTest, StandingStillWritesNothing) {
    app->position = {77, 0, 0};
    command("demorec first.cam");
    frames(3);
    command("demostop");
    EXPECT_EQ(size_t(CAMERA_RECORD_SIZE), readFile("first.cam").size());
    // A recording that starts where the last one ended waits for a move.
    command("demorec second.cam");
    frames(3);
    EXPECT_EQ(0u, readFile("second.cam").size());
    app->angles.z = 1e-6f;
    frames(2);
    command("demostop");
    std::string bytes = readFile("second.cam");
    ASSERT_EQ(size_t(CAMERA_RECORD_SIZE), bytes.size());
    CameraRecord written = decodeCameraRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
    EXPECT_EQ(77, written.position.x);
    EXPECT_EQ(1e-6f, written.angles.z);
}

TEST_F(CameraPathTest, ReplayingRestartsTheLogAndUnopenableLogIsReportedNotWritten) {
    writeRecords("two.cam", {record(1), record(2)});
    command("demoplay two.cam");
    frames(3);
    command("demoplay two.cam"); // the running log is closed and started anew
    frames(1);
    EXPECT_EQ("[Beginning of demo]\r\n0.010000\r\n", readFile("demo.log"));
    expectCamera(record(1), 0);
    command("demostop");

    remove("demo.log");
    mkdir("demo.log", 0755); // the log cannot be created
    command("demoplay two.cam");
    EXPECT_TRUE(app->demoPlaying);
    EXPECT_EQ(nullptr, app->demoFile);
    // Plays all the same, and says why there will be no log.
    std::vector<std::string> lines = history();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{">demoplay two.cam", "Demo play initialized",
                                        "Cannot write demo.log: it is a folder"}),
              std::vector<std::string>(lines.end() - 3, lines.end()));
    frames(3);
    expectCamera(record(1), 2);
    command("demostop");
    EXPECT_EQ("Demo play stopped", lastReply());
}

} // namespace
