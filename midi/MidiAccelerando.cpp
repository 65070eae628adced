/*
 * Plays an accelerando or ritardando by putting tempo events on the master track, reusing those of
 * an earlier run where it can. Render is handed one measure but works on that measure's whole
 * system through the system's first measure, which is why GetMeasures reports those first measures
 * too. FirstStep finds where the grid of tenths enters the system, and StepBpm gives the tempo at
 * each grid point. Events are taken or inserted between BeginRun and EndRun.
 */
#include "midi/MidiAccelerando.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTempoLookup.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceTwins.h"
#include "score/ScoreSyncObject.h"

CMidiAccelerando::CMidiAccelerando(std::int32_t id) : CMidiNormalEventAddingGroup(id, kKind) {}

void CMidiAccelerando::GetMeasures(std::vector<CMidiMeasure*>& measures) const
{
    CMidiNoteGroup::GetMeasures(measures);
    // A copy, because the loop appends to `measures`, which would invalidate iterators over it.
    const std::vector<CMidiMeasure*> own = measures;
    for (const CMidiMeasure* measure : own) {
        CMidiSystem* system = measure->GetSystem();
        CMidiMeasure* first = system ? system->GetFirstMeasure() : nullptr;
        if (first && std::find(measures.begin(), measures.end(), first) == measures.end())
            measures.push_back(first);
    }
}

std::int32_t CMidiAccelerando::StepBpm(std::int32_t s, std::int32_t d, std::int32_t t, std::int32_t b,
                                       std::int32_t span, std::int32_t h)
{
    // When the span divides into ten even steps, this divisor makes the ninth reach the full end
    // tempo and leaves the tenth for the return to the base. With s = 120, d = 60, b = 0, span =
    // 960 and h = 96, t = 96 gives 126 and t = 864 gives 180.
    const std::int64_t divisor = std::int64_t{span} - h;
    if (divisor <= 0)
        return s;
    return static_cast<std::int32_t>(s + (std::int64_t{t} - b) * d / divisor);
}

std::int32_t CMidiAccelerando::FirstStep(std::int32_t b, std::int32_t h, std::int32_t systemStart)
{
    if (b >= systemStart || h <= 0)
        return b + h;
    // With b = 0, h = 96 and a system starting at 192, k is 3 and the first step is 288. The point
    // at 192 itself is left out, as Render's loop includes a point lying on a system's end tick.
    const std::int64_t k = (std::int64_t{systemStart} - b) / h + 1;
    return static_cast<std::int32_t>(b + k * h);
}

void CMidiAccelerando::Render(CMidiMeasure& measure)
{
    const auto* span = dynamic_cast<const ITempoSpanTwin*>(GetScorePartner());
    if (!span) {
        Generated().DeleteAll();
        return;
    }
    CMidiSystem* system = measure.GetSystem();
    CMidiMeasure* first = system ? system->GetFirstMeasure() : nullptr;
    CMidiTrack* master = first ? first->GetTrack() : nullptr;
    if (!master) {
        Generated().DeleteAll();
        return;
    }
    Generated().BeginRun(first);
    const std::int32_t b = span->GetBeginTick();
    const std::int32_t c = span->GetEndTick();
    if (b < c) {
        // The base tempo: in force at the line's start, never one of the line's own steps.
        const CMidiTempo* base =
            FindTempoAtOrBefore(*master, b, [this](const CMidiTempo& event) { return event.GetOwnerGroup() == this; });
        const std::int64_t raw = base ? base->GetMicroseconds() : DefaultTempoMicroseconds(*master->GetPart());
        const std::int64_t e = TempoBpm(raw);
        const auto s = static_cast<std::int32_t>(e * span->GetBeginPercent() / 100);
        const auto d = static_cast<std::int32_t>(e * span->GetEndPercent() / 100 - s);
        const std::int32_t length = c - b;
        const std::int32_t h = length / 10;
        // A span under 10 ticks gives h = 0, with which the loop below would never advance.
        if (h > 0 && d != 0) {
            const std::int32_t systemEnd = system->GetEndTick();
            CMidiTempo* last = nullptr;
            for (std::int64_t t = FirstStep(b, h, system->GetStart()); t <= c && t <= systemEnd; t += h) {
                auto* tempo = dynamic_cast<CMidiTempo*>(Generated().TakeNext());
                if (!tempo) {
                    CMidi* midi = master->GetMidi();
                    tempo = new CMidiTempo(midi ? midi->NextObjectId() : 0);
                    const auto offset = static_cast<std::int32_t>(t - system->GetStart());
                    tempo->SetTimes(offset, offset);
                    first->AddEvent(tempo);
                    Generated().Insert(tempo);
                }
                master->PlaceEvent(tempo, static_cast<std::int32_t>(t), true);
                // A step that comes out at 0 or below would stop the clock: it plays at 1 beat per minute.
                const std::int32_t bpm = StepBpm(s, d, static_cast<std::int32_t>(t), b, length, h);
                SetTempoMicroseconds(*tempo, 60000000 / std::max(bpm, 1));
                last = tempo;
            }
            // Only the system that reaches the line's end restores the base tempo. It uses the raw
            // microseconds, so no rounding through whole beats per minute creeps in.
            if (last && systemEnd >= c)
                SetTempoMicroseconds(*last, raw);
        }
    }
    Generated().EndRun();
}
