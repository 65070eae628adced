#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/SparseVector.h"
#include "notation/LyricEntry.h"
#include "notation/VeBaseChunk.h"

class CArpeggioChunk;
class CDurationChunk;
class CNoteChunk;
class CTempoChunkData;
class CVisitingVe;

// One time slice of a measure on one staff (tag "vert"): up to four duration objects (stems with their note
// heads, or rests), one per voice slot, an optional arpeggio, the lyric syllables sung at that moment, and the
// grace flag of a grace event. Its time in the measure and its grace delay are set by the measure's timing.
//
// The measure owns it through its chunk list; it owns its voice chunks and its arpeggio. Its visiting events
// (representatives on the staves above and below) belong to the neighbouring measures; each side clears the
// other's link when it goes.
class CVerticalEventChunk : public CVeBaseChunk {
public:
    static constexpr int kVoiceSlots = 4;
    // A record's length field holds at most this many bytes.
    static constexpr std::size_t kMaxRecordBytes = 65535;
    using TPermutation = std::array<int, kVoiceSlots>;

    explicit CVerticalEventChunk(std::uint32_t id);
    // Also leaves the tempo change lines it belongs to.
    ~CVerticalEventChunk() override;
    CVerticalEventChunk* AsVerticalEvent() override { return this; }

    // --- Tempo change lines acting on the event (not owned) ---
    // Joins a line (which lists the event); nothing when it is there already.
    void AddTempoLine(CTempoChunkData* line);
    // Leaves a line (which forgets the event).
    void RemoveTempoLine(CTempoChunkData* line);
    const CSparseVector<CTempoChunkData*>& GetTempoLines() const { return m_tempoLines; }

    // --- Voice slots ---
    CDurationChunk* GetVoiceChunk(int slot) const;
    bool HasVoices() const;
    // The first empty slot, -1 when all four are used.
    int GetFreeVoiceSlot() const;
    // Occupied slots; with `stemsOnly` only those holding stems.
    int CountVoices(bool stemsOnly) const;
    // The chunk of the first occupied slot (for null), else of the next occupied slot after `after`.
    CDurationChunk* FindVoiceChunk(const CDurationChunk* after) const;
    std::int32_t GetVoiceDuration(int slot, bool full) const;
    std::int32_t GetLongestDuration(bool full) const;
    // The highest stem top (0 without stems) and the lowest stem bottom (INT32_MAX without stems) over the voices,
    // as vertical position words.
    std::int32_t GetMaxStemTop() const;
    std::int32_t GetMinStemBottom() const;
    // Puts the chunk into the slot (the first empty one for -1); false when that slot is taken. A chunk owned by
    // another event is asked to change owner instead.
    bool AddVoiceChunk(CDurationChunk* chunk, int slot);
    // Empties the slot that holds the chunk (the chunk is not deleted).
    void RemoveVoiceChunk(CDurationChunk* chunk);
    // The chunk of slot `from` goes to `to`, the chunk of `to` (or nothing) to `from`.
    bool MoveVoiceSlot(int from, int to);
    // New slot i takes the chunk of old slot permutation[i]; false for a permutation that is not one.
    bool SetVoiceOrder(const TPermutation& permutation);
    static TPermutation InversePermutation(const TPermutation& permutation);
    // The canonical order of the voices: chunks with a fixed voice in that slot, the others after them in their
    // order into the lowest free slots.
    TPermutation ComputeVoicePermutation() const;
    // With undo: the chunk in `slot` gets the slot as its fixed voice, every other chunk with a fixed voice that
    // differs from its slot loses it.
    void FixPermanentVoices(COperationTransaction& transaction, int slot);
    // With undo: brings the voices into the canonical order (COpVeReorderVoices).
    void NormalizeVoices(COperationTransaction& transaction);
    // With undo: the voice order that best continues the neighbouring events (TVoicePermutation), recorded as
    // COpVeReorderVoices unless it is the identity.
    void ReorderVoicesWithUndo(COperationTransaction& transaction);
    // The same for a main event, given the main events of its measure before it in their order.
    void ReorderVoicesWithUndo(COperationTransaction& transaction, std::span<CVerticalEventChunk* const> earlier);
    // False when the two events hold more than four chunks together or share a beam.
    bool CanMergeWith(const CVerticalEventChunk& other) const;
    // Moves the chunks with undo into the target's free slots, each with column order + 4; stops when the target
    // is full; a chunk whose beam a chunk of the target has stays.
    void MergeInto(COperationTransaction& transaction, CVerticalEventChunk& target);
    // The same for the selected chunks, each deselected first.
    void MoveVoicesToEvent(COperationTransaction& transaction, CVerticalEventChunk& target);
    // The occupied slots ordered by column order.
    std::vector<int> SortSlotsByColumnOrder() const;
    // Spreads the selected chunks over new events between the neighbours (see the source), with undo.
    void SplitSelectedVoices(COperationTransaction& transaction);
    // Every selected voice moves by steps and staves with undo.
    void ShiftSelectedWithUndo(COperationTransaction& transaction, std::int32_t steps, std::int32_t staves);
    // The first two selected chunks in slot order exchange their column orders with undo; with equal orders the
    // one further left (the first on a tie) moves a column right (+4). Nothing unless two are selected.
    void SwapTwoSelectedVoices(COperationTransaction& transaction);
    // Every stem re-links the ties of its notes to the notes now next to them, with undo.
    void RelinkTies(COperationTransaction& transaction);
    // Appends the voice chunks, or only the selected ones, in slot order.
    void CollectVoices(std::vector<CDurationChunk*>& list) const;
    void CollectSelectedVoices(std::vector<CDurationChunk*>& list) const;
    // The note recognition placed nearest to a point of the page image, over every stem (see
    // CStemChunk::FindNoteNearSourcePoint for `side`, `up` and the distance); `best` starts at INT64_MAX.
    CNoteChunk* FindNearestNote(std::int32_t x, std::int32_t y, int side, int up, std::int64_t& best) const;
    // Column order 10..13 by the rank of each chunk's lowest note.
    void RankColumnsByPitch();
    // Re-places the voices and accidentals of the event side by side; the column grid does the placing. Under a
    // CDeferredEventColumns the event is only marked pending.
    void LayoutColumns();
    // Whether a layout was asked for and put off; EnsureColumns then does it.
    bool AreColumnsPending() const { return m_columnsWaitAt != kNotWaiting; }
    void EnsureColumns();
    // The column-grid pass run over every event after settings that change the placing.
    void RunColumnGrid() { LayoutColumns(); }

