// Camera path recording and playback: the record format, the recorder state of the
// Application and the demorec / demostop / demoplay commands.
#include "framework/camera_path.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/native_path.h"
#include "foundation/whole_file.h"
#include "framework/application.h"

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

} // namespace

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

void closeDemoFile(Application& app) {
    if (app.demoFile) fclose(app.demoFile);
    app.demoFile = nullptr;
}

} // namespace

bool Application::startRecording(const char* name) {
    demoFile = openFile(name, "wb");
    return demoFile != nullptr;
}

void Application::stopRecording() {
    closeDemoFile(*this);
    demoRecording = false;
}

bool Application::loadCameraPath(const char* name) {
    free(demoRecords);
    demoRecords = nullptr;
    demoRecordCount = 0;
    demoPosition = 0;
    WholeFile file;
    if (!readWholeFile(name, maxPathBytes, file) || file.size() == 0) return false;
    CameraRecord* records;
    unsigned count;
    if (!parseCameraPath(file.data(), file.size(), &records, &count)) return false;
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
        fwrite(text.data, 1, text.length, demoFile);
        // Flushed every frame, so the log can be read while the flight runs and
        // survives a program that does not end normally.
        fflush(demoFile);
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
    fwrite(bytes, 1, sizeof bytes, demoFile);
    fflush(demoFile);
}

void demoRecordCommand(Application& app, const char* name, String& reply) {
    if (app.demoRecording) {
        reply.assign("Demo already being recorded");
    } else if (app.demoPlaying) {
        reply.assign("Stop demo play first"); // the log holds the one demo file
    } else if (!name) {
        reply.assign("No filename specified");
    } else {
        app.demoRecording = app.startRecording(name);
        reply.assign(app.demoRecording ? "Demo recording initialized" : "Error recording demo");
    }
}

void demoStopCommand(Application& app, String& reply) {
    if (app.demoRecording) {
        app.stopRecording();
        reply.assign("Demo recording stopped");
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
    if (!name) {
        reply.assign("No filename specified");
        return;
    }
    // A running playback ends here: its log is closed before "demo.log" is
    // opened again, and its records are released by the load.
    if (app.demoPlaying) {
        closeDemoFile(app);
        app.demoPlaying = false;
    }
    app.demoPlaying = app.loadCameraPath(name);
    if (!app.demoPlaying) {
        reply.assign("Error playing demo");
        return;
    }
    reply.assign("Demo play initialized");
    app.demoPosition = 0;
    app.demoFile = openFile("demo.log", "wb");
    // The flight plays all the same; only its frame times are lost.
    if (!app.demoFile) {
        reply.append("\nCannot write demo.log: ");
        reply.append(strerror(errno));
    }
}
