// Counts heap allocations made by this executable's own code while counting is
// on. malloc and friends are replaced here and forward to the C library; a call
// is counted when its caller lies in the executable's text (the program's code
// is linked in statically), so allocations inside the OpenGL driver, which are
// not the program's doing, are left out. operator new is replaced as well, so
// containers of the standard library count wherever they are instantiated.
#include "allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
extern char __executable_start;
extern char etext;
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

inline void note(void* caller) {
    if (!counting.load(std::memory_order_relaxed)) return;
    if ((char*)caller >= &__executable_start && (char*)caller < &etext) allocations++;
}
} // namespace

extern "C" {
void* malloc(size_t size) {
    note(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    note(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    note(__builtin_return_address(0));
    return __libc_realloc(block, size);
}
void free(void* block) {
    __libc_free(block);
}
}

void* operator new(size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations++;
    void* p = __libc_malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    __libc_free(p);
}
void operator delete[](void* p) noexcept {
    __libc_free(p);
}
void operator delete(void* p, size_t) noexcept {
    __libc_free(p);
}
void operator delete[](void* p, size_t) noexcept {
    __libc_free(p);
}

namespace allocation_counter {
void start() {
    allocations = 0;
    counting = true;
}
long stop() {
    counting = false;
    return allocations.load();
}
} // namespace allocation_counter
