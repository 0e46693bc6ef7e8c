// The one whole-file reader: regular files up to and over the limit, empty files, folders,
// missing files, pipes read past the first block, devices, and a read the system fails.
#include "foundation/whole_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path path;
    Folder() {
        path = fs::temp_directory_path() / ("whole_file_test." + std::to_string(rand()));
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string file(const char* name, size_t size) const {
        std::string name8 = (path / name).string();
        FILE* f = fopen(name8.c_str(), "wb");
        for (size_t i = 0; i < size; i++)
            fputc(int(i * 7 % 251), f);
        fclose(f);
        return name8;
    }
};

bool sameBytesAsWritten(const WholeFile& file) {
    for (size_t i = 0; i < file.size(); i++)
        if (file.data()[i] != (unsigned char)(i * 7 % 251)) return false;
    return true;
}

TEST(WholeFile, RegularFilesUpToTheLimitAndNotOver) {
    Folder folder;
    const struct {
        size_t size, limit;
        FileFailure failure;
        const char* reason;
    } cases[] = {
        {10, 100, FILE_OK, ""},
        {0, 100, FILE_OK, ""}, // empty is read; the caller decides
        {100, 100, FILE_OK, ""},
        {101, 100, FILE_TOO_LARGE, "the file is larger than 100 bytes"},
        {(1 << 20) + 1, 1 << 20, FILE_TOO_LARGE, "the file is larger than 1 MiB"},
        {300000, 1 << 20, FILE_OK, ""},
    };
    for (const auto& c : cases) {
        std::string path = folder.file(("f" + std::to_string(c.size)).c_str(), c.size);
        WholeFile file;
        EXPECT_EQ(readWholeFile(path.c_str(), c.limit, file), c.failure == FILE_OK) << c.size;
        EXPECT_EQ(file.failure(), c.failure) << c.size;
        EXPECT_STREQ(file.reason(), c.reason) << c.size;
        if (c.failure == FILE_OK) {
            EXPECT_EQ(file.size(), c.size);
            EXPECT_TRUE(sameBytesAsWritten(file));
        } else {
            EXPECT_EQ(file.data(), nullptr);
            EXPECT_EQ(file.size(), 0u);
        }
    }
}

TEST(WholeFile, FoldersAndMissingFilesAreRefusedWithTheirReason) {
    Folder folder;
    WholeFile file;
    EXPECT_FALSE(readWholeFile(folder.path.string().c_str(), 1 << 20, file));
    EXPECT_EQ(file.failure(), FILE_IS_FOLDER);
    EXPECT_STREQ(file.reason(), "it is a directory");

    std::string missing = (folder.path / "missing.dds").string();
    EXPECT_FALSE(readWholeFile(missing.c_str(), 1 << 20, file));
    EXPECT_EQ(file.failure(), FILE_CANNOT_OPEN);
    EXPECT_EQ(std::string(file.reason()), std::string("cannot open the file: ") + strerror(ENOENT));
    EXPECT_FALSE(readWholeFile(nullptr, 1 << 20, file));
    EXPECT_EQ(file.failure(), FILE_CANNOT_OPEN);
}

TEST(WholeFile, AReadFileIsTheCallersOnceReleased) {
    Folder folder;
    std::string path = folder.file("kept", 5000);
    WholeFile file;
    ASSERT_TRUE(readWholeFile(path.c_str(), 1 << 20, file));
    unsigned char* block = file.release();
    EXPECT_EQ(file.data(), nullptr);
    EXPECT_EQ(file.size(), 0u);
    EXPECT_EQ(block[4999], (unsigned char)(4999 * 7 % 251));
    free(block);
}

#ifndef _WIN32
// Ends the test program when the block it guards takes longer than its limit, saying what
// it waited for (a pipe whose other end never opened blocks for good).
struct Watchdog {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
    Watchdog(int seconds, const char* what) {
        thread = std::thread([this, seconds, what] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!done.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished; })) {
                fprintf(stderr, "gave up after %d s waiting for %s\n", seconds, what);
                abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_one();
        thread.join();
    }
};

// A pipe has no size to ask: it is read in growing blocks, up to the limit.
TEST(WholeFile, PipesAreReadToTheirEndWithinTheLimit) {
    Folder folder;
    std::string fifo = (folder.path / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        size_t written, limit;
        FileFailure failure;
    } cases[] = {{200000, 1 << 20, FILE_OK}, {200000, 100000, FILE_TOO_LARGE}, {0, 100, FILE_OK}};
    for (const auto& c : cases) {
        std::thread writer([&] {
            // Opening blocks until the reader opens; a reader that stopped early makes the
            // rest of the writes fail (the signal is ignored below), which ends the thread.
            int fd = open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            std::string bytes;
            for (size_t i = 0; i < c.written; i++)
                bytes.push_back(char(i * 7 % 251));
            size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += size_t(n);
            }
            close(fd);
        });
        WholeFile file;
        bool read;
        {
            Watchdog limit(30, "the pipe to be read to its end");
            read = readWholeFile(fifo.c_str(), c.limit, file);
            writer.join();
        }
        EXPECT_EQ(read, c.failure == FILE_OK) << c.written;
        EXPECT_EQ(file.failure(), c.failure) << c.written;
        if (read) {
            EXPECT_EQ(file.size(), c.written);
            EXPECT_TRUE(sameBytesAsWritten(file));
        }
    }
}

TEST(WholeFile, DevicesAndFailedReadsAreRefused) {
    WholeFile file;
    EXPECT_FALSE(readWholeFile("/dev/null", 1 << 20, file));
    EXPECT_EQ(file.failure(), FILE_NOT_A_FILE);
    EXPECT_STREQ(file.reason(), "it is not a regular file");
    // A regular file whose first page the system refuses to read: the process's own
    // memory at address 0.
    EXPECT_FALSE(readWholeFile("/proc/self/mem", 1 << 20, file));
    EXPECT_EQ(file.failure(), FILE_READ_ERROR);
    EXPECT_EQ(std::string(file.reason()), std::string("cannot read the file: ") + strerror(EIO));
}

struct IgnoreBrokenPipes {
    IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }
} ignoreBrokenPipes;
#endif

} // namespace
