#pragma once

class CMeasure;

// While one lives on a thread, a change to a note's place or accidental only notes the measures whose accidentals
// in force must be threaded again (and whose MIDI twins must be rendered again), and the outermost scope threads
// each of them once when it ends. A conversion that fills a measure note by note would otherwise thread the whole
// measure after every note: a chord of n notes costs n threadings of n notes. Inside the scope the states of the
// noted measures are stale; a writer that spells a note against the state before its event asks for that state
// with CMeasure::UpdateAccidentalsBefore, which threads the events before it only.
class CDeferredAccidentals {
public:
    CDeferredAccidentals();
    ~CDeferredAccidentals();
    CDeferredAccidentals(const CDeferredAccidentals&) = delete;
    CDeferredAccidentals& operator=(const CDeferredAccidentals&) = delete;

    static bool Active();
    // Notes the measure for the threading at the scope's end; false (nothing noted) when no scope is active.
    static bool Defer(CMeasure* measure);
    // Takes a measure that is going away off the list.
    static void Forget(const CMeasure* measure);
};
