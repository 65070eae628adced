// Barlines and their jumps: the records, the ending rules with undo, the drag between columns, the jump layout,
// the deletion of a jump with undo, and the accessors the playback order reads.

#include <sstream>

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "notation/JumpChunk.h"
#include "score/LoadedIndex.h"
#include "tests/notation/NotationFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "undo/BarlineOperations.h"
#include "undo/SystemOperations.h"

namespace {

using notationtest::NotationDocument;
using notationtest::RecordsReadBack;

// Everything a barline and its jumps hold, as text; with `withIds` false the ids are left out.
std::string Describe(const CBarlineChunk& barline, bool withIds = true)
{
    // Both shapes of the text come from here, so a property left out of it goes unnoticed by every
    // test that compares descriptions. Jumps appear in list order, which makes their order part of
    // the comparison.
    std::ostringstream out;
    if (withIds)
        out << barline.GetId() << ' ';
    out << "kind " << barline.GetKind() << " ending " << barline.GetEndingNumber()
        << (barline.IsEndingClosed() ? " closes" : "") << " repeat " << barline.GetRepeatCount() << " break "
        << barline.GetBreakKind() << (barline.IsHidden() ? " hidden" : "");
    for (int n = 0; n < barline.GetJumpCount(); ++n) {
        const CJumpChunk* jump = barline.GetJump(n);
        out << " [";
        if (withIds)
            out << jump->GetId() << ' ';
        // The word is printed in hex, and std::dec must follow it, since the stream keeps its base
        // and the offset and later numbers would come out in hex too. A jump whose back pointer
        // names another barline is marked ORPHAN, so a broken link shows up as a text difference.
        out << "jump " << jump->GetKind() << " word " << std::hex << jump->GetWord() << std::dec << " offset "
            << jump->GetOffset() << (jump->IsHidden() ? " hidden" : "")
            << (jump->GetBarline() == &barline ? "" : " ORPHAN") << ']';
    }
    return out.str();
}

// Every barline of the part in column order.
std::string DescribeAll(const CPart& part, bool withIds = true)
{
    std::string text;
    const CSystemManager& grid = *part.GetSystemManager();
    // Column 0 is the only one asked for its begin barline; after it comes the end barline of each
    // column. Three columns give four lines.
    text += Describe(*grid.GetSystem(0)->GetBeginBarline(), withIds) + '\n';
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        text += Describe(*grid.GetSystem(k)->GetEndBarline(), withIds) + '\n';
    return text;
}

// Places a jump with a fresh id directly, outside any transaction, so undo does not take it away
// again. The barline owns the jump; the pointer returned is only borrowed.
CJumpChunk* AddJump(NotationDocument& doc, CBarlineChunk& barline, std::int32_t kind)
{
    return barline.AddJump(std::make_unique<CJumpChunk>(doc.NewId(), kind));
}


// One staff over three columns, so End(2) is the last barline of the part and End(0) and End(1)
// have a column on either side.
class BarlineDocument : public NotationDocument {
public:
    BarlineDocument() : NotationDocument(1, 3) {}
    CBarlineChunk& Begin(int column) { return *Grid().GetSystem(column)->GetBeginBarline(); }
    CBarlineChunk& End(int column) { return *Grid().GetSystem(column)->GetEndBarline(); }

    // Runs `edit` in one step and compares every barline after it, after undo and after redo.
    template <class Edit>
    void CheckBarlineUndo(Edit edit)
    {
        // The snapshots include ids, so undo and redo have to bring back the same ids and not
        // merely equal content. Setup done before this call is part of `before` and stays outside
        // the step.
        const std::string before = DescribeAll(*part);
        Transaction().Begin(44117);
        edit();
        Transaction().End();
        const std::string after = DescribeAll(*part);
        // An edit that did nothing would pass both comparisons below, so a change is demanded
        // first.
        EXPECT_NE(after, before);
        // A failed ASSERT leaves this helper only, and the calling test goes on. After a full run
        // the document is in its redone state, which the callers' own expectations then read.
        ASSERT_TRUE(Stack().Undo());
        EXPECT_EQ(DescribeAll(*part), before) << "after undo";
        ASSERT_TRUE(Stack().Redo());
        EXPECT_EQ(DescribeAll(*part), after) << "after redo";
    }
};

// Fills one barline with values that differ from the defaults and puts jumps on two barlines, so
// that a lost field or a jump read back to the wrong barline changes the text.
TEST(Barline, TheScoreFileKeepsBarlinesAndTheirJumps)
{
    BarlineDocument doc;
    CBarlineChunk& barline = doc.End(0);
    barline.SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kDoubleRepeat);
    barline.SetParam(CBarlineChunk::kParamRepeatCount, 5);
    barline.SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakPage);
    barline.SetParam(CBarlineChunk::kParamHidden, 1);
    // The number is a set of bits, one for each ending: 0x6 has bits 1 and 2 set, which are
    // endings 2 and 3.
    barline.SetEndingNumber(0x6);
    barline.SetEndingClosed(true);
    AddJump(doc, barline, CJumpChunk::kSegno)->SetPosition(0x8800A00, -250);
    CJumpChunk* fine = AddJump(doc, barline, CJumpChunk::kFine);
    fine->SetHidden(true);
    AddJump(doc, doc.End(2), CJumpChunk::kDaCapo);

    CModelDocument loaded;
    ASSERT_TRUE(notationtest::ReadBack(doc.Score(), loaded));
    CPart* back = loaded.GetScore()->GetPart(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(DescribeAll(*back, false), DescribeAll(*doc.part, false));
    // The comparison above would also hold if a setter had dropped the values before saving, as
    // both sides would lack them. This literal text rules that out for the segno, whose kind is 6.
    EXPECT_NE(DescribeAll(*back, false).find("jump 6 word 8800a00 offset -250"), std::string::npos);
}

