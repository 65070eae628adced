/*
 * Checks the grid that CSystemManager keeps: columns in a row, staves across them, a measure in
 * each cell, and barlines shared by the columns on either side. Tests change the grid by creating,
 * inserting, swapping or detaching, then follow single links or take a Shoot of the part, whose
 * whole flag tells whether the grid hangs together. InsertSystem and InsertStaff leave their new
 * cells empty, so the grid is whole only once measures are attached. Time signatures follow the
 * column order: new columns join the one in effect, and it passes on when its first column goes.
 * Smaller tests cover columns, barlines and bar lengths on their own.
 */
#include "score/SystemManager.h"

#include <gtest/gtest.h>

#include "notation/TimeSignatureChunk.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "tests/score/ScoreFixture.h"

namespace {

using namespace scoretest;

// Turns objects into ids, 0 for null, so that a failed comparison prints readable numbers instead
// of addresses.
std::vector<std::uint32_t> Ids(const std::vector<CScoreObject*>& objects)
{
    std::vector<std::uint32_t> ids;
    for (const CScoreObject* object : objects)
        ids.push_back(object ? object->GetId() : 0);
    return ids;
}

TEST(System, NewColumnDefaultsAndWidthFloor)
{
    CSystem system(7, 2, nullptr, 0);
    EXPECT_EQ(system.GetWidth(), 21336);
    EXPECT_EQ(system.GetLaidOutWidth(), 21336);
    EXPECT_EQ(system.GetParam(CSystem::kTimeLock), 1);
    EXPECT_TRUE(system.IsLengthLocked());
    EXPECT_EQ(system.GetStartTempo(), 120);
    EXPECT_EQ(system.GetMeasureCount(), 0);
    EXPECT_EQ(system.GetSlotCount(), 2);
    EXPECT_EQ(system.GetMeasure(0), nullptr);
    EXPECT_EQ(system.GetMeasure(5), nullptr) << "out of range answers null";
    system.SetWidth(0);
    EXPECT_EQ(system.GetWidth(), 1);
    EXPECT_EQ(system.GetLaidOutWidth(), 1);
    system.SetWidth(3000);
    // SetWidth has just set both widths to 3000. Scaling touches the laid-out one alone: 3000 *
    // 1.5 = 4500.
    system.ScaleLaidOutWidth(1.5);
    EXPECT_EQ(system.GetWidth(), 3000);
    EXPECT_EQ(system.GetLaidOutWidth(), 4500);
    system.SetParam(CSystem::kTimeLock, 7);
    EXPECT_EQ(system.GetParam(CSystem::kTimeLock), 1);
    system.SetParam(9, 5);
    EXPECT_EQ(system.GetParam(9), 0) << "unknown kinds are ignored";
}

// The score-wide setting wins over a column's own lock: column 0 has kTimeLock at its default of 1
// and still answers unlocked.
TEST(System, PlayingAllMeasuresAsWrittenUnlocksEveryColumn)
{
    ScoreDocument doc(1, 2);
    CSystem* locked = doc.Grid().GetSystem(0);
    CSystem* unlocked = doc.Grid().GetSystem(1);
    unlocked->SetParam(CSystem::kTimeLock, 0);
    EXPECT_TRUE(locked->IsLengthLocked());
    EXPECT_FALSE(unlocked->IsLengthLocked());
    doc.Score().SetPlayAllMeasuresAsWritten(true);
    EXPECT_FALSE(locked->IsLengthLocked());
    EXPECT_FALSE(unlocked->IsLengthLocked());
}

// Barline numbers are a running sum from the starting number: 5 + 1 = 6, then a count of 0 still
// advances by 1 to 7, then 7 + 4 = 11 and 11 + 1 = 12. The last number is also what
// RenumberMeasures returns.
TEST(SystemManager, RenumbersFromTheStartingNumberByMeasureCounts)
{
    ScoreDocument doc(2, 4);
    doc.Score().SetStartingMeasureNumber(5);
    const int counts[] = {1, 0, 4, 1};
    for (int k = 0; k < 4; ++k)
        doc.Grid().GetSystem(k)->SetMeasureCount(counts[k]);
    EXPECT_EQ(doc.Grid().RenumberMeasures(), 12);
    EXPECT_EQ(doc.Grid().GetSystem(0)->GetBeginBarline()->GetMeasureNumber(), 5);
    const int ends[] = {6, 7, 11, 12};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(doc.Grid().GetSystem(k)->GetEndBarline()->GetMeasureNumber(), ends[k]) << k;
}

// With no score to give a starting number, counting begins at 0, and without columns it stays
// there. The two write calls together still leave two zero bytes, so an empty grid is not the same
// as nothing written.
TEST(SystemManager, APartOutsideAScoreNumbersFromZeroAndAnEmptyGridWritesNoColumns)
{
    CPart part(1);
    part.PrepareCloneForLoad(nullptr);
    CSystemManager& grid = *part.GetSystemManager();
    EXPECT_EQ(grid.RenumberMeasures(), 0);
    CEnfWriter writer;
    grid.WriteSystemIds(writer);
    grid.WriteSystems(writer, 0);
    ASSERT_EQ(writer.GetLength(), 2u);
    EXPECT_EQ(writer.GetBuffer()[0], 0);
    EXPECT_EQ(writer.GetBuffer()[1], 0);
}

// The calls build the row step by step: [old, 5000], then [6000, old, 5000], then [6000, 7000,
// old, 5000]. Numbered from 1, four columns end at 5.
TEST(SystemManager, CreatedColumnsShareTheirBarlines)
{
    ScoreDocument doc(3, 1);
    CSystemManager& grid = doc.Grid();
    grid.CreateSystem(1, 5000, CBarlineChunk::kSingle);  // at the end
    grid.CreateSystem(0, 6000, CBarlineChunk::kDouble);  // at the front
    grid.CreateSystem(1, 7000, CBarlineChunk::kSingle);  // in the middle
    const GridShot shot = Shoot(*doc.part);
    ASSERT_TRUE(shot.whole) << shot;
    ASSERT_EQ(shot.columns.size(), 4u);
    EXPECT_EQ(shot.columns[0].width, 6000);
    EXPECT_EQ(shot.columns[1].width, 7000);
    EXPECT_EQ(shot.columns[3].width, 5000);
    // At the front the new barline opens the grid, so the kind passed to CreateSystem is found on
    // the first begin barline.
    EXPECT_EQ(grid.GetSystem(0)->GetBeginBarline()->GetKind(), CBarlineChunk::kDouble);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(grid.GetSystem(k)->GetIndex(), k);
        EXPECT_EQ(grid.GetSystem(k)->GetNext(), grid.GetSystem(k + 1));
        EXPECT_EQ(grid.GetSystem(k)->GetPrevious(), grid.GetSystem(k - 1));
    }
    EXPECT_EQ(shot.columns[3].endNumber, 5);
}

