#pragma once

// Fixtures of the MIDI model tests: a document owning an unlinked model, small event classes that stand for the
// channel events (a note with a key, an event of any status), a player that records what the model asks of it,
// and a text picture of the whole model for comparing states around undo and redo.

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiPlayerLink.h"
#include "midi/MidiSystem.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "shell/Parlivento4Doc.h"
#include "undo/Operation.h"

namespace miditest {

// A note: a duration event with a key, the end marker as its note-off.
class CTestNote : public CMidiDurationEvent {
public:
    explicit CTestNote(std::int32_t id, int key = 60, int channel = -1)
        : CMidiDurationEvent(id, kNoteOff), m_key(key), m_channel(channel)
    {
        SetStatusKind(kNoteOn);
    }
    int GetChannelNumber() const override { return m_channel; }
    int GetKey() const override { return m_key; }
    int GetVoice() const override { return voice; }
    std::unique_ptr<CMidiTrackEvent> Clone() const override
    {
        auto copy = std::make_unique<CTestNote>(GetId(), m_key, m_channel);
        copy->SetTimes(GetStart(), GetWrittenStart());
        return copy;
    }
    std::uint32_t PackMessage(int index) const override
    {
        return (index <= 0 ? 0x80u : 0x90u) | static_cast<std::uint32_t>(m_key) << 8 | 64u << 16;
    }
    bool Write(CMidiByteBuffer& buffer, int) const override
    {
        return buffer.WriteByte(0x90) && buffer.WriteByte(m_key) && buffer.WriteByte(64);
    }
    bool WriteEnd(CMidiByteBuffer& buffer, int) const override
    {
        return buffer.WriteByte(0x80) && buffer.WriteByte(m_key) && buffer.WriteByte(64);
    }
    int voice = -1;

private:
    int m_key;
    int m_channel;
};

// An event of any status, sub-kind, value and channel.
class CTestEvent : public CMidiTrackEvent {
public:
    CTestEvent(std::int32_t id, int status, std::int32_t start, int subKind = 0, int value = 0, int channel = -1)
        : CMidiTrackEvent(id), m_subKind(subKind), m_value(value), m_channel(channel)
    {
        SetStatusKind(status);
        SetTimes(start, start);
    }
    int GetSubKind() const override { return m_subKind; }
    int GetValue() const override { return m_value; }
    int GetChannelNumber() const override { return m_channel; }
    std::uint32_t PackMessage(int) const override { return static_cast<std::uint32_t>(GetStatusKind()); }
    bool Write(CMidiByteBuffer& buffer, int) const override { return buffer.WriteByte(GetStatusKind()); }

private:
    int m_subKind;
    int m_value;
    int m_channel;
};

// Records what the model asks of its player.
class CFakePlayer : public IMidiPlayer {
public:
    bool IsPlaying() const override { return playing; }
    bool IsRecording() const override { return recording; }
    void StopPlaying() override
    {
        ++stops;
        playing = false;
    }
    int Rewind() override { return ++rewinds; }
    bool IsBusy() const override { return busy; }
    bool IsShuttleMode() const override { return shuttle; }
    void StartPlaying(bool shuttleMode) override
    {
        playing = true;
        shuttle = shuttleMode;
    }
    void StartRecording(int recordType) override
    {
        playing = recording = true;
        recordedType = recordType;
    }
    void EnsureRecorder() override { hasRecorder = true; }
    void OnTrackInserted(CMidiTrack* track) override { inserted.push_back(track); }
    void OnTrackRemoved(CMidiTrack* track) override { removed.push_back(track); }
    void OnEventRemoved(CMidiTrackEvent* event) override { eventsRemoved.push_back(event->GetId()); }
    void DetachDocument(CMidi*) override {}

    bool playing = false;
    bool recording = false;
    bool busy = false;
    bool shuttle = false;
    bool hasRecorder = false;
    int recordedType = -1;
    int stops = 0;
    int rewinds = 0;
    std::vector<CMidiTrack*> inserted, removed;
    std::vector<std::int32_t> eventsRemoved;
};

// One hint as a view saw it.
struct CSeenHint {
    std::uint32_t code;
    std::int32_t id;
    bool objectListed;  // whether the hint's object was still in its container when the hint came
    bool operator==(const CSeenHint&) const = default;
};

// A MIDI-only document: its model, its transaction, and the hints its views receive.
struct CMidiDoc {
    CMidiDoc()
    {
        document.CreateTransaction();
        auto model = std::make_unique<CMidi>();
        midi = model.get();
        document.SetMidi(std::move(model));
        midi->SetDocument(&document);
        document.SetMidiViewsListener([this](void*, std::uint32_t code, CHint* hint) {
            bool listed = false;
            if (hint) {
                if (auto* part = dynamic_cast<CMidiPart*>(hint->GetObject()))
                    listed = midi->IndexOfPart(part) >= 0;
                if (auto* track = dynamic_cast<CMidiTrack*>(hint->GetObject()))
                    listed = track->GetPart() && track->GetPart()->GetTrackIndex(track) >= 0;
            }
            hints.push_back({code, hint ? hint->GetId() : 0, listed});
        });
    }

    COperationTransaction& T() { return *document.GetTransaction(); }
    COperationStack& Stack() { return document.GetUndoStack(); }

    // A part as a MIDI-only document has it: the master track, `tracks` more tracks and `systems` systems with
    // a measure on every track.
    CMidiPart* MakePart(int tracks, int systems)
    {
        CMidiPart* part = midi->AddPart(midi->GetPartCount());
        for (int i = 0; i < tracks; ++i)
            part->AppendTrack(std::make_unique<CMidiTrack>(midi->NextObjectId(), part, false));
        for (int i = 0; i < systems; ++i)
            part->AppendNewSystem(true);
        return part;
    }

