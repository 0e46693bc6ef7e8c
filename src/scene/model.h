// Level geometry: a Model is an ordered list of Batches, each an interleaved
// vertex array described by its VertexAttributes, an optional index array and a
// primitive type. Models are read from and written to ".vorn" files.
//
// The reader parses a byte buffer and trusts nothing in it: every count and size
// is checked against the bytes that remain, every attribute must lie inside its
// vertex and every index must name a vertex. A damaged file is refused as a
// whole and the model keeps the batches it had.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/array.h"

enum VertexAttributeType : uint32_t {
    ATTRIBUTE_POSITION = 0,
    ATTRIBUTE_NORMAL = 1,
    ATTRIBUTE_TEXCOORD = 2,
    ATTRIBUTE_COLOR = 3,
};

enum ComponentType : uint32_t {
    COMPONENT_FLOAT = 0,
    COMPONENT_UNSIGNED_BYTE = 1,
};

enum PrimitiveType : uint32_t {
    PRIMITIVE_TRIANGLES = 0,
    PRIMITIVE_QUADS = 1,
    PRIMITIVE_TRIANGLE_STRIP = 2,
};

// Same layout in memory and in the file: five little-endian uint32, 20 bytes.
struct VertexAttribute {
    uint32_t type;
    uint32_t componentType;
    uint32_t componentCount;
    uint32_t offset;
    uint32_t textureUnit;
};
static_assert(sizeof(VertexAttribute) == 20, "VertexAttribute is a 20-byte file record");

// Bytes of one component: 4 for float, 1 for unsigned byte, 0 for any other code.
uint32_t componentSize(uint32_t componentType);

struct Batch {
    uint8_t* vertices = nullptr;
    uint8_t* indices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexSize = 0;
    uint32_t indexSize = 0;
    Array<VertexAttribute> attributes;
    uint32_t primitiveType = 0;

    Batch() {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    virtual ~Batch();

    // Appends an attribute at the end of every vertex, the new bytes zero. Refused
    // (false, nothing changed) when the batch already has one of the same type on
    // the same texture unit.
    bool addAttribute(uint32_t type, uint32_t componentType, uint32_t componentCount,
                      uint32_t textureUnit);

    // Parses one batch record at data[*pos]; on success advances *pos and fills
    // this (empty) batch. On failure the batch is left empty and *pos unchanged.
    bool read(const uint8_t* data, size_t size, size_t* pos);

    // Index of the first attribute of that type and texture unit, or -1.
    int findAttribute(uint32_t type, uint32_t textureUnit) const;
};

struct Model {
    Array<Batch*> batches;

    Model() {}
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    virtual ~Model();
    virtual Batch* createBatch();

    // Appends the batches of a ".vorn" file. False, with the model unchanged, when
    // the file cannot be opened or is damaged; *reason (when given) then says
    // which, in a short text that lasts until the next load ("cannot be opened" for a
    // missing file, "it is a directory", "the file is larger than 1 GiB").
    bool load(const char* path, const char** reason = nullptr);
    // The same for a file already in memory.
    bool loadFromMemory(const uint8_t* data, size_t size, const char** reason = nullptr);
};

// The reason `Model::load` gives for a file that does not exist or cannot be
// opened (as opposed to one that is damaged).
extern const char* const MODEL_CANNOT_OPEN;
// A longer file is refused as too large.
constexpr size_t MODEL_MAX_FILE_SIZE = size_t(1) << 30;

// The value the writer stores in the header word; the reader accepts any value.
const uint32_t MODEL_FILE_VERSION = 1;

// Appends the ".vorn" encoding of the model's batches to out.
void encodeModel(const Model& model, Array<uint8_t>& out);
// Writes the model to a ".vorn" file; false when the file cannot be written.
bool saveModel(const Model& model, const char* path);