// At index 0 the before flag makes no difference: in both runs the new barline 901 opens the grid,
// and the old first barline ends the added column. That column has no measures yet, but the staff
// already keeps an empty place for it, so the old measures move up by one.
TEST(SystemManager, InsertingAtTheFrontMovesTheOldFirstBarlineBetweenTheColumns)
{
    for (const bool before : {false, true}) {
        ScoreDocument doc(2, 2);
        CSystemManager& grid = doc.Grid();
        CSystem* oldFirst = grid.GetSystem(0);
        CBarlineChunk* oldBegin = oldFirst->GetBeginBarline();
        CSystem* added = grid.InsertSystem(900, 901, 0, before);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(grid.GetSystem(0), added);
        EXPECT_EQ(added->GetEndBarline(), oldBegin) << "before " << before;
        EXPECT_EQ(oldFirst->GetBeginBarline(), oldBegin);
        EXPECT_EQ(added->GetBeginBarline()->GetId(), 901u);
        EXPECT_EQ(added->GetMeasure(0), nullptr) << "the caller makes the measures";
        EXPECT_EQ(grid.GetStaff(0)->GetMeasureCount(), 3);
        EXPECT_EQ(grid.GetStaff(0)->GetMeasure(0), nullptr);
        EXPECT_EQ(grid.GetStaff(0)->GetMeasure(1), oldFirst->GetMeasure(0));
    }
}

