#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/ObjectArena.h"
#include "notation/Alterations.h"
#include "notation/DurationChunk.h"

class CDynamicsChunkData;
class CAll8ChunkData;
class CSlurChunkData;
class CNoteChunk;
class CTrillChunkData;
class CBeamChunk;
class CBeamChunkData;
class CLongTremoloChunkData;
class CStaff;

// The marks of a chord and their MIDI options, 15 signed bytes (also their order in the "stem" record after
// reordering): 0 staccato, 1 accent, 2 strong accent (set by the "Soft Accent" tool), 3 turn, 4 tenuto, 5 inverted
// mordent (set by the "Mordent" tool), 6 mordent (each 0 absent, negative above, positive below), 7 tremolo strokes
// (0..4), 8 bowing (-1 down bow, -2 up bow), 9 1 sforzato / 2 sforzando, 10..12 the staccato, tenuto and accent MIDI
// options (percentages, bit 7 = not used), 13 and 14 the accidentals drawn above and below an ornament's sign.
struct CStemArticulations {
    std::array<std::int8_t, 15> bytes{};

    // Marks cleared; the MIDI options from the application settings 1068, 1064 and 1065.
    void Init();
    bool HasMarksAbove() const;
    bool HasMarksBelow() const;
    void ClearMarksAbove();
    void ClearMarksBelow();
    bool operator==(const CStemArticulations&) const = default;
};

// The kinds of MIDI articulation twins a record asks for, in the order they are made; bowing makes none.
enum class EArticulationTwin { kAccent, kStaccatoTenuto, kMordent, kTremolo, kTurn };
struct CArticulationTwin {
    EArticulationTwin group;
    int kind;  // accent 3 sforzato, 4 sforzando, 5 soft accent, 6 accent; 0 tenuto, 1 staccato; mordent 0, 1
    bool operator==(const CArticulationTwin&) const = default;
};
std::vector<CArticulationTwin> ArticulationTwins(const CStemArticulations& record);

// A chord: a stem with its note heads, which share one duration, one voice slot of a vertical event and one set of
// marks. Whole notes and breves are stems that draw no stem. The event owns the stem through its slot; the stem
// owns its notes, kept sorted by position word (staff below, own staff, staff above; low to high). Its beam and
// two-note tremolo are spanning data objects it belongs to without owning them.
class CStemChunk : public CDurationChunk {
public:
    static constexpr std::uint32_t kMarksAbove = 0x200;
    static constexpr std::uint32_t kMarksBelow = 0x400;
    // Parameter kinds beyond the duration object's.
    enum StemParam { kParamHalfBeam = 5, kParamStaccatoOption = 6, kParamTenutoOption = 7, kParamAccentOption = 8 };

    CStemChunk(std::uint32_t id, std::int32_t code, std::int32_t dots);
    // Leaves the dynamics lines it belongs to.
    ~CStemChunk() override;
    CStemChunk* AsStem() override { return this; }

    // --- Dynamics lines and hairpins acting on the stem (not owned) ---
    // Joins a line (which lists the stem); nothing when it is there already.
    void AddDynamicsLink(CDynamicsChunkData* line);
    // Leaves a line (which forgets the stem).
    void RemoveDynamicsLink(CDynamicsChunkData* line);
    const CSparseVector<CDynamicsChunkData*>& GetDynamicsLinks() const { return m_dynamicsLinks; }