// Writes the records by hand, because the test needs a record without the count byte and counts
// that the setter would not let through.
TEST(Barline, OlderRecordsHaveNoRepeatCountAndCountsOutsideTheDialogAreClamped)
{
    struct Case {
        std::uint16_t version;
        int stored;  // -1: no byte
        int expected;
    };
    // Version 517 has no count byte and yields 2; from the 518 case on the byte is read. Values
    // above 8 come back as 8 and a stored 0 becomes 2, while 3 and 8 pass unchanged.
    for (const Case& c : {Case{517, -1, 2}, Case{518, 3, 3}, Case{530, 8, 8}, Case{530, 40, 8}, Case{530, 255, 8},
                          Case{530, 0, 2}}) {
        // Names the version and the stored value in a failure message, as the cases share the same
        // expectations.
        SCOPED_TRACE(::testing::Message() << c.version << " " << c.stored);
        CEnfWriter records;
        records.BeginRecord(MakeTag("brln"), 7);
        records.WriteU32(CBarlineChunk::kRightRepeat);
        records.WriteU32(0);
        records.WriteU32(0);
        records.WriteU32(0);
        records.WriteU16(1);
        records.WriteU32(8);  // one jump
        records.WriteU32(1);  // ending 1
        records.WriteU8(0);
        // For an old record the byte is left out, not written as zero, so the next byte is the
        // break kind 2. A reader that took it for the count would still report repeat 2, but the
        // expected break 2 would then be missing.
        if (c.stored >= 0)
            records.WriteU8(static_cast<std::uint8_t>(c.stored));
        records.WriteU8(2);  // break kind
        records.WriteU8(0);
        records.EndRecord();
        // The two records point at each other: the barline lists jump id 8, and this record
        // carries the barline's id 7 after its kind.
        records.BeginRecord(MakeTag("repe"), 8);
        records.WriteU8(CJumpChunk::kCoda);
        records.WriteU32(7);
        // The offset is signed but stored in an unsigned field; -40 goes in as its two's
        // complement and has to come out as -40 in the description.
        records.WriteU32(static_cast<std::uint32_t>(-40));
        records.WriteU32(0x8800C00);
        records.WriteU8(1);
        records.EndRecord();

        RecordsReadBack read(records, c.version);
        ASSERT_TRUE(read.ok);
        auto* barline = dynamic_cast<CBarlineChunk*>(read.list.front().get());
        ASSERT_NE(barline, nullptr);
        CLoadedIndex index(read.list);
        // Take hands the barline over from the index as an owned object. Its jump stays in the
        // index until AdoptLoadedChildren fetches it, so the count of remaining objects reaches
        // zero only after both calls.
        auto owned = index.Take(barline);
        ASSERT_TRUE(owned->AdoptLoadedChildren(index));
        EXPECT_EQ(Describe(*owned, false),
                  "kind 5 ending 1 repeat " + std::to_string(c.expected) +
                      " break 2 [jump 8 word 8800c00 offset -40 hidden]");
        EXPECT_EQ(index.Remaining(), 0u) << "the barline owns its jump";
    }
}

