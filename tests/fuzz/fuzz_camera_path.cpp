// Camera path files as the player loads them: any bytes give either no records or
// exactly the whole records, each decoding back to its own 24 bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "framework/camera_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CameraRecord* records = nullptr;
    unsigned count = 0;
    if (!parseCameraPath(data, size, &records, &count)) {
        if (size >= CAMERA_RECORD_SIZE || records || count) __builtin_trap();
        return 0;
    }
    if (count != size / CAMERA_RECORD_SIZE) __builtin_trap();
    String log;
    for (unsigned i = 0; i < count; i++) {
        unsigned char bytes[CAMERA_RECORD_SIZE];
        encodeCameraRecord(records[i], bytes);
        if (memcmp(bytes, data + size_t(i) * CAMERA_RECORD_SIZE, CAMERA_RECORD_SIZE) != 0)
            __builtin_trap();
        appendPlaybackLog(log, i == 0, records[i].position.x);
    }
    free(records);
    return 0;
}
