#pragma once

#include <cstdint>

class CMidiSystem;
class COperationTransaction;

// The second base of the notation objects that set the tempo (tempo words and metronome marks). The MIDI
// rendering of the score reads the tempo and time from it; the MIDI views change them through it.
class ITempoChange {
public:
    virtual ~ITempoChange() = default;

    // Quarter notes per minute.
    virtual std::int32_t GetQuarterTempo() const = 0;
    // The tempo to the microsecond per quarter note, when the object keeps it (a tempo read from a MIDI file)
    // and it still gives the quarter tempo; 0 when only the quarter tempo is known.
    virtual std::int32_t GetExactMicroseconds() const { return 0; }
    // Sets the tempo from quarter notes per minute, in the object's own terms, with undo.
    virtual void SetQuarterTempoWithUndo(COperationTransaction& transaction, std::int32_t quarterTempo) = 0;
    // The musical time of the object.
    virtual std::int32_t GetTime() const = 0;
    // Moves the object to the time of its moved tempo event in a MIDI system, with undo.
    virtual void MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time) = 0;
};
