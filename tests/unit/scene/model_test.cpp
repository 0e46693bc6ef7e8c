// The ".vorn" reader and writer, and widening batches with addAttribute.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/model.h"

namespace {

// Builds a batch in memory with the given vertex bytes, attributes and indices.
Batch* makeBatch(uint32_t vertexCount, uint32_t vertexSize, std::vector<VertexAttribute> attributes,
                 std::vector<uint32_t> indices, uint32_t indexSize) {
    Batch* batch = new Batch;
    batch->vertexCount = vertexCount;
    batch->vertexSize = vertexSize;
    // The extra byte keeps the request above zero, where malloc may return null.
    batch->vertices = (uint8_t*)malloc(vertexCount * vertexSize + 1);
    // The bytes run 1, 8, 15 and so on, and repeat only after 256 because 7 is odd. Data read from
    // a slightly wrong offset therefore differs; the values are not meant as sensible floats.
    for (uint32_t i = 0; i < vertexCount * vertexSize; i++)
        batch->vertices[i] = (uint8_t)(i * 7 + 1);
    for (const VertexAttribute& a : attributes)
        batch->attributes.add(a);
    batch->indexCount = (uint32_t)indices.size();
    batch->indexSize = indexSize;
    // An unindexed batch gets no allocation, so its index pointer stays as Batch initialises it.
    if (!indices.empty()) {
        batch->indices = (uint8_t*)malloc(indices.size() * indexSize);
        for (size_t i = 0; i < indices.size(); i++) {
            if (indexSize == 2) {
                uint16_t v = (uint16_t)indices[i];
                memcpy(batch->indices + 2 * i, &v, 2);
            } else {
                memcpy(batch->indices + 4 * i, &indices[i], 4);
            }
        }
    }
    batch->primitiveType = PRIMITIVE_TRIANGLES;
    return batch;
}

// The fields are kind, component type, component count, byte offset and texture unit. Position
// fills bytes 0 to 11 and UV0 bytes 12 to 19, so a vertex using both needs a size of 20.
const VertexAttribute POSITION = {ATTRIBUTE_POSITION, COMPONENT_FLOAT, 3, 0, 0};
const VertexAttribute UV0 = {ATTRIBUTE_TEXCOORD, COMPONENT_FLOAT, 2, 12, 0};

// Copies the encoding into a vector, so tests can cut and patch it, and releases the Array by
// hand.
std::vector<uint8_t> encode(const Model& model) {
    Array<uint8_t> bytes;
    encodeModel(model, bytes);
    std::vector<uint8_t> out(bytes.items, bytes.items + bytes.count);
    bytes.release();
    return out;
}

// A model of two batches: 16-bit indexed and 32-bit indexed, plus one unindexed.
void fillSample(Model& model) {
    model.batches.add(makeBatch(4, 20, {POSITION, UV0}, {0, 1, 2, 0, 2, 3}, 2));
    model.batches.add(makeBatch(3, 20, {POSITION, UV0}, {2, 1, 0}, 4));
    // An index size of 0 is valid here because there are no indices; with indices present, only 2
    // and 4 are accepted.
    model.batches.add(makeBatch(3, 12, {POSITION}, {}, 0));
}

// The counts and sizes use ASSERT because they set the lengths of the memcmp calls below; a
// mismatch would otherwise read past the smaller buffer. A failed ASSERT leaves only this helper,
// and the calling test goes on.
void expectSameBatch(const Batch& a, const Batch& b) {
    ASSERT_EQ(a.vertexCount, b.vertexCount);
    ASSERT_EQ(a.vertexSize, b.vertexSize);
    ASSERT_EQ(a.indexCount, b.indexCount);
    EXPECT_EQ(a.primitiveType, b.primitiveType);
    ASSERT_EQ(a.attributes.count, b.attributes.count);
    EXPECT_EQ(0, memcmp(a.attributes.items, b.attributes.items,
                        a.attributes.count * sizeof(VertexAttribute)));
    EXPECT_EQ(0, memcmp(a.vertices, b.vertices, a.vertexCount * a.vertexSize));
    // Without indices the index size is not compared, but the loaded batch must hold a null
    // pointer.
    if (a.indexCount) {
        EXPECT_EQ(a.indexSize, b.indexSize);
        EXPECT_EQ(0, memcmp(a.indices, b.indices, a.indexCount * a.indexSize));
    } else {
        EXPECT_EQ(nullptr, b.indices);
    }
}

TEST(ModelFile, RoundTripsThroughMemoryAndFile) {
    Model source;
    fillSample(source);
    std::vector<uint8_t> bytes = encode(source);

    Model fromMemory;
    ASSERT_TRUE(fromMemory.loadFromMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(3u, fromMemory.batches.count);
    for (unsigned i = 0; i < 3; i++)
        expectSameBatch(*source.batches.items[i], *fromMemory.batches.items[i]);

    std::string path = testing::TempDir() + "/roundtrip.vorn";
    ASSERT_TRUE(saveModel(source, path.c_str()));
    Model fromFile;
    ASSERT_TRUE(fromFile.load(path.c_str()));
    ASSERT_EQ(3u, fromFile.batches.count);
    for (unsigned i = 0; i < 3; i++)
        expectSameBatch(*source.batches.items[i], *fromFile.batches.items[i]);
    remove(path.c_str());
}

TEST(ModelFile, ZeroBatchesLoadsEmptyAndBatchesAppend) {
    uint8_t empty[8] = {7, 0, 0, 0, 0, 0, 0, 0}; // any header word, no batches
    Model model;
    EXPECT_TRUE(model.loadFromMemory(empty, sizeof empty));
    EXPECT_EQ(0u, model.batches.count);

    Model source;
    fillSample(source);
    std::vector<uint8_t> bytes = encode(source);
    // Loading appends instead of replacing, so the same three batches loaded twice make six. A
    // caller that wants only the new level needs an empty Model.
    ASSERT_TRUE(model.loadFromMemory(bytes.data(), bytes.size()));
    ASSERT_TRUE(model.loadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(6u, model.batches.count);
    // Trailing bytes after the last batch are ignored.
    bytes.push_back(0xAB);
    EXPECT_TRUE(model.loadFromMemory(bytes.data(), bytes.size()));
}

TEST(ModelFile, MissingFileLeavesModelAndSaysWhy) {
    Model model;
    const char* reason = nullptr;
    EXPECT_FALSE(model.load("/nonexistent/dir/Map.vorn", &reason));
    EXPECT_STREQ("cannot be opened", reason);
    EXPECT_EQ(0u, model.batches.count);
    // A folder in the level's place says so, in the words every loader uses.
    std::string folder = testing::TempDir() + "Map.vorn";
    std::filesystem::create_directory(folder);
    // Checked apart from the missing file because on some systems a directory can be opened for
    // reading and fails only when read.
    EXPECT_FALSE(model.load(folder.c_str(), &reason));
    EXPECT_STREQ("it is a directory", reason);
    EXPECT_EQ(0u, model.batches.count);
    std::filesystem::remove(folder);
}

// Every proper prefix of a sound file is refused, and the model keeps what it had.
TEST(ModelFile, EveryTruncationIsRefused) {
    Model source;
    fillSample(source);
    std::vector<uint8_t> bytes = encode(source);
    Model model;
    // The model starts with one batch of its own. A prefix cut inside the third sample batch still
    // holds two whole ones, and the count of 1 below shows that those are not left behind after
    // the failure.
    model.batches.add(makeBatch(1, 12, {POSITION}, {}, 0));
    // The loop stops before the full length, which is the one that must load, and begins with an
    // empty buffer.
    for (size_t length = 0; length < bytes.size(); length++) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + length);
        const char* reason = nullptr;
        EXPECT_FALSE(model.loadFromMemory(prefix.data(), prefix.size(), &reason))
            << "length " << length;
        EXPECT_NE(nullptr, reason);
        ASSERT_EQ(1u, model.batches.count);
    }
}

// Offsets into the encoding of a one-batch model (header 8 bytes, then the batch).
enum : size_t {
    // Every field is a 4-byte word. The word at 24, between the index size and the attribute
    // count, has no name here because no case damages it.
    BATCH_COUNT = 4,
    VERTEX_COUNT = 8,
    INDEX_COUNT = 12,
    VERTEX_SIZE = 16,
    INDEX_SIZE = 20,
    ATTRIBUTE_COUNT = 28,
    FIRST_ATTRIBUTE = 32
};

// Overwrites one word in place, so the length of the data stays the same and only the field's
// meaning changes. at + 4 must not exceed the size.
void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    memcpy(&bytes[at], &value, 4);
}

