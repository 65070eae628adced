// The notation of a score kept whole through the overview's edits of its MIDI twin: a score with lyrics, beamed
// eighths, a slur and a hairpin is edited (erase a note, cut a bar, paste a bar, snap, scale velocities); the
// notes the edit does not touch keep their lyrics, beams, slur and hairpin, Undo gives back the saved file byte
// for byte, and Redo the edit.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MidiViewFixture.h"
#include "core/EnfStream.h"
#include "core/TypeTags.h"
#include "midi/MidiEvent.h"
#include "midi/ScoreRebuild.h"
#include "notation/BeamChunkData.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/MidiChunk.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/notation/NotationFixture.h"
#include "tests/score/ScoreFixture.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

namespace linkednotation {

constexpr std::int32_t kOwn = 0x80000;
constexpr std::int32_t kEighthTicks = 21504;
// An eighth of the twin (120 ticks a quarter).
constexpr std::int32_t kEighthTicksMidi = 60;
constexpr int kColumns = 4;
constexpr unsigned kFirstSnap = 22401;

// Four measures of 4/4 on one staff, with the score's MIDI twin and an overview of it:
//   1: eight eighths beamed in fours, sung "a0".."a7", a slur over the first four;
//   2: four quarters "b0".."b3" under a crescendo hairpin;
//   3, 4: four quarters each, "c0".."c3" and "d0".."d3" (with `repeatLast` bar 4 repeats bar 3 instead).
struct NotationDocument {
    explicit NotationDocument(bool repeatLast = false)
    {
        document.CreateTransaction();
        document.SetScore(std::make_unique<CScore>());
        CScore& score = *document.GetScore();
        CPart* part = scoretest::AddGridPart(score, 1, kColumns);
        grid = part->GetSystemManager();
        auto next = [&score] { return score.GetIdCounter().fetch_add(1) + 1; };
        grid->NewTimeSignature(next(), grid->GetSystem(0))->SetValues(4, 4, false);
        grid->LinkTimeSignatures();
        // The beams, slur and hairpin as a file brings them: nothing on the undo stack.
        COperationTransaction& setup = *document.GetTransaction();
        setup.Begin(0);
        for (int column = 0; column < kColumns; ++column) {
            CMeasure* measure = grid->GetStaff(0)->GetMeasure(column);
            if (repeatLast && column == kColumns - 1) {
                measure->SetRepeatLast(true);
                continue;
            }
            const int count = column == 0 ? 8 : 4;
            std::vector<CStemChunk*> stems;
            for (int i = 0; i < count; ++i) {
                auto* event = new CVerticalEventChunk(next());
                event->SetPosition(2000 + i * (28000 / count));
                measure->AddChunk(event);
                auto* stem = new CStemChunk(next(), column == 0 ? 5 : 4, 0);
                event->AddVoiceChunk(stem, 0);
                stem->AddNote(next(), kOwn | (32770 + i % 5 + column));
                const std::string syllable = std::string(1, static_cast<char>('a' + column)) + std::to_string(i);
                event->SetLyric(CLyricEntry(syllable, ' ', 0), 0);
                stems.push_back(stem);
            }
            measure->UpdateVerticalEvents();
            // The heads' steps counted in their measure, as a saved score has them: a rewritten measure counts
            // them again, and its undo must give back these bytes.
            measure->UpdateAccidentals();
            if (column == 0) {
                measure->BeamStems(setup, {stems[0], stems[1], stems[2], stems[3]});
                measure->BeamStems(setup, {stems[4], stems[5], stems[6], stems[7]});
                EXPECT_NE(CreateSlurData(setup, measure, 1999, measure, 12501), nullptr);
            }
            if (column == 1) {
                EXPECT_NE(CreateHairpinData(setup, measure, 1999, measure, 23001, 1), nullptr);
            }
        }
        setup.End();
        document.GetUndoStack().Clear();
        document.SetMidi(std::make_unique<CMidi>());
        document.GetMidi()->AttachScore(&score);
        view = std::make_unique<CMidiOverView>(&document);
        view->resize(800, 400);
        view->OnInitialUpdate();
        AttachMidiView(*view, nullptr, nullptr);
        Spanning();  // laid out, as a score read from a file is
    }

