/*
 * Checks how clefs, key signatures and time signatures store their values, lay themselves out and
 * govern the measures that follow them. The early tests of each group work on single objects; the
 * later ones put them into a NotationDocument, where inserting, moving or deleting one relinks the
 * neighbouring measures or columns. Edits go through the document's transaction, and CheckUndoRedo
 * leaves the edit applied, so a test can call Undo once more afterwards. Undo and redo may
 * re-create an object, so the tests look it up again by id or through its measure. The drawing
 * tests compare the text positions of a laid-out rectangle with those of a direct painter call.
 */
#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/LayoutRect.h"
#include "score/Staff.h"
#include "core/EnfStream.h"
#include "tests/notation/NotationFixture.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace notationtest;

// ---- clefs ----

TEST(Clef, StepsPitchesAndToolsByType)
{
    CClefChunk treble(1);
    // An index is octave * 7 + degree with C as degree 0, so E of octave 5 is 5 * 7 + 2 = 37. Step
    // 32768, the treble staff's bottom line, is that E, and the next check goes the opposite way.
    EXPECT_EQ(treble.GetStepIndex(32768), 37);
    EXPECT_EQ(treble.GetStepCode(2, 5), 32768);
    // Degree 2 of octave 5 is 32768, so degree 0 is 32766. Degree -1 wraps to 6 within the same
    // octave and gives 32772, not the step below 32766.
    EXPECT_EQ(treble.GetStepCode(-1, 5), 32766 + 6) << "a negative degree is taken modulo 7, never below 0";
    EXPECT_EQ(treble.GetToolId(), 16447);
    EXPECT_EQ(CClefChunk::BottomLinePitch(CClefChunk::kBassOctaveDown), 31);
    struct Case {
        std::uint8_t type;
        int glyph;
        std::int32_t drawStep;
        std::int32_t tool;
    };
    // The last case is a type outside the known ones: it does not fail but falls back to glyph 1,
    // step 32770 and the tool that the treble clef above reports.
    for (const Case& c : {Case{2, 2, 32774, 16448}, Case{4, 4, 32772, 16450}, Case{9, 9, 32774, 16455},
                          Case{10, 10, 32772, 16553}, Case{42, 1, 32770, 16447}}) {
        CClefChunk clef(1, c.type);
        EXPECT_EQ(clef.GetGlyphKind(), c.glyph) << int(c.type);
        EXPECT_EQ(clef.GetDrawStep(), c.drawStep) << int(c.type);
        EXPECT_EQ(clef.GetToolId(), c.tool) << int(c.type);
    }
    CLayoutRect rect;
    // The first argument is the mode and decides how the tool counts. Mode 0x10 takes a clef tool
    // other than the percussion one, although type 10 reports that tool as its own. Mode 0x40
    // takes tool 0 but refuses 16482, which belongs to the key signature without accidentals.
    EXPECT_TRUE(treble.AcceptsTool(0x10, 16449, 0, rect));
    EXPECT_FALSE(treble.AcceptsTool(0x10, 16553, 0, rect)) << "the percussion clef tool is not offered";
    EXPECT_TRUE(treble.AcceptsTool(0x40, 0, 0, rect));
    EXPECT_FALSE(treble.AcceptsTool(0x40, 16482, 0, rect));
    EXPECT_TRUE(treble.AcceptsTool(0, 0, 1, rect)) << "a plain hit";
}

// The clef at 30000 is shifted by 5000 to 35000. A measure holds 32768 positions, so the copy goes
// to the following measure at 35000 - 32768 = 2232. The paste map then leads from the source's id
// to the copy's id.
TEST(Clef, PastingPastTheMeasureEndLandsInTheNextMeasure)
{
    NotationDocument doc(1, 2);
    CClefChunk* clef = doc.AddClef(0, 30000, CClefChunk::kAlto);
    CPasteMap map;
    doc.Transaction().Begin(44000);
    const std::uint32_t id = clef->PasteCopy(&doc.At(0), doc.Transaction(), map, CPasteOptions{nullptr, 5000});
    doc.Transaction().End();
    auto* copy = dynamic_cast<CClefChunk*>(doc.At(1).FindChunkById(id));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPosition(), 2232);
    EXPECT_EQ(copy->GetType(), CClefChunk::kAlto);
    EXPECT_EQ(map.at(clef->GetId()), id);

    // Past the last measure nothing is pasted; options without bytes 4 or 3 and 1 paste nothing either.
    doc.Transaction().Begin(44000);
    // The same shift again, but measure 1 is the last, so there is no measure to carry the
    // remainder into and the returned id is 0.
    EXPECT_EQ(clef->PasteCopy(&doc.At(1), doc.Transaction(), map, CPasteOptions{nullptr, 5000}), 0u);
    // Byte 1 is set without byte 3 or 4. The shift is 0 here, so position 30000 would fit the
    // measure and the refusal comes from the options.
    const std::uint8_t options[5] = {0, 1, 0, 0, 0};
    EXPECT_EQ(clef->PasteCopy(&doc.At(0), doc.Transaction(), map, CPasteOptions{options, 0}), 0u);
    doc.Transaction().End();
}