// Away from the front, before decides the side: false makes the new barline the end of the added
// column, true its beginning. The barline already at that place then takes the other side.
TEST(SystemManager, InsertingInsideOrAtTheEndPutsTheNewBarlineOnTheChosenSide)
{
    struct Case {
        int index;
        bool before;
        bool newIsBegin;
    };
    for (const Case c : {Case{1, false, false}, Case{1, true, true}, Case{2, false, false}, Case{2, true, true}}) {
        ScoreDocument doc(1, 2);
        CSystemManager& grid = doc.Grid();
        CSystem* added = grid.InsertSystem(900, 901, c.index, c.before);
        ASSERT_NE(added, nullptr);
        for (int k = 0; k < grid.GetSystemCount(); ++k) {
            // InsertSystem leaves the added column's cell empty, and an empty cell keeps the grid
            // from being whole, so a measure is attached before the Shoot.
            if (!grid.GetSystem(k)->GetMeasure(0))
                CMeasure::Attach(std::make_unique<CMeasure>(950 + k), grid.GetSystem(k), grid.GetStaff(0));
        }
        const GridShot shot = Shoot(*doc.part);
        EXPECT_TRUE(shot.whole) << shot;
        const CBarlineChunk* fresh = c.newIsBegin ? added->GetBeginBarline() : added->GetEndBarline();
        EXPECT_EQ(fresh->GetId(), 901u) << c.index << " " << c.before;
    }
}

TEST(SystemManager, InsertedColumnsCarryTheNumbersAndPlacesAWholeRenumberingGives)
{
    // Inserting renumbers only from the column before the new one on (so that appending column after column takes
    // constant time): at every place and on either side of the barline the numbers must be those of a whole
    // renumbering.
    for (const bool before : {false, true}) {
        ScoreDocument doc(1, 3);
        CSystemManager& grid = doc.Grid();
        const auto numbers = [&grid] {
            std::vector<std::int32_t> all;
            for (int k = 0; k < grid.GetSystemCount(); ++k) {
                const CSystem* system = grid.GetSystem(k);
                all.push_back(system->GetIndex());
                all.push_back(system->GetBeginBarline()->GetMeasureNumber());
                all.push_back(system->GetEndBarline()->GetMeasureNumber());
            }
            return all;
        };
        std::uint32_t id = 900;
        // From 3 columns on, 3 and 4 append, 2 goes inside, 0 to the front and 1 right behind it;
        // by then there are 8 columns, so 7 and then 8 land just before the last one.
        for (const int index : {3, 4, 2, 0, 1, 7, 8}) {
            ASSERT_NE(grid.InsertSystem(id, id + 1, index, before), nullptr) << index;
            id += 2;
            // Taken before RenumberMeasures, which overwrites the numbers under test.
            const std::vector<std::int32_t> inserted = numbers();
            grid.RenumberMeasures();
            EXPECT_EQ(inserted, numbers()) << "insert at " << index << ", before " << before;
        }
        // 3 columns and 7 inserts make 10, each counting as one measure, so numbering from 1 ends
        // at 11.
        EXPECT_EQ(grid.GetSystem(9)->GetEndBarline()->GetMeasureNumber(), 11);
    }
}

