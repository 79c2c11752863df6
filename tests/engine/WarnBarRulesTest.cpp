/*
 * Checks the two warn-bar rules. The first reads a step's scored item number from its ident. The
 * second decides, error by error, whether the warn bar shows, using counters held by the caller.
 * The parameterised suite feeds each sequence of wrongly answered items through
 * CountErrorForWarnBar with one counter array and compares every result in order.
 */
#include "engine/WarnBarRules.h"

#include <gtest/gtest.h>
#include <vector>

TEST(WarnBarRules, ScoredItemOfALabel)
{
    const struct
    {
        const char *ident;
        int item;
    } cases[] = {
        {"i3", 3},  {"I10", 10}, {"i11", 11}, {"i03", 3}, {"i", 0},    {"ix", 0},
        {"i3a", 0}, {"3", 0},    {"???", 0},  {"", 0},    {"i-2", -2},
    };
    // The ident must be an "i" in either case followed only by an integer. Leading zeros and a
    // sign are kept, so "i03" gives 3 and "i-2" gives -2. Trailing letters, a missing number or a
    // missing "i" give 0.
    for (const auto &c : cases)
        EXPECT_EQ(ScoredItemNumber(QString::fromLatin1(c.ident)), c.item) << c.ident;
}

namespace {

struct ErrorSequence
{
    const char *name;
    bool cascade;
    std::vector<int> items;     // items answered wrong, in order
    std::vector<bool> showsBar; // the result of each
};

class WarnBarErrors : public ::testing::TestWithParam<ErrorSequence>
{
};

} // namespace

TEST_P(WarnBarErrors, ShowTheBarAtTheSecondErrorOfAnItemOrByTheCascadeRule)
{
    const ErrorSequence &s = GetParam();
    // The counters start at zero and carry over between the calls of one sequence. That carry-over
    // is how a second error of the same item shows the bar.
    std::array<int, 11> counters{};
    std::vector<bool> shows;
    for (int item : s.items)
        shows.push_back(CountErrorForWarnBar(counters, item, s.cascade));
    EXPECT_EQ(shows, s.showsBar);
}

// With cascade on, an error shows the bar if a lower-numbered item already has one: 9 after 2
// shows, 1 after 2 does not. Items 0, 11 and -1 leave no trace, so the error on 1 after them still
// shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Engine, WarnBarErrors,
    ::testing::Values(ErrorSequence{"SecondErrorOfOneItem", false, {3, 3, 3}, {false, true, true}},
                      ErrorSequence{"OtherItemsDoNotAddUp", false, {1, 2, 3, 10}, {false, false, false, false}},
                      ErrorSequence{"CascadeFromAnEarlierItem", true, {1, 2}, {false, true}},
                      ErrorSequence{"CascadeFromAnyEarlierItem", true, {2, 9}, {false, true}},
                      ErrorSequence{"CascadeLooksOnlyBackwards", true, {2, 1}, {false, false}},
                      ErrorSequence{"ItemsOutsideOneToTenHaveNoCounter",
                                    true,
                                    {0, 11, 11, -1, 1},
                                    {false, false, false, false, false}}),
    [](const auto &info) { return std::string(info.param.name); });
