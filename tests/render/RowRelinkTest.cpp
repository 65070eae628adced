// Merging two rows of music whose staves belong together, and giving the columns of a row another staff order;
// each checked after the edit, after undo and after redo.

#include <gtest/gtest.h>

#include "platform/ScriptedUi.h"
#include "platform/Strings.h"
#include "score/Staff.h"
#include "tests/render/LayoutEditsSupport.h"
#include "tests/render/PageTestSupport.h"

namespace {

using namespace rendertest;
using layouttest::CheckEdit;

// Columns of the default width on pages that hold two of them in a row.
class RowRelink : public PageTest {
protected:
    void Make(int staves, int columns)
    {
        Reshape(staves, columns);
        UseFormat(Format(50000, 200000));
    }
    CPageSystem& Row(int n)
    {
        doc->part->LayoutSystems();
        return *doc->part->GetPageSystems().GetAt(n);
    }
    int RowCount()
    {
        doc->part->LayoutSystems();
        return doc->part->GetPageSystems().GetCount();
    }
    // A recognised page that put the two staves of each line into rows of their own: the part has two staves,
    // every column shows only the first one, and the columns of the second row hold the lower staff's music.
    void MakeSplitLine()
    {
        Make(2, 4);
        for (int k = 0; k < 4; ++k)
            doc->At(k, 1).SetVisible(false);
        for (int k = 2; k < 4; ++k)
            doc->AddVoice(doc->AddEvent(k, 3000 + 1000 * k, 0), 0);
        ASSERT_EQ(RowCount(), 2);
        ASSERT_EQ(Row(0).GetColumns().size(), 2u);
        ASSERT_EQ(Row(1).GetColumns().size(), 2u);
    }
    std::uint32_t MeasureId(int column, int staff) { return doc->At(column, staff).GetId(); }
};

TEST_F(RowRelink, MergingTwoRowsPutsTheLaterRowsStavesBelowTheEarlierOnes)
{
    for (const bool withPrevious : {true, false}) {
        SCOPED_TRACE(withPrevious);
        MakeSplitLine();
        const std::uint32_t upper[] = {MeasureId(0, 0), MeasureId(1, 0)};
        const std::uint32_t lower[] = {MeasureId(2, 0), MeasureId(3, 0)};
        const std::uint32_t columns[] = {doc->Grid().GetSystem(0)->GetId(), doc->Grid().GetSystem(1)->GetId()};
        bool merged = false;
        CheckEdit(*doc, [&] {
            merged = withPrevious ? Row(1).RelinkWithPrev(doc->Transaction())
                                  : Row(0).RelinkWithNext(doc->Transaction());
        });
        EXPECT_TRUE(merged);
        ASSERT_EQ(doc->Grid().GetSystemCount(), 2) << "the later row's columns are gone";
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(doc->Grid().GetSystem(k)->GetId(), columns[k]) << "the earlier row's columns stay";
            EXPECT_EQ(MeasureId(k, 0), upper[k]);
            EXPECT_EQ(MeasureId(k, 1), lower[k]) << "the lower measure came from the later row's column k";
            EXPECT_TRUE(doc->At(k, 0).IsVisible());
            EXPECT_TRUE(doc->At(k, 1).IsVisible());
            EXPECT_EQ(doc->At(k, 1).GetChunks().size(), 1u) << "the music came along";
            EXPECT_TRUE(doc->At(k, 0).GetChunks().empty());
        }
        ASSERT_EQ(RowCount(), 1);
        EXPECT_EQ(Row(0).GetStaffCount(), 2);
    }
}

