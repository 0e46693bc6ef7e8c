// Camera path files: the camera's position and angles recorded each time they
// change, replayed one record per frame in an endless loop while every frame's
// duration goes to "demo.log". A file is nothing but 24-byte records of six
// little-endian floats (position x y z, angles x y z), with no header; a trailing
// partial record is ignored. The Application's recorder operations live in
// camera_path.cpp; what is here needs no application and is what the fuzz target
// and the tests drive.
#pragma once

#include <stddef.h>

#include "foundation/string.h"
#include "foundation/vector_math.h"

enum { CAMERA_RECORD_SIZE = 24 };

struct CameraRecord {
    vec3 position;
    vec3 angles;
};

void encodeCameraRecord(const CameraRecord& record, unsigned char bytes[CAMERA_RECORD_SIZE]);
CameraRecord decodeCameraRecord(const unsigned char bytes[CAMERA_RECORD_SIZE]);

// Decodes every whole record of a file image into a new block (release it with
// free). False, with no block, when the data hold no whole record or the block
// cannot be had.
bool parseCameraPath(const unsigned char* data, size_t size, CameraRecord** records,
                     unsigned* count);

// Exact comparison, component by component; a NaN never equals anything, so a
// camera holding one is always written.
bool sameCameraRecord(const CameraRecord& a, const CameraRecord& b);

// The text one played frame adds to the log: the pass marker when the pass
// starts at this frame, then the frame time; lines end in CR LF.
void appendPlaybackLog(String& text, bool passStarts, float frameTime);

// Reads a camera path file that the user named: only a regular file (never waiting on a
// pipe or a device), of 1 GiB at most, holding at least one record; with wholeRecords,
// nothing but whole records. False with the reason, a phrase ("no such file", "it is a
// folder", "the file is empty", "its size cannot be measured", ...).
bool readCameraPathFile(const char* name, bool wholeRecords, CameraRecord** records,
                        unsigned* count, String& why);

class Application;

// The console commands. name is the file name (null when the line ended with the
// command word). Replies as the console shows them; a playback and a recording
// never share the one demo file, and a file that did not open is never written
// (the reply then adds the line "Cannot write NAME: " and the reason; a playback that
// cannot start adds "cannot play NAME: " and why). A write of the file that fails
// later closes it and says so on the console, once; a recording then stops.
void demoRecordCommand(Application& app, const char* name, String& reply);
void demoStopCommand(Application& app, String& reply);
void demoPlayCommand(Application& app, const char* name, String& reply);
