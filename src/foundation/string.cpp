// String storage, editing and the small formatted append.
#include "foundation/string.h"

#include "foundation/memory.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Null counts as empty text, which lets the const char* overloads below take it.
unsigned textLength(const char* text) { return text ? (unsigned)std::strlen(text) : 0; }

// Copies count bytes, stopping at a NUL in the source and padding with NULs.
void copyBytes(char* to, const char* from, unsigned count) {
    // Always writes exactly count bytes, so a caller's length holds even if the source ends early:
    // 5 bytes from "ab" give a, b and three NULs. A null source gives NULs throughout.
    unsigned i = 0;
    if (from)
        for (; i < count && from[i]; i++) to[i] = from[i];
    for (; i < count; i++) to[i] = 0;
}

unsigned grownCapacity(unsigned capacity, unsigned needed) {
    // Counted in 64 bits so that doubling 0x80000000 gives 0x100000000 and is caught below,
    // instead of wrapping to 0 and looping forever.
    unsigned long long c = capacity ? capacity : 1;
    do {
        c *= 2;
    } while (c < needed);
    if (c > 0xFFFFFFFFull) outOfMemory((size_t)c);
    return (unsigned)c;
}

char* allocate(unsigned capacity) { return (char*)checkedMalloc(capacity); }

bool inside(const char* p, const char* block, unsigned size) {
    // Compared as integers because ordering pointers into unrelated blocks is unspecified in C++.
    // Null is never inside.
    uintptr_t a = (uintptr_t)p, b = (uintptr_t)block;
    return a >= b && a < b + size;
}

} // namespace

String::String() : data(allocate(32)), length(0), capacity(32) { data[0] = 0; }

// The capacity counts the terminator, so even an empty string needs one byte.
String::String(unsigned cap) : length(0), capacity(cap ? cap : 1) {
    data = allocate(capacity);
    data[0] = 0;
}

String::String(const char* text) : String(text, textLength(text)) {}

String::String(const char* chars, unsigned count) : length(count) {
    // count + 1 would wrap to 0 here, and the copy would run past a tiny block.
    if (count == 0xFFFFFFFFu) outOfMemory(count);
    capacity = count + 1;
    data = allocate(capacity);
    copyBytes(data, chars, count);
    data[count] = 0;
}

String::String(const String& other) : length(other.length), capacity(other.capacity) {
    data = allocate(capacity);
    // Copies by length and not up to a NUL, so NULs within the text survive, and the + 1 brings
    // the terminator.
    std::memcpy(data, other.data, length + 1);
}

String& String::operator=(const String& other) {
    if (this != &other) assign(other);
    return *this;
}

String::~String() { std::free(data); }

// An exact fit counts as too small; doubling repeats until the length fits.
void String::reserveFor(unsigned newLength, bool keepContents) {
    if (newLength == 0xFFFFFFFFu) outOfMemory(newLength);
    unsigned needed = newLength + 1;
    // With capacity 32, a length of 31 needs 32 and grows to 64. From capacity 6, a length of 15
    // needs 16 and goes through 12 to 24.
    if (needed < capacity) return;
    unsigned newCapacity = grownCapacity(capacity, needed);
    if (keepContents) {
        data = (char*)checkedRealloc(data, newCapacity);
    } else {
        // The old text is about to be replaced, so it is not copied over. Until the caller writes,
        // the new block has no terminator.
        std::free(data);
        data = allocate(newCapacity);
    }
    capacity = newCapacity;
}

void String::assign(const char* text) { assign(text, textLength(text)); }
void String::assign(const String& other) { assign(other.data, other.length); }

void String::assign(const char* chars, unsigned count) {
    // A source inside our own buffer would be released (or overwritten) by the
    // growth; take a copy of it first.
    if (inside(chars, data, capacity)) {
        String copy(chars, count);
        // The copy has a block of its own, so this second call takes the ordinary path below.
        assign(copy.data, count);
        return;
    }
    reserveFor(count, false);
    copyBytes(data, chars, count);
    data[count] = 0;
    length = count;
}

void String::append(const char* text) { append(text, textLength(text)); }
void String::append(const String& other) { append(other.data, other.length); }