TEST_F(RowRelink, RowsThatCannotBePairedAreLeftAlone)
{
    struct Case {
        const char* what;
        int columns;
        int row;
        bool withPrevious;
    };
    const Case cases[] = {
        {"no row before the first", 4, 0, true},
        {"no row after the last", 4, 1, false},
        {"two columns against one", 3, 0, false},
        {"one column against two", 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(2, c.columns);
        for (int k = 0; k < c.columns; ++k)
            doc->At(k, 1).SetVisible(false);
        const std::string before = layouttest::LayoutShot(*doc->part);
        const std::size_t steps = doc->Stack().GetUndoCount();
        doc->Transaction().Begin(44101);
        CPageSystem& row = Row(c.row);
        EXPECT_FALSE(c.withPrevious ? row.RelinkWithPrev(doc->Transaction()) : row.RelinkWithNext(doc->Transaction()));
        doc->Transaction().End();
        EXPECT_EQ(layouttest::LayoutShot(*doc->part), before);
        EXPECT_EQ(doc->Stack().GetUndoCount(), steps) << "nothing was recorded";
    }
}

TEST_F(RowRelink, TheColumnCountCheckTellsTheUserWhenTheRowsDiffer)
{
    struct Case {
        const char* what;
        int columns;
        int row;
        bool previous;
        bool same;
    };
    const Case cases[] = {
        {"two against two", 4, 1, true, true},
        {"two against two, the next", 4, 0, false, true},
        {"no row before the first", 4, 0, true, false},
        {"no row after the last", 4, 1, false, false},
        {"two against one", 3, 0, false, false},
        {"one against two", 3, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(1, c.columns);
        platform::ScriptedUi ui;
        platform::UiOverride installUi{ui};
        ui.QueueAnswer(platform::Answer::Ok);
        const CPageSystem& row = Row(c.row);
        EXPECT_EQ(c.previous ? row.IsSameWidthAsPrev() : row.IsSameWidthAsNext(), c.same);
        const auto requests = ui.Requests();
        ASSERT_EQ(requests.size(), c.same ? 0u : 1u);
        if (!c.same) {
            EXPECT_EQ(requests[0].message.text, platform::LoadString(61471));
            EXPECT_EQ(requests[0].message.icon, platform::Icon::Error);
        }
    }
}

TEST_F(RowRelink, APairWithoutAFreeStaffStopsTheMerge)
{
    // Both staves are shown everywhere: the earlier column has no staff below its last shown measure.
    Make(2, 4);
    doc->Transaction().Begin(44101);
    EXPECT_FALSE(Row(1).RelinkWithPrev(doc->Transaction()));
    doc->Transaction().End();
    EXPECT_EQ(doc->Grid().GetSystemCount(), 4);
}

TEST_F(RowRelink, RelinkingStavesReordersEveryColumnOfTheRowOnceAndWithValue8TheFollowingColumns)
{
    struct Case {
        int value;
        int reordered;  // columns, from the first, whose measures change places
    };
    for (const Case c : {Case{128, 2}, Case{8, 4}}) {
        SCOPED_TRACE(c.value);
        Make(3, 4);
        ASSERT_EQ(RowCount(), 2);
        std::vector<std::vector<std::uint32_t>> ids(4);
        for (int k = 0; k < 4; ++k)
            for (int s = 0; s < 3; ++s)
                ids[static_cast<std::size_t>(k)].push_back(MeasureId(k, s));
        // Measure 0 goes to place 2, measure 1 to place 0, measure 2 to place 1: applied twice to a column it
        // would give another order, so every column must be reordered exactly once.
        const int order[] = {2, 0, 1};
        CheckEdit(*doc, [&] { Row(0).RelinkStaves(order, 3, doc->Transaction(), c.value); });
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const auto& was = ids[static_cast<std::size_t>(k)];
            const bool moved = k < c.reordered;
            EXPECT_EQ(MeasureId(k, 0), moved ? was[1] : was[0]);
            EXPECT_EQ(MeasureId(k, 1), moved ? was[2] : was[1]);
            EXPECT_EQ(MeasureId(k, 2), moved ? was[0] : was[2]);
        }
    }
}

TEST_F(RowRelink, RelinkingStavesSkipsAColumnThatShowsAnotherNumberOfStaves)
{
    Make(2, 2);
    ASSERT_EQ(RowCount(), 1);
    doc->At(1, 1).SetVisible(false);
    const std::uint32_t second[] = {MeasureId(1, 0), MeasureId(1, 1)};
    const std::uint32_t first[] = {MeasureId(0, 0), MeasureId(0, 1)};
    const int order[] = {1, 0};
    CheckEdit(*doc, [&] { Row(0).RelinkStaves(order, 2, doc->Transaction(), 128); });
    EXPECT_EQ(MeasureId(0, 0), first[1]);
    EXPECT_EQ(MeasureId(0, 1), first[0]);
    EXPECT_EQ(MeasureId(1, 0), second[0]) << "one shown staff against an order of two";
    EXPECT_EQ(MeasureId(1, 1), second[1]);
}

}  // namespace
