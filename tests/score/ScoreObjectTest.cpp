#include "score/ScoreObject.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "midi/MidiSyncObject.h"
#include "core/TypeTags.h"

namespace {

// Records every object offered to Link.
class CLinkingObject : public CScoreObject {
public:
    using CScoreObject::CScoreObject;
    void Link(CScoreObject* object) override { offered.push_back(object); }
    std::vector<CScoreObject*> offered;
};

TEST(ScoreObject, StartsUnselectedUnmarkedAndUnlinked)
{
    CScoreObject object(MakeTag("note"), 12);
    EXPECT_EQ(object.GetTag(), MakeTag("note"));
    EXPECT_EQ(object.GetId(), 12u);
    EXPECT_FALSE(object.IsSelected());
    EXPECT_FALSE(object.IsMarked());
    EXPECT_FALSE(object.IsCopySelected());
    EXPECT_TRUE(object.GetPendingLinks().empty());
    EXPECT_EQ(object.GetMidiPartner(), nullptr);
    EXPECT_EQ(object.GetCreateParam(), 0);
}

TEST(ScoreObject, CopySelectionStateCopiesTheSelection)
{
    CScoreObject object(MakeTag("note"), 1);
    object.Select();
    EXPECT_TRUE(object.CopySelectionState());
    EXPECT_TRUE(object.IsCopySelected());
    object.Deselect();
    EXPECT_FALSE(object.CopySelectionState());
    EXPECT_FALSE(object.IsCopySelected());
    object.SetMarked();
    EXPECT_TRUE(object.IsMarked());
    object.ClearMarked();
    EXPECT_FALSE(object.IsMarked());
}

TEST(ScoreObject, LinkReferencesOffersEachLoadedObjectItsRowsName)
{
    CLinkingObject owner(MakeTag("stem"), 1);
    owner.AddPendingLink(0, 5);  // not loaded
    owner.AddPendingLink(0, 9);
    owner.AddPendingLink(2, 9);  // named again in another role
    CScoreObject nine(MakeTag("note"), 9);
    const CEnfIdMap map{{9, &nine}};
    owner.LinkReferences(map);
    EXPECT_EQ(owner.offered, (std::vector<CScoreObject*>{&nine, &nine}));
    EXPECT_EQ(owner.GetPendingLinks().size(), 3u);
    EXPECT_TRUE(owner.IsLinkIdInRow(0, 5));
    EXPECT_TRUE(owner.IsLinkIdInRow(2, 9));
    EXPECT_FALSE(owner.IsLinkIdInRow(1, 9));
    EXPECT_FALSE(owner.IsLinkIdInRow(7, 9)) << "a row that does not exist holds nothing";
}

// Every row's ids are offered in row order, id by id, whichever order the rows were filled in: ids the map holds
// in its table and outside it, ids of no loaded object (0 among them) passed over, an id named twice offered twice.
TEST(ScoreObject, LinkReferencesOffersTheIdsRowAfterRow)
{
    CScoreObject a(MakeTag("note"), 100);
    CScoreObject b(MakeTag("note"), 101);
    CScoreObject c(MakeTag("note"), 102);
    CScoreObject far(MakeTag("note"), 5000000);
    CEnfIdMap map{{100, &a}, {101, &b}, {102, &c}};
    ASSERT_TRUE(map.Insert(5000000, &far));  // beyond the consecutive ids: kept apart from them

    CLinkingObject owner(MakeTag("stem"), 1);
    owner.AddPendingLink(2, 102);
    owner.AddPendingLink(0, 5000000);
    owner.AddPendingLink(0, 7);  // not loaded
    owner.EnsurePendingRows(5);
    owner.AddPendingLink(1, 0);
    owner.AddPendingLink(0, 100);  // into the first row, after later rows hold ids
    owner.AddPendingLink(3, 101);
    owner.AddPendingLink(3, 100);
    owner.LinkReferences(map);
    EXPECT_EQ(owner.offered, (std::vector<CScoreObject*>{&far, &a, &c, &b, &a}));

    CLinkingObject none(MakeTag("stem"), 2);
    none.LinkReferences(map);
    none.EnsurePendingRows(3);
    none.LinkReferences(map);
    EXPECT_TRUE(none.offered.empty()) << "no table, or rows without ids: nothing to offer";

    owner.offered.clear();
    owner.LinkReferences(CEnfIdMap());
    EXPECT_TRUE(owner.offered.empty()) << "an empty map names no object";
}

// A measure or a beam names dozens of objects: all are offered in order, however many there are, with the ids of no
// loaded object anywhere among them.
TEST(ScoreObject, LinkReferencesOffersEveryObjectOfALongRowInOrder)
{
    std::vector<std::unique_ptr<CScoreObject>> objects;
    std::vector<CEnfIdMap::TEntry> entries;
    for (std::uint32_t id = 1; id <= 40; ++id) {
        objects.push_back(std::make_unique<CScoreObject>(MakeTag("note"), id));
        entries.emplace_back(id, objects.back().get());
    }
    CEnfIdMap map;
    ASSERT_EQ(map.Assign(entries), 0u);
    for (const std::size_t count : {15u, 16u, 17u, 33u, 40u}) {
        CLinkingObject owner(MakeTag("meas"), 100);
        std::vector<CScoreObject*> expected;
        for (std::uint32_t id = 1; id <= count; ++id) {
            const std::uint32_t named = id % 3 == 0 ? 900 + id : (id * 7) % 40 + 1;  // every third names nothing
            owner.AddPendingLink(id % 2, named);
        }
        for (std::size_t row = 0; row < 2; ++row) {
            for (const std::uint32_t id : owner.GetPendingLinks()[row]) {
                if (CScoreObject* object = map.Find(id))
                    expected.push_back(object);
            }
        }
        owner.LinkReferences(map);
        EXPECT_EQ(owner.offered, expected) << count << " ids";
        EXPECT_EQ(owner.offered.size(), count - count / 3) << count << " ids";
    }
}

// The rows share one block: ids added to a row before later rows exist, or to an earlier row after later rows
// hold ids, stay in their rows in the order they were added.
TEST(ScoreObject, PendingRowsKeepTheirIdsWhateverTheOrderTheyAreFilledIn)
{
    CScoreObject object(MakeTag("stem"), 1);
    object.AddPendingLink(2, 30);
    object.AddPendingLink(0, 10);
    object.EnsurePendingRows(2);  // fewer rows than there are: nothing changes
    object.AddPendingLink(2, 31);
    object.AddPendingLink(0, 11);
    object.EnsurePendingRows(5);
    object.AddPendingLink(1, 20);
    object.AddPendingLink(4, 40);
    for (std::uint32_t id = 100; id < 120; ++id)
        object.AddPendingLink(3, id);  // past the first block's room
    const CPendingLinks& rows = object.GetPendingLinks();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::uint32_t>{10, 11}));
    EXPECT_EQ(rows[1], (std::vector<std::uint32_t>{20}));
    EXPECT_EQ(rows[2], (std::vector<std::uint32_t>{30, 31}));
    std::vector<std::uint32_t> third;
    for (std::uint32_t id = 100; id < 120; ++id)
        third.push_back(id);
    EXPECT_EQ(rows[3], third);
    EXPECT_EQ(rows[4], (std::vector<std::uint32_t>{40}));
    EXPECT_FALSE(rows[1] == (std::vector<std::uint32_t>{20, 21}));

    CScoreObject empty(MakeTag("note"), 2);
    empty.EnsurePendingRows(3);
    ASSERT_EQ(empty.GetPendingLinks().size(), 3u);
    for (std::size_t row = 0; row < 3; ++row)
        EXPECT_TRUE(empty.GetPendingLinks()[row].empty());

    // As a record fills its prepared rows: ids go to a row that only empty rows follow, then to a later row, then
    // back to the earlier one, which now has ids after it.
    empty.AddPendingLink(0, 1);
    empty.AddPendingLink(0, 2);
    empty.AddPendingLink(1, 3);
    empty.AddPendingLink(0, 4);
    empty.AddPendingLink(2, 5);
    const CPendingLinks& filled = empty.GetPendingLinks();
    ASSERT_EQ(filled.size(), 3u);
    EXPECT_EQ(filled[0], (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(filled[1], (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(filled[2], (std::vector<std::uint32_t>{5}));
}

// A record that has read how many ids it names asks for their room at once: asking keeps the rows and ids there
// are, adds the rows asked for, and the ids added afterwards land in their rows as without the request.
TEST(ScoreObject, RoomAskedForAheadKeepsRowsAndIds)
{
    auto rowsOf = [](const CScoreObject& object) {
        std::vector<std::vector<std::uint32_t>> rows;
        for (std::size_t row = 0; row < object.GetPendingLinks().size(); ++row)
            rows.emplace_back(object.GetPendingLinks()[row].begin(), object.GetPendingLinks()[row].end());
        return rows;
    };
    const struct {
        const char* name;
        std::size_t rowsBefore;  // rows filled before the request (ids 1, 2 in row 0, 3 in the last)
        std::size_t rows;
        std::size_t ids;
    } cases[] = {
        {"a fresh table", 0, 4, 20},
        {"a fresh table, no ids", 0, 4, 0},
        {"fewer rows than asked", 2, 4, 30},
        {"as many rows, too little room", 4, 4, 50},
        {"more rows than asked", 5, 3, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPendingLinkArena arena;
        const CPendingLinkArena::CScope scope(arena);
        CScoreObject object(MakeTag("meas"), 1);
        std::vector<std::vector<std::uint32_t>> expected(std::max(c.rows, c.rowsBefore));
        if (c.rowsBefore > 0) {
            object.AddPendingLink(0, 1);
            object.AddPendingLink(0, 2);
            object.AddPendingLink(c.rowsBefore - 1, 3);
            expected[0] = {1, 2};
            expected[c.rowsBefore - 1].push_back(3);
        }
        object.EnsurePendingRows(c.rows, c.ids);
        ASSERT_EQ(rowsOf(object), expected) << "after the request";
        // The ids asked for, spread over the rows first to last, and one more than asked.
        const std::size_t rows = expected.size();
        for (std::uint32_t i = 0; i <= c.ids; ++i) {
            const std::size_t row = i * rows / (c.ids + 1);
            object.AddPendingLink(row, 100 + i);
            expected[row].push_back(100 + i);
        }
        EXPECT_EQ(rowsOf(object), expected);
    }
}

// Tables filled while an arena's scope lives take their room from it and read as tables filled alone: rows filled
// in any order, a table that outgrows its room, one larger than an arena block, and tables filled after the scope
// ended. Dropping empties a table either way; objects freed before their arena leave its room alone (the address
// sanitizer sees a table freed twice or read after its arena went).
TEST(ScoreObject, TablesInALoadsArenaReadAsTablesOfTheirOwn)
{
    auto fill = [](CScoreObject& object, std::uint32_t base, std::size_t many) {
        object.AddPendingLink(2, base + 30);
        object.AddPendingLink(0, base + 10);
        object.EnsurePendingRows(4);
        object.AddPendingLink(1, base + 20);
        for (std::size_t i = 0; i < many; ++i)
            object.AddPendingLink(3, base + 100 + static_cast<std::uint32_t>(i));
        object.AddPendingLink(0, base + 11);
    };
    auto rowsOf = [](const CScoreObject& object) {
        std::vector<std::vector<std::uint32_t>> rows;
        for (std::size_t row = 0; row < object.GetPendingLinks().size(); ++row)
            rows.emplace_back(object.GetPendingLinks()[row].begin(), object.GetPendingLinks()[row].end());
        return rows;
    };
    const std::size_t sizes[] = {0, 1, 40, 70000};
    for (const std::size_t many : sizes) {
        SCOPED_TRACE(many);
        CScoreObject alone(MakeTag("stem"), 1);
        fill(alone, 0, many);
        CPendingLinkArena arena;
        auto early = std::make_unique<CScoreObject>(MakeTag("stem"), 2);
        CScoreObject loaded(MakeTag("stem"), 3);
        CScoreObject after(MakeTag("stem"), 4);
        {
            const CPendingLinkArena::CScope scope(arena);
            EXPECT_EQ(CPendingLinkArena::Current(), &arena);
            fill(*early, 0, many);
            fill(loaded, 0, many);
            after.AddPendingLink(1, 7);
        }
        EXPECT_EQ(CPendingLinkArena::Current(), nullptr);
        for (std::uint32_t id = 8; id < 40; ++id)
            after.AddPendingLink(1, id);  // grows out of the arena once its scope has ended
        EXPECT_EQ(rowsOf(loaded), rowsOf(alone));
        ASSERT_EQ(after.GetPendingLinks().size(), 2u);
        EXPECT_EQ(after.GetPendingLinks()[1].size(), 33u);
        EXPECT_EQ(after.GetPendingLinks()[1][32], 39u);
        early.reset();
        EXPECT_EQ(rowsOf(loaded), rowsOf(alone)) << "an object freed early leaves the others' room alone";
        loaded.DropPendingLinks();
        after.DropPendingLinks();
        alone.DropPendingLinks();
        EXPECT_TRUE(loaded.GetPendingLinks().empty());
        EXPECT_TRUE(after.GetPendingLinks().empty());
        EXPECT_TRUE(alone.GetPendingLinks().empty());
        loaded.AddPendingLink(0, 5);  // a dropped table fills again
        EXPECT_EQ(rowsOf(loaded), (std::vector<std::vector<std::uint32_t>>{{5}}));
    }
}

TEST(ScoreObject, CollectAppendsTheObject)
{
    CScoreObject a(MakeTag("note"), 1);
    CScoreObject b(MakeTag("note"), 2);
    CScoreObjectList list;
    a.Collect(list);
    b.Collect(list);
    EXPECT_EQ(list, (CScoreObjectList{&a, &b}));
}

TEST(TwinLink, LinksBothWaysAndRelinksCleanly)
{
    CScoreObject score(MakeTag("note"), 1);
    CMidiSyncObject a;
    CMidiSyncObject b;
    score.LinkMidiPartner(&a);
    EXPECT_EQ(score.GetMidiPartner(), &a);
    EXPECT_EQ(a.GetScorePartner(), &score);

    score.LinkMidiPartner(&a);  // already linked: nothing changes
    EXPECT_EQ(a.GetScorePartner(), &score);

    score.LinkMidiPartner(&b);
    EXPECT_EQ(a.GetScorePartner(), nullptr);
    EXPECT_EQ(score.GetMidiPartner(), &b);
    EXPECT_EQ(b.GetScorePartner(), &score);

    score.LinkMidiPartner(nullptr);  // clears this side only
    EXPECT_EQ(score.GetMidiPartner(), nullptr);
    EXPECT_EQ(b.GetScorePartner(), &score);
}

TEST(TwinLink, DestroyingEitherSideClearsThePartnersPointerBackToIt)
{
    CMidiSyncObject midi;
    {
        CScoreObject score(MakeTag("meas"), 1);
        score.LinkMidiPartner(&midi);
    }
    EXPECT_EQ(midi.GetScorePartner(), nullptr);

    CScoreObject score(MakeTag("meas"), 2);
    auto first = std::make_unique<CMidiSyncObject>();
    score.LinkMidiPartner(first.get());
    CMidiSyncObject second;
    score.LinkMidiPartner(&second);
    score.LinkMidiPartner(nullptr);
    score.LinkMidiPartner(first.get());
    first.reset();
    EXPECT_EQ(score.GetMidiPartner(), nullptr);

    // A MIDI object whose partner points elsewhere leaves that pointer alone when it goes.
    auto stale = std::make_unique<CMidiSyncObject>();
    score.LinkMidiPartner(stale.get());
    score.LinkMidiPartner(nullptr);
    CMidiSyncObject current;
    score.LinkMidiPartner(&current);
    stale.reset();
    EXPECT_EQ(score.GetMidiPartner(), &current);

    EXPECT_EQ(score.Unlink(), &current);
    EXPECT_EQ(current.GetScorePartner(), nullptr);
    EXPECT_EQ(score.GetMidiPartner(), nullptr);
}

}  // namespace
