#pragma once

#include <atomic>
#include <cstdint>

#include "midi/PerformanceTwins.h"
#include "notation/LongChunkData.h"

class CNoteChunk;
class CStemChunk;

// A glissando ("gli-"): a line from one note head to another, possibly in a later measure of the same staff. It
// has no markers; its two notes anchor it, and each note records it (as starting or as ending there). One piece
// ("gli~") per measure from the first note's measure to the second note's. It is complete only with both notes:
// a glissando that lost a note (deleted, or not found when a file is read) keeps no pieces and is never drawn.
class CGlissChunkData : public CLongChunkData, public IGlissandoTwin {
public:
    static constexpr std::int32_t kDeleteStep = 44080;  // "Delete glissando"
    // How far the line starts or ends from the stem, in staff spacings: beside a head on the near side of the
    // stem, and past a head on the far side.
    static constexpr double kNearFactor = 0.3;
    static constexpr double kFarFactor = 1.3;

    explicit CGlissChunkData(std::uint32_t id);
    // The notes forget the glissando.
    ~CGlissChunkData() override;

    CNoteChunk* GetFirstNote() const { return m_first; }
    CNoteChunk* GetSecondNote() const { return m_second; }
    // What the glissando's MIDI group reads: the MIDI twins of its notes, and whether the second note starts
    // another glissando.
    CMidiNote* GetFirstMidiNote() const override;
    CMidiNote* GetSecondMidiNote() const override;
    bool SecondStartsGlissando() const override;
    // The first free place takes the note: the first note (recorded as starting there) when there is none, else
    // the second (recorded as ending there). False, changing nothing, when both are set or the note is already
    // one of them.
    bool AddNote(CNoteChunk* note);
    // Clears the first or the second note, whichever it is, and the note's record of the glissando.
    void RemoveNote(CNoteChunk* note);
    bool Associate(CScoreObject* object) override;
    bool Deassociate(CScoreObject* object) override;

    bool IsInUse() const override { return m_first && m_second; }
    // No markers.
    bool AttachEnd(CLongChunkEnd*) override { return false; }
    // Pieces from the measure of the first note's stem to that of the second note's stem; none while a note is
    // missing.
    void BuildSegments(std::atomic<std::uint32_t>* counter) override;
    // The earlier column of the two notes' measures; 0 while a note is missing (the build then reads no measure).
    int GetFirstColumnBuilt() const override;
    // The first piece starts at the first stem's x, the last ends at the second stem's x; the total length, and
    // the factors from the notes' head sides.
    void RelayoutSegments() override;
    std::int32_t GetTotalLength() const { return m_total; }
    double GetLeftFactor() const { return m_leftFactor; }
    double GetRightFactor() const { return m_rightFactor; }

    // Copied when both notes are copied.
    bool IsCopySelected() const override;
    // Copied along when the first note is selected: then both notes and the glissando are marked.
    bool CopySelectionState() override;
    // The base body, then the first and the second note's ids (0 for a missing one).
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // The note ids go into row 2.
    void Read(CEnfReader& reader) override;
    // A loaded note named in row 2 becomes the first or the second note (both sides linked).
    void Link(CScoreObject* object) override;
    // A new glissando in `target` between the pasted copies of the two notes (a note that was not pasted is left
    // out). Answers the new id, 0 when nothing was made.
    std::uint32_t PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteMeasureFinder& findMeasure, std::int32_t offset) override;
    // When both notes now stand in one other staff the glissando changes staff; when they stand in different
    // staves it deletes itself. Nothing while a note is missing.
    void MoveToStaffWithUndo(COperationTransaction& transaction) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    std::int32_t GetDeleteStepId() const override { return kDeleteStep; }
    // Detaches the second note, then the first, so that undo attaches them again in order.
    void RecordStateForDelete(COperationTransaction& transaction) override;

private:
    CNoteChunk* m_first = nullptr;   // not owned: its stem owns it
    CNoteChunk* m_second = nullptr;  // not owned
    std::int32_t m_total = 1;
    double m_leftFactor = kNearFactor;
    double m_rightFactor = kNearFactor;
};
