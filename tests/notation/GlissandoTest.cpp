// Glissandi: anchored to two note heads, pieces from the first note's measure to the second's, the line's ends
// beside or past the heads, the records inside the staff's list of spanning objects, deletion with undo, pasting,
// and glissandi that lost a note.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/GlissChunk.h"
#include "notation/GlissChunkData.h"
#include "notation/LongChunkDataFactory.h"
#include "score/Staff.h"
#include "tests/notation/NotationFixture.h"
#include "tests/notation/SpanKindsSupport.h"
#include "undo/LongChunkOperations.h"

using namespace notationtest;

namespace {

// OR-ed onto a step to form a note's position word. The steps used here stay below 0x80000, so the
// OR adds without touching other bits: 0x80000 | 32772 is 524288 + 32772 = 557060.
constexpr std::int32_t kOwn = 0x80000;

// A score whose glissandi are built through the same calls in each test: notes go in first, then a
// glissando is attached to two of them and its pieces are built. State() turns the outcome into
// text, so that edits, undo, redo and reloading can be checked by comparing strings.
class GlissDocument : public NotationDocument {
public:
    // The arguments are swapped on the way to the base class, which takes staves before columns:
    // GlissDocument(2, 1) has two columns and one staff.
    explicit GlissDocument(int columns = 3, int staves = 1) : NotationDocument(staves, columns) {}

    CStaff& Staff(int s = 0) { return *Grid().GetStaff(s); }

    // A new event at `position` of `column` with an eighth stem holding one note on `step`; the note.
    CNoteChunk* AddNoteAt(int column, std::int32_t position, std::int32_t step = 32772, int staff = 0)
    {
        CVerticalEventChunk* event = AddEvent(column, position, staff);
        auto* stem = new CStemChunk(NewId(), 5, 0);
        EXPECT_TRUE(event->AddVoiceChunk(stem, 0));
        CNoteChunk* note = stem->AddNote(NewId(), kOwn | step);
        // Runs last, when the stem and its note are in the event, so the measure is brought up to
        // date with the finished chord.
        event->GetMeasure()->UpdateVerticalEvents();
        return note;
    }
    // A glissando in the staff between two notes, its pieces built.
    CGlissChunkData* AddGliss(CNoteChunk* first, CNoteChunk* second, int staff = 0)
    {
        auto* gliss = new CGlissChunkData(NewId());
        // The only call here that names the staff. The tests then find the glissando among the
        // spanning objects of that staff, which need not be the staff its notes are in.
        gliss->SetStaff(&Staff(staff));
        // The order of the two calls decides the roles: the first note accepted begins the line
        // and the second ends it. A glissando that has both refuses another.
        EXPECT_TRUE(gliss->AddNote(first));
        EXPECT_TRUE(gliss->AddNote(second));
        gliss->BuildSegments(&Score().GetIdCounter());
        return gliss;
    }

    std::string State(bool withIds = true);

