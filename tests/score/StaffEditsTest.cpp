/*
 * Runs the editing commands of a staff on small scores: deleting, clearing, resetting keys and
 * clefs, showing and hiding, beaming, and pasting. Most tests build a document, pass the edit and
 * its expectations to CheckEdit as two lambdas, and look at the measures by column and staff.
 * CheckEdit leaves the edit applied, so a later Undo or a second edit in the same test starts from
 * the edited state. Clef and key checks often compare pointers, because measures that inherit a
 * signature refer to the very chunk that starts it.
 */
#include <gtest/gtest.h>

#include "midi/MidiInstrument.h"
#include "notation/BeamChunkData.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "core/TypeTags.h"
#include "tests/score/EditFixture.h"
#include "undo/MeasureOperations.h"
#include "undo/StaffOperations.h"

namespace {

using namespace edittest;

// A part whose staves have the given ossia kinds and connection flags; every staff's first measure holds a clef
// and an event, so that deleting and clearing have content to take.
struct OssiaPart {
    // One staff is made per kind. The clef goes into column 0 and the event into column 1, so the
    // part needs at least two columns.
    explicit OssiaPart(const std::vector<std::int32_t>& kinds, int columns = 2) : doc(static_cast<int>(kinds.size()), columns)
    {
        for (std::size_t s = 0; s < kinds.size(); ++s) {
            CStaff& staff = doc.StaffAt(static_cast<int>(s));
            staff.SetOssiaKind(kinds[s]);
            // Each staff gets a flag word of its own, 0x100, 0x101 and so on, so that flags
            // restored to the wrong staff would show.
            staff.SetConnectionFlags(0x100 + static_cast<std::uint32_t>(s));
            doc.AddClef(0, 0, CClefChunk::kBass, static_cast<int>(s));
            doc.AddVoice(doc.AddEvent(1, 8192, static_cast<int>(s)), 0);
        }
    }
    EditDocument doc;
};

TEST(StaffEdits, DeletingAMainStaffTakesItsOssiaStavesAndUndoBringsAllBackWithTheirFlags)
{
    using K = CStaff::OssiaKind;
    // Staves 0, 1 and 3 belong to the main staff at index 2. Staff 4 is a main staff itself, so it
    // alone survives, and it moves from index 4 to 0.
    OssiaPart fixture({K::kOssiaAbove, K::kOssiaAbove, K::kMainStaff, K::kOssiaBelow, K::kMainStaff});
    EditDocument& doc = fixture.doc;
    // The id is taken before the edit, since the index no longer identifies the staff afterwards.
    const std::uint32_t survivor = doc.StaffAt(4).GetId();
    doc.CheckEdit([&] { doc.StaffAt(2).DeleteWithUndo(doc.Transaction()); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetStaffCount(), 1);
                      EXPECT_EQ(doc.StaffAt(0).GetId(), survivor);
                  });
    // The whole-state comparison covers the staves' connection flags; check them by name once more.
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_EQ(doc.Grid().GetStaffCount(), 5);
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(doc.StaffAt(s).GetConnectionFlags(), 0x100u + static_cast<std::uint32_t>(s)) << s;
    EXPECT_EQ(doc.StaffAt(1).GetOssiaKind(), CStaff::kOssiaAbove);
    EXPECT_EQ(doc.StaffAt(3).GetOssiaKind(), CStaff::kOssiaBelow);
}

TEST(StaffEdits, DeletingAnOssiaStaffLeavesItsMainStaff)
{
    OssiaPart fixture({CStaff::kMainStaff, CStaff::kOssiaBelow});
    EditDocument& doc = fixture.doc;
    const std::uint32_t main = doc.StaffAt(0).GetId();
    // Deletion spreads from a main staff to its ossia staves but not the other way, so taking
    // staff 1 leaves staff 0.
    doc.CheckEdit([&] { doc.StaffAt(1).DeleteWithUndo(doc.Transaction()); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetStaffCount(), 1);
                      EXPECT_EQ(doc.StaffAt(0).GetId(), main);
                  });
}

