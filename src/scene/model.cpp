// The ".vorn" reader and writer and the in-memory batch operations.
//
// File: header word (any value; we write MODEL_FILE_VERSION), batchCount, then
// per batch vertexCount, indexCount, vertexSize, indexSize, primitiveType,
// attributeCount, the 20-byte attribute records, the vertex bytes and (when
// indexCount is not 0) the index bytes. All little-endian uint32, no padding.
#include "scene/model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/native_path.h"
#include "foundation/whole_file.h"

// The zero for an unknown code never reaches attributeValid's sum, since that function refuses
// such codes before it asks for a size.
uint32_t componentSize(uint32_t componentType) {
    if (componentType == COMPONENT_FLOAT) return 4;
    if (componentType == COMPONENT_UNSIGNED_BYTE) return 1;
    return 0;
}

// ---- Batch ----------------------------------------------------------------

Batch::~Batch() {
    // Both arrays go back through free, so whatever fills them must allocate from the C heap.
    // Either may still be null, which free ignores.
    free(vertices);
    free(indices);
    attributes.release();
}

int Batch::findAttribute(uint32_t type, uint32_t textureUnit) const {
    for (unsigned i = 0; i < attributes.count; i++)
        if (attributes.items[i].type == type && attributes.items[i].textureUnit == textureUnit)
            return (int)i;
    return -1;
}

// The vertices are interleaved, so a wider vertex means a new array with a larger stride. Adding
// two floats to a 20-byte vertex gives 28-byte vertices with the attribute at offset 20. Pointers
// held into the old array are stale afterwards.
bool Batch::addAttribute(uint32_t type, uint32_t componentType, uint32_t componentCount,
                         uint32_t textureUnit) {
    if (findAttribute(type, textureUnit) >= 0) return false;
    uint32_t newSize = vertexSize + componentCount * componentSize(componentType);
    // The zeroed allocation is what makes the new bytes of each vertex zero. Zero counts are
    // raised to one so that an empty batch still asks for a real block.
    uint8_t* widened =
        (uint8_t*)checkedCalloc(vertexCount ? vertexCount : 1, newSize ? newSize : 1);
    for (uint32_t v = 0; v < vertexCount; v++)
        memcpy(widened + (size_t)v * newSize, vertices + (size_t)v * vertexSize, vertexSize);
    // The old vertexSize is the new attribute's offset, so this must come before vertexSize is
    // updated below.
    VertexAttribute attribute = {type, componentType, componentCount, vertexSize, textureUnit};
    attributes.add(attribute);
    free(vertices);
    vertices = widened;
    vertexSize = newSize;
    return true;
}

// ---- Reading --------------------------------------------------------------

namespace {

// A cursor over a buffer it does not own. pos must not exceed size, because remaining() subtracts
// unsigned values and would wrap to a huge number.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;

    size_t remaining() const { return size - pos; }
    bool word(uint32_t& value) {
        if (remaining() < 4) return false;
        const uint8_t* p = data + pos;
        // Built byte by byte, so neither the alignment of the data nor the host's byte order
        // matters: 01 02 00 00 reads as 513.
        value = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
        pos += 4;
        return true;
    }
};

// Has no bounds check: the caller must already have proved that four bytes are there, as readBatch
// does with its size checks.
uint32_t readWord(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Components the GL pointer call of each kind reads: glNormalPointer always
// reads three, the others take the count within their allowed range.
bool attributeValid(const VertexAttribute& a, uint32_t vertexSize) {
    uint32_t minCount, maxCount;
    switch (a.type) {
    case ATTRIBUTE_POSITION:
        minCount = 2;
        maxCount = 4;
        break;
    case ATTRIBUTE_NORMAL:
        minCount = 3;
        maxCount = 3;
        break;
    case ATTRIBUTE_TEXCOORD:
        minCount = 1;
        maxCount = 4;
        break;
    case ATTRIBUTE_COLOR:
        minCount = 3;
        maxCount = 4;
        break;
    default:
        return false;
    }
    // Relies on the accepted component codes being exactly 0 and 1. A new code needs a size in
    // componentSize as well as a wider test here.
    if (a.componentType > COMPONENT_UNSIGNED_BYTE) return false;
    if (a.componentCount < minCount || a.componentCount > maxCount) return false;
    // Only texture coordinates have their unit checked; the other types may carry any value in
    // that field.
    if (a.type == ATTRIBUTE_TEXCOORD && a.textureUnit >= 16) return false;
    // Summed in 64 bits, so an offset near the 32-bit limit cannot wrap round to a small end. Two
    // floats at offset 20 end at 28, which just fits a 28-byte vertex.
    uint64_t end = (uint64_t)a.offset + (uint64_t)a.componentCount * componentSize(a.componentType);
    return end <= vertexSize;
}

} // namespace

// SceneApp::init compares the reason with this by address, so load must hand out this very pointer
// and not a copy of the text.
const char* const MODEL_CANNOT_OPEN = "cannot be opened";

