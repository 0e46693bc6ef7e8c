// String: the program's one text type, a growable NUL-terminated byte string that
// owns its buffer. Invariants after every operation: data is never null,
// data[length] is NUL, capacity >= length + 1. The buffer never shrinks.
#pragma once

struct String {
    char* data;
    unsigned length;
    unsigned capacity;

    String();                                      // empty, capacity 32
    explicit String(unsigned capacity);            // empty, exactly that capacity (at least 1)
    String(const char* text);                      // copy of a NUL-terminated text
    String(const char* chars, unsigned count);     // count bytes, then a terminator
    String(const String& other);                   // same characters and capacity
    String& operator=(const String& other);
    ~String();

    void assign(const char* text);
    void assign(const String& other);
    void assign(const char* chars, unsigned count);

    void append(const char* text);
    void append(const String& other);
    void append(const char* chars, unsigned count);

    // False (unchanged) when pos > length.
    bool insert(unsigned pos, const char* chars, unsigned count);
    // False (unchanged) when pos + count > length.
    bool remove(unsigned pos, unsigned count);
    // First c at or after from; false when none or from >= length. foundAt may be null.
    bool find(char c, unsigned from, unsigned* foundAt) const;

private:
    void reserveFor(unsigned newLength, bool keepContents);
};

String operator+(const String& left, const char* right);
String operator+(const char* left, const String& right);

// Appends the format with %d %x %X (32-bit int), %f %g (double), %s and %% expanded.
// No flags or widths: '%' with any other character drops both characters.
void appendFormat(String& target, const char* format, ...);
