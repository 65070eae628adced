// The tables a load finds its objects in: the id map that linking resolves the ids of records through, and the
// index that hands the loaded objects to their owners. Both keep a table by id for the near-consecutive ids of a
// file and fall back to a hash table for ids spread far apart or repeated: each case must find the same objects.
#include "score/LoadedIndex.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/TypeTags.h"
#include "score/LinkPlaces.h"
#include "score/ScoreObject.h"

namespace {

CLoadedList ListWithIds(const std::vector<std::uint32_t>& ids)
{
    CLoadedList list;
    for (const std::uint32_t id : ids)
        list.push_back(std::make_unique<CScoreObject>(MakeTag("note"), id));
    return list;
}

std::vector<CScoreObject*> Objects(const CLoadedList& list)
{
    std::vector<CScoreObject*> objects;
    for (const auto& object : list)
        objects.push_back(object.get());
    return objects;
}

struct TIdCase {
    const char* name;
    std::vector<std::uint32_t> ids;
};

// Consecutive, near-consecutive out of order, spread over the whole range (hash table), and a lone id.
const std::vector<TIdCase> kIdCases = {
    {"consecutive", {10, 11, 12, 13, 14}},
    {"gaps and out of order", {40, 7, 9, 300, 8, 41}},
    {"far apart", {1, 4000000000u, 70000, 123456789}},
    {"one", {UINT32_MAX}},
};

TEST(EnfIdMap, FindsEveryIdAndNothingElseWhateverTheSpread)
{
    for (const TIdCase& c : kIdCases) {
        SCOPED_TRACE(c.name);
        CLoadedList list = ListWithIds(c.ids);
        CEnfIdMap map;
        ASSERT_TRUE(BuildEnfIdMap(list, map).Ok());
        EXPECT_EQ(map.size(), c.ids.size());
        for (CScoreObject* object : Objects(list))
            EXPECT_EQ(map.Find(object->GetId()), object);
        for (const std::uint32_t absent : {0u, 2u, 6u, 15u, 39u, 42u, 299u, 301u, 4000000001u, UINT32_MAX - 1})
            EXPECT_EQ(map.Find(absent), nullptr) << absent;
        EXPECT_THROW(map.at(5), std::out_of_range);

        // Entered later, inside or outside the table's range; an id entered already keeps its object.
        CScoreObject late(MakeTag("note"), 3);
        EXPECT_TRUE(map.Insert(3, &late));
        EXPECT_EQ(map.Find(3), &late);
        EXPECT_FALSE(map.Insert(c.ids.front(), &late));
        EXPECT_EQ(map.Find(c.ids.front()), list.front().get());
        EXPECT_FALSE(map.Insert(0, &late)) << "id 0 means none";
        EXPECT_EQ(map.size(), c.ids.size() + 1);
    }
}

TEST(EnfIdMap, ARepeatedIdIsReportedWithTheSecondRecordAndTheFirstKept)
{
    for (const auto& ids : {std::vector<std::uint32_t>{5, 6, 7, 6}, std::vector<std::uint32_t>{5, 3000000000u, 5}}) {
        CLoadedList list = ListWithIds(ids);
        list.back() = std::make_unique<CScoreObject>(MakeTag("text"), ids.back());
        CEnfIdMap map;
        const CEnfRecordStatus status = BuildEnfIdMap(list, map);
        EXPECT_EQ(status.error, EnfRecordError::DuplicateId);
        EXPECT_EQ(status.id, ids.back());
        EXPECT_EQ(status.tag, MakeTag("text"));
    }
    const CEnfIdMap listed{{4, nullptr}, {9, nullptr}};
    EXPECT_TRUE(listed.empty()) << "null objects are not entered";
}

// Takes every object once, in an order other than the list's, and checks that none comes out twice, that the
// objects not taken yet are all still found, and that the list holds exactly them once the index lets go.
void TakeEachOnce(CLoadedList& list, std::unique_ptr<CLoadedIndex> index)
{
    // Every other object from the front, then the rest from the back.
    const std::vector<CScoreObject*> all = Objects(list);
    std::vector<CScoreObject*> objects;
    for (std::size_t i = 0; i < all.size(); i += 2)
        objects.push_back(all[i]);
    for (std::size_t i = all.size(); i-- > 0;) {
        if (i % 2 == 1)
            objects.push_back(all[i]);
    }
    CScoreObject stranger(MakeTag("note"), objects.front()->GetId());
    EXPECT_FALSE(index->Holds(&stranger)) << "an object of the same id that the list does not hold";
    EXPECT_EQ(index->Take(&stranger), nullptr);
    EXPECT_EQ(index->Take<CScoreObject>(nullptr), nullptr);
    std::vector<CScoreObject*> left = all;
    for (CScoreObject* object : objects) {
        EXPECT_TRUE(index->Holds(object));
        std::unique_ptr<CScoreObject> taken = index->Take(object);
        EXPECT_EQ(taken.get(), object);
        EXPECT_FALSE(index->Holds(object));
        EXPECT_EQ(index->Take(object), nullptr) << "handed out twice";
        std::erase(left, object);
        for (CScoreObject* held : left)
            EXPECT_TRUE(index->Holds(held)) << "an object not taken is still found";
        EXPECT_EQ(index->Remaining(), left.size());
        if (left.size() == all.size() / 2) {
            // Halfway: compacted, the list holds the rest in its order, and the index still finds them.
            index->Compact();
            EXPECT_EQ(Objects(list), left);
        }
    }
    EXPECT_EQ(index->Remaining(), 0u);
    index.reset();
    EXPECT_TRUE(list.empty());
}

TEST(LoadedIndex, HandsOutEveryObjectOnceWhateverItsIds)
{
    for (const TIdCase& c : kIdCases) {
        SCOPED_TRACE(c.name);
        CLoadedList list = ListWithIds(c.ids);
        TakeEachOnce(list, std::make_unique<CLoadedIndex>(list));
    }
    // Repeated ids: two objects of one id are told apart.
    CLoadedList list = ListWithIds({3, 4, 3, 5});
    TakeEachOnce(list, std::make_unique<CLoadedIndex>(list));
}

TEST(LoadedIndex, ARenumberedListIsIndexedFromItsFirstId)
{
    CLoadedList list = ListWithIds({900, 2, 70000});
    std::atomic<std::uint32_t> counter{41};
    const std::uint32_t first = CEnfIdCounter(&counter).RenumberList(list);
    EXPECT_EQ(first, 42u);
    EXPECT_EQ(counter.load(), 44u);
    TakeEachOnce(list, std::make_unique<CLoadedIndex>(list, first));
}

// An owner that takes only some objects leaves the others to the list, in the list's order, whichever way the
// objects are indexed: a load names the first of them in file order when it refuses a damaged file.
TEST(LoadedIndex, TheObjectsNotTakenStayInTheirOrder)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> ids;
        bool renumbered;
    };
    const Case cases[] = {
        {"renumbered", {5, 6, 7, 8, 9, 10}, true},
        {"table", {12, 10, 11, 15, 14, 13}, false},
        {"hash", {1, 3000000000u, 70000, 5, 123456789, 9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoadedList list = ListWithIds(c.ids);
        const std::vector<CScoreObject*> all = Objects(list);
        {
            auto index = c.renumbered ? std::make_unique<CLoadedIndex>(list, c.ids.front())
                                      : std::make_unique<CLoadedIndex>(list);
            for (const std::size_t i : {4u, 0u, 2u})
                EXPECT_NE(index->Take(all[i]), nullptr);
            EXPECT_EQ(index->Remaining(), 3u);
        }
        EXPECT_EQ(Objects(list), (std::vector<CScoreObject*>{all[1], all[3], all[5]}));
    }
}

struct TLinkPlacesCase {
    std::size_t count;
    std::uint32_t id;
    std::vector<std::size_t> expected;
};

std::vector<std::size_t> LinkPlacesOf(CLinkPlaces& places, const CLinkRow& row, std::size_t count, std::uint32_t id)
{
    std::vector<std::size_t> found;
    places.ForEach(row, count, id, [&](std::size_t k) { found.push_back(k); });
    return found;
}

// The cases one after the other on the same table, in the order linking would offer their objects.
void ExpectLinkPlaces(CLinkPlaces& places, const CLinkRow& row, const std::vector<TLinkPlacesCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << ", id " << c.id);
        EXPECT_EQ(LinkPlacesOf(places, row, c.count, c.id), c.expected);
    }
}

