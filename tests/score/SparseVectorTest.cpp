#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ObjectArena.h"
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

// Elements that own memory keep their values while the block grows and its elements move, through copies and
// assignments onto lists that hold elements already, and in the middle of the list (the address sanitizer sees an
// element freed twice or left behind).
TEST(SparseVector, KeepsElementsThatOwnMemoryThroughGrowthCopiesAndAssignments)
{
    const std::string tail(40, 'x');  // too long for a string's own room: each element owns a block
    CSparseVector<std::string> list;
    std::vector<std::string> expected;
    for (int i = 0; i < 9; ++i) {
        list.push_back(std::to_string(i) + tail);
        expected.push_back(std::to_string(i) + tail);
    }
    EXPECT_TRUE(list == expected);
    list.insert(list.begin() + 4, "mid" + tail);
    expected.insert(expected.begin() + 4, "mid" + tail);
    list.erase(list.begin() + 1);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(list.Items(), expected);

    CSparseVector<std::string> copy;
    copy.push_back("old" + tail);
    copy = list;
    EXPECT_TRUE(copy == list);
    copy[0] = "changed";
    EXPECT_EQ(list[0], expected[0]) << "a copy has elements of its own";
    const CSparseVector<std::string>& same = copy;
    copy = same;
    EXPECT_EQ(copy[0], "changed") << "assigned to itself";

    CSparseVector<std::string> target;
    target.push_back("gone" + tail);
    target = std::move(copy);
    EXPECT_EQ(target.size(), expected.size());
    EXPECT_TRUE(copy.empty());

    target.resize(3);
    EXPECT_EQ(target.size(), 3u);
    EXPECT_EQ(target.back(), expected[2]);
    target.resize(5);
    EXPECT_EQ(target[4], "") << "grown with empty elements";
    EXPECT_EQ(target.EraseValue(""), 2u);
    const std::vector<std::string> converted = target;
    EXPECT_EQ(converted, (std::vector<std::string>{"changed", expected[1], expected[2]}));
}

// Lists filled while an object arena's scope lives take their blocks from it and give them back as they empty,
// grow or go, wherever they go: the arena counts none of them alive afterwards. Lists filled outside the scope,
// copies of arena lists among them, use the heap.
TEST(SparseVector, ListsFilledInAnArenaGiveTheirBlocksBack)
{
    CObjectArena* arena = CObjectArena::Create();
    auto outlived = std::make_unique<CSparseVector<int*>>();
    {
        const CObjectArena::CScope scope(arena);
        CSparseVector<int*> emptied;
        int value = 0;
        emptied.push_back(&value);
        emptied.pop_back();
        EXPECT_EQ(emptied.begin(), nullptr);
        for (int i = 0; i < 20; ++i)
            outlived->push_back(&value);  // grows block after block
        CSparseVector<std::string> named;
        named.reserve(2);
        named.push_back(std::string(40, 'n'));
    }
    EXPECT_EQ(arena->GetLiveCount(), 1u) << "the list that outlives the scope holds its block";
    CSparseVector<int*> copy = *outlived;
    EXPECT_EQ(copy.size(), 20u);
    outlived.reset();
    EXPECT_EQ(arena->GetLiveCount(), 0u);
    EXPECT_EQ(copy.size(), 20u) << "the copy's block is its own";
    CObjectArena::ReleaseOwner(arena);
}

}  // namespace
