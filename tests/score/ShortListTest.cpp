#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "core/ShortList.h"

namespace {

std::vector<int> Items(const TShortList<int, 3>& list)
{
    return {list.Get().begin(), list.Get().end()};
}

// Filled past what it holds in place, the list keeps every element in order, and once cleared it fills again from
// the start: in place, then spilled once more.
TEST(ShortList, KeepsTheOrderWhetherHeldInPlaceOrSpilled)
{
    for (const int count : {0, 1, 3, 4, 7}) {
        SCOPED_TRACE(count);
        TShortList<int, 3> list;
        std::vector<int> expected;
        for (int k = 0; k < count; ++k) {
            list.Append(k * 10);
            expected.push_back(k * 10);
        }
        EXPECT_EQ(list.Size(), static_cast<std::size_t>(count));
        EXPECT_EQ(list.Empty(), count == 0);
        EXPECT_EQ(Items(list), expected);

        list.Clear();
        EXPECT_TRUE(list.Empty());
        EXPECT_TRUE(Items(list).empty());
        list.Append(5);
        list.Append(6);
        EXPECT_EQ(Items(list), (std::vector<int>{5, 6}));
        for (int k = 7; k < 11; ++k)
            list.Append(k);
        EXPECT_EQ(Items(list), (std::vector<int>{5, 6, 7, 8, 9, 10}));
    }
}

}  // namespace
