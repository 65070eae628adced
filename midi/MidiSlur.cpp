/*
 * Lengthens the played notes under a slur, up to a common end. Render takes the percentage and the
 * switch from the score partner, finds one end limit over the whole group, and lets NewLength work
 * out the length of the notes lying in the measure being rendered. Pieces that come from
 * lengthening are kept in the group's generated events, sorted at the end of a render and deleted
 * by measure when a note leaves.
 */
#include "midi/MidiSlur.h"

#include <algorithm>
#include <vector>

#include "midi/MidiEvent.h"
#include "midi/MidiStaccatoTenuto.h"
#include "midi/PerformanceTwins.h"
#include "score/ScoreSyncObject.h"

CMidiSlur::CMidiSlur(std::int32_t id) : CMidiNormalNoteAddingGroup(id, kKind) {}

// Computes in 64 bits so that the product and the sum cannot overflow. Start 480, length 480 and
// 10 percent give 528, which a latestEnd of 960 cuts back to 480.
std::int32_t CMidiSlur::NewLength(std::int32_t start, std::int32_t length, bool extend, int percentage,
                                  std::int32_t latestEnd)
{
    std::int64_t result = length;
    if (extend)
        result += std::int64_t{length} * percentage / 100;
    if (start + result > latestEnd)
        result = std::int64_t{latestEnd} - start;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, -0x7FFFFFFF, 0x7FFFFFFF));
}

bool CMidiSlur::RemoveNote(CMidiTrackEvent* event)
{
    CMidiMeasure* home = event ? event->GetMeasure() : nullptr;
    const bool removed = CMidiNormalNoteAddingGroup::RemoveNote(event);
    Generated().DeleteIn(home);
    return removed;
}

void CMidiSlur::Render(CMidiMeasure& measure)
{
    const auto* slur = dynamic_cast<const ISlurTwin*>(GetScorePartner());
    if (!slur)
        return;
    const bool extend = !slur->IsExtensionOff();
    const int percentage = slur->GetExtensionPercentage();
    std::int64_t latest = 0;
    bool any = false;
    // The limit counts notes in other measures and tied notes too, and is fixed before this pass
    // lengthens anything.
    for (CMidiTrackEvent* event : GetNotes()) {
        if (const CMidiNote* note = event->AsNote()) {
            latest = std::max(latest, std::int64_t{note->GetAbsoluteTime()} + note->GetLength());
            any = true;
        }
    }
    if (!any)
        return;
    // A copy: lengthening a note may tie pieces after it, which reorders nothing in the group's list but may
    // register measures.
    const std::vector<CMidiTrackEvent*> notes = GetNotes();
    for (CMidiTrackEvent* event : notes) {
        CMidiNote* note = event->AsNote();
        if (!note || note->GetMeasure() != &measure || IsTiedForward(*note) || !IsGroupActive(*note, *this))
            continue;
        const std::int32_t length = NewLength(note->GetAbsoluteTime(), note->GetLength(), extend, percentage,
                                              static_cast<std::int32_t>(latest));
        if (length > 0)
            SetPlayedLength(*note, length, &Generated());
    }
    Generated().Sort();
}