    // Adds a note at an offset of a measure with a length (the measure owns it).
    CTestNote* AddNote(CMidiMeasure* measure, std::int32_t start, std::int32_t length, int key = 60,
                       int channel = -1)
    {
        auto* note = new CTestNote(midi->NextObjectId(), key, channel);
        note->SetTimes(start, start);
        note->SetLengths(length, length);
        measure->AddEvent(note);
        return note;
    }
    CTestEvent* AddEvent(CMidiMeasure* measure, int status, std::int32_t start, int subKind = 0, int value = 0)
    {
        auto* event = new CTestEvent(midi->NextObjectId(), status, start, subKind, value);
        measure->AddEvent(event);
        return event;
    }

    std::vector<CSeenHint> hints;  // declared first: the document's model sends hints while it is destroyed
    CParlivento4Doc document;
    CMidi* midi = nullptr;  // owned by the document
};

// A part of `tracks` tracks besides the master track over `systems` 4/4 systems at division 120, with the
// measures of its track 1 at hand.
struct CTrackDoc : CMidiDoc {
    CTrackDoc(int tracks, int systems)
    {
        part = MakePart(tracks, systems);
        track = part->GetTrack(1);
    }
    CMidiMeasure* M(int i) const { return track->GetMeasureByIndex(i); }
    CMidiPart* part;
    CMidiTrack* track;
};

// Every structural fact of the model: parts, tracks, systems with their slots, measures with their events.
inline std::string Picture(const CMidi& midi)
{
    std::ostringstream out;
    out << "division " << midi.GetDivision() << "\n";
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        out << "part " << part->GetId() << " #" << part->GetIndex() << " g" << part->GetFirstGlobalTrack() << "\n";
        for (int s = 0; s < part->GetSystemCount(); ++s) {
            const CMidiSystem* system = part->GetSystem(s);
            out << " system " << system->GetId() << " #" << system->GetIndex() << " @" << system->GetStart() << " "
                << system->GetNumerator() << "/" << system->GetDenominator() << " x" << system->GetMeasureCount()
                << " slots";
            for (int i = 0; i < system->GetSlotCount(); ++i)
                out << " " << (system->GetMeasure(i) ? system->GetMeasure(i)->GetId() : 0);
            out << "\n";
        }
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            out << " track " << track->GetId() << " #" << track->GetIndex() << " '" << track->GetName() << "'"
                << (track->IsMaster() ? " master" : "") << "\n";
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                const CMidiMeasure* measure = track->GetMeasureByIndex(m);
                out << "  measure " << measure->GetId() << " in "
                    << (measure->GetSystem() ? measure->GetSystem()->GetId() : 0) << ":";
                for (const CMidiTrackEvent* event : measure->GetEvents()) {
                    out << " " << event->GetId() << "/" << std::hex << event->GetStatusKind() << std::dec << "@"
                        << event->GetStart();
                    if (event->HasDuration())
                        out << "+" << static_cast<const CMidiDurationEvent*>(event)->GetLength();
                }
                out << "\n";
            }
        }
    }
    return out.str();
}

// The whole model with every cell of every event, as the event list shows it in the played timing. Note-offs and
// later pieces of tied notes show "*" for their ids, which are drawn anew whenever a note is laid out again.
inline std::string EventTable(const CMidi& midi)
{
    std::ostringstream out;
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        out << "part " << part->GetId() << "\n";
        for (int s = 0; s < part->GetSystemCount(); ++s) {
            const CMidiSystem* system = part->GetSystem(s);
            out << " system " << system->GetId() << " @" << system->GetStart() << " " << system->GetNumerator()
                << "/" << system->GetDenominator() << " slots";
            for (int i = 0; i < system->GetSlotCount(); ++i)
                out << " " << (system->GetMeasure(i) ? system->GetMeasure(i)->GetId() : 0);
            out << "\n";
        }
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            out << " track " << track->GetId() << " '" << track->GetName() << "'\n";
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                out << "  measure " << track->GetMeasureByIndex(m)->GetId() << "\n";
                // Events at the same tick have no order among themselves: the lines are sorted.
                std::vector<std::string> lines;
                for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents()) {
                    std::ostringstream line;
                    const auto* duration = dynamic_cast<const CMidiDurationEvent*>(event);
                    line << "   @" << event->GetStart() << "/" << event->GetWrittenStart() << " ";
                    if (dynamic_cast<const CMidiDurationEndEvent*>(event) || (duration && duration->GetPreviousPiece()))
                        line << "*";
                    else
                        line << event->GetId();
                    for (int c = 0; c < event->GetColumnCount(); ++c)
                        line << " [" << event->GetColumnText(c, 0) << "]";
                    lines.push_back(line.str());
                }
                std::sort(lines.begin(), lines.end());
                for (const std::string& line : lines)
                    out << line << "\n";
            }
        }
    }
    return out.str();
}

// A track with two instruments, on channels 1 and 2.
struct CInstrumentDoc : CTrackDoc {
    CInstrumentDoc() : CTrackDoc(1, 4)
    {
        first = List().CreateInstrument();
        first->SetChannel(1);
        second = List().CreateInstrument();
        second->SetChannel(2);
    }
    CMidiInstrumentList& List() { return midi->GetInstrumentList(); }
    // Runs one step of one operation; false when the operation failed.
    bool Step(std::unique_ptr<CAtomOperation> op)
    {
        T().Begin(44144);
        const bool done = T().Add(std::move(op));
        T().End();
        return done;
    }
    CMidiInstrument* first;
    CMidiInstrument* second;
};

}  // namespace miditest
