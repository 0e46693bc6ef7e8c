// The one whole-file reader: see whole_file.h.
#include "foundation/whole_file.h"

#include "foundation/native_path.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// "1 GiB", "64 MiB", "1040 bytes": the limit as a user reads it.
void describeSize(size_t size, char* text, size_t capacity) {
    const size_t mib = size_t(1) << 20, gib = size_t(1) << 30;
    if (size >= gib && size % gib == 0)
        snprintf(text, capacity, "%zu GiB", size / gib);
    else if (size >= mib && size % mib == 0)
        snprintf(text, capacity, "%zu MiB", size / mib);
    else
        snprintf(text, capacity, "%zu bytes", size);
}

} // namespace

WholeFile::~WholeFile() {
    free(data_);
}

unsigned char* WholeFile::release() {
    unsigned char* block = data_;
    data_ = nullptr;
    size_ = 0;
    return block;
}

bool readWholeFile(const char* path, size_t maxSize, WholeFile& file) {
    free(file.data_);
    file.data_ = nullptr;
    file.size_ = 0;
    file.failure_ = FILE_OK;
    file.reason_[0] = 0;
    if (maxSize > SIZE_MAX / 2) maxSize = SIZE_MAX / 2; // room for the byte past the limit
    // detail, when given, is the system's error or the limit.
    auto fail = [&](FileFailure failure, const char* reason, const char* detail = nullptr) {
        file.failure_ = failure;
        if (detail)
            snprintf(file.reason_, sizeof file.reason_, reason, detail);
        else
            snprintf(file.reason_, sizeof file.reason_, "%s", reason);
        free(file.data_);
        file.data_ = nullptr;
        file.size_ = 0;
        return false;
    };
    char limit[32];
    describeSize(maxSize, limit, sizeof limit);
    const char* const tooLarge = "the file is larger than %s";
    const char* const noMemory = "the file is larger than memory can hold";

    FILE* f = path ? openFile(path, "rb") : nullptr;
    if (!f) {
        int error = path ? errno : ENOENT;
        // Windows refuses to open a folder at all.
        if (path && pathKind(path) == PATH_FOLDER) return fail(FILE_IS_FOLDER, "it is a directory");
        return fail(FILE_CANNOT_OPEN, "cannot open the file: %s", strerror(error));
    }
    // A folder opens like a file on some systems, and then reads as nothing or fails.
    struct stat info;
    if (fstat(fileno(f), &info) != 0) {
        int error = errno;
        fclose(f);
        return fail(FILE_READ_ERROR, "cannot read the file: %s", strerror(error));
    }
    bool regular = S_ISREG(info.st_mode);
#ifdef S_ISFIFO
    bool pipe = S_ISFIFO(info.st_mode);
#else
    bool pipe = false;
#endif
    if (S_ISDIR(info.st_mode) || (!regular && !pipe) ||
        (regular && (unsigned long long)info.st_size > maxSize)) {
        fclose(f);
        if (S_ISDIR(info.st_mode)) return fail(FILE_IS_FOLDER, "it is a directory");
        if (!regular) return fail(FILE_NOT_A_FILE, "it is not a regular file");
        return fail(FILE_TOO_LARGE, tooLarge, limit);
    }

    // The size a regular file has now, and one byte more to see its end; a pipe, or a file
    // that grows meanwhile, grows the block as it is read, up to the limit.
    size_t capacity = regular ? size_t(info.st_size) + 1 : 65536;
    if (capacity > maxSize + 1) capacity = maxSize + 1;
    file.data_ = (unsigned char*)malloc(capacity);
    if (!file.data_) {
        fclose(f);
        return fail(FILE_TOO_LARGE, noMemory);
    }
    for (;;) {
        size_t got = fread(file.data_ + file.size_, 1, capacity - file.size_, f);
        file.size_ += got;
        if (file.size_ > maxSize) {
            fclose(f);
            return fail(FILE_TOO_LARGE, tooLarge, limit);
        }
        if (file.size_ < capacity) break; // the end, or an error
        size_t larger = capacity > maxSize / 2 ? maxSize + 1 : capacity * 2;
        unsigned char* grown = (unsigned char*)realloc(file.data_, larger);
        if (!grown) {
            fclose(f);
            return fail(FILE_TOO_LARGE, noMemory);
        }
        file.data_ = grown;
        capacity = larger;
    }
    bool failed = ferror(f) != 0;
    int error = errno;
    fclose(f);
    if (failed) return fail(FILE_READ_ERROR, "cannot read the file: %s", strerror(error));
    return true;
}
