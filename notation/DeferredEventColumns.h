#pragma once

#include <cstddef>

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
    // Keeps the event for the layout at the scope's end; answers its place in the list, which the event keeps
    // while it waits.
    static std::size_t Defer(CVerticalEventChunk* event);
    // Takes the event at `place` off the list, in constant time: laid out already, or going away. A failed load
    // frees every event it listed.
    static void Forget(const CVerticalEventChunk* event, std::size_t place);
    // Lays out every pending event now.
    static void Flush();
};

