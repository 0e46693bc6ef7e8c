// The display-mode list: enumeration, ordering, filtering, refresh choice and setMode.
#include "test_application.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Runs scripted platform modes or hand-made lists through the mode list, then checks which modes
// remain and which one is applied. build() takes the whole path: enumerate, sort, filter, then
// refresh choice, where the filter drops anything below 640x480 or 32 bits. Tests of a single step
// add to list.modes directly and call just that step. The scripted platform's log shows which
// switch was really requested.
struct DisplayModes : ::testing::Test {
    DisplayModeList list;
    void SetUp() override { resetFrameworkState(); }
    void build(const std::vector<DisplayModeRecord>& modes) {
        std::vector<DisplayModeRecord> numbered = modes;
        for (size_t i = 0; i < numbered.size(); i++)
            numbered[i].platformData = (int)i;
        scripted::setDisplayModes(numbered);
        list.enumerate();
        list.sortModes();
        list.filterModes(640, 480, 32, 2147483647, 2147483647, 2147483647, 0, 2147483647);
        list.chooseRefreshRates(85);
    }
    // Depth is left out of the text, so two modes that differ only in depth would look the same
    // here.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (unsigned i = 0; i < list.modes.count; i++) {
            const DisplayMode& m = list.modes.items[i];
            out.push_back(std::to_string(m.width) + "x" + std::to_string(m.height) + "@" +
                          std::to_string(m.refreshRate));
        }
        return out;
    }
};

TEST_F(DisplayModes, KeepsThirtyTwoBitModesWithOneRateEach) {
    build({{800, 600, 16, 60},
           {800, 600, 16, 72},
           {800, 600, 16, 85},
           {800, 600, 32, 60},
           {800, 600, 32, 72},
           {800, 600, 32, 85},
           {640, 480, 32, 60},
           {320, 240, 32, 60}});
    EXPECT_EQ(shown(), (std::vector<std::string>{"640x480@60", "800x600@85"}));
    // Filtering shrinks modes but leaves platformModes whole: all 8 records remain, and the second
    // shown mode still leads to record 5, 800x600 at 85.
    EXPECT_EQ(list.platformModeCount, 8u);
    // Every index still names its full record.
    EXPECT_EQ(list.platformModes.items[list.modes.items[1].platformIndex].refreshRate, 85);
}

TEST_F(DisplayModes, RefreshChoiceNearestFirstWins) {
    // 70 and 100 both lie 15 away from 85, so the earlier entry wins whichever it is. The choice
    // is of a rate, not of an entry: two modes at 60 both stay. A lone rate of 0 is kept too.
    struct Case {
        std::vector<int> rates;
        std::vector<int> kept;
    } cases[] = {{{60, 75, 85, 100}, {85}},
                 {{70, 100}, {70}},
                 {{100, 70}, {100}},
                 {{60, 60}, {60, 60}},
                 {{0}, {0}}};
    for (const Case& c : cases) {
        // A fresh list each round, or the rates of earlier cases would compete with this one's.
        list = DisplayModeList();
        for (int r : c.rates)
            list.modes.add(DisplayMode{1024, 768, 32, r, 0});
        list.chooseRefreshRates(85);
        std::vector<int> kept;
        for (unsigned i = 0; i < list.modes.count; i++)
            kept.push_back(list.modes.items[i].refreshRate);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(DisplayModes, SortIsStableByPixelCount) {
    // SDL lists modes largest first; equal pixel counts keep their order.
    list.modes.add({1280, 1024, 32, 60, 0});
    list.modes.add({1024, 768, 32, 75, 1});
    list.modes.add({768, 1024, 32, 60, 2});
    list.modes.add({1024, 768, 32, 60, 3});
    list.modes.add({640, 480, 32, 60, 4});
    list.sortModes();
    std::vector<int> order;
    for (unsigned i = 0; i < list.modes.count; i++)
        order.push_back(list.modes.items[i].platformIndex);
    // 1024x768 and 768x1024 both have 786432 pixels, so entries 1, 2 and 3 keep the order they
    // were added in.
    EXPECT_EQ(order, (std::vector<int>{4, 1, 2, 3, 0}));
}

TEST_F(DisplayModes, SetModePicksTheNearestSize) {
    build({{1280, 1024, 32, 60}, {1152, 864, 32, 75}, {800, 600, 32, 85}});
    // 1152x864 is off by 128 and 96 pixels, 800x600 by 224 and 168. The nearest size may be larger
    // than asked, and the exact 85 of 800x600 does not help it.
    EXPECT_TRUE(list.setMode(1024, 768, 32, 85));
    EXPECT_EQ(scripted::logLines("changeDisplayMode"),
              std::vector<std::string>{"changeDisplayMode 1152x864 32@75"});
}

TEST_F(DisplayModes, RefreshDecidesOnlyBetweenEqualSizes) {
    list.modes.add({1024, 768, 32, 60, 0});
    list.modes.add({1024, 768, 32, 85, 1});
    // One pixel too wide must weigh more than being 25 below the wanted rate.
    list.modes.add({1025, 768, 32, 85, 2});
    EXPECT_LT(modeDistance(list.modes.items[1], 1024, 768, 32, 85),
              modeDistance(list.modes.items[0], 1024, 768, 32, 85));
    EXPECT_LT(modeDistance(list.modes.items[0], 1024, 768, 32, 85),
              modeDistance(list.modes.items[2], 1024, 768, 32, 85));
    EXPECT_EQ(modeDistance(list.modes.items[1], 1024, 768, 32, 85), 0u);
}

TEST_F(DisplayModes, EmptyListFailsAndBadIndexIsRefused) {
    // The first mode fails the size limit and the second the depth limit, so even index 0 is out
    // of range below.
    build({{320, 200, 32, 60}, {1024, 768, 16, 60}});
    EXPECT_EQ(list.modes.count, 0u);
    EXPECT_FALSE(list.setMode(1024, 768, 32, 85));
    EXPECT_FALSE(list.applyMode(0));
    EXPECT_TRUE(scripted::logLines("changeDisplayMode").empty());
}

TEST_F(DisplayModes, FailedSwitchIsReported) {
    build({{1024, 768, 32, 85}});
    // The mode is in the list, so the failure can come only from the platform's switch.
    scripted::setModeChangesFail(true);
    EXPECT_FALSE(list.setMode(1024, 768, 32, 85));
}

} // namespace