TEST(StaffEdits, ClearingAMainStaffClearsTheOssiaStaffAboveItEvenWhenThatIsTheFirstStaff)
{
    OssiaPart fixture({CStaff::kOssiaAbove, CStaff::kMainStaff, CStaff::kMainStaff});
    EditDocument& doc = fixture.doc;
    // The ossia staff is at index 0 with nothing above it. A search upwards from the main staff
    // that stopped before index 0 would leave its music in place.
    doc.CheckEdit([&] { doc.StaffAt(1).ClearWithUndo(doc.Transaction()); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetStaffCount(), 3) << "the staves stay";
                      // Both staves are emptied and hidden in both columns, although each had a
                      // clef in column 0 and an event in column 1.
                      for (int s : {0, 1}) {
                          for (int k = 0; k < 2; ++k) {
                              EXPECT_TRUE(doc.At(k, s).GetChunks().empty()) << s << "/" << k;
                              EXPECT_FALSE(doc.At(k, s).IsVisible()) << s << "/" << k;
                          }
                      }
                      EXPECT_EQ(doc.At(1, 2).GetChunks().size(), 1u) << "the other main staff keeps its music";
                      EXPECT_TRUE(doc.At(1, 2).IsVisible());
                  });
}

TEST(StaffEdits, ResettingTheKeyTakesTheFirstVisibleMeasuresKeyOrNone)
{
    struct Case {
        const char* name;
        bool withKey;
        std::uint8_t count;
        std::uint8_t mode;
    };
    for (const Case c : {Case{"no key", false, 0, 128}, Case{"two sharps", true, 2, CKeySignatureChunk::kSharps}}) {
        SCOPED_TRACE(c.name);
        EditDocument doc(1, 3);
        // With column 0 hidden, column 1 is the first visible measure. Its two sharps must win
        // over the three flats in column 2.
        doc.At(0).SetVisible(false);
        if (c.withKey) {
            doc.AddKey(1, 2, CKeySignatureChunk::kSharps);
            doc.AddKey(2, 3, CKeySignatureChunk::kFlats);
        }
        doc.CheckEdit([&] { doc.StaffAt(0).ResetKeySignatureWithUndo(doc.Transaction()); },
                      [&] {
                          // The resulting key starts in column 0 even though that measure is
                          // hidden, because the key has to reach the staff from its very
                          // beginning.
                          const CKeySignatureChunk* key = doc.At(0).GetKeySignature();
                          ASSERT_NE(key, nullptr);
                          EXPECT_TRUE(key->StartsIn(&doc.At(0)));
                          EXPECT_EQ(key->GetCount(), c.count);
                          EXPECT_EQ(key->GetMode(), c.mode);
                          EXPECT_EQ(key->GetCourtesy(), 1);
                          // Comparing pointers shows that the later measures share the one key,
                          // where comparing values would also accept separate equal keys.
                          for (int k = 1; k < 3; ++k)
                              EXPECT_EQ(doc.At(k).GetKeySignature(), key) << "one key for the whole staff";
                      });
    }
}

TEST(StaffEdits, ResettingTheClefKeepsOneClefOfTheFirstVisibleMeasuresTypeOrTreble)
{
    struct Case {
        const char* name;
        bool withClefs;
        std::uint8_t type;
    };
    for (const Case c : {Case{"no clef", false, CClefChunk::kTreble}, Case{"bass first", true, CClefChunk::kBass}}) {
        SCOPED_TRACE(c.name);
        EditDocument doc(1, 3);
        if (c.withClefs) {
            // The alto clef in column 2 must disappear, and the bass clef of the first visible
            // measure must be the one kept.
            doc.AddClef(0, 0, CClefChunk::kBass);
            doc.AddClef(2, 4000, CClefChunk::kAlto);
        } else {
            // Without any clef the staff still has music, and the reset has to put in a treble
            // clef.
            doc.AddVoice(doc.AddEvent(0, 100), 0);
        }
        doc.CheckEdit([&] { doc.StaffAt(0).ResetClefWithUndo(doc.Transaction(), true); },
                      [&] {
                          // Clefs are counted over all three measures, so a leftover in the middle
                          // of a measure is found as well as one at a start.
                          int clefs = 0;
                          for (int k = 0; k < 3; ++k) {
                              for (const CMeasureChunk* chunk : doc.At(k).GetChunks())
                                  clefs += chunk->GetTag() == MakeTag("clef") ? 1 : 0;
                          }
                          EXPECT_EQ(clefs, 1);
                          const CClefChunk* start = doc.At(0).FindClefAtStart();
                          ASSERT_NE(start, nullptr);
                          EXPECT_EQ(start->GetType(), c.type);
                          // Measure 2 has no clef of its own after the reset; its start clef is
                          // the pointer handed on from measure 0.
                          EXPECT_EQ(doc.At(2).GetStartClef(), start) << "the chain carries it on";
                      });
    }
}