    // --- Velocities ---
    // The notes of the stems in the four voice slots (rests and empty slots have none), slot by slot.
    std::vector<CNoteChunk*> GetNotes() const;
    int CountNotes() const { return static_cast<int>(GetNotes().size()); }
    // The integer mean of the velocities of the event's notes; 0 without notes.
    std::int32_t GetAverageVelocity() const;
    // With undo: every note of every stem gets the velocity (held to 0..127); notes that have it already are left.
    void SetNotesVelocityWithUndo(COperationTransaction& transaction, std::int32_t velocity);

    // --- Time ---
    std::int32_t GetTimePosition() const { return m_time; }
    void SetTimePosition(std::int32_t time) { m_time = time; }
    std::int32_t GetEventTime() const override { return m_time; }
    std::int32_t GetGraceDelay() const { return m_graceDelay; }
    void SetGraceDelay(std::int32_t delay) { m_graceDelay = delay; }
    void ResetGraceDelay();
    bool IsGrace() const { return m_grace; }
    void SetGrace(bool grace) { m_grace = grace; }
    void SetGraceWithUndo(COperationTransaction& transaction, bool grace);

    // --- Neighbours ---
    // The next (previous) vertical event: only inside the measure, or along the staff; grace events skipped on
    // request.
    CVerticalEventChunk* GetNeighbour(bool withinMeasure, bool skipGrace) const;
    CVerticalEventChunk* GetNeighbourEvent(bool withinMeasure, bool skipGrace) const;

