// The real settings store on files: location, atomic replacement, damaged files, and the
// user's folders. Each test runs with its own configuration and home folders.
#include "platform/native.h"
#include "platform/platform.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Points the configuration and home variables at a fresh temporary folder, which is deleted
// afterwards. Neither subfolder exists at the start, so a test makes what it needs.
struct FileSettings : ::testing::Test {
    std::string root;
    std::string file() { return root + "/config/Ombrix/settings.reg"; }

    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array; afterwards it holds
        // the real name.
        char pattern[] = "/tmp/dof-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Both variables are set anew for each test, so one that changes them does not affect the
        // next.
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("HOME", (root + "/home").c_str(), 1);
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    void writeFile(const std::string& path, const std::string& content) {
        // Opening a stream does not create folders, so the parent is made first.
        std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Leaves out names that begin with a dot, which covers "." and ".." as well as hidden files. A
    // folder that cannot be opened gives an empty list. The order is that of readdir.
    std::vector<std::string> folderEntries(const std::string& path) {
        std::vector<std::string> names;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
};

TEST_F(FileSettings, NoFileMeansNoStoreAndWritingCreatesIt) {
    EXPECT_EQ(openSettingsForReading(), nullptr);
    // Opening for writing works without a file, unlike opening for reading. The text is checked
    // only after closeSettings, which commits the values.
    SettingsKey* key = openSettingsForWriting();
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(writeSetting(key, "Width", 1024));
    EXPECT_TRUE(writeSetting(key, "InvertMouse", 1));
    EXPECT_TRUE(closeSettings(key));
    // Values are stored as eight hexadecimal digits, in the order written: 1024 is 00000400.
    EXPECT_EQ(readFile(file()), "\"Width\"=dword:00000400\n\"InvertMouse\"=dword:00000001\n");
    // Nothing but the file is left in the folder: the temporary was renamed over it.
    EXPECT_EQ(folderEntries(root + "/config/Ombrix"), std::vector<std::string>{"settings.reg"});
}

TEST_F(FileSettings, ReadsIntegersAndEnumeratesEveryNamedValue) {
    // The third line has no quoted name, so the enumeration ends after two values.
    writeFile(file(), "\"Width\"=dword:00000500\n\"Name\"=\"text\"\nnot a value\n");
    SettingsKey* key = openSettingsForReading();
    ASSERT_NE(key, nullptr);
    char name[256];
    SettingType type;
    ASSERT_EQ(enumSetting(key, 0, name, sizeof name, type), ENUM_OK);
    EXPECT_STREQ(name, "Width");
    EXPECT_EQ(type, SETTING_INTEGER);
    ASSERT_EQ(enumSetting(key, 1, name, sizeof name, type), ENUM_OK);
    EXPECT_EQ(type, SETTING_OTHER);
    EXPECT_EQ(enumSetting(key, 2, name, sizeof name, type), ENUM_NO_MORE_ITEMS);
    // "Width" needs six bytes with its final zero. A buffer of three is reported as too small,
    // which is a different result from the end of the list.
    EXPECT_EQ(enumSetting(key, 0, name, 3, type), ENUM_MORE_DATA);
    int32_t value = 0;
    // Names are matched without regard to case.
    EXPECT_TRUE(readSetting(key, "WIDTH", value));
    EXPECT_EQ(value, 0x500);
    // A value of another type exists under this name but is not converted to an integer.
    EXPECT_FALSE(readSetting(key, "Name", value));
    EXPECT_FALSE(writeSetting(key, "Width", 1)); // a reading key writes nothing
    EXPECT_TRUE(closeSettings(key));
}

TEST_F(FileSettings, DamagedFileReadsAsTextAndSurvivesASave) {
    // The length is passed explicitly because the text begins with a zero byte, which would
    // otherwise end it at once.
    std::string junk("\x00\x01\"Wid\xff\"=dword:zz\n\n\"\"=\n", 19);
    writeFile(file(), junk);
    SettingsKey* key = openSettingsForReading();
    ASSERT_NE(key, nullptr);
    int32_t value;
    EXPECT_FALSE(readSetting(key, "Width", value));
    closeSettings(key);
    key = openSettingsForWriting();
    writeSetting(key, "Width", 2);
    ASSERT_TRUE(closeSettings(key));
    // Lines that cannot be understood are kept byte for byte, and the new value goes on a line
    // after them. A save must not drop what the reader could not parse.
    EXPECT_EQ(readFile(file()), junk + "\"Width\"=dword:00000002\n");
}

TEST_F(FileSettings, OversizedFileIsNeitherReadNorReplaced) {
    // 5,242,880 bytes. Opening for writing has to fail as well, because a commit without the old
    // content would lose it.
    std::string big(5u << 20, 'x');
    writeFile(file(), big);
    EXPECT_EQ(openSettingsForReading(), nullptr);
    EXPECT_EQ(openSettingsForWriting(), nullptr);
    EXPECT_EQ(readFile(file()).size(), big.size());
}

// A named pipe, a device or a folder in the place of the settings file or of
// user-dirs.dirs: read without waiting for a writer, counted as missing, left alone, and
// (for the settings) said on standard error.
TEST_F(FileSettings, FilesThatAreNotRegularAreNeverWaitedOn) {
    std::system(("mkdir -p '" + root + "/config/Ombrix'").c_str());
    const struct {
        const char* what;
        std::string make;
    } cases[] = {
        {"a named pipe", "mkfifo '" + file() + "'"},
        {"a folder", "mkdir '" + file() + "'"},
        {"a device", "ln -s /dev/zero '" + file() + "'"},
    };
    for (const auto& c : cases) {
        // The object of the previous case still holds the name, so it is removed first. For the
        // device, rm deletes only the link and not its target.
        std::system(("rm -rf '" + file() + "' && " + c.make).c_str());
        // The capture spans both opens, so the message may come from either of them.
        testing::internal::CaptureStderr();
        EXPECT_EQ(openSettingsForReading(), nullptr) << c.what;
        EXPECT_EQ(openSettingsForWriting(), nullptr) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("dof: the settings file "), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find("is not a regular file; the first-run settings are used"),
                  std::string::npos)
            << c.what << ": " << err;
    }
    struct stat info;
    // lstat looks at the link itself, where stat would follow it to the device. The last case left
    // the link there, and the attempt to open for writing must not have replaced it.
    ASSERT_EQ(0, lstat(file().c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // Nobody writes to this pipe, so an ordinary blocking open would hang the test. The lookup
    // must give up on it and fall back to Desktop under the home folder.
    ASSERT_EQ(0, mkfifo((root + "/config/user-dirs.dirs").c_str(), 0644));
    char path[PATH_CAPACITY];
    ASSERT_TRUE(desktopFolder(path, sizeof path));
    EXPECT_EQ(std::string(path), root + "/home/Desktop");
}

TEST_F(FileSettings, LinkedFileStaysALink) {
    writeFile(root + "/dotfiles/settings.reg", "\"Width\"=dword:00000001\n");
    std::system(("mkdir -p '" + root + "/config/Ombrix' && ln -s '" + root +
                 "/dotfiles/settings.reg' '" + file() + "'")
                    .c_str());
    SettingsKey* key = openSettingsForWriting();
    ASSERT_NE(key, nullptr);
    writeSetting(key, "Width", 2);
    ASSERT_TRUE(closeSettings(key));
    char target[PATH_CAPACITY] = {};
    // readlink succeeds only on a link, so this shows that the save did not put a plain file in
    // its place. It adds no final zero; the cleared array and the spare byte provide one.
    ASSERT_GT(readlink(file().c_str(), target, sizeof target - 1), 0);
    // The new value must have reached the file the link points to.
    EXPECT_EQ(readFile(root + "/dotfiles/settings.reg"), "\"Width\"=dword:00000002\n");
}

TEST_F(FileSettings, UnwritableLocationFailsTheCommit) {
    // A plain file stands where the configuration folder should be, so no folder can be created
    // below it. Opening for writing still succeeds and the failure appears only in the result of
    // closeSettings, which a caller therefore has to check.
    writeFile(root + "/blocker", "a file where the folder should be");
    setenv("XDG_CONFIG_HOME", (root + "/blocker").c_str(), 1);
    SettingsKey* key = openSettingsForWriting();
    ASSERT_NE(key, nullptr);
    writeSetting(key, "Width", 1);
    EXPECT_FALSE(closeSettings(key));
}

TEST_F(FileSettings, ConfigurationFolderFallsBackToHome) {
    char path[PATH_CAPACITY];
    ASSERT_TRUE(configFolder(path, sizeof path));
    EXPECT_EQ(std::string(path), root + "/config");
    // A relative path is treated as if the variable were not set, so the answer is .config under
    // the home folder.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ASSERT_TRUE(configFolder(path, sizeof path));
    EXPECT_EQ(std::string(path), root + "/home/.config");
    EXPECT_FALSE(configFolder(path, 4)); // does not fit
}

TEST_F(FileSettings, DesktopFolderComesFromUserDirs) {
    char path[PATH_CAPACITY];
    ASSERT_TRUE(desktopFolder(path, sizeof path));
    // Without user-dirs.dirs the default is returned, even though that folder does not exist.
    EXPECT_EQ(std::string(path), root + "/home/Desktop");
    // The comment and the other key must be passed over. In the value, $HOME is expanded, the
    // space is kept and the final slash is dropped.
    writeFile(root + "/config/user-dirs.dirs",
              "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Schreib "
              "tisch/\"\n");
    ASSERT_TRUE(desktopFolder(path, sizeof path));
    EXPECT_EQ(std::string(path), root + "/home/Schreib tisch");
    // An absolute path is taken as it stands, without the home folder in front.
    writeFile(root + "/config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
    ASSERT_TRUE(desktopFolder(path, sizeof path));
    EXPECT_STREQ(path, "/srv/desk");
}

TEST(Clocks, MonotonicAndTimeStampAdvance) {
    uint64_t m0 = native::monotonicNanoseconds(), t0 = native::timeStamp();
    // Two milliseconds between the readings, so that both clocks must be strictly greater and not
    // merely equal.
    usleep(2000);
    EXPECT_GT(native::monotonicNanoseconds(), m0);
    EXPECT_GT(native::timeStamp(), t0);
    // One tick is one nanosecond.
    EXPECT_EQ(performanceFrequency(), 1000000000u);
}

} // namespace