TEST(StaffEdits, RepeatedKeySignaturesAndClefsAreRemoved)
{
    EditDocument doc(1, 4);
    doc.AddKey(0, 2, CKeySignatureChunk::kSharps);
    doc.AddKey(1, 2, CKeySignatureChunk::kSharps);
    // This key has the same count as the one before it but another mode, so a comparison by count
    // alone would remove it wrongly.
    doc.AddKey(2, 2, CKeySignatureChunk::kFlats);
    doc.AddClef(0, 0, CClefChunk::kBass);
    doc.AddClef(1, 0, CClefChunk::kBass);
    // Column 2 has no clef, so the treble clef is compared with the bass clef inherited across it.
    doc.AddClef(3, 0, CClefChunk::kTreble);
    doc.CheckEdit(
        [&] {
            doc.StaffAt(0).RemoveUselessKeySignatures(doc.Transaction());
            doc.StaffAt(0).RemoveUselessClefs(doc.Transaction());
        },
        [&] {
            EXPECT_EQ(doc.At(1).GetKeySignature(), doc.At(0).GetKeySignature()) << "the repeat went";
            EXPECT_TRUE(doc.At(2).KeySignatureStartsHere()) << "another mode stays";
            // Measure 1 held only repeats, a key and a clef, and ends without chunks.
            EXPECT_TRUE(doc.At(1).GetChunks().empty());
            EXPECT_EQ(doc.At(1).GetStartClef(), doc.At(0).FindClefAtStart());
            ASSERT_NE(doc.At(3).FindClefAtStart(), nullptr) << "a change of clef stays";
            EXPECT_TRUE(doc.StaffAt(0).IsClefLinking());
        });
}

TEST(StaffEdits, ClefLinkingGovernsTheChain)
{
    EditDocument doc(1, 3);
    CClefChunk* bass = doc.AddClef(0, 0, CClefChunk::kBass);
    CStaff& staff = doc.StaffAt(0);
    // Clearing removes the references between measures but leaves the clef itself in measure 0, so
    // the chain can be rebuilt later.
    staff.ClearClefLinks();
    EXPECT_EQ(doc.At(2).GetStartClef(), nullptr);
    // With linking off, both RelinkClefs and PropagateClefs must leave the cleared references
    // alone.
    staff.SetClefLinking(false);
    staff.RelinkClefs();
    staff.PropagateClefs();
    EXPECT_EQ(doc.At(2).GetStartClef(), nullptr) << "nothing while linking is off";
    // EnableClefLinking does more than set the switch: it also rebuilds the chain, so no relink
    // call is needed before the checks.
    staff.EnableClefLinking();
    EXPECT_TRUE(staff.IsClefLinking());
    EXPECT_EQ(doc.At(2).GetStartClef(), bass);
    EXPECT_EQ(doc.At(2).GetEndClef(), bass);
}

TEST(StaffEdits, RemovingAMeasureEntryKeepsOrCompactsTheVector)
{
    struct Case {
        bool keepSlot;
        int count;
    };
    // The staff starts with entries a, b, empty, d. Keeping the slot leaves a, empty, empty, d and
    // a count of 4; compacting leaves a, d and a count of 2.
    for (const Case c : {Case{true, 4}, Case{false, 2}}) {
        CStaff staff(1);
        // The measures live on the stack, so the staff refers to them without owning them.
        CMeasure a(10), b(11), d(13);
        staff.SetMeasureAt(0, &a);
        staff.SetMeasureAt(1, &b);
        staff.SetMeasureAt(3, &d);  // entry 2 stays empty
        EXPECT_EQ(staff.RemoveMeasureAt(1, c.keepSlot), &b);
        EXPECT_EQ(staff.GetMeasureCount(), c.count) << "compacting drops every empty entry, not only the one taken";
        EXPECT_EQ(staff.GetMeasure(0), &a);
        EXPECT_EQ(staff.GetMeasure(c.keepSlot ? 3 : 1), &d);
        // An index past the end answers null in both modes instead of failing.
        EXPECT_EQ(staff.RemoveMeasureAt(9, c.keepSlot), nullptr);
    }
}

