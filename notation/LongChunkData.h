#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "score/ScoreObject.h"

class CEnfWriter;
class CLongChunk;
class CLongChunkEnd;
class CMeasure;
class CStaff;

// The logical object of a spanning notation object (slur, tie, hairpin, tempo or crescendo line, beam, ...): one
// per object, held by the list of spanning objects of the staff where it starts. It points at its begin and end
// markers (measure chunks owned by their measures; null for kinds anchored to notes, or while unlinked) and at
// its staff, and keeps the hidden flag. It is stored as a record of its own ("slu-", "tie-", ...); the markers
// travel with their measures. The kinds add their members, pieces and properties.
class CLongChunkData : public CScoreObject {
public:
    CLongChunkData(std::uint32_t tag, std::uint32_t id);
    // Clears the back link of both markers.
    ~CLongChunkData() override;

    // True for the thirteen data tags a staff accepts as spanning objects.
    static bool IsSpanningDataTag(std::uint32_t tag);
    // The marker tags of this object's kind: its three-letter stem with "[" or "]".
    std::uint32_t GetBeginTag() const;
    std::uint32_t GetEndTag() const;

    CLongChunkEnd* GetBeginMarker() const { return m_begin; }
    CLongChunkEnd* GetEndMarker() const { return m_end; }
    CStaff* GetStaff() const { return m_staff; }

    // When the staff differs from the current one, stores it and appends the object to that staff's list (which
    // then owns it); always true. The caller hands over ownership through the staff.
    bool SetStaff(CStaff* staff);
    // Sets the staff pointer alone (the staff's list already holds the object).
    void BindStaff(CStaff* staff) { m_staff = staff; }

    virtual bool IsHidden() const { return m_hidden; }
    virtual void SetHidden(bool hidden) { m_hidden = hidden; }
    // Makes `marker` the begin or end anchor by its tag (a tag of another kind is refused); the marker points
    // back. False when the marker does not fit.
    virtual bool AttachEnd(CLongChunkEnd* marker);
    // Clears the anchor that is `marker` (called by a marker that goes away).
    virtual void DetachEnd(CLongChunkEnd* marker);
    // The pieces, one per measure from the begin marker's measure to the end marker's, in measure order; the
    // measures own them.
    const std::vector<CLongChunk*>& GetSegments() const { return m_segments; }
    CLongChunk* GetFirstSegment() const { return m_segments.empty() ? nullptr : m_segments.front(); }
    CLongChunk* GetLastSegment() const { return m_segments.empty() ? nullptr : m_segments.back(); }
    // Takes a piece that goes away out of the list.
    void ForgetSegment(CLongChunk* segment);
    // Rebuilds the pieces from the markers: a piece that already sits in a measure of the new range keeps its
    // object and id, a measure without one gets a new piece (ids from `counter`; none without it), and pieces
    // left outside the range are deleted. No pieces while a marker is missing or the end marker's measure comes
    // before the begin marker's. Then the kind's re-layout. Kinds anchored to notes override it.
    virtual void BuildSegments(std::atomic<std::uint32_t>* counter);
    // Deletes the object without undo: with a list given, its pieces and then the object are appended to it (for
    // dropping references only), the object leaves its staff's list and is destroyed with its pieces. The
    // object must not be used after the call.
    void Delete(CScoreObjectList* removed);
    // Places the pieces in their rows; each kind lays itself out.
    virtual void RelayoutSegments() {}

    // All voices unless a kind keeps one.
    virtual int GetVoice() const { return -1; }
    // The value a kind is created with and that its deletion records (accelerando type, dynamics kind, octave
    // kind, pedal kind); 0 for kinds without one.
    virtual std::int32_t GetKind() const { return 0; }

    // Selection for copying: the markers follow the object.
    void SetCopySelected(bool copySelected) override;

    // The record: header with tag and id, the body, the end.
    virtual void SaveRecord(CEnfWriter& writer, int mode) const;
    // Staff id, begin and end marker ids (0 for none), hidden byte; the kinds append their fields.
    virtual void WriteBody(CEnfWriter& writer, int mode) const;
    // Row 0 the staff id, row 1 the begin and end marker ids.
    void Read(CEnfReader& reader) override;
    // The staff of row 0, and the begin and end markers of this kind named in row 1.
    void Link(CScoreObject* object) override;
    // Makes the pending rows: row 0 one entry, row 1 two entries, row 2 empty.
    virtual void ResetReferences();

protected:
    // A new piece of the kind with `id`, not yet in a measure; null for a kind without pieces.
    virtual CLongChunk* NewSegment(std::uint32_t) { return nullptr; }

    // The measures from the begin marker's to the end marker's, in order; empty when the range is not whole.
    // Kinds anchored to notes give their notes' measures.
    virtual std::vector<CMeasure*> CollectRange() const;

private:
    std::vector<CLongChunk*> m_segments;  // not owned: the measures own them
    CLongChunkEnd* m_begin = nullptr;  // not owned: its measure owns it
    CLongChunkEnd* m_end = nullptr;    // not owned
    CStaff* m_staff = nullptr;         // not owned: the staff owns this object
    bool m_hidden = false;
};