// Barlines 7 and 9 both list jump 8, while the jump's own record names 7. Two owners of one object
// would each try to delete it, so the second adoption has to fail.
TEST(Barline, AJumpNamedByTwoBarlinesIsAdoptedOnce)
{
    CEnfWriter records;
    for (std::uint32_t id : {7u, 9u}) {
        records.BeginRecord(MakeTag("brln"), id);
        // Writes 1 for the kind and then three zeros, the same four leading fields as in the test
        // above.
        for (int i = 0; i < 4; ++i)
            records.WriteU32(i == 0 ? 1 : 0);
        records.WriteU16(1);
        records.WriteU32(8);
        records.WriteU32(0);
        records.WriteU8(0);
        records.WriteU8(2);
        records.WriteU8(0);
        records.WriteU8(0);
        records.EndRecord();
    }
    records.BeginRecord(MakeTag("repe"), 8);
    records.WriteU8(CJumpChunk::kFine);
    records.WriteU32(7);
    records.WriteU32(0);
    records.WriteU32(CJumpChunk::kDefaultWord);
    records.WriteU8(0);
    records.EndRecord();
    RecordsReadBack read(records, 530);
    ASSERT_TRUE(read.ok);
    auto* first = dynamic_cast<CBarlineChunk*>(read.list.front().get());
    auto* second = dynamic_cast<CBarlineChunk*>(std::next(read.list.begin())->get());
    CLoadedIndex index(read.list);
    // Both barlines leave the index before either adopts, so the jump is still there for the first
    // one and gone for the second.
    auto a = index.Take(first);
    auto b = index.Take(second);
    EXPECT_TRUE(a->AdoptLoadedChildren(index));
    EXPECT_FALSE(b->AdoptLoadedChildren(index)) << "a damaged file is refused, not shared";
    EXPECT_EQ(a->GetJumpCount(), 1);
    // The refused barline is left without a jump, not with a pointer to the one that the first
    // barline owns.
    EXPECT_EQ(b->GetJumpCount(), 0);
}

TEST(Barline, EndingChangesBringTheKindInLine)
{
    BarlineDocument doc;
    // Ending 2 on a barline where an ending closes: the ending before repeats back.
    doc.End(1).SetEndingClosed(true);
    // The closing flag is set beforehand, because the kind chosen depends on it: with the flag, a
    // new number gives a right repeat. The helper's snapshots include the kind, so undo must
    // restore number and kind together.
    doc.CheckBarlineUndo([&] { doc.End(1).SetAltRepeatNumberWithUndo(doc.Transaction(), 2); });
    EXPECT_EQ(doc.End(1).GetKind(), CBarlineChunk::kRightRepeat);

    // Clearing the number of a closing double barline ends the piece there.
    doc.End(0).SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kDouble);
    // The setters without undo prepare the state and record nothing, so the step that follows
    // holds just the one change.
    doc.End(0).SetEndingClosed(true);
    doc.End(0).SetEndingNumber(1);
    doc.CheckBarlineUndo([&] { doc.End(0).SetAltRepeatNumberWithUndo(doc.Transaction(), 0); });
    EXPECT_EQ(doc.End(0).GetKind(), CBarlineChunk::kFinal);

    // An ending that only starts here stands on a single barline; closing it elsewhere keeps other kinds.
    doc.Begin(0).SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    // No ending closes at this barline, so the same call that gave a right repeat above turns the
    // left repeat into a single barline here.
    doc.CheckBarlineUndo([&] { doc.Begin(0).SetAltRepeatNumberWithUndo(doc.Transaction(), 1); });
    EXPECT_EQ(doc.Begin(0).GetKind(), CBarlineChunk::kSingle);
    doc.End(2).SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    // Changes the closing flag instead of the number. The kind stays, so the flag is the
    // difference that the helper's check for a change finds.
    doc.CheckBarlineUndo([&] { doc.End(2).SetAltRepeatEndWithUndo(doc.Transaction(), true); });
    EXPECT_EQ(doc.End(2).GetKind(), CBarlineChunk::kLeftRepeat);
}

TEST(Barline, EndingWalksFindWhereAnEndingStartsAndCloses)
{
    BarlineDocument doc;
    // | ending 1 | | closes |: the walks meet across the columns between.
    doc.Begin(0).SetEndingNumber(1);
    doc.End(1).SetEndingClosed(true);
    CBarlineChunk* start = nullptr;
    // The walk goes back from the closing barline over the plain End(0) to Begin(0), answers the
    // number found there and stores that barline in `start`. The out parameter is optional; the
    // calls below leave it out.
    EXPECT_EQ(doc.End(1).GetClosedEndingNumber(&start), 1);
    EXPECT_EQ(start, &doc.Begin(0));
    EXPECT_EQ(doc.Begin(0).FindEndingEnd(), &doc.End(1));
    EXPECT_EQ(doc.End(0).GetClosedEndingNumber(), 0) << "no ending closes there";
    // A closing flag between stops the walk back; a new ending between stops the walk forward.
    doc.End(0).SetEndingClosed(true);
    EXPECT_EQ(doc.End(1).GetClosedEndingNumber(), 0);
    // The flag is taken away before the number is set, so that each check has one obstacle on
    // End(0). With number 2 there, the walk back from End(1) stops one barline earlier and answers
    // 2 instead of 1.
    doc.End(0).SetEndingClosed(false);
    doc.End(0).SetEndingNumber(2);
    EXPECT_EQ(doc.Begin(0).FindEndingEnd(), nullptr);
    EXPECT_EQ(doc.End(1).GetClosedEndingNumber(), 2);
    EXPECT_EQ(doc.End(2).FindEndingEnd(), nullptr) << "the walk stops at the last column";
}