TEST(StaffEdits, AnOssiaStaffWithoutOssiaPiecesIsEmptiedAndHidden)
{
    EditDocument doc(2, 2);
    doc.StaffAt(1).SetOssiaKind(CStaff::kOssiaBelow);
    // The ossia staff gets a clef in column 0 and music in column 1, so the two measures show what
    // the update keeps and what it takes.
    doc.AddClef(0, 0, CClefChunk::kBass, 1);
    doc.AddVoice(doc.AddEvent(1, 4000, 1), 0);
    COperationTransaction& t = doc.Transaction();
    t.Begin(44139);
    // For a main staff the call has nothing to do and answers true, which does not mean that
    // something changed.
    EXPECT_TRUE(doc.StaffAt(0).UpdateOssiaMeasures(t)) << "a main staff answers true";
    EXPECT_TRUE(doc.StaffAt(1).UpdateOssiaMeasures(t));
    t.End();
    EXPECT_FALSE(doc.At(0, 1).IsVisible());
    EXPECT_FALSE(doc.At(1, 1).IsVisible());
    EXPECT_TRUE(doc.At(1, 1).GetChunks().empty());
    // The music of column 1 goes, while the clef in column 0 stays in its now hidden measure.
    ASSERT_EQ(doc.At(0, 1).GetChunks().size(), 1u) << "clefs stay";
    EXPECT_TRUE(doc.At(0, 0).IsVisible()) << "the main staff is untouched";
}

TEST(StaffEdits, LeadingSignaturesMoveToAHiddenFirstMeasureAndAVisibleOneChangesNothing)
{
    EditDocument doc(1, 3);
    doc.AddClef(1, 0, CClefChunk::kBass);
    doc.AddKey(1, 3, CKeySignatureChunk::kFlats);
    // In the first half every measure is visible, so there is nowhere to move the signatures and
    // the state must come out equal to this one.
    const WholeState before = doc.State();
    doc.Transaction().Begin(44113);
    doc.StaffAt(0).MoveLeadingSignaturesWithUndo(doc.Transaction());
    // Whatever the call begins it must also end, or the End below would not close the step opened
    // here.
    EXPECT_EQ(doc.Transaction().GetDepth(), 1) << "the nesting is as it was";
    doc.Transaction().End();
    EXPECT_EQ(doc.State(), before);

    // With columns 0 and 1 hidden, the clef and key that start in column 1 have to move to column
    // 0.
    doc.At(0).SetVisible(false);
    doc.At(1).SetVisible(false);
    doc.CheckEdit([&] { doc.StaffAt(0).MoveLeadingSignaturesWithUndo(doc.Transaction()); },
                  [&] {
                      ASSERT_NE(doc.At(0).FindClefAtStart(), nullptr);
                      EXPECT_EQ(doc.At(0).FindClefAtStart()->GetType(), CClefChunk::kBass);
                      ASSERT_TRUE(doc.At(0).KeySignatureStartsHere());
                      EXPECT_EQ(doc.At(0).GetKeySignature()->GetCount(), 3);
                      // Column 1 no longer starts a key of its own and refers to the one now
                      // starting in column 0.
                      EXPECT_EQ(doc.At(1).GetKeySignature(), doc.At(0).GetKeySignature());
                  },
                  44113);
}

TEST(StaffEdits, FirstVisibleParametersGoToTheMeasuresBeforeIt)
{
    EditDocument doc(1, 3);
    doc.At(0).SetVisible(false);
    // Three different values go into the first visible measure, so that two parameters swapped in
    // copying would be noticed.
    doc.At(1).SetParam(CMeasure::kSpaceAbove, 111);
    doc.At(1).SetParam(CMeasure::kSpaceBelow, 222);
    doc.At(1).SetParam(CMeasure::kStaffSpacing, 333);
    doc.CheckEdit([&] { doc.StaffAt(0).CopyFirstVisibleParamsWithUndo(doc.Transaction()); },
                  [&] {
                      EXPECT_EQ(doc.At(0).GetParam(CMeasure::kSpaceAbove), 111);
                      EXPECT_EQ(doc.At(0).GetParam(CMeasure::kSpaceBelow), 222);
                      EXPECT_EQ(doc.At(0).GetParam(CMeasure::kStaffSpacing), 333);
                      EXPECT_EQ(doc.At(2).GetParam(CMeasure::kSpaceAbove), CMeasure::kDefaultSpace) << "after it: kept";
                  });
}