    // Runs `edit` as one step and compares the whole state after it, after undo and after redo.
    template <class Edit>
    std::string CheckGlissUndoRedo(Edit edit)
    {
        // State() is taken with ids, so an undo or redo that brought a glissando back under a
        // different id would fail the comparison.
        return CheckStateUndoRedo(*this, [this] { return State(); }, edit);
    }
};

// The part's chunks, then every glissando of every staff with its notes (staff step, column and whether the note
// links back), pieces and factors (rebuilt first, as the layout after a step does).
std::string GlissState(CPart& part, bool withIds)
{
    // Taking a state is not a pure read, because the pieces of every staff are rebuilt before
    // anything is written. Without that, pieces left over from before an edit could make two equal
    // scores look different.
    const CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        grid.GetStaff(s)->BuildSpanningSegments();
    std::string out = Snapshot(part, withIds);
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CStaff& staff = *grid.GetStaff(s);
        for (int i = 0; i < staff.GetSpanningCount(); ++i) {
            const auto* gliss = dynamic_cast<const CGlissChunkData*>(staff.GetSpanning(i));
            // The list can hold other kinds of spanning objects; the cast gives null for those and
            // they stay out of these lines.
            if (!gliss)
                continue;
            std::ostringstream line;
            line << "staff " << s << " gli-" << (withIds ? " #" + std::to_string(gliss->GetId()) : "")
                 << (gliss->IsHidden() ? " hidden" : "");
            for (const CNoteChunk* note : {gliss->GetFirstNote(), gliss->GetSecondNote()}) {
                line << " | ";
                // A glissando that lost a note still gets its line, with "none" in that note's
                // place, so incomplete ones can be compared too.
                if (!note) {
                    line << "none";
                    continue;
                }
                // The column is reached through the note's stem and measure, so a note that is
                // still attached must sit in a stem when the state is taken.
                line << "note " << note->GetPosition() << " col "
                     << note->GetStem()->GetMeasure()->GetSystem()->GetIndex()
                     << (note->GetGlissOut() == gliss || note->GetGlissIn() == gliss ? "" : " unlinked");
            }
            line << " | pieces";
            // Each piece reads as column:begin-end, so a line over two columns shows two entries,
            // such as "0:" and "1:" each followed by its x range.
            for (const CLongChunk* piece : gliss->GetSegments())
                line << ' ' << piece->GetMeasure()->GetSystem()->GetIndex() << ':' << piece->GetBeginX() << '-'
                     << piece->GetEndX();
            // The factors go through the stream's default precision, which prints 0.3 and 1.3 in
            // just that form. The round trip test searches for this text.
            line << " total " << gliss->GetTotalLength() << " factors " << gliss->GetLeftFactor() << ' '
                 << gliss->GetRightFactor() << '\n';
            out += line.str();
        }
    }
    return out;
}

std::string GlissDocument::State(bool withIds)
{
    return GlissState(*part, withIds);
}

TEST(Glissando, PiecesRunFromTheFirstNotesMeasureToTheSecondNotes)
{
    struct Case {
        int firstColumn;
        std::int32_t firstPosition;
        int secondColumn;
        std::int32_t secondPosition;
        std::size_t pieces;
    };
    // Without a step back the count is the second column minus the first plus one: 0 to 0 gives 1,
    // 0 to 1 gives 2, and 0 to 2 gives 3, the middle piece lying in a column without a note of
    // this glissando. From 1 back to 0 there are none.
    for (const Case& c : {Case{0, 4000, 0, 20000, 1}, Case{0, 28000, 1, 2000, 2}, Case{0, 8000, 2, 8000, 3},
                          Case{1, 30000, 0, 2000, 0}}) {
        SCOPED_TRACE(std::to_string(c.firstColumn) + "->" + std::to_string(c.secondColumn));
        GlissDocument doc;
        CNoteChunk* first = doc.AddNoteAt(c.firstColumn, c.firstPosition, 32770);
        CNoteChunk* second = doc.AddNoteAt(c.secondColumn, c.secondPosition, 32776);
        CGlissChunkData* gliss = doc.AddGliss(first, second);
        // Holds for the backward case as well: having both notes is what counts as in use, not
        // having pieces.
        EXPECT_TRUE(gliss->IsInUse());
        EXPECT_EQ(first->GetGlissOut(), gliss);
        EXPECT_EQ(second->GetGlissIn(), gliss);
        ASSERT_EQ(gliss->GetSegments().size(), c.pieces);
        if (c.pieces == 0)
            continue;  // a second note before the first: no line
        const auto& pieces = gliss->GetSegments();
        // The pieces are measured from stem to stem. The distance kept from the heads is not part
        // of these lengths; it comes from the factors when the line is drawn.
        EXPECT_EQ(pieces.front()->GetBeginX(), first->GetStem()->GetStemX());
        EXPECT_EQ(pieces.back()->GetEndX(), second->GetStem()->GetStemX());
        EXPECT_LT(pieces.front()->GetBeginX(), pieces.front()->GetEndX());
        // Running total of the pieces already passed. With lengths 100, 300 and 50, the lengths
        // before would be 0, 100 and 400 and the total 450.
        std::int32_t sum = 0;
        for (const CLongChunk* piece : pieces) {
            EXPECT_EQ(piece->GetTag(), MakeTag("gli~"));
            EXPECT_EQ(piece->GetId(), gliss->GetId());
            EXPECT_EQ(piece->GetLengthBefore(), sum);
            sum += piece->GetEndX() - piece->GetBeginX();
        }
        EXPECT_EQ(gliss->GetTotalLength(), sum);
        EXPECT_EQ(pieces.back()->GetLengthAfter(), 0);
        // What follows the first piece is the total without its own length: 450 - 100 = 350 for
        // lengths 100, 300 and 50. For a single piece this is 0, which agrees with the check on
        // the last piece.
        EXPECT_EQ(pieces.front()->GetLengthAfter(), sum - (pieces.front()->GetEndX() - pieces.front()->GetBeginX()));
    }
}