    // --- Notes ---
    int GetNoteCount() const { return static_cast<int>(m_notes.size()); }
    CNoteChunk* GetNote(int n) const;
    // Makes a note with the id at the position word (no accidental) and takes it into the chord.
    CNoteChunk* AddNote(std::uint32_t id, std::int32_t word);
    // Takes a note into the list (the note's SetStem calls it); false when it is listed already.
    bool InsertNote(std::unique_ptr<CNoteChunk> note);
    // Takes the note out of the list and hands it over (null when it is not listed).
    std::unique_ptr<CNoteChunk> RemoveNote(CNoteChunk* note);
    // Sorts the notes by position word and recomputes the highest and lowest word and the head columns.
    void ResortNotes();
    // ResortNotes after the place of one listed note changed from `from`, the others standing in order: the note
    // moves to where a stable sort puts it, without reading the whole chord.
    void ResortMovedNote(const CNoteChunk& note, std::int32_t from);
    CNoteChunk* GetNextNote(const CNoteChunk* note) const;
    CNoteChunk* FindNoteAtPosition(std::int32_t word) const;
    // The first note sounding the MIDI pitch (a tied note sounds as its chain's first note); null when none.
    CNoteChunk* GetNoteAt(int pitch) const;
    // Appends every note with its sounding pitch.
    void CollectNotePitches(std::vector<std::pair<CNoteChunk*, int>>& list) const;
    // From the highest (lowest) note down (up), the first that the owner event's arpeggio covers; null when none.
    CNoteChunk* GetTopArpeggioNote() const;
    CNoteChunk* GetBottomArpeggioNote() const;
    // Among the notes recognition placed (with a source rectangle w wide and h high): the one nearest to the point
    // in page pixels, looking up to 3 w beside the rectangle (right of it with side 0, left with side 1) and within
    // [top - h, bottom + h / 2] (up 0) or [top - h / 2, bottom + h] (up 1). The squared distance to the
    // rectangle's centre, the vertical part doubled on the side away from `up`, must be below 25 (w² + h²) and
    // below `best`, which then takes it. Null when no note qualifies.
    CNoteChunk* FindNoteNearSourcePoint(std::int32_t x, std::int32_t y, int side, int up, std::int64_t& best) const;
    void MoveSpanEndsWithUndo(COperationTransaction& transaction, std::int32_t position, bool allMeasures,
                              bool keepOutward) override;
    void MoveSpanBeginsWithUndo(COperationTransaction& transaction, std::int32_t position, bool allMeasures,
                                bool keepOutward) override;
    std::int32_t GetHighestWord() const override { return m_highest; }
    std::int32_t GetLowestWord() const override { return m_lowest; }
    std::int32_t GetMiddleWord() const { return (m_lowest + m_highest) / 2; }
    bool HasSeconds() const
    {
        FinishHeadLayout();
        return m_hasSeconds;
    }
    // Whether any head stands left (right) of the stem.
    bool HasLeftHeads() const;
    bool HasRightHeads() const;

    // --- Length and direction ---
    std::int32_t GetStoredLength() const { return m_length; }
    void SetStoredLength(std::int32_t length);
    // 0 for breves and whole notes; else the stored length (a beam's fitted length when beamed).
    std::int32_t GetStemLength() const;
    bool IsStemDown() const { return GetStemLength() < 1; }
    // The length fitted to the beam line while beamed; kNoBeamLength when none.
    static constexpr std::int32_t kNoBeamLength = 2147483647;
    std::int32_t GetBeamLength() const { return m_beamLength; }
    // Fits the stem to a tip word of its beam's line; a stem pointing against the beam's first stem is lengthened
    // by its beam levels so that it reaches the far band. The same tip given again leaves the stem as it is.
    void SetBeamTip(std::int32_t word);
    // The length that puts the stem's tip on a word of its beam's line, before any lengthening to the far band.
    std::int32_t LengthToTip(std::int32_t word) const;
    // The tip as a position word from the stored length (the lowest note for breves and whole notes).
    std::int32_t GetStoredTipWord() const;
    // The stem's x inside its measure: the event's x, one head width more when heads stand left of the stem, and
    // the x offset in quarters of a head width. A spacing of -1 takes the measure's.
    std::int32_t GetStemX(std::int32_t spacing = -1) const;
    void SetStemLengthWithUndo(COperationTransaction& transaction, std::int32_t length);
    void FlipWithUndo(COperationTransaction& transaction, bool force);
    // Which head goes left and right of the stem; called after every change of notes or length. Under a
    // CDeferredHeadLayouts the heads are placed when a side is first read (FinishHeadLayout).
    void ComputeNoteLayout();
    // Places the heads now when their layout was put off.
    void FinishHeadLayout() const
    {
        if (m_headsPending)
            const_cast<CStemChunk*>(this)->PlaceHeads();
    }
    // A note's accidental changed: the event's columns are laid out again (the heads keep their order and sides).
    void AccidentalChanged();
    // Whether every note stands on the staff above (on the staff below); false without notes.
    bool IsWhollyOnStaff(std::int32_t staffPart) const;
    // The staff-change lines of an unbeamed chord that stands wholly on a neighbouring staff: a line to the previous
    // and to the next stem or rest of its voice in the measure that stands on its own staff.
    void DrawStaffChangeLines(CScorePainter& painter, const CLayoutRect& rect, std::uint32_t flags);

