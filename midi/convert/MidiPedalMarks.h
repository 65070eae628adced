#pragma once

class CMeasure;
class CMidiMeasure;
class COperationTransaction;

// The sustain pedal (controller 64) of a track as pedal marks of its staff: "Ped." where the pedal goes down (or
// is lifted and put down again at one time), "*" where it comes up. The state runs on from measure to measure;
// a value of 64 or more holds the pedal down. Controller values that do not change the state make no mark.
class CMidiPedalMarks {
public:
    // Adds the marks of one MIDI measure to its score measure, whose notes are written already (a mark stands at
    // the time of its event between the measure's vertical events).
    void Convert(const CMidiMeasure& midiMeasure, CMeasure& measure, COperationTransaction& transaction);

private:
    bool m_down = false;
};