TEST(Glissando, TheHeadSideOfEachNoteGivesTheFactorOfItsEnd)
{
    struct Case {
        bool firstLeft;
        bool secondLeft;
        double left;
        double right;
    };
    // Each factor depends on its own note alone. The line leaves the first stem to the right, so a
    // head on the left needs only 0.3 and one on the right 1.3. It reaches the second stem from
    // the left, so there the values swap: 1.3 for a left head, 0.3 for a right one.
    for (const Case& c : {Case{true, true, 0.3, 1.3}, Case{false, true, 1.3, 1.3}, Case{true, false, 0.3, 0.3},
                          Case{false, false, 1.3, 0.3}}) {
        SCOPED_TRACE(std::to_string(c.firstLeft) + std::to_string(c.secondLeft));
        GlissDocument doc;
        CNoteChunk* first = doc.AddNoteAt(0, 4000);
        CNoteChunk* second = doc.AddNoteAt(0, 20000);
        first->SetLeftColumn(c.firstLeft);
        second->SetLeftColumn(c.secondLeft);
        CGlissChunkData* gliss = doc.AddGliss(first, second);
        EXPECT_DOUBLE_EQ(gliss->GetLeftFactor(), c.left);
        EXPECT_DOUBLE_EQ(gliss->GetRightFactor(), c.right);
    }
}

TEST(Glissando, ANoteTakesOneGlissandoEachWayAndAThirdNoteIsRefused)
{
    GlissDocument doc;
    CNoteChunk* a = doc.AddNoteAt(0, 2000);
    CNoteChunk* b = doc.AddNoteAt(0, 12000);
    CNoteChunk* c = doc.AddNoteAt(0, 22000);
    CGlissChunkData* ab = doc.AddGliss(a, b);
    CGlissChunkData* bc = doc.AddGliss(b, c);
    // The incoming and outgoing links are separate, so b can end one glissando and begin the next.
    EXPECT_EQ(b->GetGlissIn(), ab);
    EXPECT_EQ(b->GetGlissOut(), bc);
    // Both ways of attaching a note must refuse the third one, and the refusal must leave the
    // second note in place.
    EXPECT_FALSE(ab->AddNote(c));
    EXPECT_FALSE(AssociateLongChunkData(ab, c));
    EXPECT_EQ(ab->GetSecondNote(), b);
    // Another glissando starting at a takes it over from the first one.
    auto* other = new CGlissChunkData(doc.NewId());
    other->SetStaff(&doc.Staff());
    EXPECT_TRUE(AssociateLongChunkData(other, a));
    EXPECT_EQ(a->GetGlissOut(), other);
    // The takeover clears both sides: the old glissando loses its first note as the note gets its
    // new link, so no glissando keeps a note that no longer points back to it. With one note left
    // it is not in use.
    EXPECT_EQ(ab->GetFirstNote(), nullptr);
    EXPECT_FALSE(ab->IsInUse());
    EXPECT_TRUE(DeassociateLongChunkData(other, a));
    EXPECT_EQ(a->GetGlissOut(), nullptr);
    // The link is already gone, so a second removal reports false.
    EXPECT_FALSE(DeassociateLongChunkData(other, a));
}

