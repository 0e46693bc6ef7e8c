// The OpenGL side of the level model: GLBatch uploads a batch into vertex
// buffer objects and draws it with client-side vertex arrays; GLModel makes
// its batches GLBatches. Buffer names are never deleted here: the rendering
// context that owns them goes away with the window pass, while the model
// lives on and is uploaded again into the next context.
#pragma once

#include "scene/model.h"

struct GLBatch : Batch {
    uint32_t vertexBuffer = 0; // 0: not uploaded
    uint32_t indexBuffer = 0;  // 0: none

    // Copies the vertices (and indices) into static buffer objects when the
    // context has GL_ARB_vertex_buffer_object; otherwise drawing keeps using the
    // memory copies, which stay allocated in every case. Always true.
    bool upload();
    // Draws with the current render state. Leaves the client-active texture unit
    // at the last texture coordinate set it touched; changes nothing else.
    void draw() const;
};

struct GLModel : Model {
    Batch* createBatch() override;
    // Uploads every batch; the AND of their results.
    bool uploadAll();
};
