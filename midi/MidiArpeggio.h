#pragma once

#include <cstdint>
#include <vector>

#include "midi/MidiNoteGroup.h"

class CMidiNote;

// The MIDI twin of an arpeggio: the MIDI notes the arpeggio spreads. Only the top member of a chain of arpeggios
// plays; it is given the notes of the whole chain and delays their starts over spread / 128 of the chord's
// duration, from the lowest note upwards, or from the top with the downward direction. Owned by its arpeggio.
class CMidiArpeggio : public CMidiNoteGroup {
public:
    static constexpr int kGroupKind = -1;

    explicit CMidiArpeggio(std::int32_t id);
    ~CMidiArpeggio() override;

    // Forgets its notes (their played starts go back to the written ones).
    void ForgetNotes();
    void AddMidiNote(CMidiNote* note);
    // How the notes are spread: 0 to 128 of the chord's duration, downwards or not, and whether this twin plays
    // (the top member of its chain).
    void SetTiming(int spread, bool downwards, bool plays);
    // Registers with the measures of its notes and marks them for rebuilding.
    void Rebuild();
    // Gives each of its notes in `measure` its delayed start.
    void Render(CMidiMeasure& measure) override;

    int GetSpread() const { return m_spread; }
    bool IsDownwards() const { return m_downwards; }
    bool Plays() const { return m_plays; }
    // The delay of each of `count` notes in playing order: note i starts i × duration × spread / (128 × count)
    // later than the chord, so that every note still sounds within the duration.
    static std::vector<std::int32_t> SpreadDelays(int count, std::int32_t duration, int spread);

private:
    int m_spread = 32;
    bool m_downwards = false;
    bool m_plays = true;
};