TEST(StaffEdits, ShowingAndHidingRangesOfMeasures)
{
    EditDocument doc(1, 4);
    doc.CheckEdit([&] { doc.StaffAt(0).HideAllMeasuresWithUndo(doc.Transaction()); },
                  [&] {
                      for (int k = 0; k < 4; ++k)
                          EXPECT_FALSE(doc.At(k).IsVisible()) << k;
                  });
    // This edit starts from the all-hidden state the first one left, so the measures visible
    // afterwards are the ones this call showed.
    doc.CheckEdit(
        [&] {
            // Both ranges include their last index: measures 1 and 2 are shown, and measures 2 and
            // 3 get the spacing 700.
            doc.StaffAt(0).ShowMeasuresWithUndo(doc.Transaction(), 1, 2, true);
            doc.StaffAt(0).SetMeasureParamWithUndo(doc.Transaction(), 700, 2, 3);
        },
        [&] {
            const bool shown[] = {false, true, true, false};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(doc.At(k).IsVisible(), shown[k]) << k;
            EXPECT_EQ(doc.At(1).GetChunks().size(), 1u) << "a default rest";
            EXPECT_EQ(doc.At(1).GetParam(CMeasure::kStaffSpacing), CMeasure::kDefaultStaffSpacing);
            // Measure 3 takes the new spacing although it stays hidden, so the parameter does not
            // depend on visibility.
            EXPECT_EQ(doc.At(3).GetParam(CMeasure::kStaffSpacing), 700);
        });
}

TEST(StaffEdits, ContentMovesToAnotherStaff)
{
    EditDocument doc(2, 2);
    doc.AddVoice(doc.AddEvent(1, 4000, 0), 0);
    doc.AddClef(0, 0, CClefChunk::kBass, 0);
    // The move takes no transaction, so the result is checked directly and there is no undo to
    // test.
    doc.StaffAt(0).MoveContentTo(doc.StaffAt(1));
    EXPECT_TRUE(doc.At(0, 0).GetChunks().empty());
    EXPECT_TRUE(doc.At(1, 0).GetChunks().empty());
    EXPECT_EQ(doc.At(1, 1).GetChunks().size(), 1u);
    ASSERT_NE(doc.At(0, 1).FindClefAtStart(), nullptr);
    // Measure 1 of the target received only the event; its start clef comes from the clef that
    // arrived in measure 0.
    EXPECT_EQ(doc.At(1, 1).GetStartClef(), doc.At(0, 1).FindClefAtStart()) << "the target relinks its chain";
}

TEST(StaffEdits, VoicesAreFoundAndDeleted)
{
    EditDocument doc(1, 2);
    CVerticalEventChunk* event = doc.AddEvent(0, 1000);
    // Both rests share one event, so deleting voice 1 has to take a slot out of the event and
    // leave the event with voice 0.
    for (int slot : {0, 1})
        ASSERT_TRUE(event->AddVoiceChunk(new CRestChunk(doc.NewId()), slot));
    EXPECT_TRUE(doc.StaffAt(0).HasVoice(0));
    EXPECT_TRUE(doc.StaffAt(0).HasVoice(1));
    EXPECT_FALSE(doc.StaffAt(0).HasVoice(2));
    // Voice 7 lies past the four voices a staff stores, and asking for it answers false as an
    // unused voice does.
    EXPECT_FALSE(doc.StaffAt(0).HasVoice(7));
    doc.CheckEdit([&] { doc.StaffAt(0).DeleteVoice(doc.Transaction(), nullptr, nullptr, 1); },
                  [&] {
                      EXPECT_TRUE(doc.StaffAt(0).HasVoice(0));
                      EXPECT_FALSE(doc.StaffAt(0).HasVoice(1));
                  });
}

// A selected (or not) chord of one note in voice slot `slot` of a new event.
CStemChunk* AddChord(EditDocument& doc, std::int32_t position, std::int32_t code, int slot = 0, bool grace = false,
                     bool selected = true)
{
    // The chord goes into column 0. The event takes the stem over, and the pointer returned stays
    // useful for looking at the stem after the edit.
    CVerticalEventChunk* event = doc.AddEvent(0, position);
    event->SetGrace(grace);
    auto* stem = new CStemChunk(doc.NewId(), code, 0);
    stem->AddNote(doc.NewId(), 0x80000 | 32772);
    // ASSERT_TRUE works only in functions returning void, so a refused slot is reported here and
    // the helper goes on.
    EXPECT_TRUE(event->AddVoiceChunk(stem, slot));
    if (selected)
        stem->Select();
    doc.At(0).UpdateVerticalEvents();
    return stem;
}

