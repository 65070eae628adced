// The sort that a load runs on every measure's chunks, every chord's notes and every beam's stems: it must give
// exactly std::stable_sort's order (elements of one key keep their order: two chunks at one position stay in the
// order they were added), whether the range is ordered, short or long.
#include "core/StableSort.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A key and the place the element had before sorting, which tells equal keys apart.
using TItem = std::pair<int, int>;

bool ByKey(const TItem& a, const TItem& b)
{
    return a.first < b.first;
}

std::vector<TItem> Numbered(const std::vector<int>& keys)
{
    std::vector<TItem> items;
    for (std::size_t i = 0; i < keys.size(); ++i)
        items.emplace_back(keys[i], static_cast<int>(i));
    return items;
}

TEST(StableSortShort, GivesTheOrderOfStableSort)
{
    std::mt19937 random(7);
    struct TCase {
        std::string name;
        std::vector<int> keys;
    };
    std::vector<TCase> cases = {
        {"empty", {}},
        {"one", {5}},
        {"ordered", {1, 2, 2, 3, 9}},
        {"reversed", {9, 3, 2, 2, 1}},
        {"all equal", {4, 4, 4, 4}},
        {"equal keys out of order", {2, 1, 2, 1, 2, 1}},
        {"one out of order at the end", {1, 2, 3, 4, 0}},
    };
    // Short and long ranges (past the insertion sort's limit) with many repeated keys.
    for (const std::size_t size : {7u, 31u, 32u, 33u, 200u}) {
        std::vector<int> keys(size);
        for (int& key : keys)
            key = static_cast<int>(random() % 5);
        cases.push_back({"random of " + std::to_string(size), keys});
        std::vector<int> nearly(size);
        for (std::size_t i = 0; i < size; ++i)
            nearly[i] = static_cast<int>(i / 3);
        std::swap(nearly.front(), nearly.back());
        cases.push_back({"nearly ordered of " + std::to_string(size), nearly});
    }
    // A long chord with one note moved (sorted by insertion within its budget) and a long range whose insertion
    // sort runs out of budget half way (std::stable_sort goes on from the partly sorted range).
    for (const int moved : {0, 90, 199}) {
        std::vector<int> keys(200);
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = static_cast<int>(i / 2);
        keys[static_cast<std::size_t>(moved)] = 50;
        cases.push_back({"one of 200 moved to a run of equal keys from " + std::to_string(moved), keys});
    }
    {
        std::vector<int> keys(300);
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = i < 150 ? static_cast<int>(i % 7) * 10 : static_cast<int>(299 - i) / 4;
        cases.push_back({"long, out of budget after a sorted start", keys});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TItem> expected = Numbered(c.keys);
        std::stable_sort(expected.begin(), expected.end(), ByKey);
        std::vector<TItem> sorted = Numbered(c.keys);
        StableSortShort(sorted.begin(), sorted.end(), ByKey);
        EXPECT_EQ(sorted, expected);
    }
}

TEST(StableSortShort, SortsElementsThatOnlyMove)
{
    // Chords own their notes: the sort moves owning pointers and loses none.
    std::vector<std::unique_ptr<TItem>> owned;
    for (const int key : {3, 1, 2, 1, 0})
        owned.push_back(std::make_unique<TItem>(key, static_cast<int>(owned.size())));
    StableSortShort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return a->first < b->first; });
    std::vector<TItem> order;
    for (const auto& item : owned) {
        ASSERT_NE(item, nullptr);
        order.push_back(*item);
    }
    EXPECT_EQ(order, (std::vector<TItem>{{0, 4}, {1, 1}, {1, 3}, {2, 2}, {3, 0}}));
}

}  // namespace