    // --- Marks ---
    const CStemArticulations& GetArticulations() const { return m_marks; }
    void SetArticulations(const CStemArticulations& record) { m_marks = record; }
    void SetArticulationsWithUndo(COperationTransaction& transaction, const CStemArticulations& record);
    // Step "Change articulation": one mark set by kind (1 staccato .. 15 inverted mordent), above or below.
    void ChangeArticulationWithUndo(COperationTransaction& transaction, int kind, bool above);
    void ToggleHalfBeamWithUndo(COperationTransaction& transaction);

    // --- Links ---
    // The beam and the two-note tremolo data objects (not owned); the octave shift of the octave lines over it.
    CBeamChunkData* GetBeam() const { return m_beam; }
    // Joins the beam (leaving another one) or, with null, leaves the current one; the beam lists the stem.
    void SetBeam(CBeamChunkData* beam);
    // The stem side of the beam link, set by the beam: without a beam the fitted length and segment go too.
    void StoreBeam(CBeamChunkData* beam);
    CBeamChunk* GetBeamSegment() const { return m_beamSegment; }
    void SetBeamSegment(CBeamChunk* segment) { m_beamSegment = segment; }
    CLongTremoloChunkData* GetTremolo() const { return m_tremolo; }
    void SetTremolo(CLongTremoloChunkData* tremolo) { m_tremolo = tremolo; }
    // Whether the stem is the first member of its beam (tremolo).
    bool IsBeamStart() const;
    bool IsTremoloStart() const;
    // The next stem or rest of the voice in the measure, when it is a stem that may form a two-note tremolo with
    // this one: neither grace nor in a tremolo, the same code and dots, and unbeamed when shorter than a quarter.
    CStemChunk* GetTremoloPartnerCandidate() const;
    // The beam levels toward the previous and the next member of its beam (0 each when unbeamed or without that
    // neighbour): levels beyond both neighbours go to the half-beam side, or with `neighboursOnly` to neither.
    void GetBeamLevelCounts(std::int32_t& left, std::int32_t& right, bool neighboursOnly) const;
    // The stem with `id` among the events of the staff's measures; null when none (a paste finds its copies).
    static CStemChunk* FindInStaff(const CStaff* staff, std::uint32_t id);
    // The beaming commands ("Right Beam", "Left Beam", "Middle Beam"): the stem joins the beam of the next (the
    // previous) stem of its voice in the measure, or a new one, and starts (ends) it; or joins the beams on both
    // sides into one. Each fits the beam's line afterwards.
    void JoinBeamWithNext(COperationTransaction& transaction);
    void JoinBeamWithPrevious(COperationTransaction& transaction);
    void JoinBeamWithNeighbours(COperationTransaction& transaction);
    // +1 for every octave line over the stem of kind 5 (ottava alta), -1 for every other one.
    int GetOctaveShift() const;
    // The octave lines and trills the stem is a member of: add appends and registers the stem with the mark,
    // remove takes every occurrence out and unregisters it.
    void AddOctaveLine(CAll8ChunkData* line);
    void RemoveOctaveLine(CAll8ChunkData* line);
    int GetOctaveLineCount() const { return static_cast<int>(m_octaveLines.size()); }
    CAll8ChunkData* GetOctaveLine(int n) const
    {
        return n >= 0 && n < GetOctaveLineCount() ? m_octaveLines[static_cast<std::size_t>(n)] : nullptr;
    }
    void AddTrill(CTrillChunkData* trill);
    void RemoveTrill(CTrillChunkData* trill);
    CTrillChunkData* GetTrill(int n) const;
    int GetTrillCount() const { return static_cast<int>(m_trills.size()); }
    // The slurs over the stem (not owned). Adding registers the stem with the slur; removing takes every entry
    // out and unregisters it. A stem that goes away leaves its slurs.
    void AddSlur(CSlurChunkData* slur);
    void RemoveSlur(CSlurChunkData* slur);
    const CSparseVector<CSlurChunkData*>& GetSlurs() const { return m_slurs; }
    bool IsBeamed() const override { return m_beam != nullptr; }
    const void* GetBeamKey() const override { return m_beam; }
    bool IsInTremolo() const override { return m_tremolo != nullptr; }
    CStemChunk* GetTiedStem(int direction) const override;
    bool LiesOnStaffPart(std::int32_t part) const override;
    bool IsGrace() const override;

