#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/ObjectArena.h"
#include "notation/MeasureRange.h"
#include "score/Chunk.h"
#include "score/ScoreObject.h"

class CEnfWriter;
class CLongChunk;
class CLongChunkEnd;
class CMeasure;
class COperationTransaction;
class CStaff;

// Maps the measure of a copied marker to the measure of the target staff that receives the copy (the editor's
// paste associations); null when the paste has no such measure.
using CPasteMeasureFinder = std::function<CMeasure*(const CMeasure* copied)>;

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

    CLongChunkData* AsSpanningData() override { return this; }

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

    // The first column (system index) whose measures BuildSegments reads or changes: the earliest of the
    // anchors', so that a part's refresh can build the object just before that column is refreshed. 0 when the
    // object has no anchors (its build reads no measure); kColumnUnknown when an anchor has no column or lies on
    // another staff, or for a kind whose build is anchored in a way this does not follow.
    static constexpr int kColumnUnknown = -1;
    virtual int GetFirstColumnBuilt() const;

    virtual bool IsHidden() const { return m_hidden; }
    virtual void SetHidden(bool hidden) { m_hidden = hidden; }
    // Makes `marker` the begin or end anchor by its tag (a tag of another kind is refused); the marker points
    // back. False when the marker does not fit.
    virtual bool AttachEnd(CLongChunkEnd* marker);
    // Clears the anchor that is `marker` (called by a marker that goes away).
    virtual void DetachEnd(CLongChunkEnd* marker);
    // The pieces, one per measure from the begin marker's measure to the end marker's, in measure order; the
    // measures own them. A load builds the pieces of every spanning object of the score: their lists take their
    // room from the load's arena while it lasts (see CObjectArena), else from the heap.
    using TSegmentList = TArenaVector<CLongChunk*>;
    const TSegmentList& GetSegments() const { return m_segments; }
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
    // Places the pieces in their measures' rows: each piece spans its whole system width, except that the first
    // starts at the begin marker's x and the last ends at the end marker's x; then the summed widths of the pieces
    // before and after each one. Nothing without pieces. Kinds that keep more (a total length) extend it.
    virtual void RelayoutSegments();
    // The summed widths of all pieces, at least 1 (slurs, ties and hairpins keep it).
    std::int32_t GetTotalLength() const;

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
    // Gives the object one piece in each measure of `range`, in order: a piece already in such a measure is kept,
    // another measure gets a new piece (ids from `counter`; none without it), and pieces left outside the range
    // are deleted. Kinds anchored to stems or notes pass the range of their anchors.
    void PlaceSegments(std::span<CMeasure* const> range, std::atomic<std::uint32_t>* counter);

