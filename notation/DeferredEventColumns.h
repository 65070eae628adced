#pragma once

#include <vector>

class CVerticalEventChunk;

// While one lives on a thread, an event asked to lay its columns out (its voices side by side, the accidentals
// left of them) only notes that it must, and does it once: when something reads a placed offset, or when the
// outermost scope ends. Every change to a chord (a note added, a pitch set, an accidental, a beam, a stem tip)
// asks for the layout, so a chord built note by note would otherwise lay its event out ten times and more. The
// layout reads nothing but the event's present state, so doing it last gives what doing it each time gave. Each
// scope lays out the waiting events when it ends.
class CDeferredEventColumns {
public:
    CDeferredEventColumns();
    ~CDeferredEventColumns();
    CDeferredEventColumns(const CDeferredEventColumns&) = delete;
    CDeferredEventColumns& operator=(const CDeferredEventColumns&) = delete;

    static bool Active();
    // Keeps the event for the layout at the scope's end (the event marks itself pending).
    static void Defer(CVerticalEventChunk* event);
    // Forgets an event that goes away (listed or not).
    static void Forget(const CVerticalEventChunk* event);
    // Lays out every pending event now.
    static void Flush();
};