TEST(StaffEdits, BeamingSelectedStemsTakesOnlyShortNotesOfTheVoiceAndGraceState)
{
    // The second argument is the position and the third the note value: 4 is a quarter, 5 an
    // eighth and 6 a sixteenth.
    EditDocument doc(1, 1);
    CStemChunk* eighth = AddChord(doc, 1000, 5);
    CStemChunk* quarter = AddChord(doc, 5000, 4);
    CStemChunk* otherVoice = AddChord(doc, 9000, 5, 1);
    CStemChunk* grace = AddChord(doc, 13000, 5, 0, true);
    CStemChunk* sixteenth = AddChord(doc, 17000, 6);
    CStemChunk* unselected = AddChord(doc, 21000, 5, 0, false, false);
    // The call asks for voice 0 and no grace notes. The first eighth and the sixteenth qualify, so
    // their beam reaches from 1000 to 17000 across the chords it skips.
    doc.CheckEdit([&] { doc.StaffAt(0).BeamSelectedStems(doc.Transaction(), 0, false); },
                  [&] {
                      CBeamChunkData* beam = eighth->GetBeam();
                      ASSERT_NE(beam, nullptr);
                      EXPECT_EQ(sixteenth->GetBeam(), beam);
                      EXPECT_EQ(beam->GetStemCount(), 2);
                      // Each of these fails one condition only: the quarter is too long, and the
                      // others differ in voice, grace state or selection.
                      for (const CStemChunk* left : {quarter, otherVoice, grace, unselected})
                          EXPECT_EQ(left->GetBeam(), nullptr);
                  },
                  44016);
}

TEST(StaffEdits, UnbeamingAnswersWhetherTheSelectionWasOneBeam)
{
    EditDocument doc(1, 1);
    CStemChunk* a = AddChord(doc, 1000, 5);
    CStemChunk* b = AddChord(doc, 9000, 5);
    auto* beam = new CBeamChunkData(doc.NewId());
    beam->SetStaff(&doc.StaffAt(0));
    beam->AddStem(a);
    beam->AddStem(b);
    // The result is captured by reference, because the edit runs inside a lambda that returns
    // nothing.
    bool answer = false;
    doc.CheckEdit([&] { answer = doc.StaffAt(0).UnbeamSelectedStems(doc.Transaction()); },
                  [&] {
                      EXPECT_EQ(a->GetBeam(), nullptr);
                      EXPECT_EQ(b->GetBeam(), nullptr);
                  },
                  44016);
    EXPECT_TRUE(answer);
    AddChord(doc, 20000, 5);  // selected without a beam
    doc.Transaction().Begin(44016);
    // The first two chords have lost their beam by now and the new one never had any, so the
    // selection does not make up one beam.
    EXPECT_FALSE(doc.StaffAt(0).UnbeamSelectedStems(doc.Transaction()));
    doc.Transaction().End();
}

TEST(StaffOperations, VoiceProgramAndRecognitionRectangleUndoAndRedo)
{
    EditDocument doc(1, 1);
    CStaff& staff = doc.StaffAt(0);
    // Voice 2 starts with a program of its own and voice 1 without, so the two operations below
    // cover clearing an override and setting one.
    staff.SetVoiceProgram(2, 40);
    CChunkRef ref;
    ref.CopyWithTag(3, 10, 20, 30, 40);
    doc.CheckEdit(
        [&] {
            doc.Transaction().Add(std::make_unique<COpStaffVoiceInstr>(&staff, 2, 255));
            doc.Transaction().Add(std::make_unique<COpStaffVoiceInstr>(&staff, 1, 17));
            doc.Transaction().Add(std::make_unique<COpMeasureRecogRect>(&doc.At(0), ref));
        },
        [&] {
            EXPECT_FALSE(staff.FindInstrument(2)->HasProgramOverride()) << "255: back to the template's program";
            EXPECT_EQ(staff.FindInstrument(1)->GetProgram(), 17);
            EXPECT_EQ(doc.At(0).GetChunkRef(), ref);
        });
    // The three operations form one step, so a single Undo restores program 40, removes the
    // override of voice 1 and empties the rectangle.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(staff.FindInstrument(2)->GetProgram(), 40);
    EXPECT_FALSE(staff.FindInstrument(1)->HasProgramOverride());
    EXPECT_TRUE(doc.At(0).GetChunkRef().IsEmpty());
}

}  // namespace

