#pragma once

#include <cstdint>

#include "midi/MidiSyncObject.h"

class CMidiRangeSelectionObject;

// Base of every object of the MIDI model: the twin link, the object id by which undo operations find the object,
// and the three state bytes the MIDI views use for picking (selected), range marking (marked) and the copy of the
// marked flag that they compare with the live one (state).
class CMidiObject : public CMidiSyncObject {
public:
    explicit CMidiObject(std::int32_t id = -1) : m_id(id) {}

    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }

    // Makes `score` the twin of this object (null: unlinks only this side). A former partner that still points
    // here loses that pointer.
    void LinkScorePartner(CScoreSyncObject* score);

    virtual bool IsSelected() const { return m_selected != 0; }
    virtual void Select() { m_selected = 1; }
    virtual void Unselect() { m_selected = 0; }
    virtual bool IsMarked() const { return m_marked != 0; }
    virtual void Mark() { m_marked = 1; }
    virtual void Unmark() { m_marked = 0; }
    virtual int GetState() const { return m_state; }
    virtual void SetState(int value) { m_state = static_cast<std::uint8_t>(value & 0xFF); }
    // Copies the marked flag into the state byte and answers it.
    virtual int UpdateState();
    // The object as a container of the model, null for an event: what the selection walks ask of every child
    // (cheaper than a dynamic_cast over every event of a large file).
    virtual CMidiRangeSelectionObject* AsRangeSelectionObject() { return nullptr; }

private:
    std::int32_t m_id;
    std::uint8_t m_selected = 0;
    std::uint8_t m_marked = 0;
    std::uint8_t m_state = 0;
};

// A container of the MIDI model (the model, parts, tracks, measures): a marked tick range and the selection
// operations that it applies to itself and passes down to its children.
class CMidiRangeSelectionObject : public CMidiObject {
public:
    using CMidiObject::CMidiObject;

    CMidiRangeSelectionObject* AsRangeSelectionObject() override { return this; }

    virtual void SelectAll(bool self);
    virtual void UnselectAll(bool self);
    // Marks this object and the children that lie in [start, end] and pass the channel mask (bit n: channel n).
    virtual void MarkRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) = 0;
    virtual void MarkAll(bool self);
    virtual void UnmarkAll(bool self);
    virtual void SetStateAll(int value, bool self);
    virtual void UpdateStateAll(bool self);

    std::int32_t GetRangeStart() const { return m_rangeStart; }
    std::int32_t GetRangeEnd() const { return m_rangeEnd; }

protected:
    void SetRange(std::int32_t start, std::int32_t end)
    {
        m_rangeStart = start;
        m_rangeEnd = end;
    }
    // The children in order, for the operations above; null entries are skipped.
    virtual int GetChildCount() const = 0;
    virtual CMidiObject* GetChild(int index) const = 0;
    // Calls `onContainer` for children that are containers themselves and `onObject` for the others.
    template <class OnContainer, class OnObject>
    void ForEachChild(OnContainer onContainer, OnObject onObject) const
    {
        for (int i = 0; i < GetChildCount(); ++i) {
            CMidiObject* child = GetChild(i);
            if (CMidiRangeSelectionObject* container = child ? child->AsRangeSelectionObject() : nullptr)
                onContainer(*container);
            else if (child)
                onObject(*child);
        }
    }

private:
    std::int32_t m_rangeStart = -1;
    std::int32_t m_rangeEnd = -1;
};
