#include "midiview/MidiView.h"

#include <cstdlib>

#include "midi/Midi.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"

int SnapTimeToGrid(int time, int grid, int alternative)
{
    if (grid < 1)
        grid = 1;
    const int remainder = time % grid;
    int snapped = time - remainder;
    if (remainder > (grid >> 1))
        snapped += grid;
    // 64-bit distances: times near the ends of the tick range must not overflow.
    const auto distance = [time](int to) { return std::llabs(static_cast<long long>(time) - to); };
    return distance(alternative) < distance(snapped) ? alternative : snapped;
}

int CMidiView::GetSnapGrid() const
{
    const CMidi* midi = GetMidi();
    return midi ? midi->GetSnapTicks() : 1;
}

int CMidiView::SnapTime(int time, int alternative) const
{
    const CMidi* midi = GetMidi();
    return midi ? SnapTimeToGrid(time, midi->GetSnapTicks(), alternative) : time;
}

bool CMidiView::IsEventShown(const CMidiTrackEvent& event) const
{
    return event.IsShownInMode(m_displayMode);
}

void AttachMidiView(CMidiView& view, CMidiPart* part, CMidiTrack* track)
{
    if (auto* perPart = dynamic_cast<CMidiPerPartView*>(&view)) {
        if (part == nullptr && track != nullptr)
            part = track->GetPart();
        CMidi* midi = view.GetMidi();
        if (part == nullptr && midi != nullptr && midi->GetPartCount() > 0)
            part = midi->GetPart(0);
        perPart->SetMidiPart(part);
    }
    view.Refresh(nullptr, 0, nullptr);
}
