// The MIDI clipboard: copying selected events, deleting them, and pasting in the three modes, with undo.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "MidiFixture.h"
#include "score/ScoreSyncObject.h"
#include "midi/MidiClipboard.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiSignatureEvents.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace miditest;

namespace {

// Two tracks over four 4/4 systems of 480 ticks, with the instruments of channels 1 and 2.
struct CClipDoc : CInstrumentDoc {
    CClipDoc()
    {
        // The base document has track 0, the master, and track 1, so the new one is track 2. It
        // gets a measure for each system because At finds a measure by the index of its system.
        part->AppendTrack(std::make_unique<CMidiTrack>(midi->NextObjectId(), part, false));
        for (int s = 0; s < part->GetSystemCount(); ++s)
            part->GetTrack(2)->AppendMeasure(std::make_unique<CMidiMeasure>(midi->NextObjectId()), part->GetSystem(s));
    }
    CMidiMeasure* At(int track, int system) const { return part->GetTrack(track)->GetMeasureByIndex(system); }
    // The start counts from the measure: 420 in system 1 is tick 900. SetNoteLength runs once the
    // note is in its measure and splits it at a barline into tied pieces. The selection state is
    // set on the first piece alone.
    CMidiNote* Note(int track, int system, std::int32_t start, std::int32_t length, int pitch,
                    bool selected = false)
    {
        auto* note = new CMidiNote(midi->NextObjectId(), pitch, 64, start, length);
        At(track, system)->AddEvent(note);
        note->SetInstrument(track == 1 ? first : second);
        part->GetTrack(track)->SetNoteLength(note, length);
        note->SetState(selected ? 1 : 0);
        return note;
    }
    // Copies two selected notes of track 1 (pitches 60 and 62, at 0 and `second`) and clears the selection.
    void CopyTwoNotes(std::int32_t second)
    {
        // The parameter second is a start tick and hides the instrument of the same name. The
        // selection is cleared after the copy, since a copy with nothing selected fails.
        Note(1, 0, 0, 60, 60, true);
        Note(1, 0, second, 60, 62, true);
        ASSERT_TRUE(clipboard.CopySelection(part));
        part->SetStateAll(0, true);
    }
    // The notes of a track as "start+length:pitch", first pieces only, by start and then pitch.
    std::string Notes(int track) const
    {
        // The tuple puts the pitch before the length to get the order of the sort, while the text
        // has the length first. Each note is followed by a space, so the expected strings end in
        // one.
        std::vector<std::tuple<int, int, int>> notes;
        const CMidiTrack* t = part->GetTrack(track);
        for (int m = 0; m < t->GetMeasureCount(); ++m)
            for (const CMidiTrackEvent* event : t->GetMeasureByIndex(m)->GetEvents())
                if (const auto* note = dynamic_cast<const CMidiNote*>(event); note && !note->GetPreviousPiece())
                    notes.emplace_back(note->GetAbsoluteTime(), note->GetPitch(), note->GetTiedChainDuration(0));
        std::sort(notes.begin(), notes.end());
        std::string text;
        for (const auto& [start, pitch, length] : notes)
            text += std::to_string(start) + "+" + std::to_string(length) + ":" + std::to_string(pitch) + " ";
        return text;
    }
    // Runs an operation and checks that it made one step that undo and redo take back and give again.
    void CheckUndoRedo(const std::string& before, const std::function<bool()>& operation)
    {
        // Steps are counted from here because a test may already have made some, as the cut test
        // does. The document is left in the redone state, so a caller's next checks see the
        // operation's result. A failed ASSERT leaves this method but not the test that called it.
        const std::size_t steps = Stack().GetUndoCount();
        ASSERT_TRUE(operation());
        EXPECT_FALSE(T().IsOpen());
        EXPECT_EQ(Stack().GetUndoCount(), steps + 1);
        const std::string after = EventTable(*midi);
        EXPECT_NE(after, before);
        ASSERT_TRUE(Stack().Undo());
        EXPECT_EQ(EventTable(*midi), before);
        ASSERT_TRUE(Stack().Redo());
        EXPECT_EQ(EventTable(*midi), after);
    }
    CMidiClipboard clipboard;
};

const CMidiPart* ClipPart(const CMidiClipboard& clipboard)
{
    return clipboard.GetContent()->GetPart(0);
}

}  // namespace