// Position 0 belongs to the clef a measure starts with. A change dragged there from 4000 is held
// at 1 and stays behind the starting clef, while the starting clef itself may be moved to 0 and
// keep its place.
TEST(Clef, AClefChangeDraggedToTheStartStaysAtOne)
{
    NotationDocument doc;
    CClefChunk* change = doc.AddClef(0, 4000, CClefChunk::kBass);
    CClefChunk* start = doc.AddClef(0, 0, CClefChunk::kTreble);
    doc.Transaction().Begin(44000);
    change->MoveWithUndo(doc.Transaction(), 0);
    start->MoveWithUndo(doc.Transaction(), 0);
    doc.Transaction().End();
    EXPECT_EQ(change->GetPosition(), 1);
    EXPECT_EQ(start->GetPosition(), 0);
}

TEST(Clef, GoingAwayUnhooksItsMeasuresAndEvents)
{
    NotationDocument doc(1, 3);
    CClefChunk* clef = doc.AddClef(0, 0, CClefChunk::kBass);
    CVerticalEventChunk* event = doc.AddEvent(1, 1000);
    event->SetClef(clef);
    // There is no other clef, so the one in measure 0 is carried through: the three measures both
    // start and end under it, and it lists them once for each role.
    EXPECT_EQ(doc.At(2).GetStartClef(), clef);
    EXPECT_EQ(clef->GetMeasures(CClefChunk::kStart).size(), 3u);
    EXPECT_EQ(clef->GetMeasures(CClefChunk::kEnd).size(), 3u);
    EXPECT_EQ(event->GetClef(), clef);
    doc.At(0).RemoveChunk(clef, true, nullptr);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(doc.At(column).GetStartClef(), nullptr);
        EXPECT_EQ(doc.At(column).GetEndClef(), nullptr);
    }
    // The two getters differ once the link is gone: GetGoverningClef reports the missing clef as
    // null, while GetClef puts the default treble clef in its place.
    EXPECT_EQ(event->GetGoverningClef(), nullptr);
    EXPECT_EQ(event->GetClef()->GetType(), CClefChunk::kTreble) << "the program's default clef";
}

TEST(Clef, InsertChangeAndDeleteUndo)
{
    NotationDocument doc(1, 3);
    doc.AddClef(0, 0, CClefChunk::kTreble);
    std::uint32_t id = 0;
    const std::string after = doc.CheckUndoRedo([&] {
        // The id is kept outside the lambda because it is the one handle on the clef that outlives
        // undo and redo; the pointer made here must not be used after the step.
        id = doc.Transaction().NewObjectId();
        CClefChunk* inserted = CClefChunk::InsertWithUndo(doc.Transaction(), &doc.At(1), 8000, id);
        ASSERT_NE(inserted, nullptr);
        // Insertion and type change belong to one step, so undo has to take back both and redo has
        // to end at the tenor type, not at the type the clef was inserted with.
        inserted->ChangeTypeWithUndo(doc.Transaction(), CClefChunk::kTenor);
    });
    // Redo re-creates the clef: it is found again by its id.
    EXPECT_NE(after.find("clef " + std::to_string(id) + " @8000 type 5"), std::string::npos) << after;
    auto* clef = dynamic_cast<CClefChunk*>(doc.At(1).FindChunkById(id));
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(doc.At(2).GetStartClef(), clef) << "the next measure starts under the new clef";

    // Set directly and not through the transaction, so the deletion itself has to record the flag
    // for undo to bring it back.
    clef->SetHidden(true);
    doc.CheckUndoRedo([&] { clef->DeleteWithUndo(doc.Transaction()); }, 44071);
    EXPECT_EQ(doc.At(1).FindChunkById(id), nullptr);
    ASSERT_TRUE(doc.Stack().Undo());
    clef = dynamic_cast<CClefChunk*>(doc.At(1).FindChunkById(id));
    ASSERT_NE(clef, nullptr) << "undo re-creates the clef with its id";
    EXPECT_EQ(clef->GetType(), CClefChunk::kTenor);
    EXPECT_TRUE(clef->IsHidden());
}