static const char* const DAMAGED_TRUNCATED = "file is too short for its counts";
static const char* const DAMAGED_ATTRIBUTE =
    "a vertex attribute lies outside its vertex or is not drawable";
static const char* const DAMAGED_INDEX_SIZE = "index size is neither 2 nor 4";
static const char* const DAMAGED_INDEX_RANGE = "an index names a vertex past the vertex count";

// Works in two phases: everything is checked against the buffer first, and the batch and *pos are
// touched only once nothing can be refused any more. reason must not be null here; each refusal
// sets it.
static bool readBatch(Batch& batch, const uint8_t* data, size_t size, size_t* pos,
                      const char** reason) {
    // A position already past the end would make every remaining() wrap around.
    if (*pos > size) {
        *reason = DAMAGED_TRUNCATED;
        return false;
    }
    Reader in = {data, size, *pos};
    uint32_t vertexCount, indexCount, vertexSize, indexSize, primitiveType, attributeCount;
    if (!in.word(vertexCount) || !in.word(indexCount) || !in.word(vertexSize) ||
        !in.word(indexSize) || !in.word(primitiveType) || !in.word(attributeCount)) {
        *reason = DAMAGED_TRUNCATED;
        return false;
    }
    // The factors are 32-bit, so their 64-bit products cannot overflow.
    uint64_t attributeBytes = (uint64_t)attributeCount * sizeof(VertexAttribute);
    uint64_t vertexBytes = (uint64_t)vertexCount * vertexSize;
    // Without indices the stored indexSize is not checked and counts for no bytes.
    uint64_t indexBytes = indexCount ? (uint64_t)indexCount * indexSize : 0;
    // Each comparison subtracts only sizes already shown to fit, so nothing wraps, as a plain sum
    // of the three might. With 100 bytes left, 40 of attributes and 56 of vertices leave 4: two
    // 2-byte indices pass, three do not.
    if (attributeBytes > in.remaining() || vertexBytes > in.remaining() - attributeBytes ||
        indexBytes > in.remaining() - attributeBytes - vertexBytes) {
        *reason = DAMAGED_TRUNCATED;
        return false;
    }
    // Must precede the index loop, which reads any size other than 2 as four bytes.
    if (indexCount && indexSize != 2 && indexSize != 4) {
        *reason = DAMAGED_INDEX_SIZE;
        return false;
    }

    const uint8_t* attributeData = data + in.pos;
    for (uint32_t i = 0; i < attributeCount; i++) {
        const uint8_t* p = attributeData + (size_t)i * sizeof(VertexAttribute);
        VertexAttribute a = {readWord(p), readWord(p + 4), readWord(p + 8), readWord(p + 12),
                             readWord(p + 16)};
        if (!attributeValid(a, vertexSize)) {
            *reason = DAMAGED_ATTRIBUTE;
            return false;
        }
    }
    const uint8_t* vertexData = attributeData + attributeBytes;
    const uint8_t* indexData = vertexData + vertexBytes;
    // With 4 vertices the indices 0 to 3 pass and 4 is refused. A batch that has indices but no
    // vertices therefore always fails.
    for (uint32_t i = 0; i < indexCount; i++) {
        uint32_t index = indexSize == 2
                             ? (uint32_t)indexData[2 * i] | (uint32_t)indexData[2 * i + 1] << 8
                             : readWord(indexData + 4 * (size_t)i);
        if (index >= vertexCount) {
            *reason = DAMAGED_INDEX_RANGE;
            return false;
        }
    }

    // Everything checked: now fill the batch.
    batch.vertexCount = vertexCount;
    batch.indexCount = indexCount;
    batch.vertexSize = vertexSize;
    batch.indexSize = indexSize;
    batch.primitiveType = primitiveType;
    batch.attributes.clear();
    for (uint32_t i = 0; i < attributeCount; i++) {
        const uint8_t* p = attributeData + (size_t)i * sizeof(VertexAttribute);
        VertexAttribute a = {readWord(p), readWord(p + 4), readWord(p + 8), readWord(p + 12),
                             readWord(p + 16)};
        batch.attributes.add(a);
    }
    // The pointer is overwritten without a free, which is why the batch has to come in empty.
    batch.vertices = (uint8_t*)checkedMalloc(vertexBytes ? (size_t)vertexBytes : 1);
    memcpy(batch.vertices, vertexData, (size_t)vertexBytes);
    // Without indices the pointer stays null, and indexCount tells users of the batch not to read
    // it.
    if (indexCount) {
        batch.indices = (uint8_t*)checkedMalloc((size_t)indexBytes);
        memcpy(batch.indices, indexData, (size_t)indexBytes);
    }
    *pos = in.pos + (size_t)(attributeBytes + vertexBytes + indexBytes);
    return true;
}

bool Batch::read(const uint8_t* data, size_t size, size_t* pos) {
    const char* reason;
    return readBatch(*this, data, size, pos, &reason);
}

