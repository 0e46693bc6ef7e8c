// GLBatch upload and drawing. Attribute codes map onto OpenGL as the file
// format defines them: component types float / unsigned byte, kinds vertex /
// normal / texture coordinate / colour array, primitives triangles / quads /
// triangle strip (anything else draws points).
#include "render/gl.h"
#include "render/gl_extensions.h"
#include "scene/gl_model.h"

#include <cstdint>

namespace {

// Codes outside the two known ones give 0, which names no OpenGL component type.
GLenum glComponentType(uint32_t code) {
    switch (code) {
    case COMPONENT_FLOAT:
        return GL_FLOAT;
    case COMPONENT_UNSIGNED_BYTE:
        return GL_UNSIGNED_BYTE;
    default:
        return 0;
    }
}

// Both loops of draw take the array name from here, so what the first enables is what the second
// disables. Kinds without an array give 0.
GLenum glClientArray(uint32_t kind) {
    switch (kind) {
    case ATTRIBUTE_POSITION:
        return GL_VERTEX_ARRAY;
    case ATTRIBUTE_NORMAL:
        return GL_NORMAL_ARRAY;
    case ATTRIBUTE_TEXCOORD:
        return GL_TEXTURE_COORD_ARRAY;
    case ATTRIBUTE_COLOR:
        return GL_COLOR_ARRAY;
    default:
        return 0;
    }
}

GLenum glPrimitive(uint32_t code) {
    switch (code) {
    case PRIMITIVE_TRIANGLES:
        return GL_TRIANGLES;
    case PRIMITIVE_QUADS:
        return GL_QUADS;
    case PRIMITIVE_TRIANGLE_STRIP:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_POINTS;
    }
}

// The extension flag alone is not enough, because the entry points are function pointers and
// calling a null one would crash.
bool buffersAvailable() {
    return GL_ARB_vertex_buffer_object && glGenBuffersARB && glBindBufferARB && glBufferDataARB;
}

} // namespace

Batch* GLModel::createBatch() {
    return new GLBatch;
}

bool GLModel::uploadAll() {
    bool ok = true;
    // The upload stands to the left of &&, so one failed batch does not keep the later ones from
    // being uploaded.
    for (unsigned i = 0; i < batches.count; i++)
        ok = static_cast<GLBatch*>(batches.items[i])->upload() && ok;
    return ok;
}

bool GLBatch::upload() {
    // Without buffer objects vertexBuffer keeps its value, and while that is 0 draw passes memory
    // addresses instead.
    if (!buffersAvailable()) return true;
    GLuint name = 0;
    glGenBuffersARB(1, &name);
    vertexBuffer = name;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer);
    // The cast comes before the multiplication, so the byte count is computed in the pointer-sized
    // type.
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)vertexSize * vertexCount, vertices,
                    GL_STATIC_DRAW_ARB);
    // With a buffer left bound, later vertex array calls elsewhere would have their memory
    // addresses taken as offsets into it.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // A batch without indices keeps indexBuffer as it is, and draw sends its vertices in stored
    // order.
    if (indexCount) {
        name = 0;
        glGenBuffersARB(1, &name);
        indexBuffer = name;
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)indexSize * indexCount, indices,
                        GL_STATIC_DRAW_ARB);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
    return true;
}

void GLBatch::draw() const {
    const bool buffered = GL_ARB_vertex_buffer_object && glBindBufferARB && vertexBuffer != 0;
    const uint8_t* base = vertices;
    // The binding has to come before the pointer calls below, since each of them records the
    // buffer bound at that moment.
    if (buffered) glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer);
    const bool multitexture = glClientActiveTextureARB != nullptr;
    for (unsigned i = 0; i < attributes.count; i++) {
        const VertexAttribute& a = attributes.items[i];
        const GLenum type = glComponentType(a.componentType);
        // Offsets into the bound buffer, or addresses in the memory copy.
        const void* pointer =
            buffered ? (const void*)(uintptr_t)a.offset : (const void*)(base + a.offset);
        switch (a.type) {
        case ATTRIBUTE_POSITION:
            glVertexPointer((GLint)a.componentCount, type, (GLsizei)vertexSize, pointer);
            break;
        case ATTRIBUTE_NORMAL:
            glNormalPointer(type, (GLsizei)vertexSize, pointer);
            break;
        case ATTRIBUTE_TEXCOORD:
            // The selected unit governs both the pointer call below and the enable at the end of
            // the pass; textureUnit 1 selects GL_TEXTURE1_ARB. Without multitexturing there is a
            // single coordinate array, so the last set given wins.
            if (multitexture) glClientActiveTextureARB(GL_TEXTURE0_ARB + a.textureUnit);
            glTexCoordPointer((GLint)a.componentCount, type, (GLsizei)vertexSize, pointer);
            break;
        case ATTRIBUTE_COLOR:
            glColorPointer((GLint)a.componentCount, type, (GLsizei)vertexSize, pointer);
            break;
        default:
            // Skips the enable below, as glClientArray has no array for such a kind.
            continue;
        }
        glEnableClientState(glClientArray(a.type));
    }
    const GLenum mode = glPrimitive(primitiveType);
    if (indexCount == 0) {
        glDrawArrays(mode, 0, (GLsizei)vertexCount);
    } else {
        // Indices come from a buffer only when the vertices do too. The null pointer below then
        // means offset 0 in the bound index buffer, while otherwise the memory copy is passed.
        const bool indexBuffered = buffered && indexBuffer != 0;
        if (indexBuffered) glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
        glDrawElements(mode, (GLsizei)indexCount,
                       indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       indexBuffered ? nullptr : indices);
        if (indexBuffered) glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
    // Texture coordinate arrays are enabled per unit, so each unit is selected again before its
    // array is switched off. Left enabled, an array would be read by the next draw call made with
    // other data.
    for (unsigned i = 0; i < attributes.count; i++) {
        const VertexAttribute& a = attributes.items[i];
        if (a.type > ATTRIBUTE_COLOR) continue;
        if (a.type == ATTRIBUTE_TEXCOORD && multitexture)
            glClientActiveTextureARB(GL_TEXTURE0_ARB + a.textureUnit);
        glDisableClientState(glClientArray(a.type));
    }
    if (buffered) glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}
