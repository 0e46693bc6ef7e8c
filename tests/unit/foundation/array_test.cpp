/*
 * Checks the growable array's block handling and its sort over an inclusive index range. Several
 * tests rely on the first block holding eight items, since the ninth add is what forces a new one.
 * The sort tests pass a C-style comparison function and compare the result with a fixed order or
 * with std::sort.
 */
#include "foundation/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {
struct Keyed {
    int key;
    char tag;
};
int descending(const Keyed* a, const Keyed* b) { return b->key - a->key; }
// Subtraction is enough for the small values here; ints far apart would overflow it.
int ascendingInt(const int* a, const int* b) { return *a - *b; }
} // namespace

TEST(Array, GrowthAndClear) {
    Array<int> a;
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.add(1), 0u);
    EXPECT_EQ(a.capacity, 8u);
    // Starts at 1 because slot 0 is already taken; the block is then exactly full.
    for (int i = 1; i < 8; i++) a.add(i);
    EXPECT_EQ(a.add(8), 8u);
    EXPECT_EQ(a.capacity, 16u);
    a.clear();
    EXPECT_EQ(a.capacity, 16u);
    // Index 0 shows that clear reset the count while keeping the block.
    EXPECT_EQ(a.add(5), 0u);
}

TEST(Array, CopyHasNoSpareSlots) {
    Array<int> a;
    for (int i = 0; i < 5; i++) a.add(i);
    Array<int> b(a);
    EXPECT_EQ(b.capacity, 5u);
    EXPECT_EQ(b.count, 5u);
    EXPECT_NE(b.items, a.items);
    EXPECT_EQ(b.items[4], 4);
}

TEST(Array, AddingItsOwnElementWhileGrowing) {
    Array<int> a;
    for (int i = 0; i < 8; i++) a.add(i * 10);
    a.add(a.items[3]); // the block moves during this add
    EXPECT_EQ(a.items[8], 30);
}

TEST(Array, SortLeavesEqualKeysInThePartitionsOrder) {
    Array<Keyed> a;
    a.add({5, ' '});
    a.add({7, 'a'});
    a.add({7, 'b'});
    a.add({3, ' '});
    a.sort(descending, 0, (int)a.count - 1);
    // The two 7s come out in reverse of their insertion order: the sort is not stable, and this
    // pins the order it does give.
    const char* expected[] = {"7b", "7a", "5 ", "3 "};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(a.items[i].key, expected[i][0] - '0') << i;
        EXPECT_EQ(a.items[i].tag, expected[i][1]) << i;
    }
}

TEST(Array, EmptyAndSingleRangesAreLeftAlone) {
    Array<int> a;
    // The last index is inclusive, so 0 to -1 is the empty range, which count - 1 yields for an
    // empty array.
    a.sort(ascendingInt, 0, -1);
    for (int v : {4, 3, 2, 1}) a.add(v);
    a.sort(ascendingInt, 3, 3);
    EXPECT_EQ(a.items[0], 4);
    EXPECT_EQ(a.items[3], 1);
}

TEST(Array, SortsLargeAndAdverseInputs) {
    std::mt19937 rng(7);
    for (int pattern = 0; pattern < 3; pattern++) {
        Array<int> a;
        std::vector<int> ref;
        // First-element pivots make ordered input quadratic: keep those short.
        int n = pattern == 0 ? 50000 : 3000;
        for (int i = 0; i < n; i++) {
            // Pattern 0 is random with many duplicates, 1 ascending, 2 descending.
            int v = pattern == 0 ? (int)(rng() % 1000) : pattern == 1 ? i : n - i;
            a.add(v);
            ref.push_back(v);
        }
        a.sort(ascendingInt, 0, (int)a.count - 1);
        std::sort(ref.begin(), ref.end());
        EXPECT_TRUE(std::equal(ref.begin(), ref.end(), a.items)) << pattern;
    }
}