// A part names its staves and columns by place, a staff its measures: each object that linking offers finds every
// place of the row that names it, and only places below the count the owner has room for.
TEST(LinkPlaces, FindsEveryPlaceThatNamesAnId)
{
    CScoreObject owner(MakeTag("part"), 1);
    for (const std::uint32_t id : {30u, 10u, 20u, 10u, 40u})
        owner.AddPendingLink(1, id);
    const CLinkRow row = owner.GetPendingLinks()[1];
    CLinkPlaces places;
    ExpectLinkPlaces(places, row,
                     {
                         {5, 30, {0}},
                         {5, 10, {1, 3}},  // a damaged file names one object twice: both places take it
                         {5, 40, {4}},
                         {5, 50, {}},
                         {5, 0, {}},
                         {3, 10, {1}},  // the owner has room for three: the later places are not offered
                         {3, 40, {}},
                         {99, 40, {4}},  // more room than the row has: the row's places
                     });
    places.Release();
    EXPECT_EQ(LinkPlacesOf(places, row, 5, 20), std::vector<std::size_t>{2}) << "made again after a release";
}

// A row whose ids rise names each object once: the objects linking offers in row order, and in any other order,
// find their one place, never one beyond the count; a row that repeats an id is no rising row.
TEST(LinkPlaces, FindsThePlaceOfEachIdOfARisingRowInAnyOrder)
{
    CScoreObject owner(MakeTag("staf"), 1);
    for (const std::uint32_t id : {10u, 20u, 30u, 45u, 50u})
        owner.AddPendingLink(1, id);
    for (const std::uint32_t id : {10u, 20u, 20u, 30u})
        owner.AddPendingLink(2, id);
    CLinkPlaces places;
    ExpectLinkPlaces(places, owner.GetPendingLinks()[1],
                     {
                         {5, 10, {0}}, {5, 20, {1}}, {5, 45, {3}},  // in row order, 30 not loaded
                         {5, 50, {4}}, {5, 20, {1}}, {5, 10, {0}},  // back again
                         {5, 30, {2}}, {5, 15, {}},  {5, 60, {}}, {5, 0, {}}, {5, 5, {}},
                         {3, 30, {2}}, {3, 45, {}},  {3, 50, {}},  // room for three: the places after are not offered
                         {3, 10, {0}}, {9, 50, {4}}, {0, 10, {}},
                     });
    places.Release();
    ExpectLinkPlaces(places, owner.GetPendingLinks()[2],
                     {{4, 10, {0}}, {4, 20, {1, 2}} /* an id named twice: both places */, {4, 30, {3}}});

    // A row in id order but for its last place is no rising row: each id still finds its places.
    CScoreObject other(MakeTag("staf"), 2);
    for (const std::uint32_t id : {10u, 20u, 30u, 45u, 5u})
        other.AddPendingLink(0, id);
    CLinkPlaces almostRising;
    ExpectLinkPlaces(almostRising, other.GetPendingLinks()[0], {{5, 5, {4}}, {5, 30, {2}}, {5, 10, {0}}, {5, 20, {1}}});
}

}  // namespace
