// Recording and playing camera paths through the console commands and the
// frame steps, in a scratch folder, checking the files byte for byte.
#include "overlay_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "framework/camera_path.h"

namespace {

using namespace platform;

// A missing file reads as an empty string, so an expected size of 0 does not prove that the file
// exists.
std::string readFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with whole records plus `extraBytes` of filler, which lets a test end the file
// in the middle of a record. The temporary stream closes at the end of its statement, so the bytes
// are on file before the next command reads them.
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

// Gives each number its own pose, so a skipped or repeated record shows: record(2) is at {2, 4,
// -2} with angles {0.2, -0.2, 0.02}.
CameraRecord record(float i) {
    return {{i, 2 * i, -i}, {i / 10, -i / 10, i / 100}};
}

class CameraPathTest : public OverlayTest {
  protected:
    // Runs the base setup first, then opens the console and stops the test if it did not open.
    void SetUp() override {
        OverlayTest::SetUp();
        press(VK_TAB);
        ASSERT_TRUE(consoleOpen);
    }
    void frames(int n) {
        for (int i = 0; i < n; i++)
            app->updateFrame();
    }
    // Compares the floats exactly, with no tolerance, because a played pose must be the one
    // stored. `frame` only labels the failure message.
    void expectCamera(const CameraRecord& r, int frame) {
        EXPECT_EQ(r.position.x, app->position.x) << "frame " << frame;
        EXPECT_EQ(r.position.y, app->position.y) << "frame " << frame;
        EXPECT_EQ(r.position.z, app->position.z) << "frame " << frame;
        EXPECT_EQ(r.angles.x, app->angles.x) << "frame " << frame;
        EXPECT_EQ(r.angles.y, app->angles.y) << "frame " << frame;
        EXPECT_EQ(r.angles.z, app->angles.z) << "frame " << frame;
    }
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
        // The pose has changed since the last step, so this call writes a record and the next one
        // does not. Ten steps therefore leave five records.
        app->recordingStep();
        app->recordingStep(); // a frame standing still adds nothing
    }
    command("demostop");
    EXPECT_EQ("Demo recording stopped", lastReply());
    EXPECT_FALSE(app->demoRecording);
    EXPECT_EQ(5u * CAMERA_RECORD_SIZE, readFile("flight.cam").size());

