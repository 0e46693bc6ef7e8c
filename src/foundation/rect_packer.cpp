// Guillotine packer: each placement splits its free rectangle into the strip below the
// placed rectangle (as wide as it) and the strip to its right (full height).
#include "foundation/rect_packer.h"

namespace {

struct Node {
    Node* left = nullptr;
    Node* right = nullptr;
    PackRect* freeRect = nullptr; // a leaf has one, an interior node has two children
};

Node* newLeaf(unsigned x, unsigned y, unsigned width, unsigned height) {
    Node* node = new Node;
    node->freeRect = new PackRect{x, y, width, height};
    return node;
}

void deleteTree(Node* node) {
    if (!node) return;
    deleteTree(node->left);
    deleteTree(node->right);
    delete node->freeRect;
    delete node;
}

// Depth first, left before right: the first free rectangle large enough wins.
bool insert(Node* node, PackRect* r) {
    while (!node->freeRect) {
        if (insert(node->left, r)) return true;
        node = node->right;
    }
    PackRect* f = node->freeRect;
    if (r->width > f->width || r->height > f->height) return false;
    r->x = f->x;
    r->y = f->y;
    node->left = newLeaf(f->x, f->y + r->height, r->width, f->height - r->height);
    node->right = newLeaf(f->x + r->width, f->y, f->width - r->width, f->height);
    delete f;
    node->freeRect = nullptr;
    return true;
}

int byDecreasingArea(PackRect* const* a, PackRect* const* b) {
    return (int)((*b)->width * (*b)->height - (*a)->width * (*a)->height);
}

} // namespace

RectPacker::~RectPacker() {
    for (unsigned i = 0; i < rects.count; i++) delete rects.items[i];
    rects.release();
}

void RectPacker::addRectangle(unsigned width, unsigned height) {
    rects.add(new PackRect{0, 0, width, height});
}

bool RectPacker::pack(unsigned& width, unsigned& height) {
    Array<PackRect*> sorted(rects);
    sorted.sort(byDecreasingArea, 0, (int)sorted.count - 1);
    Node* root = newLeaf(0, 0, width, height);
    width = 0;
    height = 0;
    bool fits = true;
    for (unsigned i = 0; i < sorted.count && fits; i++) {
        PackRect* r = sorted.items[i];
        fits = insert(root, r);
        if (fits) {
            if (r->x + r->width > width) width = r->x + r->width;
            if (r->y + r->height > height) height = r->y + r->height;
        }
    }
    deleteTree(root);
    return fits;
}
