#pragma once

#include <cstdint>
#include <vector>

#include "notation/ArcChunkData.h"

class CNoteChunk;

// A tie ("tie-"): joins two notes of the same pitch. It has no markers: its pieces ("tie~") run from the begin
// note's measure to the end note's, and its curve is computed from the notes at every re-layout (the direction
// puts it below its notes, bending down, or above, bending up). The notes point back at it (the begin note as its
// outgoing tie, the end note as its incoming one), so a chain of tied notes can be walked from any of its ties.
// The staff owns it; the notes and pieces are not owned.
class CTieChunkData : public CArcChunkData {
public:
    // Property index of the direction (1 below, 0 above).
    static constexpr int kDirectionProperty = 1;
    // The longest chain of ties a walk follows: far more than any score holds, so a walk always ends.
    static constexpr int kMaxChainLength = 65536;

    explicit CTieChunkData(std::uint32_t id);
    // Clears the notes' links (the end note's first) and lets the pieces go.
    ~CTieChunkData() override;

    CNoteChunk* GetBeginNote() const { return m_notes[0]; }
    CNoteChunk* GetEndNote() const { return m_notes[1]; }
    // The first note associated becomes the begin note, the next the end note; the note is told. False, changing
    // nothing, when both are set or the note would close a chain into a circle.
    bool AddNote(CNoteChunk* note);
    // Sets the begin (0) or end (1) note directly and tells the notes; false for another index or a circle.
    bool SetNote(int index, CNoteChunk* note);
    // Clears whichever anchor is the note and tells the note.
    void RemoveNote(CNoteChunk* note);
    // True when the note is this tie's begin or end note; with direction -1 or 0 also when a tie of the chain
    // before the begin note holds it, with 1 or 0 when a tie of the chain after the end note holds it.
    bool ChainContainsNote(const CNoteChunk* note, int direction) const;

    bool IsBelow() const { return m_below; }
    // Index 1 is the direction (1 below); others answer 0 and change nothing.
    std::int32_t GetProperty(int index) const override;
    void SetProperty(int index, std::int32_t value) override;
    // How far the curve bends for a tie of `length` at `spacing`: 48, 128, 256, 512 or 768 word units, growing
    // with the length; negative (downward) below the notes.
    std::int32_t GetCurvature(std::int32_t spacing, std::int32_t length) const;
    // Space between a note's stem and the curve, in staff spacings, from the notes' head columns.
    double GetBeginGap() const { return m_beginGap; }
    double GetEndGap() const { return m_endGap; }

    // A tie goes into a copy with both its notes: copy-selected when both are.
    bool IsCopySelected() const override;
    // Both notes selected make them and the tie copy-selected; answers whether both notes are copy-selected.
    bool CopySelectionState() override;

    // Both notes present.
    bool IsInUse() const override { return m_notes[0] && m_notes[1]; }
    // Attaching a note is AddNote, detaching it RemoveNote; only notes are taken.
    bool Associate(CScoreObject* object) override;
    bool Deassociate(CScoreObject* object) override;
    // Hidden when a note is missing or either note is hidden.
    bool IsHidden() const override;
    // The begin note's voice.
    int GetVoice() const override;
    // A tie without both notes deletes itself (appending its pieces and itself to `removed`) and answers true.
    bool RemoveIfEmpty(CScoreObjectList* removed);

    // Spans the pieces from the begin note's stem to the end note's and shapes the curve from the notes.
    void RelayoutSegments() override;
    // The earlier column of the two notes' measures.
    int GetFirstColumnBuilt() const override;

    // A new tie in `target` attached to the notes that `map` made from this tie's notes (each when it was pasted);
    // no values are copied. Answers the new id, 0 when nothing was made.
    std::uint32_t PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteMeasureFinder& findMeasure, std::int32_t offset) override;
    // After measures changed staff: when both notes stand in one other staff the tie moves to that staff's list;
    // when they stand in different staves it is deleted. The tie must not be used after a deletion.
    void MoveToStaffWithUndo(COperationTransaction& transaction) override;

    // Base body (no marker ids), points, the two note ids, the direction.
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // Row 2 the note ids.
    void Read(CEnfReader& reader) override;
    // The staff, and the two notes named in row 2; a note that is tied that way already, or that would close the
    // chain into a circle, is refused.
    void Link(CScoreObject* object) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    // Deletion: step "Delete tie"; the direction, shown and the points first, then the notes are let go (the end
    // note first), so that undo attaches the begin note and then the end note again.
    std::int32_t GetDeleteStepId() const override { return 44052; }
    void RecordStateForDelete(COperationTransaction& transaction) override;
    void RecordStateAfterMarkers(COperationTransaction& transaction) override;
    // The measures from the begin note's to the end note's; empty without both notes or when the end note's
    // measure does not follow.
    CMeasureRange CollectRange() const override;

private:
    // Whether `note` as anchor `index` would make the chain run in a circle (or run past kMaxChainLength).
    bool WouldCloseCircle(int index, const CNoteChunk* note) const;
    // Stores the anchor and tells the note (and the note it replaces).
    void StoreNote(int index, CNoteChunk* note);

    CNoteChunk* m_notes[2] = {nullptr, nullptr};  // not owned: their stems own them
    bool m_below = true;
    double m_beginGap = 0.2;
    double m_endGap = 0.2;
};
