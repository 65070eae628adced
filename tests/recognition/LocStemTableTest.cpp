// The stem table of a stave: index checks with the index carried, the full-table limits, the right-to-left order
// of sorted insertion, filling from stem candidates, the per-stem handlers of the stem searches, and the
// candidate list's clean-up.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/LocExc.h"
#include "recognition/StaveTable.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocRectList.h"
#include "recognition/symbols/LocStemTable.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace {

std::unique_ptr<CLocStemTable> NewTable(const CLocContext* set = nullptr)
{
    auto table = std::make_unique<CLocStemTable>();
    table->Reset(set);
    return table;
}

CLocStem StemAt(int left, int marker = 0)
{
    CLocStem stem;
    stem.stemLine = {left, 10, left + 2, 60};
    stem.ledger = marker;
    return stem;
}

template <class Exception, class F>
void ExpectIndexThrow(F f, int index)
{
    try {
        f();
        ADD_FAILURE() << "no exception for index " << index;
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetIndex(), index);
    }
}

TEST(LocStemTable, GetAtChecksTheCapacityNotTheCount)
{
    auto table = NewTable();
    table->GetAt(255).ledger = 7;
    EXPECT_EQ(table->GetAt(255).ledger, 7);
    for (int bad : {256, -1})
        ExpectIndexThrow<CLocExc_BadNumStem>([&] { table->GetAt(bad); }, bad);
}

TEST(LocStemTable, NewStemGivesTwoHundredAndFiftyFiveRecords)
{
    auto table = NewTable();
    for (int i = 0; i < 255; ++i)
        table->NewStem().ledger = i;
    EXPECT_EQ(table->GetCount(), 255);
    EXPECT_EQ(table->GetAt(254).ledger, 254);
    EXPECT_THROW(table->NewStem(), CLocExc_NoEmptyStem);
    EXPECT_EQ(table->GetCount(), 255);
}

TEST(LocStemTable, InsertAtAppendsAtTheCountAndRefusesPastItOrOnAFullTable)
{
    auto table = NewTable();
    table->InsertAt(0, StemAt(50, 1));
    table->InsertAt(1, StemAt(40, 2));  // at the count: appended
    table->InsertAt(0, StemAt(60, 3));
    ASSERT_EQ(table->GetCount(), 3);
    EXPECT_EQ(table->GetAt(0).ledger, 3);
    EXPECT_EQ(table->GetAt(1).ledger, 1);
    EXPECT_EQ(table->GetAt(2).ledger, 2);
    ExpectIndexThrow<CLocExc_BadNumStem>([&] { table->InsertAt(4, StemAt(1)); }, 4);
    ExpectIndexThrow<CLocExc_BadNumStem>([&] { table->InsertAt(-1, StemAt(1)); }, -1);

    // Inserting a record of the table itself copies it before anything moves.
    table->InsertAt(0, table->GetAt(2));
    EXPECT_EQ(table->GetAt(0).ledger, 2);

    // 256 records: no record past the last to move into.
    auto full = NewTable();
    for (int i = 0; i < 255; ++i)
        full->NewStem();
    full->InsertAt(255, StemAt(5, 9));
    EXPECT_EQ(full->GetCount(), 256);
    ExpectIndexThrow<CLocExc_BadNumStem>([&] { full->InsertAt(0, StemAt(1)); }, 0);
    EXPECT_EQ(full->GetCount(), 256);
    EXPECT_EQ(full->GetAt(255).ledger, 9);
}

TEST(LocStemTable, RemoveAtMovesDownAndClearsTheWorkingPart)
{
    auto table = NewTable();
    for (int left : {90, 80, 70})
        table->InsertAt(table->GetCount(), StemAt(left, left));
    table->GetAt(2).part.counter = 5;
    ExpectIndexThrow<CLocExc_BadNumStem>([&] { table->RemoveAt(3); }, 3);
    table->RemoveAt(0);
    EXPECT_EQ(table->GetCount(), 2);
    EXPECT_EQ(table->GetAt(0).ledger, 80);
    EXPECT_EQ(table->GetAt(1).ledger, 70);
    EXPECT_EQ(table->GetAt(2).part.counter, 0);  // fell out of use: its working part cleared
    EXPECT_EQ(table->GetAt(2).ledger, 70);       // the rest of the record stays as it was

    table->GetAt(1).part.counter = 4;
    table->RemoveAt(1);  // the last record in use
    EXPECT_EQ(table->GetCount(), 1);
    EXPECT_EQ(table->GetAt(1).part.counter, 0);
    EXPECT_EQ(table->GetAt(1).ledger, 70);
}