// ---- Model ----------------------------------------------------------------

Model::~Model() {
    // The model owns its batches; the virtual destructor of Batch lets derived ones be deleted
    // through this pointer.
    for (unsigned i = 0; i < batches.count; i++)
        delete batches.items[i];
    batches.release();
}

// The loader makes every batch through this virtual call, so a derived model can supply its own
// batch type. The result must come from new, as the model deletes it.
Batch* Model::createBatch() {
    return new Batch;
}

bool Model::loadFromMemory(const uint8_t* data, size_t size, const char** reason) {
    const char* why = nullptr;
    if (!reason) reason = &why;
    Reader in = {data, size, 0};
    uint32_t header, batchCount;
    if (!in.word(header) || !in.word(batchCount)) {
        *reason = DAMAGED_TRUNCATED;
        return false;
    }
    // A batch record is at least 24 bytes, which bounds the count before any
    // allocation is made for it.
    if (batchCount > in.remaining() / 24) {
        *reason = DAMAGED_TRUNCATED;
        return false;
    }
    // Batches are collected apart and appended only when the whole file is sound.
    Array<Batch*> loaded;
    // Each successful readBatch moves pos to the next record. Bytes after the last batch are
    // ignored.
    size_t pos = in.pos;
    for (uint32_t i = 0; i < batchCount; i++) {
        Batch* batch = createBatch();
        if (!readBatch(*batch, data, size, &pos, reason)) {
            // The failing batch is not in the list yet, so it is deleted apart from the earlier
            // ones.
            delete batch;
            for (unsigned k = 0; k < loaded.count; k++)
                delete loaded.items[k];
            loaded.release();
            return false;
        }
        loaded.add(batch);
    }
    // Ownership passes to the model here, after any batches it already had; only the temporary
    // list is released.
    for (unsigned k = 0; k < loaded.count; k++)
        batches.add(loaded.items[k]);
    loaded.release();
    return true;
}

bool Model::load(const char* path, const char** reason) {
    const char* why = nullptr;
    if (!reason) reason = &why;
    // The level is read once, at start, on the one thread: the reason outlives the file.
    static char readReason[160];
    WholeFile file;
    if (!readWholeFile(path, MODEL_MAX_FILE_SIZE, file)) {
        if (file.failure() == FILE_CANNOT_OPEN) {
            *reason = MODEL_CANNOT_OPEN;
        } else {
            // The text is copied because file is destroyed on return. The static buffer is shared,
            // so the next such failure overwrites it, and longer texts are cut to 159 characters.
            snprintf(readReason, sizeof readReason, "%s", file.reason());
            *reason = readReason;
        }
        return false;
    }
    return loadFromMemory(file.data(), file.size(), reason);
}

// ---- Writing --------------------------------------------------------------

static void putWord(Array<uint8_t>& out, uint32_t value) {
    // Lowest byte first, the mirror of Reader::word: 513 becomes 01 02 00 00.
    for (int i = 0; i < 4; i++)
        out.add((uint8_t)(value >> (8 * i)));
}

static void putBytes(Array<uint8_t>& out, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; i++)
        out.add(data[i]);
}

// Appends without clearing out and checks nothing: the counts and sizes of each batch must match
// its arrays. The field order must stay in step with readBatch.
void encodeModel(const Model& model, Array<uint8_t>& out) {
    putWord(out, MODEL_FILE_VERSION);
    putWord(out, model.batches.count);
    for (unsigned b = 0; b < model.batches.count; b++) {
        const Batch& batch = *model.batches.items[b];
        putWord(out, batch.vertexCount);
        putWord(out, batch.indexCount);
        putWord(out, batch.vertexSize);
        putWord(out, batch.indexSize);
        putWord(out, batch.primitiveType);
        putWord(out, batch.attributes.count);
        for (unsigned a = 0; a < batch.attributes.count; a++) {
            const VertexAttribute& attribute = batch.attributes.items[a];
            putWord(out, attribute.type);
            putWord(out, attribute.componentType);
            putWord(out, attribute.componentCount);
            putWord(out, attribute.offset);
            putWord(out, attribute.textureUnit);
        }
        putBytes(out, batch.vertices, (size_t)batch.vertexCount * batch.vertexSize);
        if (batch.indexCount)
            putBytes(out, batch.indices, (size_t)batch.indexCount * batch.indexSize);
    }
}

bool saveModel(const Model& model, const char* path) {
    Array<uint8_t> bytes;
    // Encoded in full before the file is opened, since opening with "wb" empties an existing one.
    encodeModel(model, bytes);
    FILE* file = openFile(path, "wb");
    bool ok = file != nullptr;
    if (ok) ok = fwrite(bytes.items, 1, bytes.count, file) == bytes.count;
    // Buffered bytes may reach the disk only at fclose, so its failure fails the save even after a
    // complete fwrite. The file is closed after a short write too.
    if (file && fclose(file) != 0) ok = false;
    bytes.release();
    return ok;
}