    CMeasure& Measure(int column) const { return *grid->GetStaff(0)->GetMeasure(column); }
    CStaff& Staff() const { return *grid->GetStaff(0); }
    CMidiTrack* Track() const { return document.GetMidi()->GetPart(0)->GetTrack(1); }

    // One measure as text: per vertical event in time order "eighths:" then each voice ("n<code>(pitches)" or
    // "r<code>"), "/lyric" when sung, and "=k" for a stem of the measure's k-th beam (counted from 1 in order).
    std::string Picture(int column) const
    {
        std::string text;
        std::map<const CBeamChunkData*, int> beams;
        std::vector<CVerticalEventChunk*> events;
        Measure(column).CollectVerticalEvents(events);
        std::stable_sort(events.begin(), events.end(), [](const auto* a, const auto* b) {
            return a->GetTimePosition() < b->GetTimePosition();
        });
        for (const CVerticalEventChunk* event : events) {
            text += (text.empty() ? "" : " ") + std::to_string(event->GetTimePosition() / kEighthTicks) + ":";
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const CDurationChunk* voice = event->GetVoiceChunk(slot);
                if (!voice)
                    continue;
                const auto* stem = dynamic_cast<const CStemChunk*>(voice);
                if (!stem) {
                    text += "r" + std::to_string(voice->GetDurationCode());
                    continue;
                }
                text += "n" + std::to_string(stem->GetDurationCode()) + "(";
                for (int n = 0; n < stem->GetNoteCount(); ++n)
                    text += (n ? "," : "") + std::to_string(stem->GetNote(n)->GetPitch());
                text += ")";
                if (const CBeamChunkData* beam = stem->GetBeam())
                    text += "=" + std::to_string(beams.emplace(beam, static_cast<int>(beams.size()) + 1).first->second);
            }
            if (event->CountLyricLines() > 0)
                text += "/" + event->GetLyric(0).text;
        }
        return text;
    }
    std::vector<std::string> Pictures() const
    {
        std::vector<std::string> pictures;
        for (int column = 0; column < kColumns; ++column)
            pictures.push_back(Picture(column));
        return pictures;
    }
    // The slurs and hairpins of the staff: kind, markers (column@position) and, for a slur, its stems.
    std::string Spanning() const
    {
        // The members as the layout after every step collects them.
        for (int column = 0; column < kColumns; ++column)
            Measure(column).SortChunks();
        Staff().BuildSpanningSegments();
        std::string text;
        for (int i = 0; i < Staff().GetSpanningCount(); ++i) {
            const CLongChunkData* data = Staff().GetSpanning(i);
            if (dynamic_cast<const CBeamChunkData*>(data))
                continue;
            text += TagToString(data->GetTag());
            for (const CLongChunkEnd* marker : {data->GetBeginMarker(), data->GetEndMarker()})
                text += marker ? " " + std::to_string(marker->GetMeasure()->GetSystem()->GetIndex()) + "@" +
                                     std::to_string(marker->GetPosition())
                               : " none";
            if (const auto* slur = dynamic_cast<const CSlurChunkData*>(data))
                text += " stems " + std::to_string(slur->GetStems().size());
            text += "; ";
        }
        return text;
    }
    // The score as File > Save writes it.
    std::vector<std::uint8_t> Saved() const
    {
        CEnfWriter writer;
        document.GetScore()->SaveEnf(writer, false);
        return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
    }
    // Marks the notes of a measure of the twin, or only the one linked to the note head of event `event` of it.
    void Mark(int column, int event = -1) const
    {
        document.GetMidi()->UnmarkAll(true);
        std::vector<CVerticalEventChunk*> events;
        Measure(column).CollectVerticalEvents(events);
        const CNoteChunk* head = nullptr;
        if (event >= 0)
            head = dynamic_cast<const CStemChunk*>(events[static_cast<std::size_t>(event)]->GetVoiceChunk(0))
                       ->GetNote(0);
        for (CMidiTrackEvent* midi : Track()->GetMeasureByIndex(column)->GetEvents())
            if (dynamic_cast<CMidiNote*>(midi) && (!head || midi->GetScorePartner() == head))
                midi->Mark();
    }

