/*
 * Builds the hints that carry playback progress to the views, where the time hint answers from its
 * own copy of the part positions instead of asking the player again.
 */
#include "playback/PlayHints.h"

#include <utility>

#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrackEvent.h"

CPlayHighlight::CPlayHighlight(CMidiTrackEvent* event, int index, bool on)
    : CHint(kPlayHighlight, event, event ? event->GetId() : 0), m_event(event), m_index(index), m_on(on)
{
}

CPlayTimeHint::CPlayTimeHint(CMidi* midi, std::vector<std::int32_t> positions, std::int32_t linearTime,
                             bool running, bool shuttle, bool forward)
    : CHint(kPlayTime, midi, 0), m_midi(midi), m_positions(std::move(positions)), m_linearTime(linearTime),
      m_running(running), m_shuttle(shuttle), m_forward(forward)
{
}

// The position is found by the part's index in the model at the time of the call, so an index past
// the copied list gives -1.
std::int32_t CPlayTimeHint::GetTrackPosition(const CMidiPart* part) const
{
    if (!part || !m_midi)
        return -1;
    const int index = m_midi->IndexOfPart(part);
    return index >= 0 && index < static_cast<int>(m_positions.size()) ? m_positions[static_cast<std::size_t>(index)]
                                                                      : -1;
}
