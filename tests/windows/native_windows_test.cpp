// The Windows half of the backend-neutral pieces: the shell's folders, the clocks and the
// atomic replacement of a file, each in a scratch folder of its own.
#include "platform/native.h"
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

struct ScratchFolder : ::testing::Test {
    std::string root;
    void SetUp() override {
        char temp[MAX_PATH], name[MAX_PATH];
        ASSERT_TRUE(GetTempPathA(sizeof temp, temp));
        ASSERT_TRUE(GetTempFileNameA(temp, "omb", 0, name));
        DeleteFileA(name);
        ASSERT_TRUE(CreateDirectoryA(name, nullptr));
        root = name;
    }
    void TearDown() override {
        std::string command = "cmd /c rmdir /s /q \"" + root + "\"";
        std::system(command.c_str());
    }
    std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            if (found.cFileName[0] != '.') names.push_back(found.cFileName);
        } while (FindNextFileA(h, &found));
        FindClose(h);
        return names;
    }
    std::string read(const std::string& path) {
        std::string content;
        EXPECT_TRUE(native::readWholeFile(path.c_str(), content, 1 << 20)) << path;
        return content;
    }
};

TEST_F(ScratchFolder, ReplaceCreatesFoldersAndLeavesNoTemporary) {
    std::string path = root + "\\a\\b/settings.reg";
    ASSERT_TRUE(native::replaceFile(path.c_str(), "one\r\n"));
    EXPECT_EQ(read(path), "one\r\n");
    std::string binary("x\0y\x1a\n", 5);
    ASSERT_TRUE(native::replaceFile(path.c_str(), binary));
    EXPECT_EQ(read(path), binary);
    EXPECT_EQ(entries(root + "\\a\\b"), std::vector<std::string>{"settings.reg"});
}

TEST_F(ScratchFolder, ReplaceWhileTheFixedTemporaryIsHeldUsesAnotherOne) {
    std::string path = root + "\\file.txt";
    HANDLE held = CreateFileA((path + ".tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(native::replaceFile(path.c_str(), "content"));
    CloseHandle(held);
    EXPECT_EQ(read(path), "content");
    std::vector<std::string> names = entries(root);
    EXPECT_EQ(names.size(), 2u) << "only the file and the held temporary";
}

TEST_F(ScratchFolder, ReplaceFailsOverAFolderAndKeepsIt) {
    std::string path = root + "\\taken";
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    EXPECT_FALSE(native::replaceFile(path.c_str(), "content"));
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(entries(root), std::vector<std::string>{"taken"});
}

TEST_F(ScratchFolder, ReadingRefusesAFileLargerThanTheLimit) {
    std::string path = root + "\\big";
    ASSERT_TRUE(native::replaceFile(path.c_str(), std::string(5000, 'x')));
    std::string content;
    EXPECT_FALSE(native::readWholeFile(path.c_str(), content, 4999));
    EXPECT_TRUE(native::readWholeFile(path.c_str(), content, 5000));
    EXPECT_FALSE(native::readWholeFile((root + "\\missing").c_str(), content, 10));
}

TEST(Folders, DesktopAndConfigurationAreTheShellsFolders) {
    char desktop[PATH_CAPACITY], config[PATH_CAPACITY];
    ASSERT_TRUE(desktopFolder(desktop, sizeof desktop));
    ASSERT_TRUE(configFolder(config, sizeof config));
    for (const char* path : {desktop, config}) {
        EXPECT_EQ(path[1], ':') << path << " is not a full path";
        size_t n = strlen(path);
        EXPECT_NE(path[n - 1], '\\') << path;
        EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
    }
    char tiny[4];
    EXPECT_FALSE(desktopFolder(tiny, sizeof tiny));
}

TEST(Clocks, PerformanceCounterAndTimeStampAdvance) {
    uint64_t frequency = performanceFrequency();
    ASSERT_GT(frequency, 1000u);
    uint64_t m0 = native::monotonicNanoseconds(), c0 = performanceCounter(), t0 = readTimeStamp();
    Sleep(20);
    uint64_t t1 = readTimeStamp(), c1 = performanceCounter(), m1 = native::monotonicNanoseconds();
    EXPECT_GT(t1, t0);
    // The counter's interval lies inside the monotonic clock's, which brackets it.
    double counted = (double)(c1 - c0) / (double)frequency, measured = (double)(m1 - m0) * 1e-9;
    EXPECT_GE(counted, 0.015);
    EXPECT_LE(counted, measured + 1e-6);
}

} // namespace