    // The twin's note of the head of event `event` of a measure.
    CMidiNote* NoteOf(int column, int event) const
    {
        std::vector<CVerticalEventChunk*> events;
        Measure(column).CollectVerticalEvents(events);
        const CNoteChunk* head =
            dynamic_cast<const CStemChunk*>(events[static_cast<std::size_t>(event)]->GetVoiceChunk(0))->GetNote(0);
        for (CMidiTrackEvent* midi : Track()->GetMeasureByIndex(column)->GetEvents())
            if (auto* note = dynamic_cast<CMidiNote*>(midi); note && midi->GetScorePartner() == head)
                return note;
        return nullptr;
    }

    mutable CParlivento4Doc document;
    CSystemManager* grid = nullptr;
    std::unique_ptr<CMidiOverView> view;
};

const std::vector<std::string> kOriginal = {
    "0:n5(67)=1/a0 1:n5(69)=1/a1 2:n5(71)=1/a2 3:n5(72)=1/a3 4:n5(74)=2/a4 5:n5(67)=2/a5 6:n5(69)=2/a6 "
    "7:n5(71)=2/a7",
    "0:n4(69)/b0 2:n4(71)/b1 4:n4(72)/b2 6:n4(74)/b3",
    "0:n4(71)/c0 2:n4(72)/c1 4:n4(74)/c2 6:n4(76)/c3",
    "0:n4(72)/d0 2:n4(74)/d1 4:n4(76)/d2 6:n4(77)/d3",
};
// Where two saved files first differ, with the bytes there ("" when they are equal).
std::string FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a == b)
        return "";
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::string text =
        "at " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ":";
    for (std::size_t i = at; i < at + 16 && i < a.size() && i < b.size(); ++i)
        text += " " + std::to_string(a[i]) + "/" + std::to_string(b[i]);
    return text;
}

const std::string kSpanning = "slu- 0@1999 0@12501 stems 4; dyn- 1@1999 1@23001; ";

}  // namespace linkednotation

using namespace linkednotation;

TEST(MidiLinkedNotation, TheFixtureIsWhatTheTableExpects)
{
    NotationDocument doc;
    EXPECT_EQ(doc.Pictures(), kOriginal);
    EXPECT_EQ(doc.Spanning(), kSpanning);
}

