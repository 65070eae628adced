/*
 * Turns the two end velocities of a dynamics line into a played velocity for each of its notes, by
 * linear interpolation over time. Render takes the time range from the whole group but writes just
 * the notes in the measure it is given, so a line that crosses measures keeps one ramp whichever
 * measure is rendered.
 */
#include "midi/MidiCrescendo.h"

#include <algorithm>

#include "midi/MidiEvent.h"
#include "midi/MidiGroupBases.h"
#include "midi/PerformanceTwins.h"
#include "score/ScoreSyncObject.h"

CMidiCrescendo::CMidiCrescendo(std::int32_t id) : CMidiNoteGroup(id, kKind) {}

int CMidiCrescendo::VelocityAt(std::int32_t start, std::int32_t t0, std::int32_t t1, int begin, int end)
{
    std::int64_t v = begin;
    // From 40 to 100 over ticks 0 to 960, a note at 240 gets 40 + 240 × 60 / 960 = 55.
    if (std::int64_t{t1} - t0 >= 1)
        v = begin + (std::int64_t{start} - t0) * (end - begin) / (std::int64_t{t1} - t0);
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, 127));
}

void CMidiCrescendo::Render(CMidiMeasure& measure)
{
    const auto* span = dynamic_cast<const IDynamicsSpanTwin*>(GetScorePartner());
    if (!span || GetNotes().empty())
        return;
    const int begin = span->GetSpanBeginVelocity();
    const int end = span->GetSpanEndVelocity();
    if (begin == end)
        return;
    // The first and last entries serve as the time range, so the group's notes have to be in time
    // order.
    const std::int32_t t0 = GetNotes().front()->GetAbsoluteTime();
    const std::int32_t t1 = GetNotes().back()->GetAbsoluteTime();
    for (CMidiTrackEvent* event : GetNotes()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (!note || note->GetMeasure() != &measure || !IsGroupActive(*note, *this))
            continue;
        note->SetPlayedVelocity(VelocityAt(note->GetAbsoluteTime(), t0, t1, begin, end), true);
    }
}