public:
    // Whether the object still has what it needs; an object that answers false is deleted by the staff's
    // clean-up. Kinds that depend on their anchors answer by them; the rest stay.
    virtual bool IsInUse() const { return true; }
    // Appends the pieces to a list.
    virtual void CollectSegments(CScoreObjectList& list) const;

    // Values the kinds may have: the vertical position word, the main value (property 0) and further numbered
    // properties, the voice, and how far the drawn figure reaches past its begin and end markers for a staff
    // spacing. The base has none of them.
    virtual bool HasBasePitch() const { return false; }
    virtual std::int32_t GetBasePitch() const { return 0; }
    virtual void SetBasePitch(std::int32_t) {}
    virtual bool HasMainValue() const { return false; }
    virtual std::int32_t GetMainValue() const { return 0; }
    virtual void SetMainValue(std::int32_t) {}
    // Property 0 is the main value; the base knows no other index (0, ignored).
    virtual std::int32_t GetProperty(int index) const { return index == 0 ? GetMainValue() : 0; }
    virtual void SetProperty(int index, std::int32_t value)
    {
        if (index == 0)
            SetMainValue(value);
    }
    virtual void SetVoice(int) {}
    virtual std::int32_t GetBeginExtension(std::int32_t) const { return 0; }
    virtual std::int32_t GetEndExtension(std::int32_t) const { return 0; }
    // Collects again the events, stems or notes the object acts on (kinds with members).
    virtual void RecollectMembers() {}
    virtual void RefreshMidiGroup() {}
    virtual void SetMembersMarked(bool) {}
    // Called after a marker was moved with undo, inside the same step.
    virtual void AfterMarkerMoved(COperationTransaction&) {}

    // Setters with undo: each records one operation in the open step of `transaction`.
    // Step "Change chunk visibility" around one hide operation.
    void Hide(COperationTransaction& transaction, bool hidden);
    void SetPropertyWithUndo(COperationTransaction& transaction, int index, std::int32_t value);
    virtual void SetMainValueWithUndo(COperationTransaction& transaction, std::int32_t value);
    virtual void SetBasePitchWithUndo(COperationTransaction& transaction, std::int32_t word);
    virtual void SetVoiceWithUndo(COperationTransaction& transaction, int voice);
    // Deletes the object with its markers. With an undo stack, inside the kind's step (none of its own when the
    // kind names none): the kind's records of its current values (RecordStateForDelete), one deletion per
    // marker, the kind's records that follow the markers (RecordStateAfterMarkers), then the deletion of the
    // data object, so that undo re-creates the object empty, then its markers, then its values. Without a
    // stack the markers and the object are deleted at once. True when the object was deleted; the object must
    // not be used after a true answer.
    virtual bool DeleteWithUndo(COperationTransaction& transaction);

    // Attaches the object to a stem, note, vertical event or pedal step that it acts on, or detaches it (the
    // kinds attached to such objects); false, changing nothing, for the others.
    virtual bool Associate(CScoreObject*) { return false; }
    virtual bool Deassociate(CScoreObject*) { return false; }
    // The same with undo: recorded when the transaction records, else done at once.
    void AssociateWithUndo(COperationTransaction& transaction, CScoreObject* object);
    void DeassociateWithUndo(COperationTransaction& transaction, CScoreObject* object);

    // The copy selection: the object is copied when it is selected, when one of its markers is copy-selected or
    // stands in a measure copied whole; then the object and both markers become copy-selected. Answers the flag.
    bool CopySelectionState() override;
    // For each of `count` voices: when the object acts on all voices or on that voice, it becomes copy-selected.
    virtual void MarkIfVoice(const int* voices, int count);
    // Re-creates the object with undo in `target`: a new object of the kind, its markers in the measures that
    // `findMeasure` gives for the copied markers' measures, at their positions plus `offset` (a position past
    // 32768 carries on into the following measures), and then its values (CopyPropertiesWithUndo). Without both
    // measures only the object is made. Answers the new id (recorded in `map`), 0 when nothing was made.
    virtual std::uint32_t PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                                    const CPasteMeasureFinder& findMeasure, std::int32_t offset);
    // Copies the kind's values from `source` to this object with undo; the base has none.
    virtual void CopyPropertiesWithUndo(COperationTransaction&, const CLongChunkData&) {}
    // After measures changed staff: when both markers now stand in one other staff, the object is re-created
    // there with its markers and values and this one deleted; when they stand in different staves it is only
    // deleted. Nothing without both markers or when they stand in its own staff. The object must not be used
    // after the call.
    virtual void MoveToStaffWithUndo(COperationTransaction& transaction);

protected:
    // The string id of the step that names a deletion; 0 lets the caller's step name it.
    virtual std::int32_t GetDeleteStepId() const { return 0; }
    // Records, before the markers are deleted, operations whose undo gives back the object's current values (the
    // object is re-created with default values): typically voice -1, shown, the current base pitch.
    virtual void RecordStateForDelete(COperationTransaction&) {}
    // Records what a kind restores between the re-created markers and its other values.
    virtual void RecordStateAfterMarkers(COperationTransaction&) {}
    // The kind value a pasted copy is created with.
    virtual std::int32_t GetPasteKind() const { return GetKind(); }
    // A copied marker's place in the target: the measure `find` maps its measure to, the position moved by
    // `offset` and carried into the following measures while it runs past the measure's end (held at the end of
    // the staff's last measure); no measure when none is mapped.
    static std::pair<CMeasure*, std::int32_t> PastedPlace(const CLongChunkEnd* marker, const CPasteMeasureFinder& find,
                                                          std::int32_t offset);
    // Creates with undo an object of this tag in `staff` with `kind`, then, when both measures are given, its
    // begin and end markers there, then copies this object's values to it. Answers the new object, or null.
    CLongChunkData* CreateCopyWithUndo(COperationTransaction& transaction, CStaff* staff, std::int32_t kind,
                                       CMeasure* beginMeasure, std::int32_t beginPosition, CMeasure* endMeasure,
                                       std::int32_t endPosition) const;
    // The measures from the begin marker's to the end marker's, in order; empty when the range is not whole.
    // Kinds anchored to notes give their notes' measures.
    virtual CMeasureRange CollectRange() const;
    // Folds the column of `measure` into `first` (kColumnUnknown before any): false when the measure has no column
    // or lies on another staff than this object's.
    bool TakeFirstColumn(const CMeasure* measure, int& first) const;
    // The re-layout between two x (page units from the system's left edge): every piece spans its system, the first
    // from `beginX` and the last to `endX` when given, then the summed widths before and after each piece.
    void LayOutSegments(std::optional<std::int32_t> beginX, std::optional<std::int32_t> endX);

private:
    TSegmentList m_segments;  // not owned: the measures own them
    CLongChunkEnd* m_begin = nullptr;  // not owned: its measure owns it
    CLongChunkEnd* m_end = nullptr;    // not owned
    CStaff* m_staff = nullptr;         // not owned: the staff owns this object
    bool m_hidden = false;
};