TEST(MidiLinkedNotation, EditsKeepTheNotationOfUntouchedNotesAndUndoGivesTheFileBack)
{
    struct Edit {
        const char* name;
        std::function<bool(NotationDocument&)> run;
        int changed;          // the measure the edit rewrites
        std::string picture;  // what that measure holds afterwards
        std::string spanning;
    };
    const Edit edits[] = {
        // The third eighth becomes a rest: the two eighths before it stay beamed, the lone one after it loses its
        // beam, the slur keeps its ends and takes the three notes left under it.
        {"erase a note", [](NotationDocument& doc) { doc.Mark(0, 2); return doc.view->CutOrErase(false); }, 0,
         "0:n5(67)=1/a0 1:n5(69)=1/a1 2:r5 3:n5(72)/a3 4:n5(74)=2/a4 5:n5(67)=2/a5 6:n5(69)=2/a6 7:n5(71)=2/a7",
         "slu- 0@1999 0@12501 stems 3; dyn- 1@1999 1@23001; "},
        // Cut takes the bar's notes and their lyrics; the hairpin over the bar before stays.
        {"cut a bar", [](NotationDocument& doc) { doc.Mark(2); return doc.view->CutOrErase(true); }, 2, "0:r2",
         kSpanning},
        // The eighths of bar 1 pasted into bar 4 join its quarters; the quarters keep their syllables.
        {"paste a bar",
         [](NotationDocument& doc) {
             doc.Mark(0);
             if (!doc.view->Copy())
                 return false;
             doc.document.GetMidi()->SetCurrentPosition(doc.Track()->GetMeasureByIndex(3)->GetSystem()->GetStart());
             return doc.view->OnCommand(57637);
         },
         3, "", kSpanning},
        // Notes already on the grid: snapping writes the bar again as it was.
        {"snap", [](NotationDocument& doc) { doc.Mark(1); return doc.view->OnCommand(kFirstSnap + 3); }, 1,
         kOriginal[1], kSpanning},
        {"scale velocities", [](NotationDocument& doc) { doc.Mark(0); return doc.view->ScaleMarkedNotes(50, 100); },
         0, kOriginal[0], kSpanning},
        // Bar 2's first quarter dragged to an eighth: a rest follows it; every note keeps its syllable.
        {"shorten a note by its bar",
         [](NotationDocument& doc) {
             CMidiNote* note = doc.NoteOf(1, 0);
             return note && doc.view->MoveNote(*note, note->GetAbsoluteWrittenStart(), kEighthTicksMidi);
         },
         1, "0:n5(69)/b0 1:r5 2:n4(71)/b1 4:n4(72)/b2 6:n4(74)/b3", kSpanning},
        // Its second quarter dragged an eighth later and to an eighth long: a rest before it, none after.
        {"move and shorten a note by its bar",
         [](NotationDocument& doc) {
             CMidiNote* note = doc.NoteOf(1, 1);
             return note &&
                    doc.view->MoveNote(*note, note->GetAbsoluteWrittenStart() + kEighthTicksMidi, kEighthTicksMidi);
         },
         1, "0:n4(69)/b0 2:r5 3:n5(71)/b1 4:n4(72)/b2 6:n4(74)/b3", kSpanning},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        NotationDocument doc;
        const std::vector<std::uint8_t> saved = doc.Saved();
        COperationStack& stack = doc.document.GetUndoStack();
        ASSERT_TRUE(edit.run(doc));
        ASSERT_EQ(stack.GetUndoCount(), 1u);
        const std::vector<std::string> after = doc.Pictures();
        for (int column = 0; column < kColumns; ++column) {
            if (column != edit.changed) {
                EXPECT_EQ(after[static_cast<std::size_t>(column)], kOriginal[static_cast<std::size_t>(column)])
                    << column;
            }
        }
        if (!edit.picture.empty()) {
            EXPECT_EQ(after[static_cast<std::size_t>(edit.changed)], edit.picture);
        }
        EXPECT_EQ(doc.Spanning(), edit.spanning);

        ASSERT_TRUE(stack.Undo());
        EXPECT_EQ(doc.Pictures(), kOriginal);
        EXPECT_EQ(doc.Spanning(), kSpanning);
        EXPECT_EQ(FirstDifference(doc.Saved(), saved), "") << "the saved file differs after Undo";

        ASSERT_TRUE(stack.Redo());
        EXPECT_EQ(doc.Pictures(), after);
        EXPECT_EQ(doc.Spanning(), edit.spanning);
    }
}

// The pasted eighths join the quarters of bar 4 in a voice of their own: every quarter keeps its syllable, and
// the eighths are beamed as in the bar they came from only where bar 4 had beams (it had none).
TEST(MidiLinkedNotation, APastedBarLeavesTheSyllablesOfTheNotesItJoins)
{
    NotationDocument doc;
    doc.Mark(0);
    ASSERT_TRUE(doc.view->Copy());
    doc.document.GetMidi()->SetCurrentPosition(doc.Track()->GetMeasureByIndex(3)->GetSystem()->GetStart());
    ASSERT_TRUE(doc.view->OnCommand(57637));
    const std::string picture = doc.Picture(3);
    for (const char* syllable : {"/d0", "/d1", "/d2", "/d3"})
        EXPECT_NE(picture.find(syllable), std::string::npos) << picture;
    for (const char* quarter : {"n4(72)", "n4(74)", "n4(76)", "n4(77)"})
        EXPECT_NE(picture.find(quarter), std::string::npos) << picture;
    EXPECT_NE(picture.find("n5(67)"), std::string::npos) << picture;
}