TEST(ModelFile, DamagedFieldsAreRefused) {
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Several values are chosen to wrap in 32-bit arithmetic and so look small: 0x80000000
    // vertices of 20 bytes come to 0, 0x0CCCCCCD attributes of 20 bytes to 4, and offset
    // 0xFFFFFFFC plus the position's 12 bytes to 8, which would fit in the vertex. Offset 12 is
    // the plain case: 12 + 12 = 24 exceeds 20.
    const Case cases[] = {
        {"batch count past the data", BATCH_COUNT, 0x10000000},
        {"batch count one too many", BATCH_COUNT, 2},
        {"vertex count overflowing with the size", VERTEX_COUNT, 0x80000000},
        {"vertex size overflowing", VERTEX_SIZE, 0xFFFFFFFF},
        {"index count past the data", INDEX_COUNT, 0x40000001},
        {"index size neither 2 nor 4", INDEX_SIZE, 3},
        {"attribute count past the data", ATTRIBUTE_COUNT, 0x0CCCCCCD},
        {"attribute kind out of range", FIRST_ATTRIBUTE, 4},
        {"component type out of range", FIRST_ATTRIBUTE + 4, 2},
        {"component count too large", FIRST_ATTRIBUTE + 8, 5},
        {"attribute offset past the vertex", FIRST_ATTRIBUTE + 12, 12},
        {"attribute offset wrapping around", FIRST_ATTRIBUTE + 12, 0xFFFFFFFC},
    };
    Model source;
    source.batches.add(makeBatch(4, 20, {POSITION, UV0}, {0, 1, 2, 0, 2, 3}, 2));
    const std::vector<uint8_t> sound = encode(source);
    {
        // The undamaged bytes must load first, or the refusals below would prove nothing.
        Model model;
        ASSERT_TRUE(model.loadFromMemory(sound.data(), sound.size()));
    }
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = sound;
        putWord(bytes, c.at, c.value);
        Model model;
        EXPECT_FALSE(model.loadFromMemory(bytes.data(), bytes.size())) << c.what;
        EXPECT_EQ(0u, model.batches.count) << c.what;
    }
    // An index naming a vertex past the vertex count (the last index, 16-bit).
    std::vector<uint8_t> bytes = sound;
    // The indices end the encoding, so this is the low byte of the last one. It changes from 3 to
    // 4, the first value that is out of range for four vertices.
    bytes[bytes.size() - 2] = 4;
    Model model;
    const char* reason = nullptr;
    EXPECT_FALSE(model.loadFromMemory(bytes.data(), bytes.size(), &reason));
    EXPECT_NE(nullptr, strstr(reason, "index"));
}

