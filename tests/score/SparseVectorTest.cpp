#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/SparseVector.h"

namespace {

std::vector<std::string> Items(const std::vector<std::string>& items)
{
    return items;
}

// The list reads and edits as the vector it stands for, and holds no elements' room while it is empty.
TEST(SparseVector, EditsAsAVectorAndFreesItsRoomWhenEmptied)
{
    CSparseVector<std::string> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_TRUE(Items(list).empty()) << "an empty list reads as an empty vector";

    list.push_back("b");
    list.insert(list.begin(), "a");
    list.insert(list.end(), "c");
    list.push_back("b");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c", "b"}));
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list.front(), "a");
    EXPECT_EQ(list.back(), "b");
    EXPECT_EQ(list[2], "c");

    EXPECT_EQ(list.EraseValue("b"), 2u);
    EXPECT_EQ(list.EraseValue("x"), 0u);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "c"}));
    const auto next = list.erase(list.begin());
    ASSERT_NE(next, list.end());
    EXPECT_EQ(*next, "c");
    const auto last = list.erase(list.begin());
    EXPECT_EQ(last, list.end());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), nullptr) << "the last element's going frees the room";

    list.resize(2);
    list[1] = "z";
    list.pop_back();
    list.pop_back();
    EXPECT_EQ(list.begin(), nullptr);
    EXPECT_EQ(list.EraseValue("z"), 0u);
}

TEST(SparseVector, CopiesMovesAndHandsItsElementsOver)
{
    CSparseVector<int> list;
    for (int i = 0; i < 3; ++i)
        list.push_back(i);
    CSparseVector<int> copy = list;
    copy[0] = 9;
    EXPECT_EQ(list[0], 0) << "a copy has elements of its own";
    CSparseVector<int> moved = std::move(copy);
    EXPECT_EQ(moved.Items(), (std::vector<int>{9, 1, 2}));

    const std::vector<int> taken = list.Take();
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.Take().empty());

    CSparseVector<int> empty;
    moved = empty;
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.begin(), nullptr);
}

// Room taken ahead keeps the elements where they are while the list fills up to it; so does the room the first
// element brings for the next few. A list given room reads as empty until filled.
TEST(SparseVector, FillsTheRoomItTookWithoutMovingItsElements)
{
    struct Case {
        std::size_t reserved;  // 0: no room taken ahead
        std::size_t filled;
    };
    for (const Case& c : {Case{0, 2}, Case{0, 3}, Case{5, 5}, Case{40, 40}, Case{2, 2}}) {
        CSparseVector<const int*> list;
        list.reserve(c.reserved);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(list.size(), 0u);
        int value = 0;
        list.push_back(&value);
        const int* const* first = list.begin();
        for (std::size_t i = 1; i < c.filled; ++i)
            list.push_back(&value);
        EXPECT_EQ(list.begin(), first) << c.reserved << ' ' << c.filled;
        EXPECT_EQ(list.size(), c.filled);
        EXPECT_GE(list.capacity(), c.filled);
    }
    CSparseVector<int> none;
    none.reserve(0);
    EXPECT_EQ(none.begin(), nullptr) << "no room for no elements";
    EXPECT_EQ(none.capacity(), 0u);
}

}  // namespace