// A bar marked to repeat the bar before it that a paste fills with notes shows the notes, not the sign; Undo
// brings the sign back.
TEST(MidiLinkedNotation, APasteIntoARepeatedBarClearsTheSign)
{
    NotationDocument doc(true);
    CMeasure& repeated = doc.Measure(3);
    ASSERT_TRUE(repeated.IsRepeatLast());
    ASSERT_TRUE(doc.Track()->GetMeasureByIndex(3)->GetRepeatLast());
    const std::vector<std::uint8_t> saved = doc.Saved();
    doc.Mark(0);
    ASSERT_TRUE(doc.view->Copy());
    doc.document.GetMidi()->SetCurrentPosition(doc.Track()->GetMeasureByIndex(3)->GetSystem()->GetStart());
    ASSERT_TRUE(doc.view->OnCommand(57637));
    EXPECT_FALSE(repeated.IsRepeatLast());
    EXPECT_FALSE(doc.Track()->GetMeasureByIndex(3)->GetRepeatLast());
    EXPECT_NE(doc.Picture(3).find("n5(67)"), std::string::npos) << doc.Picture(3);
    ASSERT_TRUE(doc.document.GetUndoStack().Undo());
    EXPECT_TRUE(repeated.IsRepeatLast());
    EXPECT_TRUE(doc.Track()->GetMeasureByIndex(3)->GetRepeatLast());
    EXPECT_EQ(doc.Picture(3), "");
    EXPECT_EQ(FirstDifference(doc.Saved(), saved), "");
}

// A whole track written again (as the end of a recording does) leaves a bar that repeats the one before it and
// has no notes of its own as it is, sign and all.
TEST(MidiLinkedNotation, ARebuiltTrackKeepsTheRepeatSignOfABarWithoutNotes)
{
    NotationDocument doc(true);
    COperationTransaction& transaction = *doc.document.GetMidi()->GetTransaction();
    transaction.Begin(44167);
    RebuildScoreForTrack(*doc.Track(), transaction);
    transaction.End();
    EXPECT_TRUE(doc.Measure(3).IsRepeatLast());
    EXPECT_EQ(doc.Picture(3), "");
    EXPECT_EQ(doc.Picture(0), kOriginal[0]);
    EXPECT_EQ(doc.Spanning(), kSpanning);
}

namespace linkednotation {

// The MIDI chunks of a measure as "tag data1,data2 v<voice>", in chunk order.
std::string MidiChunks(const CMeasure& measure)
{
    std::string text;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        if (const auto* midiChunk = dynamic_cast<const CMidiChunk*>(chunk))
            text += TagToString(midiChunk->GetTag()) + " " + std::to_string(midiChunk->Event().data1) + "," +
                    std::to_string(midiChunk->Event().data2) + " v" + std::to_string(midiChunk->GetVoice()) + "; ";
    return text;
}

}  // namespace linkednotation

