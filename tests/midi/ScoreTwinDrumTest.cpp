// The automatic drum track of the score's drum part: made when the twin is built, filled measure by measure from
// the drum arrangement, and following the arrangement's edits, their undo and redo.

#include "core/drums/DrumPatternList.h"
#include "midi/MidiDrumTrack.h"
#include "midi/MidiInstrument.h"
#include "tests/dialogs/FileHelpers.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "undo/ScoreOperations.h"

using namespace twintest;

namespace {

// "key@start+length" of every note of the measure, and "c<controller>" of every controller.
std::string Drums(const CMidiMeasure* measure)
{
    std::string text;
    for (const CMidiTrackEvent* event : measure->GetEvents()) {
        if (const auto* note = dynamic_cast<const CMidiNote*>(event))
            text += std::to_string(note->GetPitch()) + "@" + std::to_string(note->GetStart()) + "+" +
                    std::to_string(note->GetLength()) + " ";
        else if (const auto* control = dynamic_cast<const CMidiControlEvent*>(event))
            text += "c" + std::to_string(control->GetController()) + " ";
    }
    return text;
}

// A one-measure pattern: a kick on beat 1 for half a beat, a snare half a beat after beat 2 for a quarter beat.
void SavePattern(const std::string& name)
{
    CDrumData pattern;
    pattern.SetName(name);
    CDrumPatternEvent kick;
    kick.key = 36;
    kick.duration = 500;
    kick.velocity = 100;
    CDrumPatternEvent snare;
    snare.beat = 1;
    snare.offset = 500;
    snare.key = 38;
    snare.duration = 250;
    snare.velocity = 90;
    pattern.AddEvent(kick);
    pattern.AddEvent(snare);
    ASSERT_TRUE(pattern.Save());
}

}  // namespace

TEST(ScoreTwinDrums, TheDrumPartPlaysTheArrangementMeasureByMeasure)
{
    dialogstest::ScopedUserDataFolder folder;
    SavePattern("TwoBeats");
    TwinDocument doc(1, 4);
    CDrumPatternList arrangement;
    arrangement.Reset();
    arrangement.AddFrom("TwoBeats", 1);  // silent in the first measure
    arrangement.AddFrom("", 3);          // and in the last
    doc.Score().SetDrumTrack(&arrangement, doc.part);
    doc.Attach();

    CMidiTrack* drums = doc.MidiPart().GetDrumTrack();
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->GetName(), "Automatic drum track");
    ASSERT_EQ(drums->GetMeasureCount(), 4);
    // 120 ticks a beat: the kick lasts 60, the snare starts at 120 + 60 and lasts 30.
    const std::vector<std::string> expected{"c10 c7 ", "36@0+60 38@180+30 ", "36@0+60 38@180+30 ", ""};
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(Drums(drums->GetMeasureByIndex(m)), expected[static_cast<std::size_t>(m)]) << m;
    CMidiInstrument* percussion = doc.Midi().GetInstrumentList().GetDefaultPercussion();
    for (const CMidiTrackEvent* event : drums->GetMeasureByIndex(1)->GetEvents()) {
        if (dynamic_cast<const CMidiNote*>(event)) {
            EXPECT_EQ(event->GetChannelInstrument(), percussion) << "the notes play on the percussion channel";
        }
    }
}

TEST(ScoreTwinDrums, AnEditOfTheArrangementReachesTheTwinAndUndoRedoKeepItInStep)
{
    dialogstest::ScopedUserDataFolder folder;
    SavePattern("TwoBeats");
    TwinDocument doc(1, 3);
    doc.Attach();
    ASSERT_EQ(doc.MidiPart().GetDrumTrack(), nullptr) << "no arrangement, no drum track";
    const int tracks = doc.MidiPart().GetTrackCount();

    CDrumPatternList arrangement;
    arrangement.Reset();
    arrangement.AddFrom("TwoBeats", 0);
    doc.Transaction().Begin(44156);
    ASSERT_TRUE(doc.Transaction().Add(std::make_unique<COpScoreDrumTrack>(&doc.Score(), &arrangement, doc.part)));
    doc.Transaction().End();
    CMidiTrack* drums = doc.MidiPart().GetDrumTrack();
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(doc.MidiPart().GetTrackCount(), tracks + 1);
    EXPECT_EQ(Drums(drums->GetMeasureByIndex(2)), "36@0+60 38@180+30 ");

    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.MidiPart().GetDrumTrack(), nullptr);
    EXPECT_EQ(doc.MidiPart().GetTrackCount(), tracks);
    ASSERT_TRUE(doc.Stack().Redo());
    ASSERT_NE(doc.MidiPart().GetDrumTrack(), nullptr);
    EXPECT_EQ(Drums(doc.MidiPart().GetDrumTrack()->GetMeasureByIndex(0)), "c10 c7 36@0+60 38@180+30 ");

    // Another part takes the drums: the first one gives its track up.
    doc.Transaction().Begin(44000);
    doc.Score().InsertPartWithUndo(doc.Transaction(), 1);
    doc.Transaction().End();
    CPart* second = doc.Score().GetPart(1);
    ASSERT_NE(second, nullptr);
    SetMidiDrumPart(doc.Midi(), doc.Midi().GetPart(1));
    EXPECT_EQ(doc.MidiPart().GetDrumTrack(), nullptr);
    EXPECT_NE(doc.Midi().GetPart(1)->GetDrumTrack(), nullptr);
}