// Removing the marked records in one pass leaves the table as removing them one at a time from the first does: the
// same records in use in the same order, and the records that fell out of use as single removals leave them.
TEST(LocStemTable, RemoveMarkedLeavesWhatRemovingOneAtATimeLeaves)
{
    const std::vector<std::vector<char>> cases{
        {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 1}, {1, 1, 1, 1, 1}, {1, 0, 1, 0, 1}, {0, 1, 1, 0, 0}};
    for (const std::vector<char>& gone : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(gone.begin(), gone.end())));
        auto once = NewTable();
        auto single = NewTable();
        for (int i = 0; i < static_cast<int>(gone.size()); ++i)
            for (CLocStemTable* table : {once.get(), single.get()}) {
                table->InsertAt(i, StemAt(90 - 10 * i, i + 1));
                table->GetAt(i).part.counter = i + 1;
            }
        once->RemoveMarked(gone);
        // One at a time from the first, as a pass over the table removes them.
        int removed = 0;
        for (int i = 0; i < static_cast<int>(gone.size()); ++i)
            if (gone[static_cast<std::size_t>(i)])
                single->RemoveAt(i - removed++);
        ASSERT_EQ(once->GetCount(), single->GetCount());
        for (int i = 0; i < static_cast<int>(gone.size()); ++i) {
            EXPECT_EQ(once->GetAt(i).ledger, single->GetAt(i).ledger) << "record " << i;
            EXPECT_EQ(once->GetAt(i).part.counter, single->GetAt(i).part.counter) << "record " << i;
        }
    }
}

TEST(LocStemTable, InsertSortedKeepsRightToLeftOrderAndMarksBoth)
{
    auto table = NewTable();
    for (int left : {90, 70, 70, 30})
        table->InsertAt(table->GetCount(), StemAt(left, left));
    CLocStem stem = StemAt(70, 1);
    table->InsertSorted(stem);
    ASSERT_EQ(table->GetCount(), 5);
    // Equal left edges: the new record goes after every one of them.
    const int expected[] = {90, 70, 70, 1, 30};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(table->GetAt(i).ledger, expected[i]);
    EXPECT_EQ(table->GetAt(3).shared, 1);
    EXPECT_EQ(stem.shared, 1);

    // 255 in use: nothing changes, not even the source's shared flag.
    auto full = NewTable();
    for (int i = 0; i < 255; ++i)
        full->NewStem().stemLine.left = 300 - i;
    CLocStem late = StemAt(100, 2);
    full->InsertSorted(late);
    EXPECT_EQ(full->GetCount(), 255);
    EXPECT_EQ(late.shared, 0);
    EXPECT_EQ(full->GetAt(255).ledger, 0);
}

// A stave record with two control points, enough for the stave's parameters.
TStaveRecord TwoPointStave()
{
    return recogtest::LevelStave(10, 200, 50, 10, 10);
}

TEST(LocStemTable, FillFromStaveParamsMakesOneStemPerNonEmptyCandidate)
{
    CLocRunSearch search;
    for (const TShortRect& r : {TShortRect{90, 20, 92, 80}, TShortRect{70, 20, 70, 80}, TShortRect{50, 30, 52, 30},
                                TShortRect{40, 25, 43, 85}})
        ASSERT_TRUE(search.GetCandidates().Add(r));
    TTransformBuffers buffers;

    // Without the stave's parameters: refused before anything is written.
    auto table = NewTable();
    table->GetAt(0).ledger = 5;
    EXPECT_THROW(table->FillFromStaveParams(&buffers, search), CLocExc_BadStaveParams);
    EXPECT_EQ(table->GetCount(), 0);
    EXPECT_EQ(table->GetAt(0).ledger, 5);
    EXPECT_THROW(table->GetMeasures().GetTransformBuffer(4), CLocExc_BadStaveParamsTrBuf);

    const TStaveRecord stave = TwoPointStave();
    const TPageGeometry geometry{400, 300, 52, 300 * 52, 1};
    table->GetMeasures().SetStaveParameters(&stave, &geometry, 11, 13, TRecogOptions{});
    table->FillFromStaveParams(&buffers, search);
    ASSERT_EQ(table->GetCount(), 2);  // the candidates of no width and of no height make no record
    EXPECT_EQ(table->GetAt(0).stemLine, (TLocRect{90, 20, 92, 80}));
    EXPECT_EQ(table->GetAt(0).candidate, (TLocRect{90, 20, 92, 80}));
    EXPECT_EQ(table->GetAt(1).candidate, (TLocRect{40, 25, 43, 85}));
    EXPECT_EQ(&table->GetMeasures().GetTransformBuffer(4), &buffers[4]);

    // A full table ends the fill; the records made stay.
    auto crowded = NewTable();
    crowded->GetMeasures().SetStaveParameters(&stave, &geometry, 11, 13, TRecogOptions{});
    for (int i = 0; i < 254; ++i)
        crowded->NewStem();
    EXPECT_THROW(crowded->FillFromStaveParams(&buffers, search), CLocExc_NoEmptyStem);
    EXPECT_EQ(crowded->GetCount(), 255);
    EXPECT_EQ(crowded->GetAt(254).candidate, (TLocRect{90, 20, 92, 80}));
}

