// Heap helpers for code with no failure result of its own: an exhausted heap ends
// the process with a message instead of letting a null pointer be written through.
#pragma once

#include <cstddef>

void* checkedMalloc(size_t size);
void* checkedCalloc(size_t count, size_t size);
void* checkedRealloc(void* block, size_t size);
[[noreturn]] void outOfMemory(size_t size);