    // --- Accidentals ---
    // Every note on the staff part with an accidental sets its step's entry; nothing under a percussion clef.
    void ApplyAccidentals(TAlterations& alterations, std::int32_t staffPart) const;
    // The same for the notes on the event's own staff, which take their step indices from its clef in the same
    // walk (under a percussion clef too).
    void ApplyOwnAccidentals(TAlterations& alterations);

    // --- Edits ---
    // Step "Insert multiple tie": every note without an outgoing tie that has a tie candidate is tied to it, on
    // the side its height chooses, turned to the other side with `flip`.
    void TieAllWithUndo(COperationTransaction& transaction, bool flip);
    // Step "Delete multiple tie": every note's outgoing tie deletes itself.
    void DeleteTiesWithUndo(COperationTransaction& transaction);
    // Some note could be tied onward / some note is tied onward.
    bool HasTieCandidate() const;
    bool HasTie() const;
    // After the chord moved: a tie that no longer joins a note to the next one at its place moves its far end to
    // the note that now follows (or precedes) it, or is deleted when there is none; then the chords that gained a
    // tie, and this one when it ties onward, tie whatever else they can. Runs inside the caller's open step (the
    // move of the chord).
    void RepairTiesWithUndo(COperationTransaction& transaction);
    // Splits an even chord into two voices: the lower half of the notes moves to a new stem in a free slot.
    void SplitVoicesWithUndo(COperationTransaction& transaction);
    // Moves every note by `steps` and `staves` (positive downward), except a note whose tie chain has a selected
    // note before it: that one's move carries it along.
    void ShiftWithUndo(COperationTransaction& transaction, std::int32_t steps, std::int32_t staves) override;
    std::uint32_t PasteCopy(CVerticalEventChunk* event, int slot, COperationTransaction& transaction,
                            CPasteMap& map) override;
    using CDurationChunk::DeleteWithUndo;
    bool DeleteWithUndo(COperationTransaction& transaction, const CLayoutRect* rect) override;

    std::int32_t GetParam(int kind) const override;
    void SetParam(int kind, std::int32_t value) override;

    // Whether this chord and `other` (in the same event, pointing the other way) may share heads that stand on
    // the same place: the notes that reach into the other chord must pair up with equal codes (a half note only
    // with a half note, nothing shorter than a half), equal dots, and the document allowing it (option 8225).
    bool CanShareHeads(const CStemChunk& other) const;

    // --- Geometry, drawing and palette answers ---
    // Head width: spacing × 9 / 8, half of that for grace notes.
    std::int32_t HeadWidth(std::int32_t spacing) const;
    // Top and bottom of the drawn chord as position words (with the stored or the effective length).
    std::int32_t GetTopWord(bool stored) const;
    std::int32_t GetBottomWord(bool stored) const;
    // The vertical span of the flags (words) for eighths and shorter; 0 for longer codes. Up: from the stem top
    // down by code + 1 steps; down: from the stored bottom up by as much.
    std::int32_t GetFlagTop() const;
    std::int32_t GetFlagBottom() const;
    // Width in quarters of a head width: the x offset, four for heads left of the stem, four for heads right of
    // it or an unbeamed flag.
    std::int32_t GetWidth() const;
    // How far the accidentals reach left of the event's x, in quarters of a head width (at least 0).
    std::int32_t GetAccidentalExtent() const;
    // The beam-level rule of GetBeamLevelCounts from the codes: -1 for a missing neighbour. Levels beyond both
    // neighbours go to the right by default, to the left when the half-beam direction is 0, and to neither side
    // with `neighboursOnly`.
    static void BeamLevelCounts(std::int32_t code, std::int32_t previousCode, std::int32_t nextCode, int halfBeam,
                                bool neighboursOnly, std::int32_t& left, std::int32_t& right);
    // The main rectangle, the notes' head and accidental rectangles, and the marks rectangles above and below.
    void BuildLayout(const CLayoutContext& context) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The ledger lines of the heads on one staff (-1 above, 0 own, +1 below), left and right column apart.
    void DrawLedgerLines(CScorePainter& painter, int staffOffset) override;
    // One length handle at the stem's tip (none for beamed stems, breves and whole notes); a drag below or above
    // the chord sets a down or up stem, a drag into the chord is ignored.
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    std::int32_t GetToolId() const override { return GetToolId(nullptr); }
    std::int32_t GetToolId(const CLayoutRect* rect) const;
    std::int32_t GetFirstPartToolId(const CLayoutRect* rect) const override;
    std::int32_t GetSecondPartToolId(const CLayoutRect* rect) const override;
    std::int32_t GetThirdPartToolId(const CLayoutRect* rect) const override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;