TEST(MidiClipboard, CopyingOneNoteGivesAnExtentOfLengthZero)
{
    CClipDoc f;
    EXPECT_TRUE(f.clipboard.IsEmpty());
    f.Note(1, 0, 0, 60, 60);
    EXPECT_FALSE(f.clipboard.CopySelection(f.part)) << "nothing selected";
    EXPECT_TRUE(f.clipboard.IsEmpty());

    // The note is at 480 + 130 = 610 and sounds until 1010, past the barline at 960, so systems 1
    // and 2 are copied and become 0 and 1 of the clipboard. The length runs from the first start
    // to the last start, which is 0 for one note.
    f.Note(1, 1, 130, 400, 62, true);
    ASSERT_TRUE(f.clipboard.CopySelection(f.part));
    EXPECT_FALSE(f.clipboard.IsEmpty());
    EXPECT_EQ(f.clipboard.GetStart(), 130) << "the copied systems start at 0";
    EXPECT_EQ(f.clipboard.GetLength(), 0) << "the note's length does not count";
    EXPECT_EQ(f.clipboard.GetFirstTrack(), 1);
    const CMidiPart* clip = ClipPart(f.clipboard);
    EXPECT_EQ(clip->GetId(), f.part->GetId());
    EXPECT_EQ(clip->GetTrackCount(), 2) << "the master track and the one track with a selection";
    EXPECT_EQ(clip->GetSystemCount(), 2) << "the note's system, and the one it sounds into";
    EXPECT_EQ(f.clipboard.GetContent()->GetInstrumentList().GetCount(), 1) << "only instruments with events";

    f.Note(2, 0, 0, 10, 50);
    ASSERT_TRUE(f.clipboard.CopySelection(f.part)) << "a later copy replaces the content";
    // The first event of this measure is the copied note. Deselecting it leaves the copy nothing
    // to take, and it must fail before it gives up the old content.
    f.At(1, 1)->GetEvent(0)->SetState(0);
    EXPECT_FALSE(f.clipboard.CopySelection(f.part));
    EXPECT_EQ(ClipPart(f.clipboard)->GetTrackCount(), 2) << "a failed copy keeps the previous content";
}

TEST(MidiClipboard, ANoteAcrossABarlineIsCopiedOnceWithItsWholeLength)
{
    CClipDoc f;
    // 80 ticks lie before the barline at 480 and 120 after it. Both pieces are selected below, so
    // a copy made piece by piece would give two notes.
    CMidiNote* note = f.Note(1, 0, 400, 200, 60, true);
    ASSERT_TRUE(note->GetNextPiece());
    note->GetNextPiece()->SetState(1);
    ASSERT_TRUE(f.clipboard.CopySelection(f.part));
    const CMidiTrack* track = ClipPart(f.clipboard)->GetTrack(1);
    int firstPieces = 0;
    for (int m = 0; m < track->GetMeasureCount(); ++m)
        for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents())
            if (const auto* copy = dynamic_cast<const CMidiNote*>(event); copy && !copy->GetPreviousPiece()) {
                ++firstPieces;
                EXPECT_EQ(copy->GetAbsoluteTime(), 400);
                EXPECT_EQ(copy->GetTiedChainDuration(1), 200);
            }
    EXPECT_EQ(firstPieces, 1);
}