namespace {

TEST(StaffEdits, PastingAStaffIntoAnExistingMeasureAddsNoColumn)
{
    EditDocument doc(1, 2);
    CStaff& target = doc.StaffAt(0);
    // The target's flags, template index and name all differ from the source's or are set
    // explicitly, so that any of them overwritten by the paste would show.
    target.SetConnectionFlags(0x17);
    target.SetTemplateIndex(3);
    target.SetName("Flute");
    CPart* fragment = doc.AddPart(1, 1);
    CStaff& source = *fragment->GetSystemManager()->GetStaff(0);
    source.SetConnectionFlags(0x307);
    source.SetName("Copied");
    source.GetInstrument(0)->SetProgram(33);
    std::map<std::uint32_t, std::uint32_t> map;
    // Column 1 exists already, so the paste goes into it and the grid keeps its two columns. The
    // instrument comes across, while the target keeps its name, flags and template.
    doc.CheckEdit([&] { source.PasteInto(&target, doc.Transaction(), map, 1, 0); },
                  [&] {
                      EXPECT_EQ(doc.Grid().GetSystemCount(), 2);
                      EXPECT_EQ(target.FindInstrument(0)->GetProgram(), 33);
                      EXPECT_EQ(target.GetConnectionFlags(), 0x17u);
                      EXPECT_EQ(target.GetTemplateIndex(), 3);
                      EXPECT_EQ(target.CopyName(), "Flute");
                  });
    // Indexing the map inserts 0 for a missing id, so a mapping the paste forgot would fail this
    // comparison.
    EXPECT_EQ(map[source.GetId()], target.GetId());
}

TEST(StaffEdits, PastingAStaffWithoutATargetMeasureAddsAColumnShapedLikeTheCopy)
{
    EditDocument doc(1, 1);
    CPart* fragment = doc.AddPart(1, 1);
    CSystem& copied = *fragment->GetSystemManager()->GetSystem(0);
    copied.SetWidth(5000);
    // Each parameter gets a value that depends on its kind, 7 plus the kind, so that a value
    // copied to the wrong kind is caught.
    for (int kind = CSystem::kLineMargin; kind <= CSystem::kNameOffset; ++kind)
        copied.SetParam(kind, 7 + kind);
    CStaff& source = *fragment->GetSystemManager()->GetStaff(0);
    CMidiInstrument* instrument = source.GetInstrument(2);
    instrument->SetChannel(9);
    instrument->SetPort(2);
    instrument->SetTransposition(-12);
    instrument->SetLocked(true);
    instrument->SetPercussion(true);
    std::map<std::uint32_t, std::uint32_t> map;
    doc.Transaction().Begin(44000);
    // Column -1 names no existing measure, so a new column is added behind the only one.
    source.PasteInto(&doc.StaffAt(0), doc.Transaction(), map, -1, 0);
    // Without a target staff the paste must do nothing; the count of 2 below shows that it added
    // no third column.
    source.PasteInto(nullptr, doc.Transaction(), map, 0, 0);
    doc.Transaction().End();
    ASSERT_EQ(doc.Grid().GetSystemCount(), 2);
    EXPECT_EQ(doc.Column(1).GetWidth(), 5000);
    for (int kind = CSystem::kLineMargin; kind <= CSystem::kNameOffset; ++kind)
        EXPECT_EQ(doc.Column(1).GetParam(kind), 7 + kind) << kind;
    // The settings were made for voice 2 and must arrive in the same voice of the target.
    const CMidiInstrument* into = doc.StaffAt(0).FindInstrument(2);
    ASSERT_NE(into, nullptr);
    EXPECT_EQ(into->GetChannel(), 9);
    EXPECT_EQ(into->GetPort(), 2);
    EXPECT_EQ(into->GetTransposition(), -12);
    EXPECT_TRUE(into->IsLocked());
    EXPECT_TRUE(into->IsPercussion());
}

}  // namespace