// Batch::read is public: a caller's position anywhere, even past the end of the
// buffer, must give a clean refusal, never a read outside it.
TEST(Batch, ReadAtAnyPositionStaysInsideTheBuffer) {
    Model source;
    source.batches.add(makeBatch(4, 20, {POSITION, UV0}, {0, 1, 2, 0, 2, 3}, 2));
    const std::vector<uint8_t> bytes = encode(source);
    // The buffer ends exactly with the batch, so a read past it is a heap overflow
    // that the sanitizer build reports.
    uint8_t* data = (uint8_t*)malloc(bytes.size());
    memcpy(data, bytes.data(), bytes.size());
    // Position 8 is where the batch starts, after the header, and 9 shifts every field by a byte.
    // SIZE_MAX catches a bounds check that adds: with the 24 bytes before the attributes it would
    // wrap to 23 and seem to fit.
    const struct {
        size_t pos;
        bool ok;
    } cases[] = {{8, true},
                 {9, false},
                 {bytes.size() - 1, false},
                 {bytes.size(), false},
                 {bytes.size() + 1, false},
                 {bytes.size() + 4096, false},
                 {SIZE_MAX, false}};
    for (const auto& c : cases) {
        Batch batch;
        size_t pos = c.pos;
        EXPECT_EQ(c.ok, batch.read(data, bytes.size(), &pos)) << "at " << c.pos;
        if (c.ok) {
            // On success the position moves to the end of the batch, where a following one would
            // start.
            EXPECT_EQ(bytes.size(), pos);
            expectSameBatch(*source.batches.items[0], batch);
        } else {
            // A refusal leaves both the caller's position and the batch untouched, so no half-read
            // state remains.
            EXPECT_EQ(c.pos, pos);
            EXPECT_EQ(0u, batch.vertexCount) << "at " << c.pos;
            EXPECT_EQ(nullptr, batch.vertices) << "at " << c.pos;
        }
    }
    free(data);
}