TEST(Glissando, ADeletedNoteLeavesTheGlissandoIncompleteWithoutPieces)
{
    GlissDocument doc;
    CNoteChunk* first = doc.AddNoteAt(0, 4000);
    CNoteChunk* second = doc.AddNoteAt(1, 4000);
    CGlissChunkData* gliss = doc.AddGliss(first, second);
    ASSERT_EQ(gliss->GetSegments().size(), 2u);
    second->DeleteNow();
    EXPECT_EQ(gliss->GetSecondNote(), nullptr);
    EXPECT_FALSE(gliss->IsInUse());
    // Rebuilding with a missing note has to drop the two old pieces, not merely skip making new
    // ones.
    gliss->BuildSegments(&doc.Score().GetIdCounter());
    EXPECT_TRUE(gliss->GetSegments().empty());
    // The staff's clean-up removes it.
    doc.Transaction().Begin(44000);
    // The clean-up records its deletions for undo, so it runs inside an open transaction. It must
    // also clear the link of the note that remains, as the last check shows.
    doc.Staff().DeleteUnusedSpanningWithUndo(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
    EXPECT_EQ(first->GetGlissOut(), nullptr);
}

TEST(Glissando, RoundTripsInsideItsStaffsSpanningList)
{
    GlissDocument doc;
    CNoteChunk* a = doc.AddNoteAt(0, 6000, 32770);
    CNoteChunk* b = doc.AddNoteAt(1, 3000, 32778);
    doc.AddGliss(a, b)->SetHidden(true);
    doc.AddGliss(doc.AddNoteAt(2, 1000), doc.AddNoteAt(2, 9000, 32765));
    doc.part->Refresh();
    const std::string before = doc.State(false);
    // With the position words worked out, the expected text is "note 557058 col 0" and "note
    // 557066 col 1".
    ASSERT_NE(before.find("gli- hidden | note " + std::to_string(kOwn | 32770) + " col 0 | note " +
                          std::to_string(kOwn | 32778) + " col 1 | pieces 0:"),
              std::string::npos)
        << before;
    ASSERT_NE(before.find("factors 0.3 1.3"), std::string::npos) << before;

    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    ASSERT_EQ(loaded.GetScore()->GetPartCount(), 1);
    CPart& part = *loaded.GetScore()->GetPart(0);
    CStaff& staff = *part.GetSystemManager()->GetStaff(0);
    ASSERT_EQ(staff.GetSpanningCount(), 2);
    // The glissandi as they were (the chunks of the measures are the business of their own tests).
    const std::string read = GlissState(part, false);
    // Both texts are cut at the first glissando line, which drops the part's chunks in front of it
    // and compares everything after.
    EXPECT_EQ(read.substr(read.find("staff 0 gli-")), before.substr(before.find("staff 0 gli-")));
    const auto* gliss = dynamic_cast<const CGlissChunkData*>(staff.GetSpanning(0));
    ASSERT_NE(gliss, nullptr);
    ASSERT_NE(gliss->GetFirstNote(), nullptr);
    ASSERT_NE(gliss->GetSecondNote(), nullptr);
    EXPECT_EQ(gliss->GetFirstNote()->GetGlissOut(), gliss);
    EXPECT_EQ(gliss->GetSecondNote()->GetGlissIn(), gliss);
    EXPECT_TRUE(gliss->IsHidden());
    EXPECT_EQ(gliss->GetSegments().size(), 2u);
    EXPECT_DOUBLE_EQ(gliss->GetLeftFactor(), 0.3);
}

TEST(Glissando, ARecordWhoseNoteIsLostLoadsIncomplete)
{
    GlissDocument doc;
    CNoteChunk* first = doc.AddNoteAt(0, 6000);
    // A note that is in no stem of the score: the record names an id the file never holds.
    auto lost = std::make_unique<CNoteChunk>(doc.NewId(), kOwn | 32772, 0);
    auto* gliss = new CGlissChunkData(doc.NewId());
    gliss->SetStaff(&doc.Staff());
    ASSERT_TRUE(gliss->AddNote(first));
    // The note is accepted although it has no stem. Without a stem it has no measure for the line
    // to end in, so no pieces are built.
    ASSERT_TRUE(gliss->AddNote(lost.get()));
    gliss->BuildSegments(&doc.Score().GetIdCounter());
    EXPECT_TRUE(gliss->GetSegments().empty());

    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    CPart& part = *loaded.GetScore()->GetPart(0);
    part.Refresh();
    CStaff& staff = *part.GetSystemManager()->GetStaff(0);
    ASSERT_EQ(staff.GetSpanningCount(), 1);
    auto* read = dynamic_cast<CGlissChunkData*>(staff.GetSpanning(0));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetFirstNote(), nullptr);
    EXPECT_EQ(read->GetSecondNote(), nullptr);
    EXPECT_FALSE(read->IsInUse());
    EXPECT_TRUE(read->GetSegments().empty());
    EXPECT_EQ(read->GetFirstNote()->GetGlissOut(), read);
    // Destroying the note must clear the glissando's pointer to it, or the glissando would be left
    // pointing at freed memory.
    lost.reset();
    EXPECT_EQ(gliss->GetSecondNote(), nullptr);
}

