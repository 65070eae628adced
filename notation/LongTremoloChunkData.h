#pragma once

#include <atomic>
#include <cstdint>

#include "midi/PerformanceTwins.h"
#include "notation/LongChunkData.h"

class CLongTremoloChunk;
class COperationTransaction;
class CStaff;
class CStemChunk;

// A two-note tremolo ("tre-"): one or more beam-like bars between two stems, played as a fast alternation of the
// two chords. Anchored to its two stems, not to markers: one piece ("tre~", a CLongTremoloChunk owned by its
// measure) in every measure from the first stem's measure to the second's. The staff owns it; both stems point
// back at it. It is complete only while both stems are set; an incomplete tremolo has no pieces.
class CLongTremoloChunkData : public CLongChunkData, public ILongTremoloTwin {
public:
    // Property index of the bar count.
    static constexpr int kBarCountProperty = 2;

    explicit CLongTremoloChunkData(std::uint32_t id);
    // Lets go of both stems and deletes the pieces.
    ~CLongTremoloChunkData() override;

    CStemChunk* GetFirstStem() const { return m_first; }
    CStemChunk* GetSecondStem() const { return m_second; }
    // The second stem when given the first, else the first.
    CStemChunk* GetOtherStem(const CStemChunk* stem) const;
    // The stem fills the first free slot (first, else second) and points back; false when both are taken.
    bool AddStem(CStemChunk* stem);
    // Clears the slot that holds the stem and its link.
    void RemoveStem(CStemChunk* stem);
    // Both stems set.
    bool IsInUse() const override { return m_first && m_second; }
    // A stem fills the first free slot (leaves its slot); false for anything else.
    bool Associate(CScoreObject* object) override;
    bool Deassociate(CScoreObject* object) override;
    // The effective length of the first stem (else the second) is 0 or negative; false without stems.
    bool IsFirstStemDown() const;

    int GetBarCount() const { return m_bars; }
    // The bars are the strokes its MIDI twin plays.
    int GetStrokeCount() const override { return m_bars; }
    // Index 2 is the bar count; the others are the base's.
    std::int32_t GetProperty(int index) const override;
    void SetProperty(int index, std::int32_t value) override;
    // Stems in different staves: the tremolo deletes itself; both in one other staff: it moves there.
    void MoveToStaffWithUndo(COperationTransaction& transaction) override;
    // A new tremolo in `target` with this bar count over the pasted counterparts of the stems (through `map`).
    std::uint32_t PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteMeasureFinder& findMeasure, std::int32_t offset) override;
    // The sum of the pieces' widths (at least 1) and the tips of both stems, set by the relayout.
    std::int32_t GetTotalLength() const { return m_total; }
    std::int32_t GetStartTip() const { return m_startTip; }
    std::int32_t GetEndTip() const { return m_endTip; }

    // One piece per measure from the first stem's to the second stem's; none unless the tremolo is complete.
    void BuildSegments(std::atomic<std::uint32_t>* counter) override;
    // The earlier column of the two stems' measures; 0 while a stem is missing (the build then reads no measure).
    int GetFirstColumnBuilt() const override;
    void RelayoutSegments() override;

    // Hidden while a stem is missing or either stem is hidden.
    bool IsHidden() const override;
    int GetVoice() const override;
    // Copied with a fragment when both stems are.
    bool IsCopySelected() const override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;
    // A loaded stem named first in row 2 becomes the first stem, one named second the second; both sides link.
    void Link(CScoreObject* object) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    // Deleting with undo records one bar, then the second and the first stem leaving, so that undo restores them.
    void RecordStateForDelete(COperationTransaction& transaction) override;
    void RecordStateAfterMarkers(COperationTransaction& transaction) override;

private:
    CStemChunk* m_first = nullptr;   // not owned: its event owns it
    CStemChunk* m_second = nullptr;  // not owned
    std::uint8_t m_bars = 1;
    std::int32_t m_total = 1;
    std::int32_t m_startTip = 0;
    std::int32_t m_endTip = 0;
};

// Makes a tremolo with a new id on the staff of the first stem's measure over both stems, with undo when the
// transaction records; answers it (null when the first stem has no staff).
CLongTremoloChunkData* CreateTremoloWithUndo(COperationTransaction& transaction, CStemChunk* first,
                                             CStemChunk* second);