void String::append(const char* chars, unsigned count) {
    // Growth may move the block and leave chars pointing at freed memory, as when a string is
    // appended to itself.
    if (inside(chars, data, capacity)) {
        String copy(chars, count);
        append(copy.data, count);
        return;
    }
    // Summed in 64 bits, since length + count could wrap in 32 and pass for a small size.
    if ((unsigned long long)length + count >= 0xFFFFFFFFull) outOfMemory(count);
    reserveFor(length + count, true);
    copyBytes(data + length, chars, count);
    length += count;
    data[length] = 0;
}

bool String::insert(unsigned pos, const char* chars, unsigned count) {
    if (pos > length) return false;
    // Needed even when nothing grows: shifting the tail would move the source text before it is
    // copied.
    if (inside(chars, data, capacity)) {
        String copy(chars, count);
        return insert(pos, copy.data, count);
    }
    if ((unsigned long long)length + count >= 0xFFFFFFFFull) outOfMemory(count);
    reserveFor(length + count, true);
    // Move from the terminator backwards so nothing is overwritten before it moves.
    for (unsigned i = length + 1; i-- > pos;) data[i + count] = data[i];
    copyBytes(data + pos, chars, count);
    length += count;
    return true;
}

bool String::remove(unsigned pos, unsigned count) {
    if ((unsigned long long)pos + count > length) return false;
    // The + 1 takes the terminator along: at length 5, pos 1 and count 2, three bytes move, two
    // characters and the NUL.
    std::memmove(data + pos, data + pos + count, length - pos - count + 1);
    length -= count;
    return true;
}

bool String::find(char c, unsigned from, unsigned* foundAt) const {
    if (from >= length) return false;
    for (unsigned i = from; i < length; i++) {
        if (data[i] == c) {
            // foundAt may be null when only the presence matters; it is not written on a miss.
            if (foundAt) *foundAt = i;
            return true;
        }
    }
    return false;
}

String operator+(const String& left, const char* right) {
    String result(left.length + textLength(right) + 1);
    result.assign(left);
    result.append(right);
    return result;
}

String operator+(const char* left, const String& right) {
    String result(textLength(left) + right.length + 1);
    result.assign(left);
    result.append(right);
    return result;
}

// A small printf: the conversion is the single character after '%', with no widths or precisions.
// Arguments are read in order and must match the promoted types int, unsigned, double or const
// char*.
void appendFormat(String& target, const char* format, ...) {
    va_list args;
    va_start(args, format);
    unsigned n = textLength(format);
    unsigned i = 0;
    while (i < n) {
        unsigned start = i;
        while (i < n && format[i] != '%') i++;
        target.append(format + start, i - start);
        if (i >= n) break;
        // Numbers go through a scratch buffer big enough for the longest "%f" of a
        // double (about 317 characters for -DBL_MAX), so no number is ever cut;
        // snprintf bounds the write all the same.
        char scratch[384];
        // Stays -1 for the cases that append directly or print nothing, so the scratch buffer is
        // not read unset.
        int written = -1;
        char conversion = i + 1 < n ? format[i + 1] : 0;
        switch (conversion) {
        case '%': target.append("%", 1); break;
        case 'd': written = std::snprintf(scratch, sizeof scratch, "%d", va_arg(args, int)); break;
        case 'x': written = std::snprintf(scratch, sizeof scratch, "%x", va_arg(args, unsigned)); break;
        case 'X': written = std::snprintf(scratch, sizeof scratch, "%X", va_arg(args, unsigned)); break;
        case 'f': written = std::snprintf(scratch, sizeof scratch, "%f", va_arg(args, double)); break;
        case 'g': written = std::snprintf(scratch, sizeof scratch, "%g", va_arg(args, double)); break;
        // A null argument appends nothing.
        case 's': target.append(va_arg(args, const char*)); break;
        default: break;
        }
        if (written > 0) target.append(scratch, (unsigned)std::strlen(scratch));
        // Skips '%' and its character, known or not. After a lone '%' at the end, i passes n and
        // the loop stops.
        i += 2;
    }
    va_end(args);
}
