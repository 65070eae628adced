#pragma once

// While one lives on a thread, a beam that sets a chord's stem tip lays the chord's event out again only when the
// tip turns the stem over: of the tip, the event's columns read only the stem's direction. Held where every event
// has just been laid out for the state of its voices, as when a score is opened: its loaded chords lay their
// events out as they take their notes, and the two paginations that follow set every beamed stem's tip again.
// Elsewhere (editing) a tip lays the event out again whatever it changed, as other changes may rely on it.
class CBeamTipsKeepColumns {
public:
    CBeamTipsKeepColumns() { ++s_depth; }
    ~CBeamTipsKeepColumns() { --s_depth; }
    CBeamTipsKeepColumns(const CBeamTipsKeepColumns&) = delete;
    CBeamTipsKeepColumns& operator=(const CBeamTipsKeepColumns&) = delete;

    static bool Active() { return s_depth > 0; }

private:
    static thread_local int s_depth;
};
