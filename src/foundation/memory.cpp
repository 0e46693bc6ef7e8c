// Heap helpers that abort with a message when the heap is exhausted.
#include "foundation/memory.h"

#include <cstdio>
#include <cstdlib>

void outOfMemory(size_t size) {
    std::fprintf(stderr, "Out of memory (%zu bytes requested)\n", size);
    std::abort();
}

void* checkedMalloc(size_t size) {
    // malloc(0) may return null on success; asking for at least one byte makes null mean failure
    // alone.
    void* block = std::malloc(size ? size : 1);
    if (!block) outOfMemory(size);
    return block;
}

void* checkedCalloc(size_t count, size_t size) {
    void* block = std::calloc(count ? count : 1, size ? size : 1);
    if (!block) outOfMemory(count * size);
    return block;
}

void* checkedRealloc(void* block, size_t size) {
    // A size of 0 could free the block and return null, which would look like an exhausted heap.
    void* grown = std::realloc(block, size ? size : 1);
    if (!grown) outOfMemory(size);
    return grown;
}
