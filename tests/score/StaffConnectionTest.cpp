/*
 * The tests cover the drum table, through lookup, saving, loading and undo, and the flag words
 * that group staves by barline, bracket and brace. A CStaffConnectionList is built from a grid and
 * edited in memory; PropagateAll then derives the start and end bits, and Apply writes the
 * differences to the staves through a transaction. InsertStaff gives a new entry its flags from a
 * neighbouring reference staff and may change that reference too.
 */
#include <gtest/gtest.h>

#include "ScoreFixture.h"
#include "score/DrumSet.h"
#include "score/StaffConnectionList.h"
#include "core/EnfStream.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"
#include "undo/ScoreOperations.h"

using namespace scoretest;

namespace {
// Each kind of group has three bits: member, start and end. Barline groups use 1, 2 and 4,
// brackets 16, 32 and 64, braces 256, 512 and 1024, so a staff alone in its barline group holds 7.
constexpr std::uint32_t kBrace = 256, kBraceStart = 512;
[[maybe_unused]] constexpr std::uint32_t kBraceEnd = 1024;
constexpr std::uint32_t kBracket = 16, kBracketStart = 32, kBracketEnd = 64;

std::vector<std::uint32_t> Flags(const CStaffConnectionList& list)
{
    std::vector<std::uint32_t> flags;
    for (int n = 0; n < list.GetCount(); ++n)
        flags.push_back(list.GetEntry(n).flags);
    return flags;
}
}  // namespace

TEST(DrumSet, MapsTheStaffPositionsOfItsTable)
{
    CDrumSet drums;
    // Positions count half spaces: 557056 is the bottom line, and the middle line lies four steps
    // above it. The accepted range is 557048 to 557072, and one step past either end answers 0.
    EXPECT_EQ(drums.GetKey(557048), 36) << "four spaces below the bottom line";
    EXPECT_EQ(drums.GetKey(557048 + 8), 46) << "the bottom line";
    EXPECT_EQ(drums.GetKey(557048 + 12), 49) << "the middle line";
    EXPECT_EQ(drums.GetKey(557072), 81);
    EXPECT_EQ(drums.GetKey(557047), 0);
    EXPECT_EQ(drums.GetKey(557073), 0);
    EXPECT_EQ(drums.GetKey(0x00048000), 0) << "a word of another staff";
}

TEST(DrumSet, AnEditedSetTravelsWithTheScoreAndChangesWithUndo)
{
    ScoreDocument doc;
    CDrumSet edited;
    // Every entry differs from its neighbours, so one lost or shifted in the file would break the
    // comparison.
    for (int i = 0; i < CDrumSet::kEntries; ++i)
        edited.SetEntry(i, static_cast<std::uint8_t>(100 + i));
    doc.Transaction().Begin(44000);
    doc.Transaction().Add(std::make_unique<COpScoreDrumSet>(&doc.Score(), edited));
    doc.Transaction().End();
    EXPECT_EQ(doc.Score().GetDrumSet(), edited);

    CEnfWriter writer;
    doc.Score().SaveEnf(writer, false);
    CModelDocument other;
    other.SetScore(std::make_unique<CScore>());
    CEnfReader reader(writer, &other);
    std::string error;
    ASSERT_TRUE(reader.ReadFileHeader() && other.GetScore()->ReadRecords(reader, &error)) << error;
    EXPECT_EQ(other.GetScore()->GetDrumSet(), edited) << "byte for byte";

    ASSERT_TRUE(doc.Stack().Undo());
    // The score began with the default table, which a newly constructed CDrumSet equals.
    EXPECT_EQ(doc.Score().GetDrumSet(), CDrumSet());
}

TEST(StaffConnections, DefaultFlagsNeedNoOperation)
{
    ScoreDocument doc(3, 1);
    CStaffConnectionList list(doc.Grid());
    ASSERT_EQ(list.GetCount(), 3);
    list.PropagateAll();
    EXPECT_EQ(Flags(list), (std::vector<std::uint32_t>{7, 7, 7}));
    const std::size_t steps = doc.Stack().GetUndoCount();
    list.Apply(doc.Transaction());
    // Propagation left 7 on each staff, so Apply finds no difference and adds no undo step.
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps);
}

