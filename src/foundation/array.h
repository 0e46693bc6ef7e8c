// Array: the program's one sequence container, a growable array of plain elements
// stored by value and moved as raw bytes. Capacities run 0, 8, 16, 32, ...; the block
// never shrinks. Owners of pointed-to objects delete them before the Array goes.
#pragma once

#include "foundation/memory.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

template <class T> struct Array {
    static_assert(std::is_trivially_copyable<T>::value, "Array holds plain elements only");

    unsigned capacity = 0;
    unsigned count = 0;
    T* items = nullptr;

    Array() = default;

    // A copy has no spare slots: capacity and count both equal the source's count.
    Array(const Array& other) { copyFrom(other); }

    Array& operator=(const Array& other) {
        if (this != &other) {
            release();
            copyFrom(other);
        }
        return *this;
    }

    ~Array() { release(); }

    // Appends a copy of the element and returns its index.
    unsigned add(const T& element) {
        if (count >= capacity) {
            T copy = element; // the element may live in the block being resized
            grow();
            std::memcpy((void*)&items[count], &copy, sizeof(T));
        } else {
            std::memcpy((void*)&items[count], &element, sizeof(T));
        }
        return count++;
    }

    void clear() { count = 0; }

    void release() {
        std::free(items);
        items = nullptr;
        capacity = 0;
        count = 0;
    }

    // Quicksort of items[first..last] with the first element as pivot; compare(a, b)
    // gets pointers to two elements and is negative when a must come first. Elements
    // equal to the pivot stay to its right: the outcome for equal elements is part of
    // the contract (the lightmap layout depends on it). The smaller side is sorted by
    // recursion and the larger one by iteration, which keeps the stack shallow and
    // gives the same outcome, since the two sides never touch.
    template <class Compare> void sort(Compare compare, int first, int last) {
        while (first < last) {
            int j = partition(compare, first, last);
            if (j - first < last - j) {
                sort(compare, first, j - 1);
                first = j + 1;
            } else {
                sort(compare, j + 1, last);
                last = j - 1;
            }
        }
    }

private:
    void grow() {
        unsigned newCapacity = capacity == 0 ? 8 : capacity * 2;
        if (newCapacity < capacity) outOfMemory((size_t)-1);
        items = (T*)checkedRealloc(items, (size_t)newCapacity * sizeof(T));
        capacity = newCapacity;
    }

    void copyFrom(const Array& other) {
        capacity = other.count;
        count = other.count;
        items = nullptr;
        if (count) {
            items = (T*)checkedMalloc((size_t)count * sizeof(T));
            std::memcpy((void*)items, other.items, (size_t)count * sizeof(T));
        }
    }

    void swapItems(int a, int b) {
        if (a == b) return;
        alignas(T) unsigned char tmp[sizeof(T)];
        std::memcpy(tmp, &items[a], sizeof(T));
        std::memcpy((void*)&items[a], &items[b], sizeof(T));
        std::memcpy((void*)&items[b], tmp, sizeof(T));
    }

    template <class Compare> int partition(Compare compare, int first, int last) {
        alignas(T) unsigned char pivot[sizeof(T)];
        std::memcpy(pivot, &items[first], sizeof(T));
        int j = first;
        for (int i = first + 1; i <= last; i++) {
            if (compare(&items[i], (const T*)pivot) < 0) {
                j++;
                swapItems(i, j);
            }
        }
        swapItems(first, j);
        return j;
    }
};