    // --- Lyrics ---
    // Stores lyric line n: an empty entry beyond the end changes nothing; the vector grows with empty entries;
    // trailing empty entries are dropped. False when nothing changed, or when the line would take the record past
    // 65535 bytes or 255 entries (the entry is refused).
    bool SetLyric(const CLyricEntry& entry, int line);
    // Whether the record can hold the entry as line n (what SetLyric refuses, it cannot).
    bool CanHoldLyric(const CLyricEntry& entry, int line) const;
    // Drops the entries after the last one that is not empty (all of them when every entry is empty); when the
    // count changed the measure counts its lyric lines again.
    void TrimLyrics();
    CLyricEntry GetLyric(int line) const;
    int CountLyricLines() const;
    int GetLyricEntryCount() const { return static_cast<int>(m_lyrics.size()); }
    const CSparseVector<CLyricEntry>& GetLyrics() const { return m_lyrics; }
    std::int32_t GetLyricWidth(int line) const;
    // Step "Set lyric" with COpVeLyric.
    void SetLyricLineWithUndo(COperationTransaction& transaction, int line, const CLyricEntry& entry);
    void SetLyricWithUndo(COperationTransaction& transaction, int line, const std::string& text, char separator);
    std::int32_t GetEditedLyricLine() const { return m_editedLine; }
    void SetEditedLyricLine(std::int32_t line) { m_editedLine = line; }

    // --- Arpeggio ---
    CArpeggioChunk* GetArpeggio() const;
    // Whether an arpeggio of this event can be joined to one of `other` (the event of another staff): both stand
    // in the same column of measures and start at the same time.
    bool LinesUpWith(const CVerticalEventChunk& other) const;
    // Takes the arpeggio (replacing and deleting one it had), or hands its own over.
    void SetArpeggio(std::unique_ptr<CChunk> arpeggio);
    std::unique_ptr<CChunk> TakeArpeggio() { return std::move(m_arpeggio); }

    // --- Visiting events ---
    CVisitingVe* GetVisitingEvent(std::int32_t part, bool create) override;
    void ForgetVisitingEvent(const CVisitingVe* visiting) override;

    // --- Chunk selection ---
    void Deselect() override;
    void SetCopySelected(bool copySelected) override;
    bool CopySelectionState() override;
    // Marks the voices whose slot is listed as copy-selected (the others cleared when asked) and the event when
    // any was.
    void SetCopySelectedVoices(const std::vector<int>& occupied, bool clearOthers);
    void Read(CEnfReader& reader) override;
    // Voice chunks ("stem", "rest") and the arpeggio named by the record are noted; they join the event when it
    // adopts them from the loaded list.
    void Link(CScoreObject* object) override;
    bool AdoptLoadedChildren(CLoadedIndex& loaded) override;
    void PrepareLinks() override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void SaveChildren(CEnfWriter& writer, int mode) const override;
    // Voice chunks first, then the event.
    void Collect(CScoreObjectList& list) override;
    // True, after leaving the measure, when no slot is occupied.
    bool RemoveIfEmpty(CScoreObjectList* removed);
    CScoreObject* FindChildById(std::uint32_t id) const override;
    // Step "Delete vertical event": the voices, the grace flag and the lyrics, the arpeggio, then the event.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    // Deletes the selected voices; answers the first slot still occupied, or deletes the event and answers -1.
    int DeleteSelectedParts(COperationTransaction& transaction);
    bool IsSelectedOfKind(std::uint32_t tag) const;
    bool IsInSelection() const override { return IsSelectedOfKind(0); }
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override { return 0; }
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The lyrics of the event on its lyrics rectangle R, with the extenders and hyphens toward the previous (P)
    // and next (N) lyrics rectangles of the staff row (either may be null); R's extra value is the row's lyrics
    // position word.
    void DrawLyricsConnections(CScorePainter& painter, CLayoutRect& rect, const CLayoutRect* previous,
                               const CLayoutRect* next) override;
    void BuildLayout(const CLayoutContext& context) override;
    bool DetachFromMeasure(CMeasure* measure, bool remove, CScoreObjectList* removed) override;
    // Refuses a place closer than 1.25 note-head widths to the neighbour in the direction of the move and
    // proposes that distance instead.
    // With an arpeggio the events of its chain on the other staves must keep their spacing too: a place they
    // refuse is refused with the present position as the proposal.
    bool CanPlaceAt(std::int32_t position, std::int32_t* alternative) const override;
    // The spacing test alone: 1.25 note-head widths from the neighbour in the direction of the move.
    bool KeepsSpacingAt(std::int32_t position, std::int32_t* alternative) const;
    // Moves as a measure chunk, its visiting events with it (each event of an arpeggio chain moves so).
    void MoveWithVisitors(COperationTransaction& transaction, std::int32_t position);
    void SetPosition(std::int32_t position) override;
    // Pastes a copy with undo at this position plus the offset (on into the following measures) of `measure`:
    // a new event with the grace flag, the voices in their slots and the lyrics; a copy that lands closer than a
    // note-head width to an event of the same kind is merged into it. Answers the copy's id, 0 when nothing was
    // pasted.
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteOptions& options) override;
    // Moves with its visiting events, and with an arpeggio the events of the whole chain; the spanning objects
    // that begin at the event first get their begin markers at position - 1, those that end at it their end
    // markers at position + 1.
    void MoveWithUndo(COperationTransaction& transaction, std::int32_t position) override;
    // The markers of the spanning objects anchored at the event (DurationSpanMarkers.cpp): every voice moves its
    // begin (end) markers (CDurationChunk::MoveSpanBeginsWithUndo with `acrossMeasures` and `misplacedOnly` as
    // its two flags); the tempo lines that begin (end) at the event move theirs when the marker lies in another
    // measure (only `acrossMeasures` reaches those), after (before) the position, or, unless `misplacedOnly`,
    // when the line covers two or more events.
    void MoveBeginMarkers(COperationTransaction& transaction, std::int32_t position, bool acrossMeasures,
                          bool misplacedOnly);
    void MoveEndMarkers(COperationTransaction& transaction, std::int32_t position, bool acrossMeasures,
                        bool misplacedOnly);
    // The markers of the objects anchored here brought next to the event where it stands: begins at position - 1,
    // ends at position + 1, in its own measure only.
    void RefreshNeighbours(COperationTransaction& transaction);
    void UpdateAccidentals(TAlterations& state) override;
    void DrawLedgerLines(CScorePainter& painter, int staffOffset) override;