TEST(Glissando, DeleteWithUndoDetachesBothNotesAndUndoBringsThemBack)
{
    GlissDocument doc;
    CNoteChunk* first = doc.AddNoteAt(0, 4000, 32770);
    CNoteChunk* second = doc.AddNoteAt(1, 4000, 32776);
    // The id is kept rather than the pointer, and the glissando is looked up again at each use, so
    // the test does not depend on the same object surviving delete, undo and redo.
    const std::uint32_t id = doc.AddGliss(first, second)->GetId();
    const std::string before = doc.State();
    doc.CheckGlissUndoRedo([&] {
        CGlissChunkData* gliss = static_cast<CGlissChunkData*>(doc.Staff().FindLongChunkById(id));
        EXPECT_TRUE(gliss->DeleteWithUndo(doc.Transaction()));
    });
    // The helper finishes with a redo, so at this point the deletion is in force and one more undo
    // brings the glissando back.
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
    EXPECT_EQ(first->GetGlissOut(), nullptr);
    EXPECT_EQ(second->GetGlissIn(), nullptr);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.State(), before);
    EXPECT_EQ(first->GetGlissOut(), doc.Staff().FindLongChunkById(id));
    EXPECT_EQ(second->GetGlissIn(), doc.Staff().FindLongChunkById(id));
}

TEST(Glissando, APastedGlissandoJoinsThePastedNotes)
{
    GlissDocument doc;
    CNoteChunk* first = doc.AddNoteAt(0, 4000);
    CNoteChunk* second = doc.AddNoteAt(0, 20000);
    CNoteChunk* copyFirst = doc.AddNoteAt(2, 4000);
    CNoteChunk* copySecond = doc.AddNoteAt(2, 20000);
    CGlissChunkData* gliss = doc.AddGliss(first, second);
    for (const bool withSecond : {true, false}) {
        SCOPED_TRACE(withSecond);
        // Maps the id of each copied note to the id of its pasted counterpart. In the second round
        // the second note has no entry, as when only the first note was copied.
        CPasteMap map{{first->GetId(), copyFirst->GetId()}};
        if (withSecond)
            map[second->GetId()] = copySecond->GetId();
        doc.Transaction().Begin(44000);
        const std::uint32_t id = gliss->PasteCopy(&doc.Staff(), doc.Transaction(), map, {}, 0);
        doc.Transaction().End();
        auto* copy = dynamic_cast<CGlissChunkData*>(doc.Staff().FindLongChunkById(id));
        ASSERT_NE(copy, nullptr);
        // Pasting adds the glissando's own id to the map as well, pointing to the new copy.
        EXPECT_EQ(map[gliss->GetId()], id);
        EXPECT_EQ(copy->GetFirstNote(), copyFirst);
        // A note without an entry leaves that end empty; the copy must not fall back on the
        // original second note.
        EXPECT_EQ(copy->GetSecondNote(), withSecond ? copySecond : nullptr);
        // Takes the copy out again so that copyFirst has no outgoing glissando when the next round
        // pastes.
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(copyFirst->GetGlissOut(), nullptr);
    }
}

