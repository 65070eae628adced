// The full build of a score's MIDI twin.

#include "notation/DynaSymbolChunk.h"
#include "notation/MidiChunkKinds.h"
#include "notation/TempoMarkChunk.h"
#include "tests/midi/ScoreTwinFixture.h"

using namespace twintest;

namespace {

CMidiNote* FirstNote(const CMidiMeasure* measure)
{
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event))
            return note;
    }
    return nullptr;
}

template <class T>
std::vector<T*> EventsOf(const CMidiMeasure* measure)
{
    std::vector<T*> found;
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        if (auto* typed = dynamic_cast<T*>(event))
            found.push_back(typed);
    }
    return found;
}

}  // namespace

TEST(ScoreTwinBuild, EveryStructuralObjectGetsATwinWithItsIdAndOssiaStavesNone)
{
    TwinDocument doc(3, 2);
    doc.Grid().GetStaff(1)->SetOssiaKind(CStaff::kOssiaBelow);
    doc.Grid().GetStaff(2)->SetName("Cello");
    CMidi& midi = doc.Attach();

    ASSERT_EQ(midi.GetPartCount(), 1);
    CMidiPart& part = doc.MidiPart();
    EXPECT_EQ(part.GetId(), static_cast<std::int32_t>(doc.part->GetId()));
    EXPECT_EQ(part.GetScorePartner(), doc.part);
    EXPECT_EQ(doc.part->GetMidiPart(), &part);
    ASSERT_EQ(part.GetSystemCount(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(part.GetSystem(k)->GetId(), static_cast<std::int32_t>(doc.Grid().GetSystem(k)->GetId()));
        EXPECT_EQ(part.GetSystem(k)->GetScorePartner(), doc.Grid().GetSystem(k));
    }
    // The master track and one track per main staff: the ossia staff has none, nor have its measures.
    ASSERT_EQ(part.GetTrackCount(), 3);
    EXPECT_TRUE(part.GetTrack(0)->IsMaster());
    EXPECT_EQ(part.GetTrack(1)->GetScorePartner(), doc.Grid().GetStaff(0));
    EXPECT_EQ(part.GetTrack(2)->GetScorePartner(), doc.Grid().GetStaff(2));
    EXPECT_EQ(part.GetTrack(2)->GetName(), "Cello");
    EXPECT_EQ(doc.Twin(1, 1), nullptr);
    for (int k = 0; k < 2; ++k) {
        ASSERT_NE(doc.Twin(k, 2), nullptr);
        EXPECT_EQ(doc.Twin(k, 2)->GetId(), static_cast<std::int32_t>(doc.At(k, 2).GetId()));
        EXPECT_EQ(doc.Twin(k, 2)->GetSystem(), part.GetSystem(k));
    }
    EXPECT_EQ(part.GetSystem(1)->GetStart(), 480);
}

TEST(ScoreTwinBuild, ANoteTakesItsHeadsIdTimesPitchVelocityAndVoiceInstrument)
{
    struct Case {
        const char* what;
        int rests;       // quarter rests before the note
        int code;        // duration code of the note
        int start;
        int length;
    };
    const Case cases[] = {
        {"a quarter on beat 4", 3, 4, 360, 120},
        {"a half on beat 4 is cut at the barline", 3, 3, 360, 120},
        {"a half on beat 1", 0, 3, 0, 240},
        {"a note at the measure's end", 4, 4, 480, 0},
        {"a 128th note keeps its own length", 0, 9, 0, 3},
    };
    for (const Case& c : cases) {
        TwinDocument doc;
        CStemChunk* stem = doc.AddAfterRests(0, c.rests, c.code);
        CNoteChunk* head = stem->GetNote(0);
        head->SetVelocity(100);
        doc.Attach();
        CMidiNote* note = FirstNote(doc.Twin(0));
        ASSERT_NE(note, nullptr) << c.what;
        EXPECT_EQ(note->GetId(), static_cast<std::int32_t>(head->GetId())) << c.what;
        EXPECT_EQ(note->GetScorePartner(), head) << c.what;
        EXPECT_EQ(note->GetStart(), c.start) << c.what;
        EXPECT_EQ(note->GetLength(), c.length) << c.what;
        EXPECT_EQ(note->GetWrittenStart(), c.start) << c.what;
        EXPECT_EQ(note->GetPitch(), head->GetPitch()) << c.what;
        EXPECT_EQ(note->GetVelocity(), 100) << c.what;
        EXPECT_EQ(note->GetWrittenVelocity(), 100) << c.what;
        EXPECT_EQ(note->GetOffVelocity(), 100) << c.what;
        EXPECT_EQ(note->GetInstrument(), doc.At(0).GetStaff()->GetInstrument(0)) << c.what;
    }
}

TEST(ScoreTwinBuild, TiedNotesAcrossABarlineAreLinkedOnlyWhenTheyContinueEachOther)
{
    struct Case {
        const char* what;
        int secondSteps;  // the second note's height (4: the same pitch)
        int secondRests;  // rests before it in the next measure
        bool scoreTie;    // tied in the score before the build, else tied on the MIDI side afterwards
        bool linked;
    };
    const Case cases[] = {
        {"same pitch, directly after the barline", 4, 0, true, true},
        {"a gap before the second note", 4, 1, true, false},
        {"tied afterwards, same pitch", 4, 0, false, true},
        {"tied afterwards, another pitch", 5, 0, false, false},
    };
    for (const Case& c : cases) {
        TwinDocument doc(1, 2);
        CNoteChunk* first = doc.AddAfterRests(0, 3, 4)->GetNote(0);
        CNoteChunk* second = doc.AddAfterRests(1, c.secondRests, 4, c.secondSteps)->GetNote(0);
        if (c.scoreTie) {
            doc.Transaction().Begin(44000);
            ASSERT_NE(first->CreateTieWithUndo(doc.Transaction(), second, false, true), nullptr);
            doc.Transaction().End();
        }
        doc.Attach();
        if (!c.scoreTie)
            TieMidiNotes(first, second);
        CMidiNote* a = MidiNoteOf(first);
        CMidiNote* b = MidiNoteOf(second);
        ASSERT_TRUE(a && b) << c.what;
        EXPECT_EQ(a->GetStart(), 360) << c.what;
        EXPECT_EQ(a->GetNextPiece() == b, c.linked) << c.what;
        EXPECT_EQ(b->GetPreviousPiece() == a, c.linked) << c.what;
        // Only the last piece of a chain sounds the note-off.
        EXPECT_EQ(a->GetEndEvent() == nullptr, c.linked) << c.what;
        EXPECT_NE(b->GetEndEvent(), nullptr) << c.what;
    }
}

TEST(ScoreTwinBuild, LyricsFollowTheSeparatorRules)
{
    struct Case {
        const char* what;
        CLyricEntry entry;
        bool event;
        const char* text;
    };
    const Case cases[] = {
        {"an extender alone", CLyricEntry("_", ' ', 0), true, ""},
        {"a syllable before a hyphen", CLyricEntry("la", '-', 0), true, "la"},
        {"a held syllable", CLyricEntry("la", '_', 0), true, "la"},
        {"the end of a word", CLyricEntry("la", ' ', 0), true, "la "},
        {"an empty entry", CLyricEntry(), false, ""},
    };
    for (const Case& c : cases) {
        TwinDocument doc;
        CStemChunk* stem = doc.AddAfterRests(0, 1, 4);
        stem->GetOwnerEvent()->SetLyric(c.entry, 0);
        doc.Attach();
        const auto lyrics = EventsOf<CMidiLyricText>(doc.Twin(0));
        ASSERT_EQ(lyrics.size(), c.event ? 1u : 0u) << c.what;
        if (c.event) {
            EXPECT_EQ(lyrics[0]->GetText(), c.text) << c.what;
            EXPECT_EQ(lyrics[0]->GetStart(), 120) << c.what;
            EXPECT_EQ(lyrics[0]->GetScorePartner(), stem->GetOwnerEvent()) << c.what;
        }
    }
}

TEST(ScoreTwinBuild, TempoKeyTimeSignatureAndControllersBecomeEvents)
{
    TwinDocument doc(1, 3);
    doc.Score().SetDefaultTempo(4, 0, 90);
    CTimeSignatureChunk* threeFour = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(1));
    threeFour->SetValues(3, 4, false);
    threeFour->AddSystem(doc.Grid().GetSystem(2));
    doc.AddKey(2, 2, CKeySignatureChunk::kSharps);
    auto* tempo = new CTempoMarkChunk(doc.NewId());
    tempo->SetTempo(4, 0, 72, true);
    tempo->SetPosition(0);
    doc.At(1).AddChunk(tempo);
    auto* control = new CControlEvChunk(doc.NewId());
    CMidiChunkEvent record = control->GetEvent();
    record.time = kQuarter;
    record.voice = 1;
    record.data1 = 64;
    record.data2 = 127;
    control->SetEvent(record);
    doc.At(0).AddChunk(control);
    auto* dynamic = new CDynaSymbolChunk(doc.NewId(), 3);
    doc.At(2).AddChunk(dynamic);
    CMidi& midi = doc.Attach();
    CMidiPart& part = doc.MidiPart();

    // The default tempo stands at tick 0 of the master track, the tempo mark at its column's start.
    CMidiTrackEvent* initial = midi.FindTempoEvent(1);
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->GetId(), midi.GetDefaultTempoId());
    EXPECT_EQ(static_cast<CMidiTempo*>(initial)->GetBpm(), 90);
    CMidiTrackEvent* marked = midi.FindTempoEvent(part.GetSystem(1)->GetStart() + 1);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->GetScorePartner(), tempo);
    EXPECT_EQ(static_cast<CMidiTempo*>(marked)->GetBpm(), 72);
    EXPECT_EQ(marked->GetMeasure()->GetTrack(), part.GetTrack(0));

    // Time signatures: 4/4, then 3/4 from column 1 on, with an event where the signature changes.
    EXPECT_EQ(part.GetSystem(1)->GetNumerator(), 3);
    EXPECT_EQ(part.GetSystem(2)->GetNumerator(), 3);
    EXPECT_EQ(part.GetSystem(2)->GetStart(), 480 + 360);
    EXPECT_NE(part.GetSystem(0)->GetTimeSignatureEvent(), nullptr);
    EXPECT_NE(part.GetSystem(1)->GetTimeSignatureEvent(), nullptr);
    EXPECT_EQ(part.GetSystem(2)->GetTimeSignatureEvent(), nullptr);

    // The key signature of column 2 on the staff's track.
    const auto keys = EventsOf<CMidiMetaKeySignature>(doc.Twin(2));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->GetKey(), 2);

    // A controller chunk makes one controller event at its time in its voice's instrument.
    const auto controls = EventsOf<CMidiControlEvent>(doc.Twin(0));
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0]->GetStart(), 120);
    EXPECT_EQ(controls[0]->GetController(), 64);
    EXPECT_EQ(controls[0]->GetInstrument(), doc.At(0).GetStaff()->GetInstrument(1));
    EXPECT_EQ(control->GetMidiEventCount(), 1);
    // A dynamics mark makes one volume event per voice, held by the mark.
    const auto volumes = EventsOf<CMidiControlEvent>(doc.Twin(2));
    ASSERT_EQ(volumes.size(), 4u);
    EXPECT_EQ(dynamic->GetMidiEventCount(), 4);
    for (const CMidiControlEvent* volume : volumes) {
        EXPECT_EQ(volume->GetController(), 7);
        EXPECT_EQ(volume->GetEventSource(), dynamic);
    }
}

