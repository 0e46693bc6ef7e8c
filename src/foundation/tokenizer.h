// Tokenizer: splits a line into words, numbers, single punctuation characters or the
// rest of the line, for the console. Tokens are handed out in a ring of reused scratch
// buffers: a token stays valid until ringSize further tokens or lines have been taken.
#pragma once

#include "foundation/array.h"

bool isSpace(char c);     // space, tab, CR, LF
bool isDigit(char c);     // '0'..'9'
bool isWordChar(char c);  // letters and '_'
bool isLineBreak(char c); // CR, LF

struct ScratchBuffer {
    char* data;
    unsigned size;
};

class Tokenizer {
public:
    char* text = nullptr;
    unsigned length = 0;
    unsigned tokenStart = 0;
    unsigned position = 0;
    Array<ScratchBuffer> scratch;
    unsigned ringIndex = 0;

    explicit Tokenizer(unsigned ringSize);
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;
    ~Tokenizer();

    void setText(const char* text); // keeps a copy and rewinds
    void rewind();
    // The next token, or null when only spaces remain. A number is a digit followed
    // by digits and dots (never a sign); a word starts with wordChar and continues with
    // wordChar or digits; anything else is a one-character token.
    const char* nextToken(bool (*wordChar)(char));
    // The text from the position to the end of its line, line break included; null at
    // or past the end.
    const char* restOfLine();

private:
    char* handOut(unsigned size);
};
