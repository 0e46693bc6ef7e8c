// Whole files read the one way every loader of the program reads them (images, the level,
// camera paths, the font, the settings file): a regular file or a pipe, up to a size the
// caller sets, with one set of reasons for the user when that fails.
#pragma once

#include <cstddef>

enum FileFailure {
    FILE_OK,
    FILE_CANNOT_OPEN, // missing, or no permission (the reason names the system's error)
    FILE_IS_FOLDER,
    FILE_NOT_A_FILE, // a device or a socket
    FILE_TOO_LARGE,  // over the caller's limit, or more than memory can hold
    FILE_READ_ERROR, // the system failed the read (the reason names its error)
};

// The bytes of a file, freed with the object.
class WholeFile {
  public:
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    FileFailure failure() const { return failure_; }
    // After a failure, why, as a phrase that follows the file's name: "it is a directory",
    // "it is not a regular file", "the file is larger than 1 GiB", "cannot open the file:
    // No such file or directory", "cannot read the file: Input/output error".
    const char* reason() const { return reason_; }
    // Hands the block to the caller (release it with free); the object is empty afterwards.
    unsigned char* release();

  private:
    friend bool readWholeFile(const char* path, size_t maxSize, WholeFile& file);
    unsigned char* data_ = nullptr;
    size_t size_ = 0;
    FileFailure failure_ = FILE_OK;
    char reason_[160] = "";
};

// Reads every byte of the file at path, at most maxSize of them: a longer file is refused
// as too large, not cut short. False, with failure() and reason() set, when it cannot be.
// An empty file is read (size 0); whether that is enough is the caller's to say.
bool readWholeFile(const char* path, size_t maxSize, WholeFile& file);
