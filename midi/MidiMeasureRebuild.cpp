// The rebuild of a MIDI measure from the score objects its events twin.

#include <algorithm>

#include "midi/MidiGroupCleanup.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiOrder.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "midi/StyleSwing.h"
#include "midi/ScoreToMidi.h"
#include "score/Measure.h"

void CMidiMeasure::Rebuild(bool renderGroups)
{
    ++m_revision;
    // A copy: a refresh may move an event to another measure or drop it (an emptied lyric).
    const std::vector<CMidiTrackEvent*> events(m_events.begin(), m_events.end());
    for (CMidiTrackEvent* event : events) {
        if (std::find(m_events.begin(), m_events.end(), event) == m_events.end())
            continue;  // gone or moved meanwhile
        if (event->GetOwnerGroup() || event->AsDurationEnd())
            continue;
        RefreshMidiEventFromScore(event);
    }
    // Notes and marks that joined the score measure since get their events.
    if (auto* score = dynamic_cast<CMeasure*>(GetScorePartner()); score && IsScoreMidiSyncOn())
        RenderScoreMeasure(*score, *this);
    SortEvents();
    if (renderGroups)
        RenderGroups();
}

void CMidiMeasure::RenderGroups()
{
    CStyleSwing* swing = m_track ? m_track->GetSwing() : nullptr;
    if (swing)
        swing->BeforeGroupsRender(*this);
    std::vector<CMidiNoteGroup*> groups = m_groups;
    std::stable_sort(groups.begin(), groups.end(), GroupBefore);
    for (CMidiNoteGroup* group : groups)
        group->Render(*this);
    if (swing)
        swing->AfterGroupsRender(*this);
    if (!m_groups.empty()) {
        ResolveGroupNoteOverlaps(*this);
        ThinGroupTempos(*this);
    }
    SortEvents();
}
