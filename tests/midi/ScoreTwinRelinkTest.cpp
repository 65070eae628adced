// A column that recognition placed wrongly, relinked into its neighbour: its measures move below the neighbour's
// last visible measure and the column goes; the twin follows the score, with undo and redo.

#include "midi/MidiEventInsert.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "notation/TimeSignatureChunk.h"

using namespace twintest;

TEST(ScoreTwinRelink, TheRelinkedColumnsMusicMovesIntoTheNeighboursTwin)
{
    TwinDocument doc(3, 2);
    // Hiding staves 1 and 2 leaves staff 0 as the last visible measure of column 0, so the measure
    // that comes over from column 1 has to land on staff 1 there.
    for (int k = 0; k < 2; ++k) {
        doc.At(k, 1).SetVisible(false);
        doc.At(k, 2).SetVisible(false);
    }
    doc.AddAfterRests(0, 1, 4, 2, 0);
    CStemChunk* moved = doc.AddAfterRests(1, 2, 4, 6, 0);
    doc.Attach();
    // Both models are kept as text before the edit. Undo must give back exactly these strings, and
    // redo the pair taken after the relink.
    const std::string score = notationtest::Snapshot(*doc.part);
    const std::string twin = TwinShot(doc.Midi());

    doc.Transaction().Begin(44000);
    ASSERT_TRUE(doc.Grid().GetSystem(1)->RelinkInto(doc.Grid().GetSystem(0), doc.Transaction()));
    doc.Transaction().End();
    ASSERT_EQ(doc.Grid().GetSystemCount(), 1);
    ASSERT_EQ(doc.MidiPart().GetSystemCount(), 1);
    CMidiNote* note = MidiNoteOf(moved->GetNote(0));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetMeasure(), doc.Twin(0, 1)) << "the note plays in the neighbour's column, on the staff below";
    // Two quarter rests of 120 ticks stand before the note, so it starts at 2 * 120 = 240. The
    // relink changes its column and staff but not its offset in the measure.
    EXPECT_EQ(note->GetStart(), 240);
    const std::string editedScore = notationtest::Snapshot(*doc.part);
    const std::string editedTwin = TwinShot(doc.Midi());
    doc.ExpectTwinInStep("after the relink");

    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(notationtest::Snapshot(*doc.part), score);
    EXPECT_EQ(TwinShot(doc.Midi()), twin);
    doc.ExpectTwinInStep("after undo");
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(notationtest::Snapshot(*doc.part), editedScore);
    EXPECT_EQ(TwinShot(doc.Midi()), editedTwin);
    doc.ExpectTwinInStep("after redo");
}

namespace {

// "text@offset" of every text event of the master track's measure of the system.
std::string Texts(const CMidiSystem* system)
{
    std::string texts;
    // A null system or a system without a first measure gives an empty string, the same result as
    // a measure without texts.
    const CMidiMeasure* master = system ? system->GetFirstMeasure() : nullptr;
    // The conditional yields a temporary list, which the range-for keeps alive until the loop
    // ends.
    for (const CMidiTrackEvent* event : master ? master->GetEvents() : CMidiEventList{}) {
        if (const auto* text = dynamic_cast<const CMidiMetaText*>(event))
            texts += text->GetText() + "@" + std::to_string(event->GetStart()) + " ";
    }
    return texts;
}

}  // namespace

TEST(ScoreTwinRelink, EventsMadeInTheMidiViewsMoveWithTheColumnAndComeBackOnUndo)
{
    TwinDocument doc(3, 2);
    for (int k = 0; k < 2; ++k) {
        doc.At(k, 1).SetVisible(false);
        doc.At(k, 2).SetVisible(false);
    }
    doc.AddAfterRests(1, 2, 4, 6, 0);
    doc.Attach();
    // This pointer is used to the end of the test, because column 0 outlives the relink and its
    // undo. Column 1 is fetched again after each undo, since undo makes that column anew.
    CMidiSystem* kept = doc.MidiPart().GetSystem(0);
    CMidiMeasure* master = doc.MidiPart().GetSystem(1)->GetFirstMeasure();
    struct Marker {
        const char* text;
        std::int32_t at;
    };
    // Each marker is a transaction of its own, so the single undo after the relink takes back the
    // relink alone and leaves both markers in the twin.
    for (const Marker& marker : {Marker{"verse", 0}, Marker{"fill", 300}}) {
        doc.Transaction().Begin(44181);
        ASSERT_NE(InsertMetaText(doc.Transaction(), master, marker.at, 0x06, marker.text), nullptr);
        doc.Transaction().End();
    }
    ASSERT_EQ(Texts(doc.MidiPart().GetSystem(1)), "verse@0 fill@300 ");
    const std::string twin = TwinShot(doc.Midi());

    doc.Transaction().Begin(44000);
    ASSERT_TRUE(doc.Grid().GetSystem(1)->RelinkInto(doc.Grid().GetSystem(0), doc.Transaction()));
    doc.Transaction().End();
    ASSERT_EQ(doc.MidiPart().GetSystemCount(), 1);
    EXPECT_EQ(Texts(kept), "verse@0 fill@300 ") << "the markers stand at their offsets in the neighbour";
    const std::string editedTwin = TwinShot(doc.Midi());

    // Undo has to move the events out of the kept column as well as restore the other one; a copy
    // left behind would show up in the text of the kept column.
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_EQ(doc.MidiPart().GetSystemCount(), 2);
    EXPECT_EQ(Texts(kept), "");
    EXPECT_EQ(Texts(doc.MidiPart().GetSystem(1)), "verse@0 fill@300 ");
    EXPECT_EQ(TwinShot(doc.Midi()), twin);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(TwinShot(doc.Midi()), editedTwin);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(TwinShot(doc.Midi()), twin) << "a second undo finds the events in the column made anew";
}

TEST(ScoreTwinRelink, AnEventBeyondTheNeighboursEndLandsOnItsEnd)
{
    TwinDocument doc(2, 2);
    doc.At(0, 1).SetVisible(false);
    doc.At(1, 1).SetVisible(false);
    doc.AddAfterRests(1, 0, 4, 6, 0);
    // The neighbour is a 2/4 column, 240 ticks long; the marker stands at 400 in the 4/4 column after it.
    CTimeSignatureChunk* twoFour = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(0));
    twoFour->SetValues(2, 4, false);
    // The second column needs a signature of its own. It keeps its 480 ticks that way, and the
    // marker at 400 lies inside it.
    doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(1))->SetValues(4, 4, false);
    doc.Grid().LinkTimeSignatures();
    doc.Attach();
    // Two quarters of 120 ticks make 240, the largest offset that the relinked marker can take.
    ASSERT_EQ(doc.MidiPart().GetSystem(0)->GetLengthTicks(), 240);
    doc.Transaction().Begin(44181);
    ASSERT_NE(InsertMetaText(doc.Transaction(), doc.MidiPart().GetSystem(1)->GetFirstMeasure(), 400, 0x06, "late"),
              nullptr);
    doc.Transaction().End();

    doc.Transaction().Begin(44000);
    ASSERT_TRUE(doc.Grid().GetSystem(1)->RelinkInto(doc.Grid().GetSystem(0), doc.Transaction()));
    doc.Transaction().End();
    EXPECT_EQ(Texts(doc.MidiPart().GetSystem(0)), "late@240 ");
    ASSERT_TRUE(doc.Stack().Undo());
    // The offset 400 can't be worked out from the clamped 240, so the undo data has to hold it.
    EXPECT_EQ(Texts(doc.MidiPart().GetSystem(1)), "late@400 ") << "undo gives the marker its own offset back";
}
