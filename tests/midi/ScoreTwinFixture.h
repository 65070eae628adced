#pragma once

// A score document with its MIDI twin: helpers that put notes, rests and marks into measures as a loader does,
// a text picture of the twin, and the picture of a twin built afresh from the same score, so that tests can check
// that the twin kept in step with edits equals the one a full build makes.

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreToMidi.h"
#include "core/TypeTags.h"
#include "notation/MidiChunk.h"
#include "notation/RestChunk.h"
#include "score/ControlChange.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/notation/NotationFixture.h"

namespace twintest {

// The bottom line of the own staff; one more step per half space upward.
constexpr std::int32_t kBottomLine = 0x80000 | 32768;
constexpr std::int32_t kStep = 1;
constexpr std::int32_t kQuarter = 43008;

// A controller source whose number of values a test chooses.
class TestController : public CMeasureChunk, public IControlChange {
public:
    explicit TestController(std::uint32_t id) : CMeasureChunk(MakeTag("tctl"), id) {}
    ~TestController() override { RemoveAllMidiEvents(); }
    int GetEventCount() const override { return count; }
    int GetEventVoice(int index) const override { return index % 4; }
    int GetController() const override { return 11; }
    int GetEventValue(int index) const override { return 10 + index; }
    void SetValueWithUndo(COperationTransaction&, int) override {}
    std::int32_t GetEventTime(int index) const override { return index * kQuarter; }
    void MoveEvent(COperationTransaction&, CMidiSystem*, std::int32_t) override {}
    int count = 2;
};

// What the twin holds, as text. Objects that take the ids of score objects show them; events that take fresh ids
// show what they are, so that a twin kept in step and one built afresh compare equal.
inline std::string TwinShot(const CMidi& midi)
{
    std::ostringstream out;
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        out << "part " << part->GetId() << '\n';
        for (int s = 0; s < part->GetSystemCount(); ++s) {
            const CMidiSystem* system = part->GetSystem(s);
            out << " sys " << system->GetId() << " @" << system->GetStart() << ' ' << system->GetNumerator() << '/'
                << system->GetDenominator() << " x" << system->GetMeasureCount() << '\n';
        }
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            out << " track " << (track->IsMaster() ? std::string("master") : std::to_string(track->GetId())) << ' '
                << track->GetName() << '\n';
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                const CMidiMeasure* measure = track->GetMeasureByIndex(m);
                out << "  m" << (measure->GetScorePartner() ? std::to_string(measure->GetId()) : "*") << '\n';
                for (const CMidiTrackEvent* event : measure->GetEvents()) {
                    out << "   " << std::hex << event->GetStatusKind() << std::dec << '.' << event->GetSubKind()
                        << " @" << event->GetStart() << '/' << event->GetWrittenStart();
                    if (const auto* note = dynamic_cast<const CMidiNote*>(event))
                        out << " note " << note->GetId() << " k" << note->GetPitch() << " v" << note->GetVelocity()
                            << " l" << note->GetLength() << '/' << note->GetWrittenLength() << " prev "
                            << (note->GetPreviousPiece() ? note->GetPreviousPiece()->GetId() : 0) << " next "
                            << (note->GetNextPiece() ? note->GetNextPiece()->GetId() : 0);
                    else if (const auto* text = dynamic_cast<const CMidiMetaText*>(event))
                        out << " '" << text->GetText() << "'";
                    else if (!event->IsNoteOff())
                        out << " =" << event->GetValue();
                    if (event->GetChannelInstrument())
                        out << " ch";
                    out << '\n';
                }
            }
        }
    }
    return out.str();
}

// The MIDI chunks of a measure as text: tag, time, voice, parameter, values and data bytes, in chunk order.
inline std::string MidiChunksOf(const CMeasure& measure)
{
    std::string text;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const auto* midiChunk = dynamic_cast<const CMidiChunk*>(chunk);
        if (!midiChunk)
            continue;
        const CMidiChunkEvent& record = midiChunk->Event();
        text += TagToString(record.tag) + " t" + std::to_string(record.time) + " v" + std::to_string(record.voice) +
                " p" + std::to_string(record.parameter) + " " + std::to_string(record.data1) + "," +
                std::to_string(record.data2);
        for (const std::uint8_t byte : record.bytes)
            text += " " + std::to_string(byte);
        text += "; ";
    }
    return text;
}

class TwinDocument : public notationtest::NotationDocument {
public:
    explicit TwinDocument(int staves = 1, int columns = 1) : NotationDocument(staves, columns)
    {
        Grid().NewTimeSignature(NewId(), Grid().GetSystem(0))->SetValues(4, 4, false);
        Grid().LinkTimeSignatures();
    }

    CMidi& Attach()
    {
        document.SetMidi(std::make_unique<CMidi>());
        Midi().AttachScore(&Score());
        return Midi();
    }
    CMidi& Midi() { return *document.GetMidi(); }
    CMidiPart& MidiPart() { return *Midi().GetPart(0); }
    // The MIDI measure of the score measure.
    CMidiMeasure* Twin(int column, int staff = 0) { return At(column, staff).GetMidiMeasure(); }

    // A vertical event at `position` with a stem of `code` and one note `steps` above the bottom line.
    CStemChunk* AddStem(int column, std::int32_t position, std::int32_t code, int steps = 4, int staff = 0)
    {
        CVerticalEventChunk* event = AddEvent(column, position, staff);
        auto* stem = new CStemChunk(NewId(), code, 0);
        event->AddVoiceChunk(stem, 0);
        stem->AddNote(NewId(), kBottomLine + steps * kStep);
        At(column, staff).UpdateVerticalEvents();
        return stem;
    }
    CVerticalEventChunk* AddRest(int column, std::int32_t position, std::int32_t code = 4, int staff = 0)
    {
        CVerticalEventChunk* event = AddEvent(column, position, staff);
        event->AddVoiceChunk(new CRestChunk(NewId(), code, 0), 0);
        At(column, staff).UpdateVerticalEvents();
        return event;
    }
    // Quarter rests on the first `rests` beats, then a stem of `code` on the next beat.
    CStemChunk* AddAfterRests(int column, int rests, std::int32_t code, int steps = 4, int staff = 0)
    {
        for (int r = 0; r < rests; ++r)
            AddRest(column, 1000 + r * 6000, 4, staff);
        return AddStem(column, 1000 + rests * 6000, code, steps, staff);
    }

    // The picture of a twin built afresh from the score; the live twin is attached again afterwards.
    std::string FreshShot()
    {
        std::string shot;
        {
            CMidi fresh;
            fresh.AttachScore(&Score());
            shot = TwinShot(fresh);
        }
        document.AttachMidiPathRoot(Midi().GetPathRoot());
        Midi().AttachScore(&Score());
        return shot;
    }
    // The live twin equals a twin built afresh.
    void ExpectTwinInStep(const char* when)
    {
        const std::string live = TwinShot(Midi());
        EXPECT_EQ(live, FreshShot()) << when;
    }
};

}  // namespace twintest