// ---- key signatures ----

TEST(KeySignature, WidthsAndNaturals)
{
    // The staff spacing. A key signature takes one spacing for each accidental or natural it shows
    // and half a spacing more: 2 naturals and 3 flats make 5 * 360 + 180 = 1980.
    const std::int32_t s = 360;
    CKeySignatureChunk twoSharps(1), threeFlats(2), threeSharps(3), oneSharp(4), again(5);
    twoSharps.SetValues(2, CKeySignatureChunk::kSharps, 0);
    threeFlats.SetValues(3, CKeySignatureChunk::kFlats, 0);
    threeFlats.SetPrevious(&twoSharps);
    // Going from sharps to flats cancels the whole former key, so both sharps need a natural.
    EXPECT_EQ(threeFlats.GetNaturalCount(true), 2);
    EXPECT_EQ(threeFlats.GetWidth(s, true), 5 * s + s / 2);
    EXPECT_EQ(threeFlats.GetWidth(s, false), 3 * s + s / 2) << "no naturals at the start of a line";

    threeSharps.SetValues(3, CKeySignatureChunk::kSharps, 0);
    oneSharp.SetValues(1, CKeySignatureChunk::kSharps, 0);
    oneSharp.SetPrevious(&threeSharps);
    // Within the same kind just the dropped accidentals are cancelled: 3 - 1 = 2 naturals.
    EXPECT_EQ(oneSharp.GetNaturalCount(true), 2);

    again.SetValues(3, CKeySignatureChunk::kSharps, 0);
    again.SetPrevious(&threeSharps);
    EXPECT_EQ(again.GetWidth(s, true), 0) << "the same key again shows nothing";
    CKeySignatureChunk cMajor(6);
    // Without a previous key the empty signature still keeps its half spacing of 180, unlike the
    // repeated key above, which takes no room at all.
    EXPECT_EQ(cMajor.GetWidth(s, false), s / 2);

    EXPECT_EQ(twoSharps.GetToolId(), 16484);
    EXPECT_EQ(threeFlats.GetToolId(), 16492);
    EXPECT_EQ(cMajor.GetToolId(), 16482);
    TAlterations alterations{};
    // The flats come in the order B, E, A and are written into each octave, at octave * 7 +
    // degree. Other degrees, such as D, keep the 0 they had.
    threeFlats.ApplyToAlterations(alterations);
    for (int octave : {0, 5, 10}) {
        EXPECT_EQ(alterations[octave * 7 + 6], -1);  // B
        EXPECT_EQ(alterations[octave * 7 + 2], -1);  // E
        EXPECT_EQ(alterations[octave * 7 + 5], -1);  // A
        EXPECT_EQ(alterations[octave * 7 + 1], 0);   // D
    }
}

