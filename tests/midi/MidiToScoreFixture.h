#pragma once

// A MIDI model to convert and the score it is converted into, with a text picture of what a voice of a score
// measure holds, so that tests of the conversion of MIDI into notation read like the notation they expect.

#include <algorithm>
#include <memory>
#include <vector>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "MidiFixture.h"
#include "midi/MidiEvent.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiFileWriter.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/convert/MidiToScoreSession.h"
#include "notation/DurationChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/Progress.h"
#include "tests/support/ScoreMusic.h"
#include "tests/support/TestFolders.h"

namespace convtest {

// A score tick is 1/172032 of a whole; the pictures use wholes / 512 (a quarter is 128).
constexpr std::int32_t kScoreTicksPerUnit = 172032 / 512;

// The length in wholes / 512 of a duration code (1 breve .. 9 128th) with dots.
inline std::int32_t UnitsOf(std::int32_t code, std::int32_t dots)
{
    std::int32_t value = 2048 >> code;
    std::int32_t length = value;
    for (int d = 0; d < dots; ++d) {
        value /= 2;
        length += value;
    }
    return length;
}

// What voice `voice` of the measure holds (the voices as the score orders them, the upper one first), in time order: "start:length" for a note (with its pitches in brackets,
// "~" when a note is tied on) and "start:rlength" for a rest, separated by spaces.
inline std::string VoicePicture(const CMeasure& measure, int voice)
{
    std::ostringstream out;
    for (const CVerticalEventChunk* event : testsupport::EventsInTime(measure)) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const CDurationChunk* held = event->GetVoiceChunk(slot);
            if (!held || held->GetVoice() != voice)
                continue;
            if (out.tellp() > 0)
                out << ' ';
            out << event->GetTimePosition() / kScoreTicksPerUnit << ':';
            const std::int32_t length = UnitsOf(held->GetDurationCode(), held->GetDots());
            const auto* stem = dynamic_cast<const CStemChunk*>(held);
            if (!stem) {
                out << 'r' << length;
                continue;
            }
            out << length << '[';
            bool tied = false;
            for (int n = 0; n < stem->GetNoteCount(); ++n) {
                out << (n ? "," : "") << stem->GetNote(n)->GetPitch();
                tied = tied || stem->GetNote(n)->GetTieOut();
            }
            out << ']' << (tied ? "~" : "");
        }
    }
    return out.str();
}

// A progress that records its reports and asks to stop after a number of steps (never with -1).
class CRecordingProgress : public IProgress {
public:
    void Step(int n) override
    {
        steps += n;
        if (stopAfter >= 0 && steps >= stopAfter)
            cancel = true;
    }
    void PushStage(int) override { ++depth; ++stages; }
    int PopStage() override { return --depth; }
    void SetStatusText(const std::string& text) override { status = text; }
    bool IsCancelRequested() const override { return cancel; }

    int steps = 0;
    int stages = 0;
    int depth = 0;
    int stopAfter = -1;
    bool cancel = false;
    std::string status;
};

// A MIDI-only document of one part (`tracks` tracks over `systems` 4/4 systems at division 120) and a new score
// document to convert it into.
class CConversionDoc : public miditest::CMidiDoc {
public:
    explicit CConversionDoc(int systems = 1, int tracks = 1)
    {
        part = MakePart(tracks, systems);
        target.SetScore(std::make_unique<CScore>());
    }

    CMidiTrack* Track(int t = 1) const { return part->GetTrack(t); }
    // A real note on `track` at an offset of measure `measure`, laid out over as many measures as it needs.
    CMidiNote* Note(int measure, std::int32_t start, std::int32_t length, int pitch = 60, int t = 1,
                    CMidiInstrument* instrument = nullptr)
    {
        auto* note = new CMidiNote(midi->NextObjectId(), pitch, 100, start, length);
        if (instrument)
            note->SetInstrument(instrument);
        Track(t)->GetMeasureByIndex(measure)->AddEvent(note);
        Track(t)->SetNoteLength(note, length);
        return note;
    }
    CMidiInstrument* Instrument(int channel, int program)
    {
        CMidiInstrument* instrument = midi->GetInstrumentList().CreateInstrument();
        instrument->SetChannel(channel);
        instrument->SetProgram(program);
        return instrument;
    }
    void ProgramChange(CMidiInstrument* instrument, int t = 1)
    {
        auto* change = new CMidiProgramChange(midi->NextObjectId());
        change->SetInstrument(instrument);
        change->SetProgram(instrument->GetProgram());
        change->SetTimes(0, 0);
        Track(t)->GetMeasureByIndex(0)->AddEvent(change);
    }
    void TimeSignature(int system, int numerator, int denominator)
    {
        auto* event = new CMidiTimeSignature(midi->NextObjectId());
        event->SetValues(numerator, denominator, 24, 8);
        event->SetTimes(0, 0);
        part->GetTrack(0)->GetMeasureByIndex(system)->AddEvent(event);
        part->GetSystem(system)->SetTimeSignatureValues(numerator, denominator, 24, 8);
    }
    void KeySignature(int sharps)
    {
        auto* key = new CMidiMetaKeySignature(midi->NextObjectId());
        key->SetKey(sharps);
        key->SetTimes(0, 0);
        part->GetTrack(0)->GetMeasureByIndex(0)->AddEvent(key);
    }

    // Converts with the options (the defaults with every voice allowed unless given).
    int Convert(CMidiToScoreOptions options, IProgress* progress = nullptr)
    {
        CMidiToScoreSession session(*midi, options);
        EXPECT_TRUE(session.IsReady());
        return session.Run(Score(), progress);
    }
    int Convert(int maxVoiceIndex = 3)
    {
        CMidiToScoreOptions options;
        options.maxVoiceIndex = maxVoiceIndex;
        return Convert(options);
    }

    CScore& Score() { return *target.GetScore(); }
    CSystemManager& Grid(int p = 0) { return *Score().GetPart(p)->GetSystemManager(); }
    CStaff& Staff(int s = 0, int p = 0) { return *Grid(p).GetStaff(s); }
    CMeasure& Measure(int column, int s = 0, int p = 0) { return *Grid(p).GetSystem(column)->GetMeasure(s); }
    std::string Voice(int column, int voice = 0, int s = 0) { return VoicePicture(Measure(column, s), voice); }

    CMidiPart* part = nullptr;
    CModelDocument target;
};

// Reads a standard MIDI file into `midi`; a failure is reported.
inline bool Read(CMidi& midi, const std::filesystem::path& path)
{
    CMidiFileReader reader(path.string());
    const bool ok = reader.Read(&midi);
    EXPECT_TRUE(ok) << reader.FormatFailure();
    return ok;
}

// The converted score's MIDI twin, written as a standard MIDI file and read back into `into`.
inline bool TwinThroughFile(CConversionDoc& doc, miditest::CMidiDoc& into, const std::string& name)
{
    doc.target.SetMidi(std::make_unique<CMidi>());
    CMidi& twin = *doc.target.GetMidi();
    twin.SetDocument(&doc.target);
    twin.AttachScore(&doc.Score());
    // A folder of the running test's own: the test files that use this run side by side.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder = test ? std::string("midiconv-") + test->test_suite_name() + "." + test->name()
                                    : std::string("midiconv");
    const auto path = testsupport::FreshOutputFolder(folder) / name;
    CMidiFileWriter writer(&twin);
    if (!writer.Write(true, path.string())) {
        ADD_FAILURE() << writer.GetMessage();
        return false;
    }
    return Read(*into.midi, path);
}

}  // namespace convtest
