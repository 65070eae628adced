#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "notation/LongChunkData.h"

class CBeamChunk;
class COperationTransaction;
class CStaff;
class CStemChunk;

// A beam ("bea-"): joins the stems of eighth and shorter notes of one staff, also across barlines. Its extent is
// given by its member stems, not by markers: one segment ("bea~", a CBeamChunk owned by its measure) in every
// measure from the first stem's measure to the last stem's. The beam is a straight line from the start word at
// the first stem to the end word at the last; every member's tip is fitted to it. The staff owns the beam; the
// member stems (owned by their events) point back at it.
class CBeamChunkData : public CLongChunkData {
public:
    // Own staff, 16 steps above the bottom line.
    static constexpr std::int32_t kDefaultWord = 0x8801000;
    // The staff-selection bits the two words always share.
    static constexpr std::uint32_t kStaffBits = 0x2F000000;

    explicit CBeamChunkData(std::uint32_t id);
    // Lets go of the member stems and deletes the segments.
    ~CBeamChunkData() override;

    // --- Members ---
    const std::vector<CStemChunk*>& GetStems() const { return m_stems; }
    int GetStemCount() const { return static_cast<int>(m_stems.size()); }
    CStemChunk* GetFirstStem() const { return m_stems.empty() ? nullptr : m_stems.front(); }
    CStemChunk* GetLastStem() const { return m_stems.empty() ? nullptr : m_stems.back(); }
    // The neighbour of a member in stem order; null beyond the ends and for a stem that is no member.
    CStemChunk* GetNextStem(const CStemChunk* stem) const;
    CStemChunk* GetPreviousStem(const CStemChunk* stem) const;
    bool IsLastMember(const CScoreObject* object) const;
    // Makes the stem a member (it leaves any other beam; listed once) and rebuilds the segments.
    void AddStem(CStemChunk* stem);
    // Clears the stem's beam link, takes it out of the members and rebuilds the segments.
    void RemoveStem(CStemChunk* stem);
    // Links both sides while a file is loaded: the stem leaves any other beam and is listed once; the segments
    // wait for the part's refresh.
    void LinkStem(CStemChunk* stem);
    // Takes a stem that is going away out of the members and its segment, without rebuilding anything.
    void ForgetStem(CStemChunk* stem);
    // Stem order: by the column of the stem's measure, then by its event's position (stable).
    void SortStems();
    bool IsFirstStemDown() const;
    bool IsFirstStemGrace() const;
    // True while the beam has member stems or segments.
    bool IsInUse() const override;
    // A stem joins (leaves) the beam; false for anything else.
    bool Associate(CScoreObject* object) override;
    bool Deassociate(CScoreObject* object) override;

    // --- The beam line ---
    std::int32_t GetStartWord() const { return m_start; }
    std::int32_t GetEndWord() const { return m_end; }
    // Store a word and copy its staff-selection bits into the other word.
    void SetStartPosition(std::int32_t word);
    void SetEndPosition(std::int32_t word);
    void SetStartPositionWithUndo(COperationTransaction& transaction, std::int32_t word);
    void SetEndPositionWithUndo(COperationTransaction& transaction, std::int32_t word);
    // Horizontal length of the line over all segments, at least 1 after a relayout (-1 before the first).
    std::int32_t GetBeamLength() const { return m_length; }
    // Chooses both words from the outer stems so that the line stays three steps clear of every chord on the
    // stem side, records them and relays out.
    void FitStems(COperationTransaction& transaction);
    // Makes the stems members with undo, in their order, then fits the line to them (FitStems). The stems get
    // every tip each join gives them, but the spans and level tables (which read every member's column) are laid
    // out once, by the fit, while the line's two ends still lie on one word.
    void AssociateAndFitWithUndo(COperationTransaction& transaction, const std::vector<CStemChunk*>& stems);
    // Mirrors both words about the middle of the first and the last chord.
    void FlipWithUndo(COperationTransaction& transaction);

    // --- Edits with undo ---
    // Moves every stem of `other` to this beam, first stem first, then deletes `other`; nothing for this beam.
    void MergeWithUndo(COperationTransaction& transaction, CBeamChunkData* other);
    // Moves the members after (before) the stem to a new beam on the stem's staff and fits both beams; nothing
    // when the stem is the last (first) member.
    void SplitAfterStemWithUndo(COperationTransaction& transaction, CStemChunk* stem);
    void SplitBeforeStemWithUndo(COperationTransaction& transaction, CStemChunk* stem);
    // Changes the voice (the fixed voice) of every member stem.
    void SetStemsVoiceWithUndo(COperationTransaction& transaction, int voice);
    void SetStemsPermanentVoiceWithUndo(COperationTransaction& transaction, int voice);
    // Members in several staves: the beam deletes itself; all in one other staff: the beam moves there.
    void MoveToStaffWithUndo(COperationTransaction& transaction) override;
    // A new beam in `target` over the pasted counterparts of the members (found through `map`), its words moved
    // by the distance between the first notes of the two first stems.
    std::uint32_t PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteMeasureFinder& findMeasure, std::int32_t offset) override;

    // --- Pieces ---
    std::vector<CBeamChunk*> GetBeamSegments() const;
    // One segment per measure from the first stem's to the last stem's, then the stems handed to their segments
    // and the relayout.
    void BuildSegments(std::atomic<std::uint32_t>* counter) override;
    // The earliest column of the stems: the build reads nothing before it.
    int GetFirstColumnBuilt() const override;
    // Segment spans and lengths, the stems fitted to the line, and the level table of every segment.
    void RelayoutSegments() override;

    // --- Object slots ---
    // Hidden with its first stem; a beam without stems counts as hidden.
    bool IsHidden() const override;
    int GetVoice() const override;
    // Copied with a fragment when at least two member stems are.
    bool IsCopySelected() const override;
    // Sorts the members once loading has linked them.
    void Refresh() override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;
    void Link(CScoreObject* object) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    // Deleting with undo records the current words, then every member leaving, so that undo gives them back.
    void RecordStateForDelete(COperationTransaction& transaction) override;
    void RecordStateAfterMarkers(COperationTransaction& transaction) override;

private:
    // Rebuilds the segments with the id counter of the beam's staff.
    void Rebuild();
    // Hands every member stem to the segment of its measure.
    void DistributeStems();

    std::vector<CStemChunk*> m_stems;  // not owned: their events own them
    std::int32_t m_length = -1;
    std::int32_t m_start = kDefaultWord;
    std::int32_t m_end = kDefaultWord;
    bool m_joining = false;  // within AssociateAndFitWithUndo, before the fit
};

// Makes an empty beam on the staff with a new id, with undo when the transaction records; answers it (null
// without a staff).
CBeamChunkData* CreateBeamDataWithUndo(COperationTransaction& transaction, CStaff* staff);
