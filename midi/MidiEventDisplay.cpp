// How the MIDI views show an event: whether it is drawn in a display mode and the text over it.

#include <cstdio>

#include "midi/MidiMeasure.h"
#include "midi/MidiTrackEvent.h"

bool CMidiTrackEvent::IsShownInMode(int mode) const
{
    // Notes that performance groups add (ornaments, arpeggios) belong to what is played, not to what is written.
    if (mode == 1 && GetOwnerGroup() != nullptr)
        return false;
    const auto* note = dynamic_cast<const CMidiDurationEvent*>(this);
    if (note == nullptr || GetStatusKind() != kNoteOn)
        return true;
    // A note cut to nothing on its measure's end sounds nowhere in this measure.
    return !(note->GetLength() == 0 && m_measure != nullptr && GetStart() == m_measure->GetLengthTicks());
}

std::string CMidiTrackEvent::GetTipText() const
{
    if (GetStatusKind() != kNoteOn || !HasDuration())
        return {};
    const int pitch = GetKey();
    if (pitch < 0)
        return {};
    static const char kLetters[] = "CCDDEFFGGAAB";
    static const bool kRaised[] = {false, true, false, true, false, false, true, false, true, false, true, false};
    char text[16];
    std::snprintf(text, sizeof text, "%c%s-%d", kLetters[pitch % 12], kRaised[pitch % 12] ? "#" : "", pitch / 12);
    return text;
}