// A bar of a MIDI file with a program change and a volume controller, copied in its overview and pasted into bar 2
// of the score through the score's overview: the score keeps both events as MIDI chunks of bar 2 (the bar's own
// notes and syllables stay), its twin plays them, the saved file holds them, and Undo gives back the file.
TEST(MidiLinkedNotation, APastedProgramChangeAndControllerAreKeptByTheScore)
{
    testsupport::SmallMidiFile file(120);
    const int organ = file.AddTrack("Organ", 0, 19);
    file.AddController(organ, 0, 7, 100);
    file.AddNote(organ, 60, 240, 60);
    midiviewtest::CViewDocument source(file, "linked-paste-source");
    ASSERT_TRUE(source.loaded);
    std::unique_ptr<CMidiOverView> sourceView = midiviewtest::MakeView(source);
    source.Midi()->UnmarkAll(true);
    for (CMidiTrackEvent* event : source.Part()->GetTrack(1)->GetMeasureByIndex(0)->GetEvents())
        event->Mark();
    ASSERT_TRUE(sourceView->Copy());

    // A coarse controller keeps its value in 14 bits: 100 is 100 x 128.
    constexpr int kVolume = 100 * 128;
    NotationDocument doc;
    const std::vector<std::uint8_t> saved = doc.Saved();
    doc.document.GetMidi()->UnmarkAll(true);
    doc.document.GetMidi()->SetCurrentPosition(doc.Track()->GetMeasureByIndex(1)->GetSystem()->GetStart());
    ASSERT_TRUE(doc.view->OnCommand(57637));
    EXPECT_EQ(MidiChunks(doc.Measure(1)), "pchg 19,0 v0; ctrl 7,12800 v0; ");
    EXPECT_EQ(MidiChunks(doc.Measure(0)), "");
    for (const char* syllable : {"/b0", "/b1", "/b2", "/b3"})
        EXPECT_NE(doc.Picture(1).find(syllable), std::string::npos) << doc.Picture(1);
    // The twin plays what the score holds.
    int programs = 0, volumes = 0;
    for (const CMidiTrackEvent* event : doc.Track()->GetMeasureByIndex(1)->GetEvents()) {
        if (const auto* change = dynamic_cast<const CMidiProgramChange*>(event); change && change->GetProgram() == 19)
            ++programs;
        if (const auto* control = dynamic_cast<const CMidiControlEvent*>(event);
            control && control->GetController() == 7 && control->GetValue() == kVolume)
            ++volumes;
    }
    EXPECT_EQ(programs, 1);
    EXPECT_EQ(volumes, 1);

    CModelDocument loaded;
    ASSERT_TRUE(notationtest::ReadBack(*doc.document.GetScore(), loaded));
    EXPECT_EQ(MidiChunks(*loaded.GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(1)),
              "pchg 19,0 v0; ctrl 7,12800 v0; ");

    ASSERT_TRUE(doc.document.GetUndoStack().Undo());
    EXPECT_EQ(MidiChunks(doc.Measure(1)), "");
    EXPECT_EQ(FirstDifference(doc.Saved(), saved), "");
    ASSERT_TRUE(doc.document.GetUndoStack().Redo());
    EXPECT_EQ(MidiChunks(doc.Measure(1)), "pchg 19,0 v0; ctrl 7,12800 v0; ");
}

// The same program change pasted at the start of bar 1, where the staff's own program change stands: the score keeps
// it once, beside the controller, and Undo gives back the file.
TEST(MidiLinkedNotation, AProgramChangePastedOntoTheStaffsOwnIsKeptOnce)
{
    testsupport::SmallMidiFile file(120);
    const int organ = file.AddTrack("Organ", 0, 19);
    file.AddController(organ, 0, 7, 100);
    file.AddNote(organ, 60, 480, 60);
    midiviewtest::CViewDocument source(file, "linked-paste-start");
    ASSERT_TRUE(source.loaded);
    std::unique_ptr<CMidiOverView> sourceView = midiviewtest::MakeView(source);
    source.Midi()->UnmarkAll(true);
    for (CMidiTrackEvent* event : source.Part()->GetTrack(1)->GetMeasureByIndex(0)->GetEvents())
        event->Mark();
    ASSERT_TRUE(sourceView->Copy());

    NotationDocument doc;
    const std::vector<std::uint8_t> saved = doc.Saved();
    doc.document.GetMidi()->UnmarkAll(true);
    doc.document.GetMidi()->SetCurrentPosition(0);
    ASSERT_TRUE(doc.view->OnCommand(57637));
    EXPECT_EQ(MidiChunks(doc.Measure(0)), "pchg 19,0 v0; ctrl 7,12800 v0; ");
    EXPECT_EQ(doc.Picture(0), kOriginal[0]);
    ASSERT_TRUE(doc.document.GetUndoStack().Undo());
    EXPECT_EQ(MidiChunks(doc.Measure(0)), "");
    EXPECT_EQ(FirstDifference(doc.Saved(), saved), "");
}