    // Moves the camera away from the recorded path, so a match on the first frame can only come
    // from the file.
    app->position = {0, 0, 0};
    command("demoplay flight.cam");
    EXPECT_EQ("Demo play initialized", lastReply());
    ASSERT_TRUE(app->demoPlaying);
    for (int frame = 0; frame < 12; frame++) {
        app->updateFrame();
        // Twelve frames over five records wrap around twice: frame 7 must show flown[2].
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
    // The two extra bytes are no whole record. The count rounds down to 2 and playback wraps after
    // the second record instead of reading the tail.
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

// The heading is written at the start of each pass through the file, before that frame's time.
// Seven frames over three records make passes of 3, 3 and 1, hence three headings.
TEST_F(CameraPathTest, ThreeRecordsOverSevenFramesLog) {
    writeRecords("three.cam", {record(1), record(2), record(3)});
    command("demoplay three.cam");
    ASSERT_TRUE(app->demoPlaying);
    const float times[] = {0.5f, 0.25f, 0.125f, 1, 2, 0.015625f, 0.001f};
    for (float t : times) {
        // Set before the step, because the step logs the time of its own frame, with six decimals.
        frameTime = t;
        frames(1);
    }
    // The log is readable while the playback runs.
    const char* expected = "[Beginning of demo]\r\n0.500000\r\n0.250000\r\n0.125000\r\n"
                           "[Beginning of demo]\r\n1.000000\r\n2.000000\r\n0.015625\r\n"
                           "[Beginning of demo]\r\n0.001000\r\n";
    EXPECT_EQ(expected, readFile("demo.log"));
    // Stopping closes the log without adding a line, so the text must be the same as before.
    command("demostop");
    EXPECT_EQ(expected, readFile("demo.log"));
}

TEST_F(CameraPathTest, CommandReplies) {
    writeRecords("one.cam", {record(1)});
    // One byte short of a whole record, which is too little to play.
    writeRecords("short.cam", {}, 23);
    mkdir("folder.cam", 0755);
    struct Case {
        const char* line;
        const char* reply;
        bool recording, playing;
    } cases[] = {
        {"demostop", "No demo active", false, false},
        {"demorec", "No filename specified", false, false},
        {"demorec ", "Error recording demo", false, false},
        {"demorec no/such/dir/x.cam", "Error recording demo", false, false},
        {"demoplay", "No filename specified", false, false},
        {"demoplay missing.cam", "Error playing demo", false, false},
        {"demoplay short.cam", "Error playing demo", false, false},
        {"demoplay folder.cam", "Error playing demo", false, false},
        {"demoplay /dev/zero", "Error playing demo", false, false},  // endless, no size
        {"demorec rec.cam", "Demo recording initialized", true, false},
        {"demorec other.cam", "Demo already being recorded", true, false},
        {"demoplay one.cam", "Stop demo recording first", true, false},
        {"demostop", "Demo recording stopped", false, false},
        {"DemoPlay one.cam", "Demo play initialized", false, true},
        {"demorec rec2.cam", "Stop demo play first", false, true},
        {"demoplay one.cam", "Demo play initialized", false, true},
        {"demoplay short.cam", "Error playing demo", false, false},
        {"demostop", "No demo active", false, false},
    };
    // The rows are one session, so their order matters: each starts in the state the row before
    // left. "demorec " with a trailing space has an empty name and gets another reply than no name
    // at all. A failed "demoplay short.cam" also ends the playback that was running, which is why
    // the last "demostop" finds nothing active.
    for (const Case& c : cases) {
        command(c.line);
        EXPECT_EQ(c.reply, lastReply()) << c.line;
        EXPECT_EQ(c.recording, app->demoRecording) << c.line;
        EXPECT_EQ(c.playing, app->demoPlaying) << c.line;
        // A file is open exactly while a recording or playback runs here: the recording itself, or
        // the log of the playback.
        EXPECT_EQ(c.recording || c.playing, app->demoFile != nullptr) << c.line;
    }
    // The refused recording must not have created its file, while the accepted one did.
    EXPECT_FALSE(access("rec2.cam", F_OK) == 0);
    EXPECT_EQ(0, access("rec.cam", F_OK));
}

TEST_F(CameraPathTest, FileNameIsTheRestOfTheLine) {
    // The last recorded pose outlives a recording, so the camera starts at a place the other tests
    // do not use. Otherwise the single step below could count as standing still and write nothing.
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
    // The first frame differs from the last recorded pose and is written; the other two repeat it
    // and are not.
    frames(3);
    command("demostop");
    EXPECT_EQ(size_t(CAMERA_RECORD_SIZE), readFile("first.cam").size());
    // A recording that starts where the last one ended waits for a move.
    command("demorec second.cam");
    frames(3);
    EXPECT_EQ(0u, readFile("second.cam").size());
    // The smallest change in any one component counts as a move. Of the two frames that follow,
    // only the first writes a record.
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
    // Only the frame after the second command is in the log; the three frames of the first
    // playback are gone.
    EXPECT_EQ("[Beginning of demo]\r\n0.010000\r\n", readFile("demo.log"));
    expectCamera(record(1), 0);
    command("demostop");

    // The name must be free before a folder can take it, and a folder cannot be opened as a file
    // for writing.
    remove("demo.log");
    mkdir("demo.log", 0755); // the log cannot be created
    command("demoplay two.cam");
    EXPECT_TRUE(app->demoPlaying);
    // Playing without an open file is a valid state, so demoFile cannot serve as the sign that a
    // playback runs.
    EXPECT_EQ(nullptr, app->demoFile);
    // Plays all the same, and says why there will be no log.
    std::vector<std::string> lines = history();
    // Ends the test here if there are fewer lines, since end() - 3 would otherwise point before
    // the beginning.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{">demoplay two.cam", "Demo play initialized",
                                        "Cannot write demo.log: Is a directory"}),
              std::vector<std::string>(lines.end() - 3, lines.end()));
    frames(3);
    // Three frames over two records show 1, 2, 1, so playback still wraps without a log.
    expectCamera(record(1), 2);
    command("demostop");
    EXPECT_EQ("Demo play stopped", lastReply());
}

} // namespace