TEST(StaffConnections, MembersGetTheirStartAndEndBits)
{
    ScoreDocument doc(4, 1);
    CStaffConnectionList list(doc.Grid());
    // Staves 1 and 2 are bracket members without edges; all four share one barline group without edges.
    const std::uint32_t flags[] = {1, 1 | kBracket, 1 | kBracket, 1};
    for (int n = 0; n < 4; ++n)
        list.GetEntry(n).flags = flags[n];
    list.PropagateAll();
    // The first member of a run gains the start bit and the last one the end bit: the flags 1, 17,
    // 17, 1 become 3, 49, 81, 5.
    EXPECT_EQ(Flags(list), (std::vector<std::uint32_t>{1 | 2, 1 | kBracket | kBracketStart,
                                                       1 | kBracket | kBracketEnd, 1 | 4}));
    list.Apply(doc.Transaction());
    EXPECT_EQ(doc.Grid().GetStaff(1)->GetConnectionFlags(), 1u | kBracket | kBracketStart);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.Grid().GetStaff(1)->GetConnectionFlags(), 7u);
}

TEST(StaffConnections, InsertedStavesJoinTheGroupsOfTheirReference)
{
    struct Case {
        const char* what;
        std::int32_t ossiaKind;
        // These are the flags the reference holds before the insertion; the two values below are
        // what both staves hold after it.
        std::uint32_t reference;
        std::uint32_t wantNew, wantReference;
    };
    const std::uint32_t braceTop = 1 | 2 | kBrace | kBraceStart;
    const Case cases[] = {
        {"a main staff above the brace's first staff takes over its start", CStaff::kMainStaff, braceTop,
         1 | 2 | kBrace | kBraceStart, 1 | kBrace},
        {"an ossia staff there gets a barline group of its own, outside the brace", CStaff::kOssiaAbove, braceTop,
         1 | 2 | 4, braceTop},
        {"a reference in no group of a kind clears that kind", CStaff::kMainStaff, 1 | 2 | 4, 1 | 2, 1 | 4},
        {"an ossia staff above a member inside a group joins it", CStaff::kOssiaAbove, 1 | kBrace, 1 | kBrace,
         1 | kBrace},
    };
    for (const Case& c : cases) {
        ScoreDocument doc(2, 1);
        CStaff* reference = doc.Grid().GetStaff(0);
        reference->SetConnectionFlags(c.reference);
        // The list is built while the grid has two staves and does not follow the grid, so the new
        // staff must be inserted into it as well.
        CStaffConnectionList list(doc.Grid());
        CStaff* added = doc.Grid().InsertStaff(doc.Grid().NewId(), c.ossiaKind, 0);
        added->SetConnectionFlags(0x777);  // every bit of the three kinds
        list.InsertStaff(0, added, reference);
        ASSERT_EQ(list.GetCount(), 3);
        EXPECT_EQ(list.GetEntry(0).flags, c.wantNew) << c.what;
        EXPECT_EQ(list.GetEntry(1).flags, c.wantReference) << c.what;
    }
    // Below the reference: a main staff after the last staff of a bracket takes over its end.
    ScoreDocument doc(1, 1);
    CStaff* reference = doc.Grid().GetStaff(0);
    reference->SetConnectionFlags(1 | 2 | 4 | kBracket | kBracketStart | kBracketEnd);
    CStaffConnectionList list(doc.Grid());
    CStaff* added = doc.Grid().InsertStaff(doc.Grid().NewId(), CStaff::kMainStaff, 1);
    list.InsertStaff(1, added, reference);
    // The end bits of both kinds move to the new staff: the reference goes from 119 to 51, and the
    // new staff gets 85.
    EXPECT_EQ(list.GetEntry(0).flags, 1u | 2 | kBracket | kBracketStart);
    EXPECT_EQ(list.GetEntry(1).flags, 1u | 4 | kBracket | kBracketEnd);
    EXPECT_EQ(list.GetStaffName(1), added->GetName());
}
