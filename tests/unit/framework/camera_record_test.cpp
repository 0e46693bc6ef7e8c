// The camera path file format on its own: byte layout, whole records only,
// exact comparison and the log lines.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "framework/camera_path.h"

namespace {

// The record mixes positive, negative, fractional and negative zero values so that a wrong byte
// order or a swapped field changes the bytes. For example 1.0f is 0x3F800000 and must be stored as
// 00 00 80 3F.
TEST(CameraRecord, SixLittleEndianFloatsInFieldOrder) {
    CameraRecord record = {{1.0f, -2.0f, 0.5f}, {0.25f, 3.0f, -0.0f}};
    unsigned char bytes[CAMERA_RECORD_SIZE];
    encodeCameraRecord(record, bytes);
    const unsigned char expected[CAMERA_RECORD_SIZE] = {
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,
        0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x80,
    };
    EXPECT_EQ(0, memcmp(expected, bytes, sizeof bytes));
    CameraRecord back = decodeCameraRecord(bytes);
    EXPECT_TRUE(sameCameraRecord(record, back));
    // Negative zero compares equal to zero, so the sign lost on the way needs a check of its own.
    EXPECT_TRUE(signbit(back.angles.z));
}

TEST(CameraRecord, NanIsNeverTheSame) {
    CameraRecord a = {{0, 0, 0}, {0, 0, 0}};
    CameraRecord b = a;
    EXPECT_TRUE(sameCameraRecord(a, b));
    b.angles.y = NAN;
    // The same object is on both sides: a comparison of raw bytes would return true here, a
    // comparison of floats does not.
    EXPECT_FALSE(sameCameraRecord(b, b));
    b = a;
    // So small a difference would vanish under any practical tolerance.
    b.position.z = 1e-30f;
    EXPECT_FALSE(sameCameraRecord(a, b));
}

TEST(ParseCameraPath, CountsWholeRecordsOnly) {
    unsigned char data[3 * CAMERA_RECORD_SIZE];
    for (unsigned i = 0; i < 3; i++) {
        // The index is made signed before the minus, since negating an unsigned 1 would wrap to
        // 4294967295.
        CameraRecord r = {{float(i), 0, 0}, {0, 0, float(-int(i))}};
        encodeCameraRecord(r, data + i * CAMERA_RECORD_SIZE);
    }
    // A trailing partial record is ignored: 50 bytes are two records of 24 and 2 spare bytes, so
    // the count is 2.
    struct Case {
        size_t size;
        bool ok;
        unsigned count;
    } cases[] = {{0, false, 0}, {23, false, 0}, {24, true, 1},
                 {47, true, 1}, {50, true, 2},  {72, true, 3}};
    for (const Case& c : cases) {
        // Both outputs start with junk, which shows that a refused parse still sets them to null
        // and 0.
        CameraRecord* records = reinterpret_cast<CameraRecord*>(1);
        unsigned count = 99;
        EXPECT_EQ(c.ok, parseCameraPath(data, c.size, &records, &count)) << c.size;
        EXPECT_EQ(c.count, count) << c.size;
        if (!c.ok) {
            EXPECT_EQ(nullptr, records);
            continue;
        }
        for (unsigned i = 0; i < count; i++) {
            EXPECT_EQ(float(i), records[i].position.x);
            EXPECT_EQ(float(-int(i)), records[i].angles.z);
        }
        // The caller owns the returned array and releases it with free.
        free(records);
    }
}

TEST(PlaybackLog, MarkerOnlyWhereAPassStarts) {
    String text;
    appendPlaybackLog(text, true, 0.016f);
    appendPlaybackLog(text, false, 1.5f);
    EXPECT_EQ(std::string("[Beginning of demo]\r\n0.016000\r\n1.500000\r\n"), text.data);
}

} // namespace
