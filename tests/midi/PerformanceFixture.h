#pragma once

// Fixtures of the performance-group tests: a MIDI-only part whose notes are real MIDI notes, and score marks
// that answer the groups' questions with values a test chooses.

#include <cstdint>
#include <ostream>
#include <vector>

#include "midi/MidiEvent.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/PerformanceTwins.h"
#include "score/ScoreSyncObject.h"
#include "tests/midi/MidiFixture.h"

namespace perftest {

// A part of one track over `systems` 4/4 systems at division 120 (480 ticks each).
struct CPerfDoc : miditest::CTrackDoc {
    explicit CPerfDoc(int systems = 3) : CTrackDoc(1, systems) {}

    // A note at an offset of measure m; the measure owns it.
    CMidiNote* Note(int m, std::int32_t start, std::int32_t length, int pitch = 60, int velocity = 85)
    {
        auto* note = new CMidiNote(midi->NextObjectId(), pitch, velocity, start, length);
        M(m)->AddEvent(note);
        return note;
    }
    // Every note of measure m that is not a later piece of a tie chain, in event order.
    std::vector<CMidiNote*> Notes(int m) const
    {
        std::vector<CMidiNote*> notes;
        for (CMidiTrackEvent* event : M(m)->GetEvents()) {
            if (auto* note = dynamic_cast<CMidiNote*>(event))
                notes.push_back(note);
        }
        return notes;
    }
};

// A chord: its heads' MIDI notes and velocities, its option bytes, its auxiliary pitches (a step is two
// semitones here) and its tremolo strokes.
class CFakeStem : public IPerformanceStem {
public:
    int GetHeadCount() const override { return static_cast<int>(notes.size()); }
    CMidiNote* GetHeadMidiNote(int n) const override { return notes[static_cast<std::size_t>(n)]; }
    int GetHeadVelocity(int n) const override
    {
        return n < static_cast<int>(velocities.size()) ? velocities[static_cast<std::size_t>(n)] : 85;
    }
    int GetOption(Option option) const override { return options[option]; }
    int GetAuxiliaryPitch(int n, int direction) const override
    {
        return n < GetHeadCount() ? notes[static_cast<std::size_t>(n)]->GetPitch() + 2 * direction : -1;
    }
    int GetTremoloStrokes() const override { return strokes; }
    CMidiMeasure* GetStemMidiMeasure() const override { return measure; }

    std::vector<CMidiNote*> notes;
    std::vector<int> velocities;
    int options[3] = {50, 10, 20};
    int strokes = 0;
    CMidiMeasure* measure = nullptr;
};

// A hairpin, a slur and the other spanning marks, as score partners of their groups.
struct CFakeDynamics : CScoreSyncObject, IDynamicsSpanTwin {
    int GetSpanBeginVelocity() const override { return begin; }
    int GetSpanEndVelocity() const override { return end; }
    int begin = 40;
    int end = 100;
};

struct CFakeSlur : CScoreSyncObject, ISlurTwin {
    bool IsExtensionOff() const override { return off; }
    int GetExtensionPercentage() const override { return percentage; }
    bool off = false;
    int percentage = 20;
};

struct CFakeFermata : IFermataSource {
    bool HasFermata() const override { return flag; }
    int GetFermataPercentage() const override { return percentage; }
    CMidiMeasure* GetFermataMidiMeasure() const override { return measure; }
    std::int32_t GetFermataOffsetTicks() const override { return offset; }
    std::int32_t GetFermataLengthTicks() const override { return length; }
    std::vector<CMidiNote*> GetFermataNotes() const override { return notes; }
    bool flag = true;
    int percentage = 50;
    CMidiMeasure* measure = nullptr;
    std::int32_t offset = 0;
    std::int32_t length = 120;
    std::vector<CMidiNote*> notes;
};

struct CFakeTempoSpan : CScoreSyncObject, ITempoSpanTwin {
    int GetBeginPercent() const override { return begin; }
    int GetEndPercent() const override { return end; }
    std::int32_t GetBeginTick() const override { return from; }
    std::int32_t GetEndTick() const override { return to; }
    int begin = 100;
    int end = 150;
    std::int32_t from = 0;
    std::int32_t to = 1200;
};

struct CFakeTrill : CScoreSyncObject, ITrillTwin {
    int GetRate() const override { return rate; }
    int GetTrillPitch(const CMidiNote& note) const override { return note.GetPitch() + 2; }
    int rate = 8;
};

struct CFakeGlissando : CScoreSyncObject, IGlissandoTwin {
    CMidiNote* GetFirstMidiNote() const override { return first; }
    CMidiNote* GetSecondMidiNote() const override { return second; }
    bool SecondStartsGlissando() const override { return further; }
    CMidiNote* first = nullptr;
    CMidiNote* second = nullptr;
    bool further = false;
};

struct CFakeLongTremolo : CScoreSyncObject, ILongTremoloTwin {
    int GetStrokeCount() const override { return strokes; }
    int strokes = 1;
};

// The tempo events of the master track as (absolute tick, beats per minute, made by a group).
struct TempoFact {
    std::int32_t tick;
    int bpm;
    bool made;
    bool operator==(const TempoFact&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const TempoFact& f)
{
    return out << f.tick << ':' << f.bpm << (f.made ? "*" : "");
}
inline std::vector<TempoFact> TempoFacts(const CMidiPart& part)
{
    std::vector<TempoFact> facts;
    const CMidiTrack* master = part.GetTrack(0);
    for (int m = 0; m < master->GetMeasureCount(); ++m) {
        for (const CMidiTrackEvent* event : master->GetMeasureByIndex(m)->GetEvents()) {
            if (const auto* tempo = dynamic_cast<const CMidiTempo*>(event))
                facts.push_back({tempo->GetAbsoluteTime(), tempo->GetBpm(), tempo->GetOwnerGroup() != nullptr});
        }
    }
    return facts;
}

// Played notes of a measure as (start, length, pitch), in event order.
struct Played {
    std::int32_t start, length;
    int pitch;
    bool operator==(const Played&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Played& p)
{
    return out << p.start << '+' << p.length << " k" << p.pitch;
}
inline std::vector<Played> PlayedNotes(const CMidiMeasure& measure)
{
    std::vector<Played> played;
    for (const CMidiTrackEvent* event : measure.GetEvents()) {
        if (const auto* note = dynamic_cast<const CMidiNote*>(event))
            played.push_back({note->GetStart(), note->GetLength(), note->GetPitch()});
    }
    return played;
}

}  // namespace perftest
