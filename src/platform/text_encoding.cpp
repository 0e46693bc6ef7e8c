// Latin-1 <-> UTF-8 for text crossing to and from the system.
#include "platform/text_encoding.h"

namespace platform {

std::string latin1ToUtf8(const char* text) {
    std::string out;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p < 0x80) {
            out.push_back((char)*p);
        } else {
            out.push_back((char)(0xC0 | (*p >> 6)));
            out.push_back((char)(0x80 | (*p & 0x3F)));
        }
    }
    return out;
}

namespace {

// unshown: what a character without a Latin-1 byte becomes (0: nothing). A run of bytes
// that are not UTF-8 becomes one such mark, not one a byte.
std::string toLatin1(const char* text, char unshown) {
    std::string out;
    const unsigned char* p = (const unsigned char*)text;
    bool inBadRun = false;
    auto mark = [&](bool malformed) {
        if (unshown && !(malformed && inBadRun)) out.push_back(unshown);
        inBadRun = malformed;
    };
    while (*p) {
        unsigned code, least;
        int extra;
        if (*p < 0x80) {
            code = *p;
            extra = 0;
            least = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            extra = 1;
            least = 0x80;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            extra = 2;
            least = 0x800;
        } else if ((*p & 0xF8) == 0xF0) {
            code = *p & 0x07;
            extra = 3;
            least = 0x10000;
        } else {
            p++; // a continuation byte without its lead, or no UTF-8 lead at all
            mark(true);
            continue;
        }
        p++;
        bool whole = true;
        for (int i = 0; i < extra; i++) {
            // A sequence cut short ends at the byte that breaks it, which is read anew.
            if ((*p & 0xC0) != 0x80) {
                whole = false;
                break;
            }
            code = (code << 6) | (*p++ & 0x3F);
        }
        if (whole && code >= least && code > 0 && code < 0x100) {
            out.push_back((char)code);
            inBadRun = false;
        } else {
            mark(!whole || code < least || code == 0);
        }
    }
    return out;
}

} // namespace

std::string utf8ToLatin1(const char* text) {
    return toLatin1(text, 0);
}

std::string utf8ToShownLatin1(const char* text) {
    return toLatin1(text, '?');
}

} // namespace platform