TEST(KeySignature, ACountAboveSevenIsHeldAtSeven)
{
    CKeySignatureChunk key(1);
    key.SetValues(9, CKeySignatureChunk::kSharps, 0);
    EXPECT_EQ(key.GetCount(), 7);
    CEnfWriter writer;
    // The record starts with the kind, followed by the count. A count of 200 is no read error: it
    // is lowered to 7 just as SetValues lowers 9.
    writer.WriteU8(CKeySignatureChunk::kFlats);
    writer.WriteU8(200);
    writer.WriteU8(1);
    writer.WriteU8(0);
    CEnfReader reader(writer, nullptr);
    CKeySignatureChunk read(2);
    read.Read(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(read.GetCount(), 7);
    TAlterations alterations{};
    read.ApplyToAlterations(alterations);  // indexes only the seven degrees
    // Index 3 is F, the seventh and last flat in the order B, E, A, D, G, C, F, so the whole row
    // has been applied.
    EXPECT_EQ(alterations[3], -1);
}

TEST(KeySignature, InsertingSplitsTheRunAndDeletingFallsBack)
{
    NotationDocument doc(1, 4);
    CKeySignatureChunk* first = doc.AddKey(0, 2, CKeySignatureChunk::kSharps);
    EXPECT_EQ(doc.At(3).GetKeySignature(), first);
    const std::uint32_t firstId = first->GetId();
    std::uint32_t id = 0;
    const std::string after = doc.CheckUndoRedo([&] {
        id = doc.Transaction().NewObjectId();
        CKeySignatureChunk* key = CKeySignatureChunk::InsertWithUndo(doc.Transaction(), id, &doc.At(2));
        ASSERT_NE(key, nullptr);
        key->ChangeWithUndo(doc.Transaction(), 3, CKeySignatureChunk::kFlats, 0);
    }, 44069);
    // The run of four measures is split at the insertion: 0 and 1 stay with the first key, 2 and 3
    // go to the new one, which takes the first as its previous key.
    EXPECT_EQ(doc.At(1).GetKeySignature(), first);
    ASSERT_NE(doc.At(3).GetKeySignature(), nullptr);
    EXPECT_EQ(doc.At(3).GetKeySignature()->GetId(), id);
    EXPECT_EQ(doc.At(2).GetKeySignature()->GetPrevious(), first);
    // The text shows the count 3 and the kind 32, the 0x20 that the drawing test passes to the
    // painter for flats.
    EXPECT_NE(after.find("key " + std::to_string(id) + " 3 32 starts prev " + std::to_string(firstId)),
              std::string::npos) << after;

    doc.CheckUndoRedo([&] { doc.At(2).GetKeySignature()->DeleteWithUndo(doc.Transaction()); }, 44069);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(doc.At(column).GetKeySignature(), first) << "every measure falls back to the first key";
    EXPECT_EQ(first->GetNext(), nullptr);
}

// ---- time signatures ----

TEST(TimeSignature, TicksAndToolsByValue)
{
    struct Case {
        std::int32_t numerator;
        std::int32_t denominator;
        std::int32_t bar;
        std::int32_t beat;
        std::int32_t tool;
    };
    // A whole note has 172032 ticks, so a quarter has 43008 and an eighth 21504. Denominator 0 is
    // valid: the bar is then a whole note and the numerator divides it, 172032 / 2 = 86016 for a
    // numerator of 2. In 6/8 the beat is the eighth, not the dotted quarter. 5/4 and 7/8 share one
    // tool.
    for (const Case& c : {Case{4, 0, 172032, 43008, 16474}, Case{2, 0, 172032, 86016, 16475},
                          Case{6, 8, 6 * 172032 / 8, 21504, 16481}, Case{5, 4, 215040, 43008, 16497},
                          Case{7, 8, 7 * 172032 / 8, 21504, 16497}, Case{3, 4, 129024, 43008, 16478}}) {
        CTimeSignatureChunk time(1);
        ASSERT_TRUE(time.SetValues(c.numerator, c.denominator, true));
        EXPECT_EQ(time.GetMeasureTicks(), c.bar) << c.numerator << '/' << c.denominator;
        EXPECT_EQ(time.GetBeatTicks(), c.beat) << c.numerator << '/' << c.denominator;
        EXPECT_EQ(time.GetToolId(), c.tool) << c.numerator << '/' << c.denominator;
    }
    CTimeSignatureChunk common(1);
    std::int32_t n = 0, d = 0;
    common.GetValues(n, d);
    EXPECT_EQ(std::make_pair(n, d), std::make_pair(4, 4));
    // Refused values leave the signature as it was, so the numerator is still the 4 of a new
    // signature.
    EXPECT_FALSE(common.SetValues(0, 4, true)) << "a bar of no length";
    EXPECT_FALSE(common.SetValues(3, -4, true));
    EXPECT_EQ(common.GetNumerator(), 4);
}

TEST(TimeSignature, ARecordWithANumeratorOfZeroIsDamaged)
{
    CEnfWriter writer;
    // Both numbers are 0. A denominator of 0 is allowed, so it is the numerator that makes the
    // reader fail; unlike a key's count, it is not brought into range.
    writer.WriteU32(0);
    writer.WriteU32(0);
    writer.WriteU8(1);
    writer.WriteU8(0);
    CEnfReader reader(writer, nullptr);
    CTimeSignatureChunk time(1);
    time.Read(reader);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(time.GetBeatTicks(), 43008) << "the signature keeps sound values";
}

TEST(TimeSignature, InsertingSplitsTheRunAndDeletingRejoins)
{
    NotationDocument doc(1, 4);
    // Time signatures belong to the grid's columns and not to one staff. LinkTimeSignatures
    // follows the creation, before the columns are asked for their signature.
    CTimeSignatureChunk* first = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(0));
    doc.Grid().LinkTimeSignatures();
    first->SetValues(3, 4, true);
    std::uint32_t id = 0;
    doc.CheckUndoRedo([&] {
        id = doc.Transaction().NewObjectId();
        CTimeSignatureChunk* time = CTimeSignatureChunk::InsertWithUndo(doc.Transaction(), doc.Grid().GetSystem(2), id);
        ASSERT_NE(time, nullptr);
        time->ChangeWithUndo(doc.Transaction(), 6, 8, true);
    }, 44068);
    EXPECT_EQ(doc.Grid().GetSystem(1)->GetTimeSignature(), first);
    EXPECT_EQ(doc.Grid().GetSystem(3)->GetTimeSignature()->GetId(), id);
    // 6 * 21504 and 3 * 43008 are both 129024, so it is the id check above that tells which
    // signature governs the column.
    EXPECT_EQ(doc.At(3).GetMeasureTicks(), 129024);

    doc.CheckUndoRedo([&] { doc.Grid().GetSystem(2)->GetTimeSignature()->DeleteWithUndo(doc.Transaction()); }, 44068);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(doc.Grid().GetSystem(column)->GetTimeSignature(), first);

    // Deleting the first signature leaves its columns without one.
    doc.CheckUndoRedo([&] { first->DeleteWithUndo(doc.Transaction()); }, 44068);
    EXPECT_EQ(doc.Grid().GetSystem(3)->GetTimeSignature(), nullptr);
}

