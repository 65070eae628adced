/*
 * Changes how long a chord's notes sound for a staccato or tenuto mark, without adding notes of
 * its own pitch pattern. Render reads one option byte from the stem, passes over heads that are
 * tied on, inactive or in another measure, and applies NewLength to the rest. Pieces made by
 * lengthening belong to the group and are sorted afterwards.
 */
#include "midi/MidiStaccatoTenuto.h"

#include <algorithm>
#include <vector>

#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceTwins.h"

// A piece owned by a group came from lengthening the note, so it must not count as a tie, or the
// next render would skip the note.
bool IsTiedForward(const CMidiNote& note)
{
    const CMidiDurationEvent* next = note.GetNextPiece();
    return next && !next->GetOwnerGroup();
}

CMidiStaccatoTenuto::CMidiStaccatoTenuto(std::int32_t id, bool staccato)
    : CMidiArticulationNoteAddingGroup(id, staccato ? 7 : 8, staccato ? 1 : 0)
{
}

// The low seven bits are the percentage. For length 480, staccato at 50 gives 240 and tenuto at 10
// gives 528; a staccato result of 0 becomes 1.
std::int32_t CMidiStaccatoTenuto::NewLength(bool staccato, std::int32_t length, int option)
{
    if ((option & 0x80) != 0)
        return -1;
    const std::int64_t p = option & 0x7F;
    const std::int64_t result = staccato ? std::int64_t{length} * p / 100 : length + std::int64_t{length} * p / 100;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, 1, 0x7FFFFFFF));
}

bool CMidiStaccatoTenuto::RemoveNote(CMidiTrackEvent* event)
{
    CMidiMeasure* home = event ? event->GetMeasure() : nullptr;
    const bool removed = CMidiArticulationNoteAddingGroup::RemoveNote(event);
    Generated().DeleteIn(home);
    return removed;
}

void CMidiStaccatoTenuto::Render(CMidiMeasure& measure)
{
    IPerformanceStem* stem = GetStem();
    if (!stem)
        return;
    const bool staccato = IsStaccato();
    const int option =
        stem->GetOption(staccato ? IPerformanceStem::kStaccatoOption : IPerformanceStem::kTenutoOption);
    if ((option & 0x80) != 0)
        return;
    const CMidiTrack* track = measure.GetTrack();
    const bool lastMeasure = track && track->GetMeasureCount() > 0 &&
                             track->GetMeasureByIndex(track->GetMeasureCount() - 1) == &measure;
    for (int n = 0; n < stem->GetHeadCount(); ++n) {
        CMidiNote* note = stem->GetHeadMidiNote(n);
        if (!note || note->GetMeasure() != &measure || IsTiedForward(*note) || !IsGroupActive(*note, *this))
            continue;
        std::int32_t length = NewLength(staccato, note->GetLength(), option);
        // No measure follows the last one to take the excess. A note at 360 lengthened to 180 in a
        // measure of 480 is cut to 120.
        if (lastMeasure && std::int64_t{note->GetStart()} + length > measure.GetLengthTicks())
            length = measure.GetLengthTicks() - note->GetStart();
        if (length > 0)
            SetPlayedLength(*note, length, &Generated());
    }
    Generated().Sort();
}