TEST(Batch, AddAttributeWidensVerticesWithZeros) {
    Batch* batch = makeBatch(5, 20, {POSITION, UV0}, {}, 0);
    // The old 5 * 20 = 100 bytes are copied first, since widening moves the vertices.
    std::vector<uint8_t> before(batch->vertices, batch->vertices + 100);
    ASSERT_TRUE(batch->addAttribute(ATTRIBUTE_TEXCOORD, COMPONENT_FLOAT, 2, 1));
    EXPECT_EQ(28u, batch->vertexSize);
    ASSERT_EQ(3u, batch->attributes.count);
    const VertexAttribute& added = batch->attributes.items[2];
    EXPECT_EQ((uint32_t)ATTRIBUTE_TEXCOORD, added.type);
    // The new attribute goes at the end of the old vertex, so its offset is the former size, 20,
    // and existing offsets stay valid.
    EXPECT_EQ(20u, added.offset);
    EXPECT_EQ(1u, added.textureUnit);
    for (unsigned v = 0; v < 5; v++) {
        // Vertex v moves from byte v * 20 to v * 28, so vertex 1 goes from 20 to 28; its first 20
        // bytes must arrive unchanged.
        EXPECT_EQ(0, memcmp(&before[v * 20], batch->vertices + v * 28, 20)) << "vertex " << v;
        for (unsigned k = 20; k < 28; k++)
            EXPECT_EQ(0, batch->vertices[v * 28 + k]) << "vertex " << v;
    }
    // Unsigned byte components count one byte each.
    ASSERT_TRUE(batch->addAttribute(ATTRIBUTE_COLOR, COMPONENT_UNSIGNED_BYTE, 4, 0));
    // Four byte components add 4 to 28; counted as floats they would have given 44.
    EXPECT_EQ(32u, batch->vertexSize);
    // No Model holds this batch, so the test deletes it itself.
    delete batch;
}

TEST(Batch, SameKindAndUnitIsRefusedOtherUnitAccepted) {
    Batch* batch = makeBatch(2, 20, {POSITION, UV0}, {}, 0);
    uint8_t* vertices = batch->vertices;
    // Kind and unit together identify an attribute: a different component type and count do not
    // make it a new one.
    EXPECT_FALSE(batch->addAttribute(ATTRIBUTE_TEXCOORD, COMPONENT_UNSIGNED_BYTE, 4, 0));
    EXPECT_EQ(20u, batch->vertexSize);
    EXPECT_EQ(2u, batch->attributes.count);
    // The same pointer shows that the refusal came before any reallocation.
    EXPECT_EQ(vertices, batch->vertices);
    // Units need not be consecutive: 3 is accepted while 1 and 2 are unused.
    EXPECT_TRUE(batch->addAttribute(ATTRIBUTE_TEXCOORD, COMPONENT_FLOAT, 2, 3));
    delete batch;
}

} // namespace
