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

}  // namespace
