// Camera path recording and playback: the record format, the recorder state of the
// Application and the demorec / demostop / demoplay commands.
#include "framework/camera_path.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
  uint32_t bits = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                  uint32_t(in[3]) << 24;
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

}  // namespace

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
  for (size_t i = 0; i < whole; i++) block[i] = decodeCameraRecord(data + i * CAMERA_RECORD_SIZE);
  *records = block;
  *count = unsigned(whole);
  return true;
}

bool readWholeFile(const char* name, unsigned char** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  FILE* file = fopen(name, "rb");
  if (!file) return false;
  // Read until the end rather than trusting a measured size: a directory or a
  // file that changes while it is read must not make the count lie.
  size_t capacity = 0, length = 0;
  unsigned char* block = nullptr;
  bool ok = true;
  for (;;) {
    if (length == capacity) {
      size_t grown = capacity ? capacity * 2 : 4096;
      if (grown < capacity) {
        ok = false;
        break;
      }
      unsigned char* bigger = static_cast<unsigned char*>(realloc(block, grown));
      if (!bigger) {
        ok = false;
        break;
      }
      block = bigger;
      capacity = grown;
    }
    size_t got = fread(block + length, 1, capacity - length, file);
    length += got;
    if (got == 0) {
      if (ferror(file)) ok = false;
      break;
    }
  }
  fclose(file);
  if (!ok) {
    free(block);
    return false;
  }
  *data = block;
  *size = length;
  return true;
}

bool sameCameraRecord(const CameraRecord& a, const CameraRecord& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y &&
         a.position.z == b.position.z && a.angles.x == b.angles.x &&
         a.angles.y == b.angles.y && a.angles.z == b.angles.z;
}

void appendPlaybackLog(String& text, bool passStarts, float frameTime) {
  if (passStarts) text.append("[Beginning of demo]\r\n");
  appendFormat(text, "%f\r\n", double(frameTime));
}