// A stem search that fails some stems: a CLocExc for the stem whose ledger is 1, an index error for 2.
class CFailingSearch : public CSymbolStages {
public:
    void FindStemEnds(CLocStem& stem, CStaveMeasures&) override { Visit(stem); }
    void FindNoteHeads(CLocStem& stem, CStaveMeasures&) override { Visit(stem); }

    std::vector<int> visited;

private:
    void Visit(CLocStem& stem)
    {
        visited.push_back(stem.ledger);
        if (stem.ledger == 1)
            throw CLocExc_NoEmptyNote();
        if (stem.ledger == 2)
            throw CLocExc_BadNumNote(16);
    }
};

TEST(LocStemTable, EachStemSearchCatchesItsOwnFailuresButNotIndexErrors)
{
    CLocContext set(nullptr, nullptr, nullptr);
    CFailingSearch search;
    set.SetStages(search);
    auto table = NewTable(&set);
    for (int marker : {0, 1, 3})
        table->InsertAt(table->GetCount(), StemAt(100 - marker, marker));
    table->ApplyGeometryToAll();
    EXPECT_EQ(search.visited, (std::vector<int>{0, 1, 3}));
    search.visited.clear();
    table->FitAllToRect();
    EXPECT_EQ(search.visited, (std::vector<int>{0, 1, 3}));

    // An index error is no CLocExc: it passes the per-stem handler and ends the walk.
    table->GetAt(0).ledger = 2;
    search.visited.clear();
    try {
        table->ApplyGeometryToAll();
        ADD_FAILURE() << "the index error was taken by the per-stem handler";
    } catch (const CLocExc&) {
        ADD_FAILURE() << "an index error caught as CLocExc";
    } catch (const CLocExc_BadNum& e) {
        EXPECT_EQ(e.GetIndex(), 16);
    }
    EXPECT_EQ(search.visited, (std::vector<int>{2}));
}

TEST(LocStemTable, AnyMatchesLooksInThePresentEndZonesGrownByHalf)
{
    auto table = NewTable();
    CLocStem stem = StemAt(100);
    stem.markRects[2] = {100, 10, 110, 20};  // grown: [95, 115) x [5, 25)
    stem.markRects[3] = {100, 60, 110, 70};
    stem.flags = CLocStem::kTopEndZone;
    table->InsertAt(0, stem);
    EXPECT_TRUE(table->AnyMatches(95, 5, 114, 24));
    EXPECT_FALSE(table->AnyMatches(95, 5, 115, 24));
    EXPECT_FALSE(table->AnyMatches(100, 60, 101, 61));  // the bottom zone is not present
    table->GetAt(0).flags |= CLocStem::kBottomEndZone;
    EXPECT_TRUE(table->AnyMatches(100, 60, 101, 61));
    EXPECT_FALSE(table->AnyMatches(100, 10, 101, 61));  // one point in each zone
}

TEST(LocRectList, RemoveContainedDropsTheInnerOfNeighbouringPairs)
{
    CLocRectList list;
    for (const TShortRect& r : {TShortRect{90, 20, 92, 60}, TShortRect{90, 10, 92, 70}, TShortRect{80, 10, 82, 70},
                                TShortRect{80, 20, 82, 30}, TShortRect{70, 0, 72, 9}, TShortRect{60, 0, 62, 9}})
        list.Add(r);
    list.RemoveContained();
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetAt(0), (TShortRect{90, 10, 92, 70}));
    EXPECT_EQ(list.GetAt(1), (TShortRect{80, 10, 82, 70}));
    EXPECT_EQ(list.GetAt(2), (TShortRect{70, 0, 72, 9}));
    EXPECT_EQ(list.GetAt(3), (TShortRect{60, 0, 62, 9}));

    for (int i = list.GetCount(); i < CLocRectList::kCapacity; ++i)
        ASSERT_TRUE(list.Add(TShortRect{1, 1, 2, 2}));
    EXPECT_FALSE(list.Add(TShortRect{1, 1, 2, 2}));
}

TEST(LocRunSearch, ALevelChangeForgetsTheCandidates)
{
    CLocRunSearch search;
    search.SetLevel(2);
    search.GetCandidates().Add(TShortRect{1, 1, 3, 9});
    search.SetLevel(2);
    EXPECT_EQ(search.GetCandidates().GetCount(), 1);
    search.SetLevel(3);
    EXPECT_EQ(search.GetCandidates().GetCount(), 0);
    EXPECT_EQ(search.GetLevel(), 3);
}

}  // namespace