TEST(Glissando, NotesInAnotherStaffTakeTheGlissandoAlongAndSplitNotesDeleteIt)
{
    GlissDocument doc(2, 2);
    CNoteChunk* a = doc.AddNoteAt(0, 4000, 32772, 1);
    CNoteChunk* b = doc.AddNoteAt(1, 4000, 32772, 1);
    CNoteChunk* c = doc.AddNoteAt(1, 9000, 32772, 0);
    // Both glissandi start in staff 0. This one has both notes in staff 1 and can follow them; the
    // next runs from staff 1 to staff 0, so no single staff holds both its notes.
    const std::uint32_t moved = doc.AddGliss(a, b, 0)->GetId();
    const std::uint32_t split = doc.AddGliss(b, c, 0)->GetId();
    // Undoing the deletion gives the glissando back both its notes, the one in the other staff too.
    doc.CheckGlissUndoRedo([&] { doc.Staff(0).FindLongChunkById(split)->MoveToStaffWithUndo(doc.Transaction()); });
    doc.CheckGlissUndoRedo([&] { doc.Staff(0).FindLongChunkById(moved)->MoveToStaffWithUndo(doc.Transaction()); });
    EXPECT_EQ(doc.Staff(0).GetSpanningCount(), 0);
    ASSERT_EQ(doc.Staff(1).GetSpanningCount(), 1);
    EXPECT_EQ(doc.Staff(1).GetSpanning(0)->GetId(), moved);
    // The outgoing link of b belonged to the split glissando, so deleting that one must have
    // cleared it.
    EXPECT_EQ(b->GetGlissOut(), nullptr);
}

class GlissDrawing : public PieceDrawing {
protected:
    GlissDocument doc;
};

TEST_F(GlissDrawing, EachPieceDrawsItsPartOfTheLineBetweenTheHeads)
{
    Begin();
    CNoteChunk* first = doc.AddNoteAt(0, 20000, 32770);
    CNoteChunk* second = doc.AddNoteAt(1, 8000, 32778);
    first->SetLeftColumn(false);
    CGlissChunkData* gliss = doc.AddGliss(first, second);
    ASSERT_EQ(gliss->GetSegments().size(), 2u);
    for (std::size_t n : {0u, 1u}) {
        SCOPED_TRACE(n);
        auto* piece = static_cast<CGlissChunk*>(gliss->GetSegments()[n]);
        CLayoutRect& rect = LayOut(*piece);
        EXPECT_EQ(rect.x1, kMeasureX + piece->GetBeginX());
        EXPECT_EQ(rect.x2, kMeasureX + piece->GetEndX());
        piece->Draw(painter, rect, 0x08, 0);
        // Drawn() has to hand over just what was drawn since its last call, because the expected
        // line is drawn with the same painter and compared below.
        const auto drawn = Drawn();
        EXPECT_FALSE(drawn.empty());
        // The first head right of its stem: the line starts 1.3 spacings (468) right of the stem; the second head
        // left of its stem: it ends 1.3 spacings before the second stem; one step below each head.
        painter.DrawGlissando(468 + rect.x1 - piece->GetLengthBefore(), (kOwn | 32770) * 256 - 256,
                              piece->GetLengthAfter() + rect.x2 - 468, (kOwn | 32778) * 256 - 256, rect.x1, rect.x2);
        EXPECT_EQ(drawn, Drawn());
    }
    // A piece of a glissando that lost its note draws nothing.
    CLongChunk* piece = gliss->GetSegments().front();
    second->DeleteNow();
    LayOut(*piece);
    piece->Draw(painter, pool[list.back()], 0x08, 0);
    EXPECT_TRUE(Drawn().empty());
}

}  // namespace

namespace {

// A part's refresh builds a glissando just before the earlier of its notes' columns is refreshed.
TEST(GlissandoFirstColumn, IsTheEarlierColumnOfTheTwoNotes)
{
    GlissDocument doc;
    CNoteChunk* early = doc.AddNoteAt(1, 4000, 32770);
    CNoteChunk* late = doc.AddNoteAt(2, 4000, 32776);
    EXPECT_EQ(doc.AddGliss(early, late)->GetFirstColumnBuilt(), 1);
    CNoteChunk* lateToo = doc.AddNoteAt(2, 9000, 32770);
    CNoteChunk* earlyToo = doc.AddNoteAt(1, 9000, 32776);
    // The first note is in column 2 and the second in column 1, so the result is the smaller
    // column and not the first note's. It holds although a backward glissando gets no pieces.
    EXPECT_EQ(doc.AddGliss(lateToo, earlyToo)->GetFirstColumnBuilt(), 1) << "a backward glissando";
}

}  // namespace
