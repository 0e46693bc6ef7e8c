// The error log's line splitting and its text.
#include "framework/error_log.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Feeds strings to the shared error log and reads them back as one text with a newline after each
// line. errorText() hands over a buffer the caller must free, so text() copies it first. The log
// outlives a test, so each begins by clearing it.
std::string text() {
    char* t = errorText();
    std::string s = t;
    std::free(t);
    return s;
}

TEST(ErrorLog, SplitsLinesAndDropsBlankOnes) {
    clearErrors();
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"one", "one\n"},
        {"one\n\ntwo", "one\ntwo\n"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"\r\r\nlead", "lead\n"},
    };
    for (const Case& c : cases) {
        clearErrors();
        addError(c.input);
        EXPECT_EQ(text(), c.expected) << c.input;
    }
    clearErrors();
    EXPECT_EQ(text(), "");
}

TEST(ErrorLog, KeepsOrderAcrossCalls) {
    clearErrors();
    addError("first");
    addError("second\nthird");
    // Two calls make three entries, since the second is split at its newline.
    EXPECT_EQ(errorLog.count, 3u);
    EXPECT_EQ(text(), "first\nsecond\nthird\n");
    clearErrors();
    EXPECT_EQ(errorLog.count, 0u);
    EXPECT_GT(errorLog.capacity, 0u); // the block stays
}

} // namespace