// ---- the score file ----

TEST(NotationFile, EveryKindTravelsThroughTheRecordFactory)
{
    NotationDocument doc(2, 3);
    doc.AddClef(0, 0, CClefChunk::kBass);
    // The second staff, the hidden flags and the later columns give the records values that differ
    // from those of a plain first measure.
    CClefChunk* tenor = doc.AddClef(1, 9000, CClefChunk::kTenor, 1);
    tenor->SetHidden(true);
    doc.AddKey(0, 3, CKeySignatureChunk::kFlats);
    CKeySignatureChunk* key = doc.AddKey(2, 1, CKeySignatureChunk::kSharps);
    key->SetHidden(true);
    CTimeSignatureChunk* time = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(1));
    doc.Grid().LinkTimeSignatures();
    time->SetValues(6, 8, false);
    CVerticalEventChunk* event = doc.AddEvent(1, 12000, 1);
    event->SetGrace(true);
    event->SetLyric(CLyricEntry("la", '-', 1), 1);

    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    ASSERT_EQ(loaded.GetScore()->GetPartCount(), 1);
    EXPECT_EQ(Snapshot(*loaded.GetScore()->GetPart(0), false), Snapshot(*doc.part, false));
}

// ---- drawing ----

class SignatureDrawing : public rendertest::DrawingTest {
protected:
    // Lays the object out at x 1000 on staff 0 with the flags and draws its rectangle.
    template <class T>
    CLayoutRect& LayOut(T& chunk, std::uint32_t flags, const CClefChunk* clef = nullptr)
    {
        // The list grows with each call, so its last entry is the rectangle just made. The callers
        // finish with one rectangle before they lay out the next object.
        CLayoutContext context;
        context.pool = &pool;
        context.x = 1000;
        context.staffSpacing = 360;
        context.headWidth = 405;
        context.list = &list;
        context.flags = flags;
        context.clef = clef;
        chunk.BuildLayout(context);
        EXPECT_FALSE(list.empty());
        return pool[list.back()];
    }
    std::vector<QPoint> Texts() const { return TextPositions(device); }
    // The text calls of `draw` on a fresh device through the same painter.
    template <class Draw>
    std::vector<QPoint> Expected(Draw draw)
    {
        // Cleared before drawing so that earlier calls do not count, and again at the end so that
        // the object's own drawing starts on an empty device. The colour 0x08 is the one the
        // rectangles are drawn with.
        device.Clear();
        painter.PushColour(0x08, -1, 0);
        draw();
        painter.PopAll(1);
        std::vector<QPoint> points = Texts();
        device.Clear();
        return points;
    }

    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
};

