#include "midi/HeldChainEnds.h"

#include <vector>

#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"

namespace {

thread_local const CMidiTrack* t_heldTrack = nullptr;

}  // namespace

CHeldChainEnds::CHeldChainEnds(CMidiTrack& track)
{
    if (t_heldTrack)
        return;
    t_heldTrack = &track;
    m_track = &track;
}

CHeldChainEnds::~CHeldChainEnds()
{
    if (!m_track)
        return;
    t_heldTrack = nullptr;
    // The last piece of each chain gets its marker; a piece before it that holds one (made before the hold)
    // hands it on. Collected first: a marker made joins its measure's list.
    std::vector<CMidiDurationEvent*> settle;
    for (int m = 0; m < m_track->GetMeasureCount(); ++m) {
        for (CMidiTrackEvent* event : m_track->GetMeasureByIndex(m)->GetEvents()) {
            if (!event->HasDuration())
                continue;
            auto* piece = static_cast<CMidiDurationEvent*>(event);
            if (!piece->GetNextPiece() || piece->GetEndEvent())
                settle.push_back(piece);
        }
    }
    for (CMidiDurationEvent* piece : settle)
        piece->UpdateEndEvent();
}

bool CHeldChainEnds::IsHeld(const CMidiTrack* track)
{
    return track && track == t_heldTrack;
}