TEST(ScoreTwinBuild, AScoreWithoutPartsLeavesAnEmptyModel)
{
    CModelDocument document;
    document.SetScore(std::make_unique<CScore>());
    document.SetMidi(std::make_unique<CMidi>());
    EXPECT_FALSE(BuildMidiFromScoreOrClear(*document.GetScore(), *document.GetMidi()));
    EXPECT_EQ(document.GetMidi()->GetPartCount(), 0);
}

TEST(ScoreTwinBuild, DestroyingTheScoreFirstLeavesTheTwinEmpty)
{
    auto doc = std::make_unique<TwinDocument>(2, 2);
    doc->AddAfterRests(0, 0, 4);
    doc->Attach();
    ASSERT_EQ(doc->Midi().GetPartCount(), 1);
    // The document destroys the score before the model: the model's events must not outlive the instruments.
    doc->document.SetScore(nullptr);
    EXPECT_EQ(doc->Midi().GetPartCount(), 0);
    EXPECT_EQ(doc->Midi().GetScore(), nullptr);
}

TEST(ScoreTwinBuild, TheSwitchOffKeepsNotesAsTheyAre)
{
    TwinDocument doc;
    CNoteChunk* head = doc.AddAfterRests(0, 0, 4)->GetNote(0);
    doc.Attach();
    CMidiNote* note = MidiNoteOf(head);
    ASSERT_NE(note, nullptr);
    head->SetVelocity(30);
    {
        CScoreMidiSyncPause pause;
        EXPECT_EQ(CreateMidiNoteForNoteHead(head, doc.Twin(0), note), note);
        EXPECT_EQ(RefreshMidiEventFromScore(note), nullptr);
        EXPECT_EQ(note->GetVelocity(), 85);
    }
    EXPECT_TRUE(IsScoreMidiSyncOn());
    EXPECT_EQ(RefreshMidiEventFromScore(note), note);
    EXPECT_EQ(note->GetVelocity(), 30);
}