TEST(MidiClipboard, ArticulatedNotesAreCopiedWithTheirWrittenValues)
{
    CClipDoc f;
    CMidiNote* note = f.Note(1, 0, 100, 80, 60, true);
    // An articulation has moved, shortened and accented what is heard.
    note->SetTimes(110, 100);
    // In these calls the first value is the one heard and the second the one written: heard at 110
    // for 40 ticks with velocity 110, written at 100 for 80 ticks with velocity 70.
    note->SetLengths(40, 80);
    note->SetVelocities(110, 70, false);
    ASSERT_TRUE(f.clipboard.CopySelection(f.part));
    const auto* copy = dynamic_cast<const CMidiNote*>(ClipPart(f.clipboard)->GetTrack(1)->GetMeasureByIndex(0)->GetEvent(0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetStart(), 100);
    EXPECT_EQ(copy->GetTiedChainDuration(0), 80);
    EXPECT_EQ(copy->GetVelocity(), 70);
    EXPECT_EQ(copy->GetInstrument()->GetList(), &f.clipboard.GetContent()->GetInstrumentList())
        << "the copy plays on the clipboard's own instrument";
}

TEST(MidiClipboard, CutKeepsSelectedProgramChangesAndTheEndOfTrack)
{
    CClipDoc f;
    f.Note(1, 0, 0, 60, 60, true);
    f.Note(1, 1, 0, 60, 64, true);
    f.Note(1, 2, 240, 60, 67);
    auto* change = new CMidiProgramChange(f.midi->NextObjectId());
    f.At(1, 0)->AddEvent(change);
    change->SetInstrument(f.first);
    change->SetState(1);
    // The end of track is made in a transaction of its own, which leaves a step on the undo stack
    // before the cut.
    f.T().Begin(44181);
    f.part->GetTrack(1)->UpdateEndOfTrack(f.T(), false);
    f.T().End();
    CMidiMetaEOT* end = f.part->GetTrack(1)->GetEndOfTrack();
    ASSERT_TRUE(end);
    end->SetState(1);

    const std::string before = EventTable(*f.midi);
    // Two notes, the program change and the end of track are selected, but the cut takes the notes
    // alone. The pointers compared below require the same objects to be in place after the undo
    // and redo.
    f.CheckUndoRedo(before, [&] { return f.clipboard.CutSelection(f.part); });
    EXPECT_EQ(f.Notes(1), "1200+60:67 ");
    EXPECT_EQ(f.At(1, 0)->IndexOfEvent(change), 0) << "the program change stays";
    EXPECT_EQ(f.part->GetTrack(1)->GetEndOfTrack(), end);
    EXPECT_TRUE(end->IsPlaced());
    EXPECT_EQ(f.clipboard.GetTouchedMeasures(), (std::vector<CMidiMeasure*>{f.At(1, 0), f.At(1, 1)}));
    EXPECT_EQ(ClipPart(f.clipboard)->GetTrackCount(), 2) << "the cut copied first";
    // CheckUndoRedo ended with a redo, so this takes back the cut and not the step that made the
    // end of track.
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(f.Notes(1), "0+60:60 480+60:64 1200+60:67 ") << "undo gives the notes back whole";
}

TEST(MidiClipboard, PasteMergeAddsTheCopiesAndListsTheCoveredMeasures)
{
    CClipDoc f;
    f.CopyTwoNotes(120);
    // Counted from start to start, 0 to 120, without the 60 ticks of the last note. Repeated
    // copies are set apart by this distance.
    EXPECT_EQ(f.clipboard.GetLength(), 120);

    const std::string before = EventTable(*f.midi);
    // The first copy gives 960 and 1080, the second 1080 and 1200. The span from 960 to 1200 lies
    // within system 2, so one measure per mapped track is listed.
    f.CheckUndoRedo(before, [&] { return f.clipboard.Paste(f.part, 2, 960, 1, CMidiClipboard::kMerge, false, false); });
    EXPECT_EQ(f.Notes(1), "0+60:60 120+60:62 960+60:60 1080+60:60 1080+60:62 1200+60:62 ")
        << "two copies one clipboard length apart; the second's first note falls on the first's last";
    // Merge lists the measures of the mapped tracks (master first) over the pasted span.
    EXPECT_EQ(f.clipboard.GetTouchedMeasures(), (std::vector<CMidiMeasure*>{f.At(0, 2), f.At(1, 2)}));
}

TEST(MidiClipboard, PasteReplaceClearsTheSpanSplittingNotesAtItsEdges)
{
    CClipDoc f;
    f.CopyTwoNotes(240);
    f.Note(2, 1, 420, 400, 40);  // 900 to 1300: starts before the span [960, 1200] and ends after it
    f.Note(2, 2, 30, 60, 41);    // 990: inside
    f.Note(2, 2, 200, 300, 42);  // 1160 to 1460: starts inside, ends after
    f.Note(2, 3, 0, 10, 43);     // 1440: after

    const std::string before = EventTable(*f.midi);
    f.CheckUndoRedo(before,
                    [&] { return f.clipboard.Paste(f.part, 1, 960, 2, CMidiClipboard::kReplace, false, false); });
    // Note 40 is cut into 900 to 960 and 1200 to 1300, note 41 is gone, and note 42 keeps the part
    // behind the span, 1200 to 1460. The pasted 62 lies 240 after the pasted 60 and so starts
    // right at the span's end.
    EXPECT_EQ(f.Notes(2), "900+60:40 960+60:60 1200+100:40 1200+260:42 1200+60:62 1440+10:43 ");
    EXPECT_EQ(f.Notes(1), "0+60:60 240+60:62 ") << "the source track is not a target";
    EXPECT_FALSE(f.clipboard.GetTouchedMeasures().empty()) << "every mode lists what it touched";
}

TEST(MidiClipboard, PasteInsertShiftsWhatFollowsByTheLength)
{
    CClipDoc f;
    f.CopyTwoNotes(120);
    f.Note(1, 1, 420, 100, 50);  // 900 to 1000: across the position
    f.Note(1, 2, 0, 30, 51);     // 960: at the position
    f.Note(2, 3, 0, 30, 52);     // 1440 on another track: shifts too

    const std::string before = EventTable(*f.midi);
    f.CheckUndoRedo(before, [&] { return f.clipboard.Paste(f.part, 1, 960, 1, CMidiClipboard::kInsert, false, false); });
    // The length is 120. Note 50 is split at 960: 60 ticks stay and the other 40 move to 1080.
    // Note 51 starts right at the position and moves too, from 960 to 1080, where the second
    // copied note also lands.
    EXPECT_EQ(f.Notes(1), "0+60:60 120+60:62 900+60:50 960+60:60 1080+40:50 1080+30:51 1080+60:62 ");
    EXPECT_EQ(f.Notes(2), "1560+30:52 ");
    EXPECT_FALSE(f.clipboard.GetTouchedMeasures().empty());
}

TEST(MidiClipboard, PasteMapsTracksAsTheTargetAllows)
{
    // The clipboard holds pitch 60 from track 1 and 61 from track 2. Starting at track 2 there is
    // room for one of them, and 61 is dropped. With oneTrack both land on track 1. With newTracks
    // the count, master included, goes from 3 to 5 and 60 lands on track 3.
    struct Case {
        const char* name;
        int firstTrack;
        bool oneTrack, newTracks;
        int tracksAfter;
        const char* track1;
        const char* track2;
        const char* track3;
    } cases[] = {
        {"into fewer tracks", 2, false, false, 3, "0+10:60 ", "0+10:70 1440+10:60 ", ""},
        {"one track", 1, true, false, 3, "0+10:60 1440+10:60 1440+10:61 ", "0+10:70 ", ""},
        {"new tracks", 1, false, true, 5, "0+10:60 ", "0+10:70 ", "1440+10:60 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CClipDoc f;
        f.Note(1, 0, 0, 10, 60, true);
        f.Note(2, 0, 0, 10, 61, true);
        ASSERT_TRUE(f.clipboard.CopySelection(f.part));
        EXPECT_EQ(ClipPart(f.clipboard)->GetTrackCount(), 3);
        f.part->SetStateAll(0, true);
        // The copied notes make way for unselected ones, and track 2 gets pitch 70 so that a
        // pasted 61 cannot be mistaken for it. These changes are not undo steps, so the table to
        // compare with is taken after them.
        f.At(1, 0)->GetEvent(0)->Detach(f.At(1, 0), true);
        f.At(2, 0)->GetEvent(0)->Detach(f.At(2, 0), true);
        f.Note(1, 0, 0, 10, 60);
        f.Note(2, 0, 0, 10, 70);

        const std::string before = EventTable(*f.midi);
        f.CheckUndoRedo(before, [&] {
            return f.clipboard.Paste(f.part, 1, 1440, c.firstTrack, CMidiClipboard::kMerge, c.oneTrack, c.newTracks);
        });
        EXPECT_EQ(f.part->GetTrackCount(), c.tracksAfter);
        EXPECT_EQ(f.Notes(1), c.track1);
        EXPECT_EQ(f.Notes(2), c.track2);
        // Notes needs a track that exists, and number 3 is there in the new tracks case alone.
        if (f.part->GetTrackCount() > 3) {
            EXPECT_EQ(f.Notes(3), c.track3);
        }
    }
}

TEST(MidiClipboard, PasteFailsCleanly)
{
    CClipDoc f;
    EXPECT_FALSE(f.clipboard.Paste(f.part, 1, 0, 1, CMidiClipboard::kMerge, false, false)) << "empty clipboard";
    f.Note(1, 0, 0, 10, 60, true);
    // The copy fills the clipboard, so the refusals below come from the count and the position. It
    // makes no undo step itself, as the count of 0 shows.
    ASSERT_TRUE(f.clipboard.CopySelection(f.part));
    EXPECT_FALSE(f.clipboard.Paste(f.part, 0, 0, 1, CMidiClipboard::kMerge, false, false)) << "no copies";
    EXPECT_FALSE(f.clipboard.Paste(f.part, 1, -5, 1, CMidiClipboard::kMerge, false, false)) << "before the start";
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    EXPECT_FALSE(f.T().IsOpen());
}

TEST(MidiClipboard, PasteIntoAnotherDocumentTakesItsInstrumentsAndDivision)
{
    CClipDoc source;
    source.Note(1, 0, 0, 120, 60, true);
    source.Note(1, 0, 240, 60, 62, true);
    ASSERT_TRUE(source.clipboard.CopySelection(source.part));

    CTrackDoc target(1, 2);
    // The source has 480 ticks in a 4/4 bar, 120 to the quarter. At a division of 240 the copied
    // length of 120 has to double.
    ASSERT_TRUE(target.midi->SetDivision(240));
    ASSERT_TRUE(source.clipboard.Paste(target.part, 1, 0, 1, CMidiClipboard::kMerge, false, false));
    const auto* note = dynamic_cast<const CMidiNote*>(target.M(0)->GetEvent(0));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetTiedChainDuration(0), 240) << "a quarter stays a quarter at the new division";
    ASSERT_TRUE(note->GetInstrument());
    EXPECT_EQ(note->GetInstrument()->GetChannel(), 1);
    EXPECT_EQ(note->GetInstrument()->GetList(), &target.midi->GetInstrumentList())
        << "the channel's instrument is made in the target";
    // The instrument was made as part of the paste, so the one undo removes it along with the
    // notes.
    ASSERT_TRUE(target.Stack().Undo());
    EXPECT_EQ(target.midi->GetInstrumentList().GetCount(), 0);
}

TEST(MidiEndOfTrack, UndoingTwoInsertsOnAnEmptyTrackTakesTheEndOfTrackAway)
{
    // The first insert makes an end of track on the barline before the note, in the measure before; the second
    // moves it into the note's measure. Undo must find it where it was made.
    CInstrumentDoc f;
    const std::string before = EventTable(*f.midi);
    // Both inserts share a transaction, so a single undo has to take back the making of the end of
    // track as well as its move.
    f.T().Begin(44093);
    ASSERT_TRUE(InsertNote(f.T(), f.M(2), f.first, 0, 60, 60, 64));
    ASSERT_TRUE(InsertNote(f.T(), f.M(2), f.first, 120, 60, 62, 64));
    f.T().End();
    const std::string after = EventTable(*f.midi);
    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(EventTable(*f.midi), before);
    EXPECT_EQ(f.track->GetEndOfTrack(), nullptr);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(EventTable(*f.midi), after);
}

TEST(MidiClipboard, ACopyThatCannotBePlacedFailsThePasteAndChangesNothing)
{
    CClipDoc f;
    f.CopyTwoNotes(120);
    // An event of a kind that no insertion serves stands in for a placement that fails.
    CMidiMeasure* clipMeasure = f.clipboard.GetContent()->GetPart(0)->GetTrack(1)->GetMeasureByIndex(0);
    // It lies at 30, between the copied notes at 0 and 120, which can be placed while this one
    // cannot. The paste has to take back whatever it had done and leave neither an undo step nor
    // an open transaction.
    clipMeasure->AddEvent(new CTestEvent(9999, 0xF4, 30));
    const std::string before = EventTable(*f.midi);
    EXPECT_FALSE(f.clipboard.Paste(f.part, 1, 960, 1, CMidiClipboard::kMerge, false, false));
    EXPECT_EQ(EventTable(*f.midi), before);
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    EXPECT_FALSE(f.T().IsOpen());
    EXPECT_TRUE(f.clipboard.GetTouchedMeasures().empty()) << "a failed paste touched nothing";
}

TEST(MidiClipboard, SelectedTemposOfTheMasterTrackTravelToo)
{
    CClipDoc f;
    auto* tempo = new CMidiTempo(f.midi->NextObjectId());
    tempo->SetMicroseconds(400000);
    tempo->SetTimes(60, 60);
    f.At(0, 0)->AddEvent(tempo);
    tempo->SetState(1);
    // The note at 0 makes the copied extent begin there, so the tempo keeps its distance of 60 and
    // lands at 480 + 60 = 540. It goes to the master track although the paste names track 1 as its
    // first target.
    f.Note(1, 0, 0, 60, 60, true);
    ASSERT_TRUE(f.clipboard.CopySelection(f.part));
    f.part->SetStateAll(0, true);

    const std::string before = EventTable(*f.midi);
    f.CheckUndoRedo(before, [&] { return f.clipboard.Paste(f.part, 1, 480, 1, CMidiClipboard::kMerge, false, false); });
    const auto* copy =
        dynamic_cast<const CMidiTempo*>(f.At(0, 1)->FindEvent(nullptr, CMidiTrackEvent::kMeta, CMidiTrackEvent::kMetaTempo));
    ASSERT_TRUE(copy) << "in the master track's measure of the pasted span";
    EXPECT_EQ(copy->GetStart(), 60);
    EXPECT_EQ(copy->GetMicroseconds(), 400000);
}

namespace {
class CScorePartTwin : public CScoreSyncObject {};
}  // namespace

TEST(MidiClipboard, APartTwinnedWithAScoreIsRefusedForDeleteAndPaste)
{
    CClipDoc f;
    f.CopyTwoNotes(120);
    // With a selected note and a filled clipboard both the delete and the paste have something to
    // do, so the link to the score is what stops them.
    f.At(1, 0)->GetEvent(0)->SetState(1);
    CScorePartTwin score;
    f.part->LinkScorePartner(&score);
    const std::string before = EventTable(*f.midi);
    EXPECT_FALSE(f.clipboard.DeleteSelection(f.part));
    EXPECT_FALSE(f.clipboard.Paste(f.part, 1, 960, 1, CMidiClipboard::kMerge, false, false));
    EXPECT_EQ(EventTable(*f.midi), before);
    EXPECT_EQ(f.Stack().GetUndoCount(), 0u);
    // The score is declared after f and destroyed before it. Unlinking here keeps the part from
    // holding a pointer to a destroyed object while f is taken down.
    f.part->LinkScorePartner(nullptr);
}
