/*
 * Links a MIDI object to its score twin and carries selection, marks and state down the container
 * tree. A walk repeats the same call on child containers and changes the other children directly.
 * The self flag decides only whether containers change too; the leaves change in either case.
 */
#include "midi/MidiObject.h"

#include "score/ScoreSyncObject.h"

void CMidiObject::LinkScorePartner(CScoreSyncObject* score)
{
    // Ends the exchange if LinkMidiPartner links back to this object, which is why the pointer is
    // set before that call.
    if (GetScorePartner() == score)
        return;
    SetScorePartnerPointer(score);
    if (score)
        score->LinkMidiPartner(this);
}

int CMidiObject::UpdateState()
{
    SetState(IsMarked() ? 1 : 0);
    return GetState();
}

void CMidiRangeSelectionObject::SelectAll(bool self)
{
    if (self)
        Select();
    ForEachChild([self](CMidiRangeSelectionObject& c) { c.SelectAll(self); }, [](CMidiObject& o) { o.Select(); });
}

void CMidiRangeSelectionObject::UnselectAll(bool self)
{
    ForEachChild([self](CMidiRangeSelectionObject& c) { c.UnselectAll(self); }, [](CMidiObject& o) { o.Unselect(); });
    if (self)
        Unselect();
}

void CMidiRangeSelectionObject::MarkAll(bool self)
{
    // Back to the range of a new container, so no tick range from an earlier MarkRange outlives a
    // full mark.
    SetRange(-1, -1);
    if (self)
        Mark();
    ForEachChild([self](CMidiRangeSelectionObject& c) { c.MarkAll(self); }, [](CMidiObject& o) { o.Mark(); });
}

void CMidiRangeSelectionObject::UnmarkAll(bool self)
{
    SetRange(-1, -1);
    ForEachChild([self](CMidiRangeSelectionObject& c) { c.UnmarkAll(self); }, [](CMidiObject& o) { o.Unmark(); });
    if (self)
        Unmark();
}

void CMidiRangeSelectionObject::SetStateAll(int value, bool self)
{
    ForEachChild([value, self](CMidiRangeSelectionObject& c) { c.SetStateAll(value, self); },
                 [value](CMidiObject& o) { o.SetState(value); });
    if (self)
        SetState(value);
}

void CMidiRangeSelectionObject::UpdateStateAll(bool self)
{
    ForEachChild([self](CMidiRangeSelectionObject& c) { c.UpdateStateAll(self); },
                 [](CMidiObject& o) { o.UpdateState(); });
    if (self)
        UpdateState();
}