private:
    std::array<std::unique_ptr<CDurationChunk>, kVoiceSlots> m_voices;
    std::unique_ptr<CChunk> m_arpeggio;
    std::int32_t m_time = 0;
    std::int32_t m_graceDelay = 0;
    bool m_grace = false;
    // The event's place in its thread's list of put-off layouts (CDeferredEventColumns) while its layout waits.
    static constexpr std::size_t kNotWaiting = SIZE_MAX;
    std::size_t m_columnsWaitAt = kNotWaiting;
    std::int32_t m_editedLine = -1;
    CSparseVector<CLyricEntry> m_lyrics;
    CSparseVector<CTempoChunkData*> m_tempoLines;  // not owned: their staves own them
    // What few events have: representatives on the neighbouring staves, and the children that linking named
    // while the loaded list still owns them (until AdoptLoadedChildren). A score has millions of events, so these
    // live apart, made with the first of them.
    struct CRareLinks {
        CVisitingVe* visitingAbove = nullptr;  // not owned: a chunk of the measure above
        CVisitingVe* visitingBelow = nullptr;  // not owned: a chunk of the measure below
        std::array<CDurationChunk*, kVoiceSlots> pendingVoices{};
        CChunk* pendingArpeggio = nullptr;
        // Made by every event a load links (for its pending voices): from the load's arena (see CObjectArena).
        static void* operator new(std::size_t size);
        static void operator delete(void* memory, std::size_t size) noexcept;
    };
    CRareLinks& Rare();
    // The visiting event on the staff above or below (staff part code), as a slot; null without rare links.
    CVisitingVe** VisitingSlot(std::int32_t part) const;
    std::unique_ptr<CRareLinks> m_rare;
};

// Makes a new vertical event at the position of the measure with undo (COpMeasureChunkIns), or at once when the
// transaction records nothing; answers the measure's event with the new id.
CVerticalEventChunk* CreateVerticalEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                                 std::int32_t position);
