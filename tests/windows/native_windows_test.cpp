// The Windows half of the backend-neutral pieces: the shell's folders, the clocks, the
// atomic replacement of a file and paths outside the ANSI code page, each in a scratch
// folder of its own.
#include "foundation/native_path.h"
#include "platform/native.h"
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Runs the platform layer's file, folder and clock calls on Windows and checks most outcomes by a
// second route, often a direct Win32 call. The fixture gives each file test an empty folder in
// root, made before the test body and removed with its contents afterwards, and its helpers list a
// folder or read a file back. Tests build their paths under root, act through the native or
// platform calls and then look at what is on disk. Two of them also change state outside root, the
// process's current folder and a per-user registry value, and put the old state back before they
// end.
struct ScratchFolder : ::testing::Test {
    std::string root;
    void SetUp() override {
        char temp[MAX_PATH], name[MAX_PATH];
        ASSERT_TRUE(GetTempPathA(sizeof temp, temp));
        ASSERT_TRUE(GetTempFileNameA(temp, "omb", 0, name));
        // GetTempFileNameA with a zero number creates an empty file under the name it picks, and a
        // folder cannot take that name until the file is gone.
        DeleteFileA(name);
        ASSERT_TRUE(CreateDirectoryA(name, nullptr));
        root = name;
    }
    void TearDown() override {
        // The /s switch takes the whole tree, so tests may leave files behind, and /q stops rmdir
        // from waiting for an answer. The quotes hold a path with spaces together.
        std::string command = "cmd /c rmdir /s /q \"" + root + "\"";
        std::system(command.c_str());
    }
    std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
        // A folder that cannot be listed gives the same empty list as one with nothing in it.
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            // Drops the "." and ".." entries, and with them any other name that starts with a dot.
            if (found.cFileName[0] != '.') names.push_back(found.cFileName);
        } while (FindNextFileA(h, &found));
        FindClose(h);
        return names;
    }
    std::string read(const std::string& path) {
        std::string content;
        // The limit is 1 MiB. A failed read is recorded without stopping the test, so the caller
        // still compares whatever content holds.
        EXPECT_TRUE(native::readWholeFile(path.c_str(), content, 1 << 20)) << path;
        return content;
    }
};

TEST_F(ScratchFolder, ReplaceCreatesFoldersAndLeavesNoTemporary) {
    // Neither a nor b exists yet, and the last separator is a forward slash, so one call has to
    // make two levels and cope with both separators.
    std::string path = root + "\\a\\b/settings.reg";
    ASSERT_TRUE(native::replaceFile(path.c_str(), "one\r\n"));
    EXPECT_EQ(read(path), "one\r\n");
    // The explicit length keeps the zero byte; without it the string would end after "x". The
    // zero, the 0x1A and the bare newline must all come back unchanged.
    std::string binary("x\0y\x1a\n", 5);
    ASSERT_TRUE(native::replaceFile(path.c_str(), binary));
    EXPECT_EQ(read(path), binary);
    EXPECT_EQ(entries(root + "\\a\\b"), std::vector<std::string>{"settings.reg"});
}

