#include "midi/MidiOrder.h"

#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"

namespace {

constexpr int kSustainPedal = 64;

// The tie rules at one start. Two cases are left open by the rules as first stated, and are decided here so that
// the order is the same whatever order the events arrive in and plays correctly:
// - two program changes at one time keep their order (the later one in the list is the one that stays in force,
//   as it was entered or read);
// - a note-off and a program change at one time: the note-off first, so the sounding note ends under the program
//   it was started with before the channel changes its program for the notes that follow.
bool TieBefore(const CMidiTrackEvent* a, const CMidiTrackEvent* b, bool sustainRule)
{
    if (b->IsEndOfTrack())
        return !a->IsEndOfTrack();
    const int sa = a->GetStatusKind();
    const int sb = b->GetStatusKind();
    if (sa == CMidiTrackEvent::kNoteOff)
        return sb != CMidiTrackEvent::kNoteOff;
    if (sa == CMidiTrackEvent::kProgramChange)
        return sb != CMidiTrackEvent::kNoteOff && sb != CMidiTrackEvent::kProgramChange;
    if (sustainRule && sa == CMidiTrackEvent::kController && sb == CMidiTrackEvent::kController &&
        a->GetSubKind() == kSustainPedal)
        return a->GetValue() < b->GetValue();
    return false;
}

}  // namespace

bool EventBefore(const CMidiTrackEvent* a, const CMidiTrackEvent* b)
{
    if (a->GetStart() != b->GetStart())
        return a->GetStart() < b->GetStart();
    return TieBefore(a, b, true);
}

bool EventBeforeByWrittenStart(const CMidiTrackEvent* a, const CMidiTrackEvent* b)
{
    if (a->GetWrittenStart() != b->GetWrittenStart())
        return a->GetWrittenStart() < b->GetWrittenStart();
    return TieBefore(a, b, false);
}

bool EventBeforeInTrack(const CMidiTrackEvent* a, const CMidiTrackEvent* b)
{
    if (!a)
        return false;
    if (!b)
        return true;
    const CMidiSystem* sa = a->GetSystem();
    const CMidiSystem* sb = b->GetSystem();
    const int ia = sa ? sa->GetIndex() : -1;
    const int ib = sb ? sb->GetIndex() : -1;
    if (ia != ib)
        return ia < ib;
    return EventBefore(a, b);
}

bool MeasureBeforeInQueue(const CMidiMeasure* a, const CMidiMeasure* b)
{
    const int ia = a->GetSystem() ? a->GetSystem()->GetIndex() : -1;
    const int ib = b->GetSystem() ? b->GetSystem()->GetIndex() : -1;
    if (ia != ib)
        return ia < ib;
    const int ga = a->GetTrack() ? a->GetTrack()->GetGlobalNumber() : -1;
    const int gb = b->GetTrack() ? b->GetTrack()->GetGlobalNumber() : -1;
    return ga > gb;
}

bool GroupBefore(const CMidiNoteGroup* a, const CMidiNoteGroup* b)
{
    if (a->GetKind() != b->GetKind())
        return a->GetKind() < b->GetKind();
    return a->GetStartTime() < b->GetStartTime();
}
