// Command-line splitting for the console.
#include "foundation/tokenizer.h"

#include <cstdlib>
#include <cstring>

// Splits a private copy of the text into tokens or line remainders, moving one shared position
// forward, so nextToken and restOfLine can be mixed on the same line. Both copy their result into
// a buffer from handOut, which walks a ring of slots and reuses the oldest. Until setText has been
// called there is no text and both return null.
bool isSpace(char c) { return c == ' ' || c == 9 || c == 13 || c == 10; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isLineBreak(char c) { return c == 13 || c == 10; }

Tokenizer::Tokenizer(unsigned ringSize) {
    if (ringSize == 0) ringSize = 1;
    // The slots must start zeroed, since handOut compares size and frees data before a slot was
    // ever filled.
    scratch.items = (ScratchBuffer*)checkedCalloc(ringSize, sizeof(ScratchBuffer));
    scratch.capacity = ringSize;
    scratch.count = ringSize;
}

Tokenizer::~Tokenizer() {
    for (unsigned i = 0; i < scratch.count; i++) std::free(scratch.items[i].data);
    std::free(text);
    scratch.release();
}

void Tokenizer::setText(const char* newText) {
    // The old copy goes first, so newText must not point into it; null becomes an empty text.
    std::free(text);
    length = newText ? (unsigned)std::strlen(newText) : 0;
    text = (char*)checkedMalloc(length + 1);
    if (length) std::memcpy(text, newText, length);
    text[length] = 0;
    rewind();
}

void Tokenizer::rewind() { position = 0; }

char* Tokenizer::handOut(unsigned size) {
    ringIndex++;
    if (ringIndex >= scratch.count) ringIndex = 0;
    ScratchBuffer& slot = scratch.items[ringIndex];
    if (slot.size < size) {
        std::free(slot.data);
        slot.data = (char*)checkedMalloc(size);
        slot.size = size;
    }
    return slot.data;
}

const char* Tokenizer::nextToken(bool (*wordChar)(char)) {
    if (!text) return nullptr;
    tokenStart = position;
    while (tokenStart < length && isSpace(text[tokenStart])) tokenStart++;
    // The first character is already counted here, so punctuation needs no branch below: "+12.5"
    // gives "+", then "12.5".
    position = tokenStart + 1;
    if (tokenStart >= length) return nullptr;
    char first = text[tokenStart];
    // Both scans rely on the terminator to stop them, so wordChar must reject NUL.
    if (isDigit(first)) {
        while (isDigit(text[position]) || text[position] == '.') position++;
    } else if (wordChar(first)) {
        while (wordChar(text[position]) || isDigit(text[position])) position++;
    }
    unsigned n = position - tokenStart;
    char* token = handOut(n + 1);
    std::memcpy(token, text + tokenStart, n);
    token[n] = 0;
    return token;
}

const char* Tokenizer::restOfLine() {
    if (!text || position >= length) return nullptr;
    tokenStart = position;
    while (position < length && !isLineBreak(text[position])) position++;
    // CR LF or LF CR count as one break; at the end of the text there is nothing after
    // the terminator to look at.
    if (position < length && isLineBreak(text[position + 1]) &&
        text[position + 1] != text[position])
        position += 2;
    else
        position += 1;
    // Without a line break the step above passes the terminator: for "ab" read from 0, position is
    // 3 and end is held at 2.
    unsigned end = position < length ? position : length;
    unsigned n = end - tokenStart;
    char* line = handOut(n + 1);
    std::memcpy(line, text + tokenStart, n);
    line[n] = 0;
    return line;
}
