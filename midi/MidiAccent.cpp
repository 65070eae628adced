/*
 * Renders an accent by computing the played velocity of its chord's notes in the given measure. It
 * starts from the velocity on the note head, not from the last played one, so rendering again does
 * not add the accent twice.
 */
#include "midi/MidiAccent.h"

#include <algorithm>

#include "midi/MidiEvent.h"
#include "midi/PerformanceTwins.h"

CMidiAccent::CMidiAccent(std::int32_t id, int kind) : CMidiArticulationGroup(id, kind) {}

int CMidiAccent::Percentage(int kind, int option)
{
    if (kind == 3 || kind == 4)
        return kFixedPercentage;
    if ((option & 0x80) != 0)
        return -1;
    return option & 0x7F;
}

int CMidiAccent::AccentedVelocity(int velocity, int percentage)
{
    // At 30 percent, 80 becomes 104, while 110 would become 143 and is held at 127.
    return std::clamp(velocity + velocity * percentage / 100, 0, 127);
}

void CMidiAccent::Render(CMidiMeasure& measure)
{
    IPerformanceStem* stem = GetStem();
    if (!stem || stem->GetHeadCount() == 0)
        return;
    const int percentage = Percentage(GetKind(), stem->GetOption(IPerformanceStem::kAccentOption));
    if (percentage < 0)
        return;
    for (int n = 0; n < stem->GetHeadCount(); ++n) {
        CMidiNote* note = stem->GetHeadMidiNote(n);
        if (!note || note->GetMeasure() != &measure || !IsGroupActive(*note, *this))
            continue;
        note->SetPlayedVelocity(AccentedVelocity(stem->GetHeadVelocity(n), percentage), true);
    }
}
