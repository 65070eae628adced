// A part's refresh builds the pieces of its spanning objects column by column: each object just before the first
// column it reaches is refreshed, each staff's objects in the staff's order; when that order cannot be kept (a
// staff's list out of column order, an object reaching into another staff) every object is built before the walk.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "notation/LongChunkData.h"
#include "score/SpanningSweep.h"
#include "score/Staff.h"
#include "tests/notation/SpanningFixture.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"

namespace {

std::vector<std::uint32_t>* sweepBuildLog = nullptr;  // the ids of the objects built, in order

// The test kind that notes each build of its pieces.
class LoggedSpan : public notationtest::KindSpan {
public:
    using KindSpan::KindSpan;
    void BuildSegments(std::atomic<std::uint32_t>* counter) override
    {
        if (sweepBuildLog)
            sweepBuildLog->push_back(GetId());
        KindSpan::BuildSegments(counter);
    }
};

// Two staves of three columns.
class SpanningSweepTest : public notationtest::SpanningUndo {
protected:
    SpanningSweepTest()
    {
        UseKind(MakeTag("cre-"), [](std::uint32_t tag, std::uint32_t id, std::int32_t kind) {
            return std::make_unique<LoggedSpan>(tag, id, kind);
        });
        sweepBuildLog = &built;
    }
    ~SpanningSweepTest() override { sweepBuildLog = nullptr; }

    // An object on `staff` whose markers stand in `markerStaff`'s measures of the columns `a` and `b`.
    std::uint32_t CreateAcross(int staff, int markerStaff, int a, int b)
    {
        COperationTransaction& t = doc.Transaction();
        t.Begin(44000);
        const std::uint32_t id = doc.NewId();
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkCreate>(&Staff(staff), MakeTag("cre-"), id, 2)));
        CLongChunkData* data = Staff(staff).FindLongChunkById(id);
        EXPECT_NE(data, nullptr);
        if (data) {
            EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndCreate>(data, &doc.At(a, markerStaff), MakeTag("cre["),
                                                                      doc.NewId(), 100)));
            EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndCreate>(data, &doc.At(b, markerStaff), MakeTag("cre]"),
                                                                      doc.NewId(), 200)));
        }
        t.End();
        return id;
    }

    std::vector<std::uint32_t> built;
};

using Ids = std::vector<std::uint32_t>;

TEST_F(SpanningSweepTest, EachObjectIsBuiltJustBeforeItsFirstColumnStaffAfterStaff)
{
    const std::uint32_t a = CreateStep(0, 100, 1, 200);
    const std::uint32_t b = CreateStep(1, 0, 2, 300);
    const std::uint32_t d = CreateStep(0, 0, 2, 300, 2, 1);
    const std::uint32_t c = CreateStep(2, 0, 2, 400, 2, 1);
    built.clear();

    CSpanningSweep sweep(doc.Grid());
    EXPECT_EQ(built, Ids{});
    sweep.BuildThrough(0);
    EXPECT_EQ(built, (Ids{a, d}));
    sweep.BuildThrough(1);
    EXPECT_EQ(built, (Ids{a, d, b}));
    sweep.BuildThrough(2);
    EXPECT_EQ(built, (Ids{a, d, b, c}));
    sweep.Finish();
    EXPECT_EQ(built, (Ids{a, d, b, c})) << "an object is built once";
    // The pieces are those a build of the whole staff makes.
    EXPECT_EQ(Find(a)->GetSegments().size(), 2u);
    EXPECT_EQ(Find(b)->GetSegments().size(), 2u);
    EXPECT_EQ(Find(d, 1)->GetSegments().size(), 3u);
}

TEST_F(SpanningSweepTest, ObjectsAfterTheLastColumnWalkedAreBuiltAtTheEnd)
{
    const std::uint32_t a = CreateStep(0, 100, 0, 200);
    const std::uint32_t b = CreateStep(2, 0, 2, 300);
    const std::uint32_t c = CreateStep(1, 0, 2, 300, 2, 1);
    built.clear();

    CSpanningSweep sweep(doc.Grid());
    sweep.BuildThrough(0);
    EXPECT_EQ(built, Ids{a});
    sweep.Finish();
    EXPECT_EQ(built, (Ids{a, b, c}));
}

TEST_F(SpanningSweepTest, AStaffOutOfColumnOrderHasEveryObjectBuiltBeforeTheWalk)
{
    // The later object first in the staff's list, as an object added by an edit lands at its end.
    const std::uint32_t late = CreateStep(2, 0, 2, 300);
    const std::uint32_t early = CreateStep(0, 100, 1, 200);
    const std::uint32_t other = CreateStep(1, 0, 1, 300, 2, 1);
    built.clear();

    CSpanningSweep sweep(doc.Grid());
    EXPECT_EQ(built, (Ids{late, early, other})) << "all at once, in the staves' order";
    sweep.BuildThrough(0);
    sweep.BuildThrough(2);
    sweep.Finish();
    EXPECT_EQ(built, (Ids{late, early, other}));
}

TEST_F(SpanningSweepTest, AnObjectReachingIntoAnotherStaffHasEveryObjectBuiltBeforeTheWalk)
{
    const std::uint32_t own = CreateStep(1, 0, 2, 300, 2, 1);
    const std::uint32_t across = CreateAcross(0, 1, 0, 1);
    built.clear();

    CSpanningSweep sweep(doc.Grid());
    EXPECT_EQ(built, (Ids{across, own}));
    sweep.Finish();
    EXPECT_EQ(built, (Ids{across, own}));
}

TEST_F(SpanningSweepTest, RefreshingThePartBuildsEveryObjectOnce)
{
    const std::uint32_t a = CreateStep(0, 100, 2, 200);
    const std::uint32_t b = CreateStep(1, 0, 1, 300, 2, 1);
    built.clear();
    doc.part->Refresh();
    EXPECT_EQ(built, (Ids{a, b}));
    EXPECT_EQ(Find(a)->GetSegments().size(), 3u);
    EXPECT_EQ(Find(b, 1)->GetSegments().size(), 1u);
}

// The first column a marker-bound object's build reaches.
TEST_F(SpanningSweepTest, FirstColumnOfAMarkerBoundObject)
{
    struct Case {
        int staff, markerStaff, a, b, first;
    };
    const Case cases[] = {
        {0, 0, 1, 2, 1},
        {0, 0, 2, 2, 2},
        {1, 1, 2, 0, 0},  // the end before the begin: the earlier of the two
        {0, 1, 0, 1, CLongChunkData::kColumnUnknown},  // markers in another staff's measures
    };
    for (const Case& c : cases) {
        const std::uint32_t id = CreateAcross(c.staff, c.markerStaff, c.a, c.b);
        EXPECT_EQ(Find(id, c.staff)->GetFirstColumnBuilt(), c.first)
            << "staff " << c.staff << " markers in staff " << c.markerStaff << " columns " << c.a << "-" << c.b;
    }
    // Without markers the build reads no measure: it may run before the first column.
    doc.Transaction().Begin(44000);
    const std::uint32_t bare = doc.NewId();
    EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(0), MakeTag("cre-"), bare, 2)));
    doc.Transaction().End();
    EXPECT_EQ(Find(bare)->GetFirstColumnBuilt(), 0);
}

}  // namespace
