#pragma once

#include <cstdint>
#include <vector>

#include "midi/MidiNoteGroup.h"

class CMidiNote;

// The MIDI twin of an arpeggio: the MIDI notes the arpeggio rolls. Only the top member of a chain of arpeggios
// plays; it is given the notes of the whole chain. The roll takes spread / 128 of the chord's shortest note, split
// evenly over the chord's pitches from the lowest upwards (from the highest with the downward direction); every
// note keeps its end. Owned by its arpeggio.
class CMidiArpeggio : public CMidiNoteGroup {
public:
    static constexpr int kGroupKind = 10;

    explicit CMidiArpeggio(std::int32_t id);
    ~CMidiArpeggio() override;

    // Forgets its notes (their played starts go back to the written ones).
    void ForgetNotes();
    void AddMidiNote(CMidiNote* note);
    // How the notes are spread: 0 to 255 128ths of the chord's shortest note, downwards or not, and whether this twin plays
    // (the top member of its chain).
    void SetTiming(int spread, bool downwards, bool plays);
    // Registers with the measures of its notes and marks them for rebuilding.
    void Rebuild();
    // Rolls the chord: nothing unless every note starts together and the chord has more than one pitch.
    void Render(CMidiMeasure& measure) override;
    // Marks the measures of every note of the chain.
    void OnMeasureChanged(CMidiMeasure* measure) override;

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
