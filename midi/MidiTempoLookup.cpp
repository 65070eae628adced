/*
 * Answers tempo questions straight from the events of a master track, walking its measures anew on
 * each call and keeping no state of its own, and converts or limits raw tempo values.
 */
#include "midi/MidiTempoLookup.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"

CMidiTempo* FindTempoAtOrBefore(const CMidiTrack& master, std::int32_t tick,
                                const std::function<bool(const CMidiTempo&)>& skip)
{
    for (int m = master.GetMeasureCount() - 1; m >= 0; --m) {
        const CMidiMeasure* measure = master.GetMeasureByIndex(m);
        const CMidiSystem* system = measure->GetSystem();
        // A measure starting after the tick cannot hold a match; one without a system is still
        // searched, event by event.
        if (system && system->GetStart() > tick)
            continue;
        const auto& events = measure->GetEvents();
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            auto* tempo = dynamic_cast<CMidiTempo*>(*it);
            // Walking backward, the later in the list of two tempos on one tick wins. An empty
            // skip rejects nothing.
            if (!tempo || tempo->GetAbsoluteTime() > tick || (skip && skip(*tempo)))
                continue;
            return tempo;
        }
    }
    return nullptr;
}

std::int32_t DefaultTempoMicroseconds(const CMidiPart& part)
{
    const CMidi* midi = part.GetMidi();
    const std::int32_t id = midi ? midi->GetDefaultTempoId() : 0;
    // A zero id also stands for a missing document, so midi is not null past this test.
    if (id && midi->GetPartCount() > 0) {
        // Whichever part was passed, the event is sought on the first part's first track.
        const CMidiPart* first = midi->GetPart(0);
        const CMidiTrack* master = first->GetTrackCount() > 0 ? first->GetTrack(0) : nullptr;
        for (int m = 0; master && m < master->GetMeasureCount(); ++m) {
            if (const auto* tempo = dynamic_cast<const CMidiTempo*>(master->GetMeasureByIndex(m)->FindEventById(id)))
                return tempo->GetMicroseconds();
        }
    }
    return CMidiTempo::kDefaultMicroseconds;
}

void SetTempoMicroseconds(CMidiTempo& tempo, std::int64_t microseconds)
{
    // Clamped while still 64 bits wide, so an oversized value becomes the limit instead of
    // wrapping; 0 becomes 1.
    tempo.SetMicroseconds(static_cast<std::int32_t>(std::clamp<std::int64_t>(microseconds, 1, kMaxTempoMicroseconds)));
}

std::int32_t TempoBpm(std::int64_t microseconds)
{
    // The division truncates: 700000 gives 85, and anything above 60000000 gives 0.
    return microseconds <= 0 ? 0 : static_cast<std::int32_t>(60000000 / microseconds);
}