TEST_F(SignatureDrawing, EachKindDrawsThroughThePainter)
{
    Begin();
    CClefChunk clef(1, CClefChunk::kBass);
    CLayoutRect& clefRect = LayOut(clef, CLayoutContext::kLineStart);
    EXPECT_EQ(clefRect.x2 - clefRect.x1, 360 * 7 / 2);
    const auto clefExpected = Expected([&] { painter.DrawClef(2, 1000, 32774, false); });
    clefRect.Draw(painter, 0x08, nullptr, 0);
    EXPECT_EQ(Texts(), clefExpected);
    EXPECT_FALSE(clefExpected.empty());

    CKeySignatureChunk twoSharps(2), threeFlats(3);
    twoSharps.SetValues(2, CKeySignatureChunk::kSharps, 0);
    threeFlats.SetValues(3, CKeySignatureChunk::kFlats, 0);
    threeFlats.SetPrevious(&twoSharps);
    // The clef decides where the accidentals stand, hence the bass clef here. Flags of 0 mean no
    // line start, so the naturals are included in the width: 5 * 360 + 180.
    CLayoutRect& keyRect = LayOut(threeFlats, 0, &clef);
    EXPECT_EQ(keyRect.x2 - keyRect.x1, 5 * 360 + 180);
    const std::int32_t naturals[] = {32774, 32771};  // F and C of the sharps on the bass staff
    const auto& flats = CKeySignatureChunk::AccidentalSteps(CClefChunk::kBass, true);
    const auto keyExpected = Expected([&] { painter.DrawKeySignature(1000, 0x20, 2, naturals, 3, flats.data()); });
    device.Clear();
    keyRect.Draw(painter, 0x08, nullptr, 0);
    EXPECT_EQ(Texts(), keyExpected);
    EXPECT_EQ(keyExpected.size(), 5u);

    // One sharp after three: naturals on the places of the second and third sharps (C and G), then the sharp.
    CKeySignatureChunk threeSharps(6), oneSharp(7);
    threeSharps.SetValues(3, CKeySignatureChunk::kSharps, 0);
    oneSharp.SetValues(1, CKeySignatureChunk::kSharps, 0);
    oneSharp.SetPrevious(&threeSharps);
    // Without a clef the treble places apply: C at 32773, F at 32776 and G at 32777.
    CLayoutRect& sharpRect = LayOut(oneSharp, 0);
    const std::int32_t cAndG[] = {32773, 32777};
    const std::int32_t f[] = {32776};
    const auto sharpExpected = Expected([&] { painter.DrawKeySignature(1000, 0x80, 2, cAndG, 1, f); });
    sharpRect.Draw(painter, 0x08, nullptr, 0);
    EXPECT_EQ(Texts(), sharpExpected);
    EXPECT_EQ(sharpExpected.size(), 3u);
    oneSharp.ReleaseLayout();
    device.Clear();

    CKeySignatureChunk same(4);
    same.SetValues(2, CKeySignatureChunk::kSharps, 0);
    same.SetPrevious(&twoSharps);
    // LayOut expects a rectangle, so this object gets its own context and an empty list that has
    // to stay empty.
    CLayoutContext context;
    context.pool = &pool;
    context.staffSpacing = 360;
    std::vector<std::int32_t> none;
    context.list = &none;
    same.BuildLayout(context);
    EXPECT_TRUE(none.empty()) << "the same key again makes no rectangle";

    CTimeSignatureChunk time(5);
    time.SetValues(6, 8, true);
    CLayoutRect& timeRect = LayOut(time, 0);
    EXPECT_EQ(timeRect.x2 - timeRect.x1, 720);
    // The rectangle is two spacings wide and the digits are drawn at its middle, 1000 + 360.
    const auto timeExpected = Expected([&] { painter.DrawTimeSignature(1360, 6, 8); });
    device.Clear();
    timeRect.Draw(painter, 0x08, nullptr, 0);
    EXPECT_EQ(Texts(), timeExpected);
    EXPECT_FALSE(timeExpected.empty());
    // The rectangles go back to the pool with their objects.
    clef.ReleaseLayout();
    threeFlats.ReleaseLayout();
    time.ReleaseLayout();
}

}  // namespace