TEST_F(ScratchFolder, ReplaceWhileTheFixedTemporaryIsHeldUsesAnotherOne) {
    std::string path = root + "\\file.txt";
    // Share mode 0 refuses every other open of this file until the handle is closed, so the
    // replacement cannot go through this name.
    HANDLE held = CreateFileA((path + ".tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(native::replaceFile(path.c_str(), "content"));
    CloseHandle(held);
    EXPECT_EQ(read(path), "content");
    std::vector<std::string> names = entries(root);
    // Closing the handle does not delete the held file, so it counts as one of the two; a third
    // entry would be a temporary left behind.
    EXPECT_EQ(names.size(), 2u) << "only the file and the held temporary";
}

TEST_F(ScratchFolder, ReplaceFailsOverAFolderAndKeepsIt) {
    std::string path = root + "\\taken";
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    EXPECT_FALSE(native::replaceFile(path.c_str(), "content"));
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The exact list also shows that the failed call left no temporary beside the folder.
    EXPECT_EQ(entries(root), std::vector<std::string>{"taken"});
}

TEST_F(ScratchFolder, ReadingRefusesAFileLargerThanTheLimit) {
    std::string path = root + "\\big";
    ASSERT_TRUE(native::replaceFile(path.c_str(), std::string(5000, 'x')));
    std::string content;
    // The file has 5000 bytes: a limit of 4999 refuses it and 5000 accepts it, so the limit itself
    // is still allowed.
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
        // Callers append "\\" and a name, so the path must come without a separator at its end.
        EXPECT_NE(path[n - 1], '\\') << path;
        EXPECT_NE(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
    }
    // Four bytes hold three characters and the terminator, too few for a desktop path; the call
    // must fail rather than hand back a cut one.
    char tiny[4];
    EXPECT_FALSE(desktopFolder(tiny, sizeof tiny));
}

std::wstring wide(const std::string& utf8) {
    // wchar_t has 16 bits on Windows, so the UTF-16 units are copied one for one, both halves of a
    // surrogate pair included.
    std::u16string w = utf8ToUtf16(utf8.c_str());
    return std::wstring(w.begin(), w.end());
}

// Folder and file names that the ANSI code page (1252 here) cannot spell: each must be
// made, found and read under its own name, as the shell shows it.
TEST_F(ScratchFolder, NamesOutsideTheAnsiCodePageAreTheNamesOnDisk) {
    const char* names[] = {"Micha\xc5\x82", "\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8",
                           "\xe6\x97\xa5\xe6\x9c\xac", "smile \xf0\x9f\x98\x80"};
    for (const char* name : names) {
        std::string folder = root + "\\" + name;
        std::string file = folder + "\\" + name + ".path";
        ASSERT_TRUE(native::replaceFile(file.c_str(), name)) << name;
        // The wide call takes the name without a trip through the ANSI code page, so it finds the
        // folder only if it was made under its real name.
        DWORD attributes = GetFileAttributesW(wide(folder).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << name << ": not made under its name";
        EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        EXPECT_NE(GetFileAttributesW(wide(file).c_str()), INVALID_FILE_ATTRIBUTES) << name;
        EXPECT_EQ(read(file), name);
        EXPECT_EQ(pathKind(folder.c_str()), PATH_FOLDER) << name;
        EXPECT_EQ(pathKind(file.c_str()), PATH_FILE) << name;
        FILE* opened = openFile(file.c_str(), "rb");
        ASSERT_NE(opened, nullptr) << name;
        fclose(opened);
        char back[PATH_CAPACITY], before[PATH_CAPACITY];
        // The old folder is kept because Windows will not remove a folder that is a process's
        // current one; without the change back, TearDown could not clear root.
        ASSERT_TRUE(currentFolder(before, sizeof before));
        ASSERT_TRUE(changeFolder(folder.c_str())) << name;
        ASSERT_TRUE(currentFolder(back, sizeof back));
        EXPECT_TRUE(changeFolder(before));
        // The returned path is checked by use: with the file name added, it must lead to the same
        // file.
        EXPECT_EQ(pathKind((std::string(back) + "\\" + name + ".path").c_str()), PATH_FILE)
            << back;
        EXPECT_TRUE(removeFile(file.c_str())) << name;
        EXPECT_EQ(pathKind(file.c_str()), PATH_MISSING);
    }
}

// The desktop a user named Michał has: the shell's folder, by the registry value that
// names it, comes back as the path on disk.
TEST_F(ScratchFolder, ADesktopOutsideTheAnsiCodePageIsFound) {
    const char* shellFolders =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, shellFolders, 0, KEY_READ | KEY_WRITE, &key),
              ERROR_SUCCESS);
    wchar_t saved[MAX_PATH] = {};
    DWORD savedType = 0, savedSize = sizeof saved;
    // The size goes in as the buffer's bytes and comes out as the value's; the result in had tells
    // later whether there was a value to restore.
    LONG had = RegQueryValueExW(key, L"Desktop", nullptr, &savedType, (BYTE*)saved, &savedSize);
    std::string desktop = root + "\\Micha\xc5\x82\\Desktop";
    ASSERT_TRUE(native::makeFolders(desktop, 0700));
    std::wstring value = wide(desktop);
    // The registry counts bytes, terminator included: a path of 40 units is written as 82 bytes.
    ASSERT_EQ(RegSetValueExW(key, L"Desktop", 0, REG_EXPAND_SZ, (const BYTE*)value.c_str(),
                             DWORD((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    char found[PATH_CAPACITY] = {};
    // The result is only stored here, since a failing ASSERT leaves the test at once and would
    // skip the restoring below.
    bool ok = desktopFolder(found, sizeof found);
    if (had == ERROR_SUCCESS)
        RegSetValueExW(key, L"Desktop", 0, savedType, (const BYTE*)saved, savedSize);
    else
        RegDeleteValueW(key, L"Desktop");
    RegCloseKey(key);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(found, desktop.c_str());
    EXPECT_EQ(pathKind(found), PATH_FOLDER);
}

TEST(Clocks, PerformanceCounterAndTimeStampAdvance) {
    uint64_t frequency = performanceFrequency();
    ASSERT_GT(frequency, 1000u);
    uint64_t m0 = native::monotonicNanoseconds(), c0 = performanceCounter(), t0 = readTimeStamp();
    Sleep(20);
    // Read in the reverse order of the first three, so that each clock's interval encloses the one
    // read inside it.
    uint64_t t1 = readTimeStamp(), c1 = performanceCounter(), m1 = native::monotonicNanoseconds();
    EXPECT_GT(t1, t0);
    // The counter's interval lies inside the monotonic clock's, which brackets it.
    double counted = (double)(c1 - c0) / (double)frequency, measured = (double)(m1 - m0) * 1e-9;
    // The bound lies below the 20 ms asked for because Sleep may wake slightly early. At a
    // frequency of 10,000,000, a difference of 200,000 counts is 0.02 s.
    EXPECT_GE(counted, 0.015);
    EXPECT_LE(counted, measured + 1e-6);
}

} // namespace