    // --- Chunk slots ---
    void Select() override;
    void Deselect() override;
    void SetCopySelected(bool copySelected) override;
    void Collect(CScoreObjectList& list) override;
    CScoreObject* FindChildById(std::uint32_t id) const override;
    void Read(CEnfReader& reader) override;
    void Link(CScoreObject* object) override;
    bool AdoptLoadedChildren(CLoadedIndex& loaded) override;
    void Refresh() override { ResortNotes(); }
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void SaveChildren(CEnfWriter& writer, int mode) const override;

private:
    std::uint8_t m_halfBeam = 1;  // first: it fits in the room the base leaves at its end
    CSparseVector<CSlurChunkData*> m_slurs;  // not owned: the staff owns the slurs
    void SortNotes();
    // Which side of the stem each head takes, from the notes in their order and the stem's direction.
    void PlaceHeads();
    // Every octave line and trill forgets the stem (it is going away).
    void LeaveMarks();

    CSparseVector<CDynamicsChunkData*> m_dynamicsLinks;  // not owned: their staves own them
    void JoinBeamOnOneSide(COperationTransaction& transaction, bool next);
    // Before the stem is deleted with undo: it leaves its beam (a beam left with one stem lets that one go too,
    // and the staff deletes what is no longer in use), and its tremolo deletes itself.
    void LeaveSpanningWithUndo(COperationTransaction& transaction);
    // Joins `beam` with undo, leaving any other beam first.
    void JoinWithUndo(COperationTransaction& transaction, CBeamChunkData* beam);

    // A load makes a list for every chord it reads: taken from the load's arena (see CObjectArena) while it lasts,
    // from the heap otherwise.
    std::vector<std::unique_ptr<CNoteChunk>, CObjectArenaAllocator<std::unique_ptr<CNoteChunk>>> m_notes;
    std::int32_t m_highest = 0;
    std::int32_t m_lowest = 0;
    CStemArticulations m_marks;
    bool m_hasSeconds = false;
    bool m_headsPending = false;  // the heads wait for their layout (see CDeferredHeadLayouts)
    std::int32_t m_length;
    std::int32_t m_beamLength = kNoBeamLength;
    CBeamChunkData* m_beam = nullptr;                // not owned: the staff owns the beam
    CBeamChunk* m_beamSegment = nullptr;             // not owned: the measure owns the segment
    CLongTremoloChunkData* m_tremolo = nullptr;      // not owned: the staff owns the tremolo
    CSparseVector<CAll8ChunkData*> m_octaveLines;  // not owned: their staves own them
    CSparseVector<CTrillChunkData*> m_trills;      // not owned
    // The notes the record names, owned by the loaded list until adopted: made by every stem a load links, so
    // taken from the load's arena (see CObjectArena), and let go once adopted.
    struct CPendingNotes {
        std::vector<CNoteChunk*, CObjectArenaAllocator<CNoteChunk*>> notes;
        static void* operator new(std::size_t size) { return CObjectArena::Allocate(size); }
        static void operator delete(void* memory, std::size_t size) noexcept { CObjectArena::Free(memory, size); }
    };
    std::unique_ptr<CPendingNotes> m_pendingNotes;
};