// A staff put in at index 1 pushes the old staff 1 and its measures to index 2 in the three
// columns. An ossia staff takes a place in the grid but is skipped when non-ossia staves are
// counted.
TEST(SystemManager, InsertingAStaffKeepsEveryMeasureInItsOwnStaffsCell)
{
    ScoreDocument doc(2, 3);
    CSystemManager& grid = doc.Grid();
    const GridShot before = Shoot(*doc.part);
    CStaff* inserted = grid.InsertStaff(0, CStaff::kOssiaAbove, 1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(grid.GetStaffCount(), 3);
    EXPECT_EQ(grid.GetStaff(1), inserted);
    EXPECT_EQ(inserted->GetIndex(), 1);
    EXPECT_EQ(grid.GetStaff(2)->GetIndex(), 2);
    EXPECT_EQ(grid.GetNonOssiaStaffCount(), 2);
    EXPECT_EQ(grid.GetNonOssiaIndex(inserted), CSystemManager::kAbsent);
    int index = -1;
    // Of the non-ossia staves 0 and 2, number 1 is at grid index 2. When none is found, index is
    // set to the staff count, here 3.
    EXPECT_EQ(grid.GetNonOssiaStaff(1, &index), grid.GetStaff(2));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(grid.GetNonOssiaStaff(2, &index), nullptr);
    EXPECT_EQ(index, 3);
    for (int k = 0; k < 3; ++k) {
        const CSystem* system = grid.GetSystem(k);
        EXPECT_EQ(system->GetMeasure(0)->GetId(), before.columns[static_cast<std::size_t>(k)].cells[0]);
        EXPECT_EQ(system->GetMeasure(1), nullptr);
        EXPECT_EQ(system->GetMeasure(2)->GetId(), before.columns[static_cast<std::size_t>(k)].cells[1]);
        EXPECT_EQ(system->GetMeasure(2)->GetStaff(), grid.GetStaff(2));
    }
    EXPECT_FALSE(grid.CheckGrid()) << "the new staff's cells are empty until measures are made";
}

// Staff 2 has to close up to index 1 in the staff list and in the columns' cells alike, or the
// Shoot would not be whole.
TEST(SystemManager, RemovingAStaffDropsItsMeasuresAndClosesTheGap)
{
    ScoreDocument doc(3, 2);
    CSystemManager& grid = doc.Grid();
    CStaff* middle = grid.GetStaff(1);
    const std::uint32_t lastId = grid.GetStaff(2)->GetId();
    ASSERT_TRUE(grid.RemoveStaff(middle));
    EXPECT_FALSE(grid.RemoveStaff(middle)) << "a staff that is gone";
    const GridShot shot = Shoot(*doc.part);
    EXPECT_TRUE(shot.whole) << shot;
    EXPECT_EQ(grid.GetStaff(1)->GetId(), lastId);
    EXPECT_EQ(grid.GetStaff(1)->GetIndex(), 1);
}

// The flag tells which barline the removed column takes along: with true its begin barline goes
// and its end barline stays in the grid, with false the other way round. For barlines b0 to b3,
// removing column 1 with true leaves b0, b2, b3, and with false b0, b1, b3. The one that stays
// joins the neighbours.
TEST(SystemManager, RemovingAColumnHandsOnTheBarlineItDoesNotTakeAlong)
{
    for (const bool keepBegin : {true, false}) {
        for (const int index : {0, 1, 2}) {
            ScoreDocument doc(2, 3);
            CSystemManager& grid = doc.Grid();
            CSystem* removed = grid.GetSystem(index);
            const std::uint32_t begin = removed->GetBeginBarline()->GetId();
            const std::uint32_t end = removed->GetEndBarline()->GetId();
            ASSERT_TRUE(grid.DetachSystem(removed, keepBegin));
            const GridShot shot = Shoot(*doc.part);
            EXPECT_TRUE(shot.whole) << shot << " keepBegin " << keepBegin << " index " << index;
            ASSERT_EQ(shot.columns.size(), 2u);
            // Two columns have three barlines, as the second one's begin is also the first one's
            // end.
            std::vector<std::uint32_t> barlines = {shot.columns[0].beginBarline, shot.columns[1].beginBarline,
                                                   shot.columns[1].endBarline};
            const std::uint32_t gone = keepBegin ? begin : end;
            const std::uint32_t kept = keepBegin ? end : begin;
            EXPECT_EQ(std::count(barlines.begin(), barlines.end(), gone), 0) << keepBegin << index;
            EXPECT_EQ(std::count(barlines.begin(), barlines.end(), kept), 1) << keepBegin << index;
            EXPECT_EQ(shot.columns[1].endNumber, 3);
        }
    }
}

// A grid does not give up its last column, and a column or staff of another part is unknown to it,
// although it has a valid index there. Both parts must come through the refused calls whole.
TEST(SystemManager, TheOnlyColumnAndForeignColumnsAreNotRemoved)
{
    ScoreDocument doc(1, 1);
    CPart* other = doc.AddPart(1, 2);
    EXPECT_FALSE(doc.Grid().DetachSystem(doc.Grid().GetSystem(0), true));
    CSystem* foreign = other->GetSystemManager()->GetSystem(0);
    EXPECT_EQ(doc.Grid().IndexOfSystem(foreign), CSystemManager::kAbsent);
    EXPECT_FALSE(doc.Grid().DetachSystem(foreign, true));
    EXPECT_EQ(doc.Grid().IndexOfStaff(other->GetSystemManager()->GetStaff(0)), CSystemManager::kAbsent);
    EXPECT_TRUE(Shoot(*doc.part).whole);
    EXPECT_TRUE(Shoot(*other).whole);
}

// The two cells differ in staff and in column, so both links of a moved measure have to change
// along with its cell. A column index past the end is refused.
TEST(SystemManager, SwappingMeasuresMovesThemBetweenCells)
{
    ScoreDocument doc(2, 2);
    CSystemManager& grid = doc.Grid();
    CMeasure* a = grid.GetSystem(0)->GetMeasure(0);
    CMeasure* b = grid.GetSystem(1)->GetMeasure(1);
    ASSERT_TRUE(grid.SwapMeasures(grid.GetStaff(0), 0, grid.GetStaff(1), 1));
    EXPECT_EQ(grid.GetSystem(0)->GetMeasure(0), b);
    EXPECT_EQ(grid.GetSystem(1)->GetMeasure(1), a);
    EXPECT_EQ(b->GetStaff(), grid.GetStaff(0));
    EXPECT_EQ(b->GetSystem(), grid.GetSystem(0));
    EXPECT_TRUE(Shoot(*doc.part).whole) << Shoot(*doc.part);
    EXPECT_FALSE(grid.SwapMeasures(grid.GetStaff(0), 5, grid.GetStaff(1), 1));
}

// Ids lead to the right column only if inserts and removals keep the index stored in each column
// up to date.
TEST(SystemManager, ColumnsAreFoundByIdAtTheirPlaceAfterInsertsAndRemovals)
{
    ScoreDocument doc(2, 3);
    CSystemManager& grid = doc.Grid();
    // Every column where the list holds it, with its index: the look-up goes through each column's own index.
    auto expectAllFound = [&grid](const char* when) {
        for (int k = 0; k < grid.GetSystemCount(); ++k) {
            int index = -1;
            EXPECT_EQ(grid.FindSystemById(grid.GetSystem(k)->GetId(), &index), grid.GetSystem(k)) << when << " " << k;
            EXPECT_EQ(index, k) << when;
        }
    };
    expectAllFound("as made");
    // Made in front and in the middle: the columns after them move on.
    ASSERT_NE(grid.CreateSystem(0, CSystem::kDefaultWidth, CBarlineChunk::kSingle), nullptr);
    ASSERT_NE(grid.CreateSystem(2, CSystem::kDefaultWidth, CBarlineChunk::kSingle), nullptr);
    expectAllFound("after the inserts");
    // A column taken out is no longer found; the others are at their new places.
    const std::uint32_t secondId = grid.GetSystem(1)->GetId();
    ASSERT_TRUE(grid.DetachSystem(grid.GetSystem(1), false));
    int index = -1;
    // A failed search sets index to the number of columns, one past the last valid place.
    EXPECT_EQ(grid.FindSystemById(secondId, &index), nullptr);
    EXPECT_EQ(index, grid.GetSystemCount());
    expectAllFound("after the removal");
    EXPECT_TRUE(grid.DetachSystem(grid.GetSystem(grid.GetSystemCount() - 1), false));
    expectAllFound("after the last column went");
    EXPECT_EQ(grid.GetSystemCount(), 3);
    EXPECT_TRUE(Shoot(*doc.part).whole) << Shoot(*doc.part);
}

TEST(SystemManager, LookUpsAnswerNullOrAbsentOutsideTheGrid)
{
    ScoreDocument doc(2, 2);
    CSystemManager& grid = doc.Grid();
    EXPECT_EQ(grid.GetSystem(-1), nullptr);
    EXPECT_EQ(grid.GetSystem(2), nullptr);
    EXPECT_EQ(grid.GetStaff(-1), nullptr);
    EXPECT_EQ(grid.GetStaff(2), nullptr);
    int index = 0;
    EXPECT_EQ(grid.FindSystemById(12345, &index), nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(grid.FindStaffById(12345, &index), nullptr);
    EXPECT_EQ(index, 2);
    CMeasure* measure = grid.GetSystem(1)->GetMeasure(1);
    EXPECT_EQ(grid.FindMeasureById(measure->GetId()), measure);
    CBarlineChunk* between = grid.GetSystem(1)->GetBeginBarline();
    EXPECT_EQ(grid.FindBarlineById(between->GetId()), between);
    EXPECT_EQ(grid.GetFirstMeasure(false), grid.GetSystem(0)->GetMeasure(0));
    // The measure stays in its cell. It is passed over only where true asks for measures shown in
    // the layout, and it can still be the starting point of a search, as the next check does.
    grid.GetSystem(0)->GetMeasure(0)->SetShownInLayout(false);
    EXPECT_EQ(grid.GetFirstMeasure(true), grid.GetSystem(0)->GetMeasure(1));
    EXPECT_EQ(grid.GetSystem(0)->GetMeasureBelow(grid.GetSystem(0)->GetMeasure(0), true),
              grid.GetSystem(0)->GetMeasure(1));
    EXPECT_EQ(grid.GetSystem(0)->GetMeasureAbove(grid.GetSystem(0)->GetMeasure(1), true), nullptr);
}

// Each column is followed by its end barline, which also covers the begin barline of the next
// column. The first begin barline ends no column and so comes by itself, after the staff and
// before the part.
TEST(SystemManager, CollectsColumnsBarlinesAndStavesInFileOrder)
{
    ScoreDocument doc(1, 2);
    CSystemManager& grid = doc.Grid();
    CScoreObjectList list;
    doc.part->Collect(list);
    const std::vector<CScoreObject*> expected = {
        grid.GetSystem(0), grid.GetSystem(0)->GetEndBarline(), grid.GetSystem(1),
        grid.GetSystem(1)->GetEndBarline(), grid.GetStaff(0), grid.GetSystem(0)->GetBeginBarline(), doc.part};
    EXPECT_EQ(Ids(list), Ids(expected));
}

// Staff 0 is hidden, staff 1 an ossia, staff 2 plain. The plain visibility queries count the
// ossia, those for main measures leave it out.
TEST(System, VisibilityQueriesOverItsCells)
{
    ScoreDocument doc(3, 1);
    CSystemManager& grid = doc.Grid();
    grid.GetStaff(1)->SetOssiaKind(CStaff::kOssiaAbove);
    CSystem* column = grid.GetSystem(0);
    column->GetMeasure(0)->SetVisible(false);
    EXPECT_EQ(column->GetFirstVisibleMeasure(), column->GetMeasure(1));
    EXPECT_EQ(column->GetLastVisibleMeasure(), column->GetMeasure(2));
    EXPECT_EQ(column->CountVisibleMainMeasures(), 1);
    int index = 0;
    // The main measures are those at 0 and 2, hidden or not, so number 1 is the one at index 2. A
    // failed search sets index to -1 here, not to the count as the staff search does.
    EXPECT_EQ(column->GetNthMainMeasure(1, &index), column->GetMeasure(2));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(column->GetNthMainMeasure(2, &index), nullptr);
    EXPECT_EQ(index, -1);
    std::vector<bool> bits = {true};
    // The vector grows to the staff count and bits are only turned on, so one vector can gather
    // several columns; bit 0 stays set although measure 0 is hidden.
    column->GetStaffVisibility(bits);
    EXPECT_EQ(bits, std::vector<bool>({true, true, true})) << "bits already set stay set";
    column->GetMeasure(2)->SetVisible(false);
    EXPECT_FALSE(column->HasVisibleMeasureFrom(2));
    EXPECT_TRUE(column->HasVisibleMeasureFrom(0));
    column->GetMeasure(1)->SetVisible(false);
    EXPECT_TRUE(column->AllMeasuresHidden());
    EXPECT_EQ(column->GetTimeSignatureSpace(100), 0);
    grid.NewTimeSignature(900, column);
    // Space is taken only where a signature starts, here 2 * 100, twice the value passed in.
    EXPECT_EQ(column->GetTimeSignatureSpace(100), 200);
}

// SetColumn links both ways, column to barline and barline to column. True means the column begins
// at the barline, false that it ends there and so is the left column. Naming a second begin column
// lets go of the first.
TEST(Barline, ABarlineAndItsColumnsAlwaysAgree)
{
    // Declared outside the inner block so that they outlive the barline and can be asked about it
    // afterwards.
    CSystem first(1, 0, nullptr, 0), second(2, 0, nullptr, 1);
    {
        CBarlineChunk barline(3, nullptr, CBarlineChunk::kSingle);
        barline.SetColumn(&first, true);
        barline.SetColumn(&second, true);  // a damaged file names it twice as a begin barline
        EXPECT_EQ(first.GetBeginBarline(), nullptr);
        EXPECT_EQ(second.GetBeginBarline(), &barline);
        barline.SetColumn(&first, false);
        EXPECT_EQ(first.GetEndBarline(), &barline);
        EXPECT_EQ(barline.GetLeftColumn(), &first);
    }
    // The barline is gone: neither column may still point to it.
    EXPECT_EQ(first.GetEndBarline(), nullptr);
    EXPECT_EQ(second.GetBeginBarline(), nullptr);
}

// A bar is numerator / denominator of a whole note of 172032 ticks: 6/8 gives 129024, 5/4 gives
// 215040. A stored denominator of 0 means one whole note, read back with the numerator as
// denominator: 4/0 as 4/4, 2/0 as 2/2.
TEST(TimeSignature, BarLengthsAndValues)
{
    struct Case {
        std::int32_t numerator, denominator, ticks, readNumerator, readDenominator;
    };
    for (const Case c : {Case{4, 0, 172032, 4, 4}, Case{2, 0, 172032, 2, 2}, Case{6, 8, 6 * 172032 / 8, 6, 8},
                         Case{7, 8, 7 * 172032 / 8, 7, 8}, Case{5, 4, 215040, 5, 4}}) {
        CTimeSignatureChunk signature(1);
        signature.SetValues(c.numerator, c.denominator, true);
        EXPECT_EQ(signature.GetMeasureTicks(), c.ticks) << c.numerator << "/" << c.denominator;
        std::int32_t n = 0, d = 0;
        signature.GetValues(n, d);
        EXPECT_EQ(n, c.readNumerator);
        EXPECT_EQ(d, c.readDenominator);
    }
    CTimeSignatureChunk common(2);
    EXPECT_EQ(common.GetNumerator(), 4);
    EXPECT_EQ(common.GetDenominator(), 0);
    EXPECT_TRUE(common.HasCourtesy());
}

// Follows one row of columns through its changes. A column added behind others takes the signature
// in effect at its place, while one put at the very front finds none.
TEST(TimeSignature, ColumnsJoinTheSignatureInEffectAndItMovesWhenItsFirstColumnGoes)
{
    ScoreDocument doc(2, 3);
    CSystemManager& grid = doc.Grid();
    CTimeSignatureChunk* three = grid.NewTimeSignature(500, grid.GetSystem(0));
    three->SetValues(3, 4, true);
    grid.LinkTimeSignatures();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(grid.GetSystem(k)->GetTimeSignature(), three) << k;
    EXPECT_TRUE(grid.GetSystem(0)->TimeSignatureStartsHere());
    EXPECT_FALSE(grid.GetSystem(1)->TimeSignatureStartsHere());

    CSystem* appended = grid.CreateSystem(3, 1000, CBarlineChunk::kSingle);
    EXPECT_EQ(appended->GetTimeSignature(), three);
    CSystem* inserted = grid.InsertSystem(600, 601, 2, false);
    EXPECT_EQ(inserted->GetTimeSignature(), three);
    CSystem* front = grid.InsertSystem(700, 701, 0, true);
    EXPECT_EQ(front->GetTimeSignature(), nullptr) << "nothing is in effect before the first column";
    EXPECT_EQ(three->GetSystems().front(), grid.GetSystem(1)) << "the list follows the column order";

    // The row now has six columns, with 3/4 in columns 1 to 5. Giving 3, 4 and 5 to the new
    // signature must take them out of the old one's list, which leaves columns 1 and 2.
    CTimeSignatureChunk* six = grid.NewTimeSignature(800, grid.GetSystem(3));
    six->AddSystem(grid.GetSystem(4));
    six->AddSystem(grid.GetSystem(5));
    EXPECT_EQ(grid.GetSystem(3)->GetTimeSignature(), six);
    EXPECT_EQ(three->GetSystems().size(), 2u);
    EXPECT_EQ(std::count(three->GetSystems().begin(), three->GetSystems().end(), grid.GetSystem(3)), 0)
        << "the old signature lets go of the column";

    // The column where 3/4 starts goes: 3/4 now starts in the next column.
    CSystem* second = grid.GetSystem(2);
    ASSERT_TRUE(grid.DetachSystem(grid.GetSystem(1), true));
    EXPECT_TRUE(second->TimeSignatureStartsHere());
    EXPECT_EQ(second->GetTimeSignature(), three);
    // The last column of 3/4 goes: the signature goes with it, and nothing points to it any more.
    ASSERT_TRUE(grid.DetachSystem(second, false));
    // three is only compared as an address here and not followed, because the signature went with
    // its last column.
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        EXPECT_NE(grid.GetSystem(k)->GetTimeSignature(), three);
}

// Mode 0 writes the signature with the column where it starts; mode 1, used for a copy, writes it
// there only if it is also selected.
TEST(TimeSignature, AColumnCopiesItsSignatureOnlyWhenItStartsThereAndIsSelected)
{
    ScoreDocument doc(1, 2);
    CSystemManager& grid = doc.Grid();
    CTimeSignatureChunk* signature = grid.NewTimeSignature(500, grid.GetSystem(0));
    grid.LinkTimeSignatures();
    // Looks for the signature's four-letter tag in the raw bytes of one written column, so the
    // test needs no reader for the format. A fresh writer for each call keeps the results apart.
    auto holdsSignature = [](const CSystem& system, int mode) {
        CEnfWriter writer;
        system.Write(writer, mode);
        const std::uint8_t tag[] = {'t', 'm', 's', 'g'};
        const auto bytes = std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
        return std::search(bytes.begin(), bytes.end(), std::begin(tag), std::end(tag)) != bytes.end();
    };
    EXPECT_TRUE(holdsSignature(*grid.GetSystem(0), 0));
    EXPECT_FALSE(holdsSignature(*grid.GetSystem(1), 0)) << "it does not start in the second column";
    EXPECT_FALSE(holdsSignature(*grid.GetSystem(0), 1)) << "a copy without the selected signature";
    signature->SetCopySelected(true);
    EXPECT_TRUE(holdsSignature(*grid.GetSystem(0), 1));
}

}  // namespace