namespace {

// The drum track's measures of the document's part, one picture per measure.
std::vector<std::string> DrumMeasures(CMidi& midi)
{
    std::vector<std::string> measures;
    const CMidiTrack* drums = midi.GetPart(0)->GetDrumTrack();
    for (int m = 0; drums && m < drums->GetMeasureCount(); ++m)
        measures.push_back(Drums(drums->GetMeasureByIndex(m)));
    return measures;
}

// The drum measures of a twin built afresh from the document's score; the live twin is attached again.
std::vector<std::string> FreshDrumMeasures(TwinDocument& doc)
{
    std::vector<std::string> measures;
    {
        CMidi fresh;
        fresh.AttachScore(&doc.Score());
        measures = DrumMeasures(fresh);
    }
    doc.document.AttachMidiPathRoot(doc.Midi().GetPathRoot());
    doc.Midi().AttachScore(&doc.Score());
    return measures;
}

}  // namespace

TEST(ScoreTwinDrums, AColumnInsertedLaterPlaysTheArrangementAndUndoTakesItsDrumsAway)
{
    dialogstest::ScopedUserDataFolder folder;
    SavePattern("TwoBeats");
    struct Case {
        const char* where;
        int index;
    };
    const Case cases[] = {{"at the end", 3}, {"in the middle", 1}, {"at the start", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TwinDocument doc(1, 3);
        CDrumPatternList arrangement;
        arrangement.Reset();
        arrangement.AddFrom("", 0);          // silent in the first measure
        arrangement.AddFrom("TwoBeats", 1);  // then the pattern to the end
        doc.Score().SetDrumTrack(&arrangement, doc.part);
        doc.Attach();
        const std::vector<std::string> before = DrumMeasures(doc.Midi());
        ASSERT_EQ(before, (std::vector<std::string>{"c10 c7 ", "36@0+60 38@180+30 ", "36@0+60 38@180+30 "}));

        doc.Transaction().Begin(44000);
        ASSERT_NE(doc.Grid().InsertSystemWithUndo(doc.Transaction(), c.index, true), nullptr);
        doc.Transaction().End();
        // Four measures now: the first silent (with the drums' pan and volume), the pattern in the other three.
        const std::vector<std::string> four{"c10 c7 ", "36@0+60 38@180+30 ", "36@0+60 38@180+30 ",
                                            "36@0+60 38@180+30 "};
        const std::vector<std::string> after = DrumMeasures(doc.Midi());
        EXPECT_EQ(after, four);
        EXPECT_EQ(after, FreshDrumMeasures(doc));

        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(DrumMeasures(doc.Midi()), before);
        ASSERT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(DrumMeasures(doc.Midi()), four);
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(DrumMeasures(doc.Midi()), before);
    }
}

TEST(ScoreTwinDrums, AMeasureLeavingTheDrumTrackIsEmptiedAndTheNewFirstTakesPanAndVolume)
{
    dialogstest::ScopedUserDataFolder folder;
    SavePattern("TwoBeats");
    TwinDocument doc(1, 3);
    CDrumPatternList arrangement;
    arrangement.Reset();
    arrangement.AddFrom("TwoBeats", 0);
    doc.Score().SetDrumTrack(&arrangement, doc.part);
    doc.Attach();
    CMidiTrack* drums = doc.MidiPart().GetDrumTrack();
    ASSERT_NE(drums, nullptr);
    CMidiMeasure* first = drums->GetFirstMeasure();
    CMidiSystem* system = first->GetSystem();
    ASSERT_TRUE(drums->RemoveMeasure(first, false));
    std::unique_ptr<CMidiMeasure> kept(first);
    EXPECT_TRUE(kept->GetEvents().empty()) << "a detached drum measure keeps no notes";
    EXPECT_EQ(Drums(drums->GetFirstMeasure()), "c10 c7 36@0+60 38@180+30 ");
    EXPECT_EQ(Drums(drums->GetMeasureByIndex(1)), "36@0+60 38@180+30 ");

    ASSERT_TRUE(drums->InsertMeasure(0, std::move(kept), system));
    EXPECT_EQ(DrumMeasures(doc.Midi()), (std::vector<std::string>{"c10 c7 36@0+60 38@180+30 ",
                                                                  "36@0+60 38@180+30 ", "36@0+60 38@180+30 "}))
        << "back in front, it plays again and the old first gives pan and volume up";
}