TEST(Barline, RemovingAnEndingClearsBothEndsInOneStep)
{
    BarlineDocument doc;
    doc.Begin(1).SetEndingNumber(2);
    doc.End(1).SetEndingClosed(true);
    doc.End(1).SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kFinal);
    // The call is made on the barline where the ending starts; the closing barline is found from
    // there and its flag is cleared in the same step.
    doc.CheckBarlineUndo([&] { doc.Begin(1).RemoveEndingWithUndo(doc.Transaction()); });
    EXPECT_EQ(doc.Begin(1).GetEndingNumber(), 0);
    EXPECT_FALSE(doc.End(1).IsEndingClosed());
    // The setup recorded nothing, and the helper's undo and redo leave the step on the undo side,
    // so exactly one step is expected.
    EXPECT_EQ(doc.Stack().GetUndoCount(), 1u);
}

TEST(Barline, RenumberingFollowsAnEndingChangeAndItsUndo)
{
    BarlineDocument doc;
    // Ending 1 on the barline before does not change this number, so the same value is expected
    // after the edit and after its undo.
    const std::int32_t numbered = doc.End(2).GetMeasureNumber();
    // A number that the part's numbering would not give shows whether the operation renumbered.
    doc.End(2).SetMeasureNumber(-5);
    doc.Transaction().Begin(44122);
    doc.End(1).SetAltRepeatNumberWithUndo(doc.Transaction(), 1);
    doc.Transaction().End();
    EXPECT_EQ(doc.End(2).GetMeasureNumber(), numbered);
    // The number is correct again at this point, so the false one is planted a second time;
    // otherwise the check after undo would pass even if undo did not renumber.
    doc.End(2).SetMeasureNumber(-5);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.End(2).GetMeasureNumber(), numbered);
    EXPECT_EQ(doc.End(1).GetEndingNumber(), 0);
}

