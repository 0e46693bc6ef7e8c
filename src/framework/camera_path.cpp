// Camera path recording and playback: the record format, the recorder state of the
// Application and the demorec / demostop / demoplay commands.
#include "framework/camera_path.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/whole_file.h"
#include <sys/stat.h>

#include "framework/application.h"
#include "framework/user_files.h"

// ---- Record format ----------------------------------------------------------

namespace {

void putFloat(unsigned char* out, float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    out[0] = uint8_t(bits);
    out[1] = uint8_t(bits >> 8);
    out[2] = uint8_t(bits >> 16);
    out[3] = uint8_t(bits >> 24);
}

float getFloat(const unsigned char* in) {
    uint32_t bits =
        uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

} // namespace

void encodeCameraRecord(const CameraRecord& record, unsigned char bytes[CAMERA_RECORD_SIZE]) {
    putFloat(bytes + 0, record.position.x);
    putFloat(bytes + 4, record.position.y);
    putFloat(bytes + 8, record.position.z);
    putFloat(bytes + 12, record.angles.x);
    putFloat(bytes + 16, record.angles.y);
    putFloat(bytes + 20, record.angles.z);
}

CameraRecord decodeCameraRecord(const unsigned char bytes[CAMERA_RECORD_SIZE]) {
    CameraRecord record;
    record.position.x = getFloat(bytes + 0);
    record.position.y = getFloat(bytes + 4);
    record.position.z = getFloat(bytes + 8);
    record.angles.x = getFloat(bytes + 12);
    record.angles.y = getFloat(bytes + 16);
    record.angles.z = getFloat(bytes + 20);
    return record;
}

bool parseCameraPath(const unsigned char* data, size_t size, CameraRecord** records,
                     unsigned* count) {
    *records = nullptr;
    *count = 0;
    size_t whole = size / CAMERA_RECORD_SIZE;
    if (whole == 0 || whole > UINT32_MAX || whole > SIZE_MAX / sizeof(CameraRecord)) return false;
    CameraRecord* block = static_cast<CameraRecord*>(malloc(whole * sizeof(CameraRecord)));
    if (!block) return false;
    for (size_t i = 0; i < whole; i++)
        block[i] = decodeCameraRecord(data + i * CAMERA_RECORD_SIZE);
    *records = block;
    *count = unsigned(whole);
    return true;
}

namespace {

// Longer paths are refused rather than loaded: at a thousand frames a second this
// is still a flight of half a day.
const size_t maxPathBytes = size_t(1) << 30;

void because(String& why, const char* text) {
    why.assign(text);
}

} // namespace

bool readCameraPathFile(const char* name, bool wholeRecords, CameraRecord** records,
                        unsigned* count, String& why) {
    *records = nullptr;
    *count = 0;
    FILE* file = openUserFileForReading(name, why);
    if (!file) return false;
    struct stat info;
    if (fstat(fileno(file), &info) != 0) {
        because(why, strerror(errno));
        fclose(file);
        return false;
    }
    if (info.st_size == 0) {
        // A file of the system's own (under /proc) says 0 and may hold anything.
        unsigned char probe;
        const size_t got = fread(&probe, 1, 1, file);
        because(why, got == 0 && !ferror(file) ? "the file is empty"
                                               : "its size cannot be measured");
        fclose(file);
        return false;
    }
    if ((unsigned long long)info.st_size > maxPathBytes) {
        because(why, "the file is over 1 GiB");
        fclose(file);
        return false;
    }
    const size_t length = size_t(info.st_size);
    char text[128];
    if (length < CAMERA_RECORD_SIZE || (wholeRecords && length % CAMERA_RECORD_SIZE != 0)) {
        snprintf(text, sizeof text,
                 length < CAMERA_RECORD_SIZE
                     ? "%lu bytes is less than one %d-byte camera record"
                     : "%lu bytes is not a whole number of %d-byte camera records",
                 (unsigned long)length, int(CAMERA_RECORD_SIZE));
        because(why, text);
        fclose(file);
        return false;
    }
    fclose(file);
    // The bytes through the program's one reader, now that the file is known to be one.
    WholeFile whole;
    if (!readWholeFile(name, maxPathBytes, whole)) {
        because(why, whole.reason());
        return false;
    }
    const bool parsed =
        whole.size() == length && parseCameraPath(whole.data(), whole.size(), records, count);
    if (!parsed) because(why, "the file could not be read whole");
    return parsed;
}

bool sameCameraRecord(const CameraRecord& a, const CameraRecord& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y &&
           a.position.z == b.position.z && a.angles.x == b.angles.x && a.angles.y == b.angles.y &&
           a.angles.z == b.angles.z;
}

void appendPlaybackLog(String& text, bool passStarts, float frameTime) {
    if (passStarts) text.append("[Beginning of demo]\r\n");
    appendFormat(text, "%f\r\n", double(frameTime));
}

// ---- Recorder ----------------------------------------------------------------

namespace {

// The last record any recording of this run wrote, so that a recording started
// where the previous one ended begins only when the camera moves.
CameraRecord lastWritten = {{0, 0, 0}, {0, 0, 0}};

// Closes the demo file; false, with errno, when what was written did not reach it.
bool closeDemoFile(Application& app) {
    bool ok = true;
    if (app.demoFile) ok = fclose(app.demoFile) == 0;
    app.demoFile = nullptr;
    return ok;
}

// A line for the console's history, said outside any command's reply.
void sayOnConsole(Application& app, const String& line) {
    app.consoleHistory.append(line.data, line.length);
}

// Writes to the demo file and flushes it; on the first failure the file is closed and
// the console told, once, so that neither a recording nor a log is lost without a word.
bool writeDemoFile(Application& app, const void* bytes, size_t size) {
    errno = 0;
    bool ok = fwrite(bytes, 1, size, app.demoFile) == size;
    if (ok) ok = fflush(app.demoFile) == 0;
    if (ok) return true;
    const int error = errno ? errno : EIO;
    fclose(app.demoFile);
    app.demoFile = nullptr;
    String line;
    cannotWriteLine(app.demoFileName.data, strerror(error), line);
    sayOnConsole(app, line);
    return false;
}

} // namespace

bool Application::startRecording(const char* name) {
    String why;
    return startRecording(name, why);
}

bool Application::startRecording(const char* name, String& why) {
    demoFile = createUserFile(name, why);
    demoFileName.assign(name);
    return demoFile != nullptr;
}

void Application::stopRecording() {
    if (!closeDemoFile(*this)) {
        String line;
        cannotWriteLine(demoFileName.data, strerror(errno), line);
        sayOnConsole(*this, line);
    }
    demoRecording = false;
}

bool Application::loadCameraPath(const char* name) {
    String why;
    return loadCameraPath(name, why);
}

bool Application::loadCameraPath(const char* name, String& why) {
    free(demoRecords);
    demoRecords = nullptr;
    demoRecordCount = 0;
    demoPosition = 0;
    CameraRecord* records;
    unsigned count;
    if (!readCameraPathFile(name, false, &records, &count, why)) return false;
    demoRecords = records;
    demoRecordCount = count;
    return true;
}

void Application::playbackStep() {
    if (!demoRecords || demoRecordCount == 0) return;
    if (demoPosition >= demoRecordCount) demoPosition = 0;
    if (demoFile) {
        String text;
        appendPlaybackLog(text, demoPosition == 0, frameTime);
        // Flushed every frame, so the log can be read while the flight runs and
        // survives a program that does not end normally. A log that cannot be written
        // is given up: the flight plays on.
        writeDemoFile(*this, text.data, text.length);
    }
    const CameraRecord& record = demoRecords[demoPosition];
    position = record.position;
    angles = record.angles;
    if (++demoPosition >= demoRecordCount) demoPosition = 0;
}

void Application::recordingStep() {
    CameraRecord current = {position, angles};
    if (sameCameraRecord(current, lastWritten)) return;
    lastWritten = current;
    if (!demoFile) return;
    unsigned char bytes[CAMERA_RECORD_SIZE];
    encodeCameraRecord(current, bytes);
    // The records written so far stay in the file; the rest would be lost.
    if (!writeDemoFile(*this, bytes, sizeof bytes)) demoRecording = false;
}

void demoRecordCommand(Application& app, const char* name, String& reply) {
    if (app.demoRecording) {
        reply.assign("Demo already being recorded");
    } else if (app.demoPlaying) {
        reply.assign("Stop demo play first"); // the log holds the one demo file
    } else if (!name || !*name) {
        reply.assign("No filename specified");
    } else {
        String why;
        app.demoRecording = app.startRecording(name, why);
        if (app.demoRecording) {
            reply.assign("Demo recording initialized");
        } else {
            reply.assign("Error recording demo\n");
            String line;
            cannotWriteLine(name, why.data, line);
            reply.append(line);
        }
    }
}

void demoStopCommand(Application& app, String& reply) {
    if (app.demoRecording) {
        const bool closed = closeDemoFile(app);
        const int error = errno;
        app.demoRecording = false;
        reply.assign("Demo recording stopped");
        if (!closed) {
            String line;
            cannotWriteLine(app.demoFileName.data, strerror(error), line);
            reply.append("\n");
            reply.append(line);
        }
    } else if (app.demoPlaying) {
        closeDemoFile(app);
        app.demoPlaying = false;
        reply.assign("Demo play stopped");
    } else {
        reply.assign("No demo active");
    }
}

void demoPlayCommand(Application& app, const char* name, String& reply) {
    if (app.demoRecording) {
        reply.assign("Stop demo recording first");
        return;
    }
    if (!name || !*name) {
        reply.assign("No filename specified");
        return;
    }
    // A running playback ends here: its log is closed before "demo.log" is
    // opened again, and its records are released by the load.
    if (app.demoPlaying) {
        closeDemoFile(app);
        app.demoPlaying = false;
    }
    String why;
    app.demoPlaying = app.loadCameraPath(name, why);
    if (!app.demoPlaying) {
        reply.assign("Error playing demo\nCannot play ");
        reply.append(name);
        reply.append(": ");
        reply.append(why);
        return;
    }
    reply.assign("Demo play initialized");
    app.demoPosition = 0;
    app.demoFile = createUserFile("demo.log", why);
    app.demoFileName.assign("demo.log");
    // The flight plays all the same; only its frame times are lost.
    if (!app.demoFile) {
        String line;
        cannotWriteLine("demo.log", why.data, line);
        reply.append("\n");
        reply.append(line);
    }
}