TEST(Barline, ADragBetweenColumnsKeepsEachAtLeastOneWide)
{
    // The pools outlive the chunks that keep indices into them.
    CLayoutRectPool rects;
    CEditHandlePool handles;
    BarlineDocument doc;
    doc.Grid().GetSystem(0)->SetWidth(1000);
    doc.Grid().GetSystem(1)->SetWidth(300);
    CBarlineChunk& barline = doc.End(0);

    std::vector<std::int32_t> list;
    CLayoutContext context;
    context.pool = &rects;
    context.list = &list;
    context.staffSpacing = 360;
    // The barline is laid out inside a row at x 1000, which is the width of column 0, so neither
    // row flag is set.
    barline.BuildLayout(context, 1000, false, false, 0);
    ASSERT_EQ(list.size(), 1u);
    std::vector<std::int32_t> handleList;
    barline.AddHandles(handles, handleList, rects[list[0]]);
    ASSERT_EQ(handleList.size(), 1u);
    CEditHandle& handle = handles[handleList[0]];
    EXPECT_EQ(handle.x, 1000);
    EXPECT_EQ(handle.subIndex, CBarlineChunk::kHandleInRow);
    EXPECT_TRUE(handle.flags & CEditHandle::kFreeDrag) << "the handle's x and the drag's x are row x";

    // Shows both widths together, since a drag shifts width from one column to the other and their
    // sum stays at 1300.
    auto widths = [&] {
        return std::to_string(doc.Grid().GetSystem(0)->GetWidth()) + "/" +
               std::to_string(doc.Grid().GetSystem(1)->GetWidth());
    };
    doc.Transaction().Begin(44000);
    // The drag asks for 1500 - 1000 = 500 more, but column 1 has only 300 and must keep 1. It
    // gives 299, which makes 1299 and 1.
    barline.MoveHandle(handle, 1500, 0, &doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(widths(), "1299/1");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(widths(), "1000/300");
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(widths(), "1299/1");
    // Brings the widths back to 1000/300, so the second drag starts where the handle's x of 1000
    // still fits.
    ASSERT_TRUE(doc.Stack().Undo());

    doc.Transaction().Begin(44000);
    // Asks for 5000 less than column 0 has to give. It keeps 1 and passes on 999, so column 1
    // grows from 300 to 1299.
    barline.MoveHandle(handle, 1000 - 5000, 0, &doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(widths(), "1/1299");
}

TEST(Barline, RowStartsAndRepeatSignsHaveNoHandle)
{
    // The pools outlive the chunks that keep indices into them.
    CLayoutRectPool rects;
    CEditHandlePool handles;
    BarlineDocument doc;
    CBarlineChunk& barline = doc.Begin(0);
    // The kind has to be set before the layout, as it decides whether the second rectangle, the
    // repeat sign, is made.
    barline.SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    std::vector<std::int32_t> list;
    CLayoutContext context;
    context.pool = &rects;
    context.list = &list;
    barline.BuildLayout(context, 0, true, false, 1500);
    ASSERT_EQ(list.size(), 2u) << "a left repeat at a row start has its repeat sign after the begin area";
    EXPECT_EQ(rects[list[0]].flags, CBarlineChunk::kRectRowStart | CBarlineChunk::kRectOverlay);
    EXPECT_EQ(rects[list[1]].flags, CBarlineChunk::kRectRepeatSign | CBarlineChunk::kRectOverlay);
    // The sign stands at 1500, the begin area's width passed to BuildLayout, while the line itself
    // stays at the row's start.
    EXPECT_EQ(rects[list[1]].refX, 1500);
    std::vector<std::int32_t> handleList;
    // Offers each rectangle in turn; neither the line at the row start nor the sign may add a
    // handle.
    for (std::int32_t index : list)
        barline.AddHandles(handles, handleList, rects[index]);
    EXPECT_TRUE(handleList.empty());

    // The list still holds the two indices of the first layout, so without this the size check and
    // list[0] would not speak of the new rectangle.
    list.clear();
    doc.End(2).BuildLayout(context, 9000, false, true, 0);
    ASSERT_EQ(list.size(), 1u);
    doc.End(2).AddHandles(handles, handleList, rects[list[0]]);
    ASSERT_EQ(handleList.size(), 1u);
    // A barline at a row end does get a handle, but with another subIndex than one inside a row,
    // by which a drag can tell the two places apart.
    EXPECT_EQ(handles[handleList[0]].subIndex, CBarlineChunk::kHandleAtRowEnd);
}

TEST(Jump, DirectionsStayAtTheRowEndAndSignsAtTheRowStart)
{
    // The pools outlive the chunks that keep indices into them.
    CLayoutRectPool rects;
    BarlineDocument doc;
    CBarlineChunk& barline = doc.End(0);
    CJumpChunk* daCapo = AddJump(doc, barline, CJumpChunk::kDaCapo);
    CJumpChunk* segno = AddJump(doc, barline, CJumpChunk::kSegno);
    CJumpChunk* alCoda = AddJump(doc, barline, CJumpChunk::kDaCapoAlCoda);
    alCoda->SetPosition(CJumpChunk::kDefaultWord, 100);

    std::vector<std::int32_t> list;
    CLayoutContext context;
    context.pool = &rects;
    context.list = &list;
    auto rectsOf = [](const CJumpChunk* jump) { return jump->GetLayoutRectCount(); };

    // The same three jumps are laid out twice, first as on a barline that opens a row and then as
    // on one that ends a row. A jump that does not belong at that place gets no rectangle.
    barline.BuildJumpLayouts(context, 5000, 400, true, false);
    EXPECT_EQ(rectsOf(daCapo), 0) << "D.C. on the barline that opens a row";
    EXPECT_EQ(rectsOf(alCoda), 0);
    EXPECT_EQ(rectsOf(segno), 1);
    // Gives back the first layout's rectangles, so the counts checked next come from the second
    // layout alone.
    daCapo->ReleaseLayout();
    segno->ReleaseLayout();
    alCoda->ReleaseLayout();

    barline.BuildJumpLayouts(context, 5000, 400, false, true);
    EXPECT_EQ(rectsOf(segno), 0) << "segno on the barline that ends a row";
    ASSERT_EQ(rectsOf(daCapo), 1);
    ASSERT_EQ(rectsOf(alCoda), 1);
    const CLayoutRect& dc = *daCapo->GetFirstLayoutRect();
    // The text box reaches two units of 400 to each side of the barline, so it runs from 4200 to
    // 5800.
    EXPECT_EQ(dc.x1, 5000 - 800);
    EXPECT_EQ(dc.x2, 5000 + 800);
    // The height is measured from the jump's word: the default 0x8800e00 gives 0x8800d00 to
    // 0x8801200. The word is unsigned and the rectangle's y signed, hence the casts.
    EXPECT_EQ(dc.y1, static_cast<std::int32_t>(CJumpChunk::kDefaultWord) - 0x100);
    EXPECT_EQ(dc.y2, static_cast<std::int32_t>(CJumpChunk::kDefaultWord) + 0x400);
    const CLayoutRect& ac = *alCoda->GetFirstLayoutRect();
    EXPECT_EQ(ac.refX, 5100) << "the offset moves the jump from its barline";
    // This longer direction reaches mostly to the left, nine units against one: from 5100 - 3600 =
    // 1500 to 5500.
    EXPECT_EQ(ac.x1, 5100 - 9 * 400);
    EXPECT_EQ(ac.x2, 5100 + 400);
}

TEST(Jump, DeleteAndUndoRestoreKindPositionAndVisibility)
{
    BarlineDocument doc;
    CBarlineChunk& barline = doc.End(1);
    CJumpChunk* toCoda = AddJump(doc, barline, CJumpChunk::kToCoda);
    toCoda->SetPosition(0x8801200, -300);
    toCoda->SetHidden(true);
    AddJump(doc, barline, CJumpChunk::kFine);
    // The id is kept because the pointer must not be used once the jump is deleted; the later
    // lookups all go by id.
    const std::uint32_t id = toCoda->GetId();

    const std::string before = DescribeAll(*doc.part);
    doc.Transaction().Begin(44084);
    EXPECT_TRUE(toCoda->DeleteWithUndo(doc.Transaction()));
    doc.Transaction().End();
    EXPECT_EQ(barline.FindChildById(id), nullptr);
    const std::string after = DescribeAll(*doc.part);
    EXPECT_EQ(barline.GetJumpCount(), 1);
    ASSERT_TRUE(doc.Stack().Undo());
    // The jump comes back with its id, in the list after the jumps that stayed.
    EXPECT_NE(barline.FindChildById(id), nullptr);
    // Fetches the jump anew instead of using `toCoda`, which pointed at the deleted one.
    auto* back = dynamic_cast<CJumpChunk*>(barline.FindChildById(id));
    EXPECT_EQ(back->GetKind(), CJumpChunk::kToCoda);
    EXPECT_EQ(back->GetWord(), 0x8801200u);
    EXPECT_EQ(back->GetOffset(), -300);
    EXPECT_TRUE(back->IsHidden());
    EXPECT_EQ(back->GetBarline(), &barline);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(DescribeAll(*doc.part), after);
}

TEST(Jump, OperationsFailWhenTheirTargetIsGone)
{
    BarlineDocument doc;
    CJumpChunk* jump = AddJump(doc, doc.End(0), CJumpChunk::kCoda);
    // All three operations are built while the jump is still there and executed later, so Execute
    // has to find its target again and report false when it is gone.
    COpJumpSymbolPos move(jump, 0x8800400, 10);
    COpHideJumpSymbol hide(jump, true);
    COpJumpSymbolIns again(&doc.End(0), jump->GetId(), CJumpChunk::kCoda);
    EXPECT_FALSE(again.Execute()) << "the id is taken";
    doc.End(0).RemoveJump(jump);
    EXPECT_FALSE(move.Execute());
    EXPECT_FALSE(hide.Execute());
}

TEST(Jump, MovesOfOneJumpFoldIntoOneStep)
{
    // The pools outlive the chunks that keep indices into them.
    CEditHandlePool handles;
    BarlineDocument doc;
    CJumpChunk* jump = AddJump(doc, doc.End(0), CJumpChunk::kSegno);
    CLayoutRect rect;
    // Only refX is filled in; it gives the handle its starting x of 700.
    rect.refX = 700;
    std::vector<std::int32_t> list;
    jump->AddHandles(handles, list, rect);
    ASSERT_EQ(list.size(), 1u);
    CEditHandle& handle = handles[list[0]];
    EXPECT_EQ(handle.kind, CJumpChunk::kHandleKind);
    doc.Transaction().Begin(44000);
    EXPECT_TRUE(handle.flags & CEditHandle::kFreeDrag) << "the handle's x and the drag's x are row x";
    jump->MoveHandle(handle, 800, 0x8801000, &doc.Transaction());
    // A move counts from the handle's x: 800 - 700 = 100, then 900 - 800 = 100, together the
    // offset 200. With x left at 700 the second move would count 200 and the sum would be 300.
    handle.x = 800;  // the row lays the jump out again between two steps of a drag
    jump->MoveHandle(handle, 900, 0x8801100, &doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(jump->GetOffset(), 200);
    EXPECT_EQ(jump->GetWord(), 0x8801100u);
    // One undo takes back both moves, to the offset and word from before the drag, not to the
    // state between them.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(jump->GetOffset(), 0);
    EXPECT_EQ(jump->GetWord(), CJumpChunk::kDefaultWord);
}

TEST(Jump, ToolsAnswerTheirKinds)
{
    struct Case {
        std::int32_t kind;
        std::int32_t tool;
    };
    // The last two cases, kinds 0 and 200, are outside the table and answer the tool of kind 6,
    // the segno.
    for (const Case& c : {Case{1, 16462}, Case{3, 16463}, Case{2, 16464}, Case{4, 16465}, Case{5, 16466},
                          Case{6, 16467}, Case{7, 16470}, Case{8, 16471}, Case{9, 16472}, Case{10, 16473},
                          Case{11, 16559}, Case{12, 16560}, Case{0, 16467}, Case{200, 16467}}) {
        EXPECT_EQ(CJumpChunk(1, c.kind).GetToolId(), c.tool) << c.kind;
    }
    CBarlineChunk barline(1);
    // Several kinds share a tool: 7 and 8 both answer 16459, and 9 answers the same as 1.
    for (const auto& [kind, tool] : {std::pair{1, 16456}, {5, 16460}, {6, 16461}, {7, 16459}, {8, 16459}, {9, 16456}}) {
        barline.SetParam(CBarlineChunk::kParamKind, kind);
        EXPECT_EQ(barline.GetToolId(), tool) << kind;
    }
}

TEST(Barline, PlaybackAccessorsAnswerRepeatsEndingsAndJumps)
{
    BarlineDocument doc;
    CBarlineChunk& barline = doc.End(0);
    barline.SetEndingNumber(0x5);  // endings 1 and 3
    EXPECT_TRUE(barline.IsEndingForPass(1));
    EXPECT_FALSE(barline.IsEndingForPass(2));
    EXPECT_TRUE(barline.IsEndingForPass(3));
    // Pass n is read from bit n - 1 of a 32-bit number, so passes below 1 and above 32 have no
    // bit. They must be refused before any shift, which would be undefined in C++ for such counts.
    for (int pass : {0, -1, 33, 1000})
        EXPECT_FALSE(barline.IsEndingForPass(pass)) << pass;
    // The value does not fit a signed literal, so it is cast. It sets only the top bit, which is
    // pass 32, and the number itself is negative.
    barline.SetEndingNumber(static_cast<std::int32_t>(0x80000000u));
    EXPECT_TRUE(barline.IsEndingForPass(32));

    // Kind 6 is the one that both starts and ends a repeat; kinds 7 and 8 count as starts just as
    // 4 does.
    for (const auto& [kind, start, end] : {std::tuple{1, false, false}, {4, true, false}, {5, false, true},
                                           {6, true, true}, {7, true, false}, {8, true, false}}) {
        barline.SetParam(CBarlineChunk::kParamKind, kind);
        EXPECT_EQ(barline.IsRepeatStart(), start) << kind;
        EXPECT_EQ(barline.IsRepeatEnd(), end) << kind;
    }
    barline.SetParam(CBarlineChunk::kParamRepeatCount, 100);
    EXPECT_EQ(barline.GetRepeatCount(), CBarlineChunk::kMaxRepeatCount);

    AddJump(doc, barline, CJumpChunk::kDalSegno);
    CJumpChunk* coda = AddJump(doc, barline, CJumpChunk::kCoda);
    EXPECT_TRUE(barline.HasJumpKind(CJumpChunk::kDalSegno));
    EXPECT_FALSE(barline.HasJumpKind(CJumpChunk::kSegno));
    EXPECT_EQ(barline.FindJumpOfKind(CJumpChunk::kCoda), coda);
    // Starts with all flags cleared, so a flag found unset below means that the barline has no
    // such jump.
    CBarlineChunk::TJumpKindFlags flags{};
    barline.CollectJumpKinds(flags);
    EXPECT_TRUE(flags[CJumpChunk::kDalSegno]);
    EXPECT_TRUE(flags[CJumpChunk::kCoda]);
    EXPECT_FALSE(flags[CJumpChunk::kSegno]);
    // There are two jumps, so index 2 is the first one past the end; it and a negative index give
    // null.
    EXPECT_EQ(barline.GetJump(2), nullptr);
    EXPECT_EQ(barline.GetJump(-1), nullptr);
}

TEST(Barline, MergeAndCopyTakeOverEndingsRepeatsAndJumps)
{
    BarlineDocument doc;
    CBarlineChunk& a = doc.End(0);
    CBarlineChunk& b = doc.End(1);
    a.SetEndingNumber(1);
    b.SetEndingNumber(2);
    b.SetEndingClosed(true);
    b.SetParam(CBarlineChunk::kParamRepeatCount, 4);
    AddJump(doc, b, CJumpChunk::kFine);
    a.MergeFrom(b);
    // The endings are joined as bits, 1 | 2 = 3, so the barline now serves endings 1 and 2. The
    // closing flag, the count 4 and the jump come from `b`.
    EXPECT_EQ(Describe(a, false), "kind 1 ending 3 closes repeat 4 break 0 [jump 5 word 8800e00 offset 0]");
    // A merge moves the jump rather than copying it, so the source has none left.
    EXPECT_EQ(b.GetJumpCount(), 0);

    a.GetJump(0)->SetHidden(true);
    doc.CheckBarlineUndo([&] { a.CopyToWithUndo(&doc.End(2), doc.Transaction()); });
    // The copy takes ending, closing flag and the jump with its hidden state. The repeat count
    // reads 2 here although the source holds 4.
    EXPECT_EQ(Describe(doc.End(2), false), "kind 1 ending 3 closes repeat 2 break 0 [jump 5 word 8800e00 offset 0 hidden]");
}

// ---- drawing ----

class BarlineDrawing : public rendertest::DrawingTest {
protected:
    // Lays the barline out at x 2000 on a row start, a row end or inside a row, and answers its first rectangle.
    CLayoutRect& LayOut(CBarlineChunk& barline, bool rowStart, bool rowEnd)
    {
        list.clear();
        CLayoutContext context;
        context.pool = &pool;
        context.list = &list;
        context.staffSpacing = 360;
        // The barline is laid out before its jumps, so the front of the list is the barline's own
        // rectangle. The callers finish with the returned reference before they lay out again.
        barline.BuildLayout(context, 2000, rowStart, rowEnd, 3000);
        barline.BuildJumpLayouts(context, 2000, 405, rowStart, rowEnd);
        return pool[list.front()];
    }
    // The texts drawn for the barline's rectangle.
    std::vector<QString> Texts(CBarlineChunk& barline, CLayoutRect& rect, std::int32_t extra = 0)
    {
        // Drops what earlier draws recorded, so the texts returned come from this one call.
        device.Clear();
        barline.Draw(painter, rect, 0, extra);
        std::vector<QString> texts;
        for (const auto& call : device.CallsOf(CRecordingDevice::kText))
            texts.push_back(call.text);
        return texts;
    }
    static bool Has(const std::vector<QString>& texts, const QString& text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Members are destroyed in reverse order, so the pool has to stay declared ahead of the
    // document.
    CLayoutRectPool pool;  // outlives the document's chunks
    std::vector<std::int32_t> list;
    BarlineDocument doc;
};

TEST_F(BarlineDrawing, MeasureNumbersFollowTheNumberingMode)
{
    Begin();
    CBarlineChunk& barline = doc.End(0);
    const QString number = QString::number(barline.GetMeasureNumber());
    // Makes sure there is a real number to look for before the checks below search for its text.
    ASSERT_GT(barline.GetMeasureNumber(), 0);
    doc.document.SetOptionInt(8243, 1);  // at row starts only
    EXPECT_TRUE(Has(Texts(barline, LayOut(barline, true, false)), number));
    EXPECT_FALSE(Has(Texts(barline, LayOut(barline, false, false)), number));
    doc.document.SetOptionInt(8243, 2);  // at every barline, but never at a row end
    EXPECT_TRUE(Has(Texts(barline, LayOut(barline, false, false)), number));
    EXPECT_FALSE(Has(Texts(barline, LayOut(barline, false, true)), number));
    // The mode and the place are those of the check that found the number, so the ending alone
    // makes it disappear.
    barline.SetEndingNumber(1);  // the ending bracket takes the place
    EXPECT_FALSE(Has(Texts(barline, LayOut(barline, false, false)), number));
    barline.SetEndingNumber(0);
    doc.document.SetOptionInt(8243, 0);
    // Tested at a row start, where both other modes could show the number, so its absence is due
    // to mode 0.
    EXPECT_FALSE(Has(Texts(barline, LayOut(barline, true, false)), number));

    // The part's first barline shows its number only when the first measure is numbered.
    doc.document.SetOptionInt(8243, 2);
    CBarlineChunk& first = doc.Begin(0);
    const QString firstNumber = QString::number(first.GetMeasureNumber());
    doc.document.SetOptionBool(8241, false);
    EXPECT_FALSE(Has(Texts(first, LayOut(first, true, false)), firstNumber));
    doc.document.SetOptionBool(8241, true);
    EXPECT_TRUE(Has(Texts(first, LayOut(first, true, false)), firstNumber));
}

TEST_F(BarlineDrawing, JumpsDrawWithTheBarlineWhenAskedAndHiddenOnesInTheHiddenColour)
{
    Begin();
    CBarlineChunk& barline = doc.End(1);
    CJumpChunk* fine = AddJump(doc, barline, CJumpChunk::kFine);
    CLayoutRect& rect = LayOut(barline, false, false);
    EXPECT_FALSE(Has(Texts(barline, rect), "Fine"));
    // With 1 as the extra argument the barline draws its jumps as well; with 0, as above, it
    // leaves them out.
    EXPECT_TRUE(Has(Texts(barline, rect, 1), "Fine"));

    CLayoutRect& jumpRect = *fine->GetFirstLayoutRect();
    device.Clear();
    // Both draws use the same rectangle and flags, so the hidden state is the only difference
    // between the two recordings.
    fine->Draw(painter, jumpRect, 0x08, 0);
    const auto shown = device.CallsOf(CRecordingDevice::kText);
    fine->SetHidden(true);
    device.Clear();
    fine->Draw(painter, jumpRect, 0x08, 0);
    const auto hidden = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].left, shown[0].left);
    // 0x18 is the 0x08 passed to Draw with 0x10 added; the hidden jump is expected in the colour
    // picked for that sum. The position checked before it stays the same.
    EXPECT_EQ(hidden[0].textColour, painter.PickColour(-1, 0x18, 0));
    EXPECT_NE(hidden[0].textColour, shown[0].textColour);

    // Kind 10 is kept and answers its tool but draws nothing.
    CJumpChunk* repeat = AddJump(doc, barline, CJumpChunk::kRepeatLastMeasure);
    // The jump was added after the last layout, so a new one is needed before it has a rectangle
    // to draw into.
    LayOut(barline, false, false);
    ASSERT_NE(repeat->GetFirstLayoutRect(), nullptr);
    device.Clear();
    repeat->Draw(painter, *repeat->GetFirstLayoutRect(), 0x08, 0);
    EXPECT_TRUE(device.Calls().empty());
}

}  // namespace
