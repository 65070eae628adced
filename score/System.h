#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "midi/ScoreTwins.h"
#include "score/ScoreObject.h"

class CBarlineChunk;
class CEnfWriter;
class CLoadedIndex;
class COperationTransaction;
class CMeasure;
class CPart;
class CScore;
class CStaff;
class CSystemManager;
class CTimeSignatureChunk;
class CSelectionSet;
class CPasteAssociationsMap;
class IPaintDevice;

// What the paste engine tells a column it pastes: on which side of the barline, whether new bars are inserted (or
// the existing ones merged with or replaced), whether the clipboard holds whole columns, whether the user started
// the paste, the option bytes handed to each measure's paste (null for none), and the count of source staves of
// each instrument template already placed in the current column.
// The per-template rows: the template map gives, for each instrument template of the clipboard's score, the
// template of the target score that stands for it (each its own until the engine merges the two template tables);
// the target staves are found by the mapped template, and the used flags mark every target template that a pasted
// staff uses (the whole paste long, so that the engine drops only the merged templates no staff took).
struct CSystemPasteOptions {
    static constexpr std::size_t kTemplates = 256;

    bool beforeBarline = false;
    bool insert = false;
    bool replace = false;
    bool wholeColumns = false;
    bool interactive = false;
    const std::uint8_t* measureOptions = nullptr;  // not owned
    std::array<int, kTemplates> templateCount{};
    std::array<int, kTemplates> templateMap = IdentityTemplateMap();
    std::array<int, kTemplates> templateUsed{};

    // The target template of a clipboard template; a template outside the table maps to itself.
    std::int32_t MapTemplate(std::int32_t source) const
    {
        return source >= 0 && source < static_cast<std::int32_t>(kTemplates)
                   ? templateMap[static_cast<std::size_t>(source)]
                   : source;
    }
    static constexpr std::array<int, kTemplates> IdentityTemplateMap()
    {
        std::array<int, kTemplates> map{};
        for (std::size_t i = 0; i < kTemplates; ++i)
            map[i] = static_cast<int>(i);
        return map;
    }
};

// One measure column of a part: for every staff the one measure of that staff in this column (owned here), the
// begin and end barlines it shares with its neighbours, the number of measures it stands for (more than one for a
// multi-measure rest), its nominal width on the page, the row parameters that a line of music takes from its
// first column, and the tempo in effect at its start. The part's system manager owns the columns in musical order
// and the barlines between them.
class CSystem : public CScoreObject, public IScoreColumnTwin {
public:
    // Parameters by kind; 0 to 4 matter for the first column of a page row.
    enum Param { kLineMargin = 0, kLeftIndent = 1, kRightIndent = 2, kNameOffset = 3, kSpaceAbove = 4, kTimeLock = 5 };
    static constexpr std::int32_t kDefaultWidth = 21336;
    static constexpr std::int32_t kDefaultStartTempo = 120;

    CSystem(std::uint32_t id, int staffCount, CSystemManager* manager, int index);
    // An empty column for a reader.
    explicit CSystem(std::uint32_t id);
    ~CSystem() override;

    // Sets manager, index and both widths, and makes one new measure (ids from the manager) per staff, owned here
    // and entered in its staff at this column's index; the staves have their entry for this column already.
    void InitWithMeasures(CSystemManager* manager, const std::vector<std::unique_ptr<CStaff>>& staves, int index,
                          std::int32_t width);
    // The same with one measure only, for staff 0, with the given id.
    void InitWithOneMeasure(CSystemManager* manager, const std::vector<std::unique_ptr<CStaff>>& staves,
                            std::uint32_t measureId, std::int32_t width);

    // Grid cells. GetMeasure answers null for an index out of range as well as for an empty cell.
    CMeasure* GetMeasure(int s) const;
    int GetSlotCount() const { return static_cast<int>(m_measures.size()); }
    // Stores cell s (which must be in range) and makes this column the measure's column.
    void SetMeasureAt(int s, std::unique_ptr<CMeasure> measure);
    // Empties cell s and hands its measure over.
    std::unique_ptr<CMeasure> TakeMeasureAt(int s);
    int IndexOfMeasure(const CMeasure* measure) const;
    CMeasure* FindMeasureById(std::uint32_t id, int* index = nullptr) const;
    // Rebuilds the cells for a new staff order: one empty cell per staff, then each measure at the index of the
    // staff whose id is that of the measure's staff. A measure whose staff is gone is destroyed.
    void RealignMeasures(const std::vector<std::unique_ptr<CStaff>>& staves);
    CMeasure* GetMeasureAbove(const CMeasure* measure, bool skip) const;
    CMeasure* GetMeasureBelow(const CMeasure* measure, bool skip) const;
    CMeasure* GetFirstVisibleMeasure() const;
    CMeasure* GetLastVisibleMeasure() const;
    bool AllMeasuresHidden() const;
    // Some cell at s or later holds a visible measure.
    bool HasVisibleMeasureFrom(int s) const;
    // Visible measures of main staves.
    int CountVisibleMainMeasures() const;
    // The n-th measure of a main staff, with its cell index (-1 when there is none).
    CMeasure* GetNthMainMeasure(int n, int* index = nullptr) const;
    // Sets bit s of `bits` for every cell s with a visible measure; other bits stay.
    void GetStaffVisibility(std::vector<bool>& bits) const;
    // Room the row reserves for the time signature: 2 × w when it starts here, else 0.
    std::int32_t GetTimeSignatureSpace(std::int32_t w) const;

    // Barlines. SetBarline replaces the begin (`begin` true) or end barline; the old one lets go of this column.
    CBarlineChunk* GetBeginBarline() const { return m_begin; }
    CBarlineChunk* GetEndBarline() const { return m_end; }
    void SetBarline(bool begin, CBarlineChunk* barline);
    void DropBarline(bool begin);
    // Used by the barline: let go of the barline on one side, store one, forget one wherever it is held.
    void ReleaseBarline(bool begin);
    void StoreBarline(bool begin, CBarlineChunk* barline) { (begin ? m_begin : m_end) = barline; }
    void ForgetBarline(const CBarlineChunk* barline);

    // The time signature in effect; it starts here when this is the first column of its list.
    CTimeSignatureChunk* GetTimeSignature() const { return m_timeSignature; }
    // The current signature (when there is one and it differs) lets go of this column; then the new one is stored.
    // The signature's own AddSystem also lists the column; use that to join a signature.
    void SetTimeSignature(CTimeSignatureChunk* signature);
    void StoreTimeSignature(CTimeSignatureChunk* signature) { m_timeSignature = signature; }
    bool TimeSignatureStartsHere() const;
    // Whether the record named a time signature (all four id rows read and the signature id not 0).
    bool HasTimeSignatureId() const;

    // Neighbours through the shared barlines, else through the manager's order.
    CSystem* GetNext() const;
    CSystem* GetPrevious() const;
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    bool IsFirst() const;
    CSystemManager* GetSystemManager() const { return m_manager; }
    void SetSystemManager(CSystemManager* manager) { m_manager = manager; }
    CPart* GetPart() const;
    CScore* GetScore() const;
    bool IsJoinedToPrevious() const;
    bool HasPageBreakBefore() const;

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetLaidOutWidth() const { return m_laidOutWidth; }
    // Width and laid-out width become max(w, 1).
    void SetWidth(std::int32_t width);
    void ScaleLaidOutWidth(double factor);
    void SetLaidOutWidth(std::int32_t width) { m_laidOutWidth = width; }
    // The column's own indents in its row of music (the begin and end areas the row layout computes): positions
    // 0..32768 of its chunks spread between them.
    std::int32_t GetColumnLeftIndent() const { return m_columnLeftIndent; }
    std::int32_t GetColumnRightIndent() const { return m_columnRightIndent; }
    void SetColumnIndents(std::int32_t left, std::int32_t right)
    {
        m_columnLeftIndent = left;
        m_columnRightIndent = right;
    }
    std::int32_t GetParam(int kind) const;
    void SetParam(int kind, std::int32_t value);
    std::int32_t GetMeasureCount() const { return m_measureCount; }
    // Stores the count and lets the manager renumber the measures.
    void SetMeasureCount(std::int32_t count);
    std::int32_t GetStartTempo() const { return m_startTempo; }
    void SetStartTempo(std::int32_t tempo) { m_startTempo = tempo; }
    // The column plays the length of its time signature: false when the document plays all measures as written.
    bool IsLengthLocked() const;
    // Hands the lock to the column's MIDI twin (when it has one), which retimes itself when the mode changed.
    void UpdateMidiLengthMode();
    // Timing of the column's measures: every measure retimes its events; the content duration is the longest
    // filled duration of its measures (0 without measures); the duration-error flags of the measures.
    void UpdateMeasures();
    std::int32_t GetContentDuration() const { return m_contentDuration; }
    // The MIDI twin's view: the longest written length among the column's measures.
    std::int64_t GetWrittenLength() const override { return m_contentDuration; }
    void UpdateMaxDuration();
    void MarkDurationErrors();
    // Some measure among the first n cells has the duration-error flag.
    bool HasDurationErrorBefore(int n) const;

    void ResizeWithUndo(COperationTransaction& transaction, std::int32_t width);
    void SetParamWithUndo(COperationTransaction& transaction, int kind, std::int32_t value);
    // Step "Insert multi-measure rest symbol" with the new count.
    void SetMultiMeasureRestWithUndo(COperationTransaction& transaction, std::int32_t count);
    // Deletes the column with undo: row parameters reset, every measure deleted, then the column taken out of the
    // grid with its begin barline, so that undoing brings back the column, its barline and its measures.
    void DeleteWithUndo(COperationTransaction& transaction);
    // Takes the column out of its manager and destroys it with its measures (the execution of a column delete).
    void Detach(bool keepBegin);

    // ---- edits of the whole column (SystemEdits.cpp) ----
    // Splits the column at x (page units inside it): a new column after it takes the measures' content from x
    // on and the old end barline; answers the new column.
    CSystem* SplitWithUndo(std::int32_t x, COperationTransaction& transaction);
    // Records width and barline kinds, deletes a time signature starting here and clears every measure.
    void ClearWithUndo(COperationTransaction& transaction);
    // Hands a time signature starting here to `target` (values and courtesy flag), unless one starts there already.
    void MoveTimeSignatureTo(CSystem* target, COperationTransaction& transaction);
    // Hands a time signature starting here, and each measure's starting key signature and clef at 0, to `target`.
    void MoveSignaturesTo(CSystem* target, COperationTransaction& transaction);
    // Merges the measures of `other` into this column's measures, entry by entry.
    void MergeMeasuresFrom(CSystem* other, COperationTransaction& transaction, bool keepPositions);
    // Copies the measures' formats and the row parameters 0 to 3 (and 4 unless `keepSpaceAbove`) to `target`.
    void CopyParamsTo(CSystem* target, COperationTransaction& transaction, bool keepSpaceAbove) const;
    // Moves the visible main-staff measures to the main staves `order` names (entry j: the main-staff index that
    // visible measure j, counted top to bottom, goes to), swapping with what stands there; with mode 8 every
    // following column too. Nothing when `count` is not the number of those measures.
    void ReorderStaves(const int* order, int count, COperationTransaction& transaction, int mode);
    // The column holds no music and no time signature starts in it.
    bool IsComplete() const;
    // Takes a complete column out of the grid (with `bothWays` only when all columns after it or all before it are
    // complete too) and destroys it.
    void DetachIfComplete(bool bothWays);
    // Every key signature starting in the column takes the first visible measure's key.
    void UnifyKeySignatures(COperationTransaction& transaction);
    // Adds the chunk tags of the visible measures, and one "tmsg" when the time signature starts here.
    void CountChunkTags(std::map<std::uint32_t, int>& counts) const;
    void SetKeySignatureDisplayWithUndo(COperationTransaction& transaction);
    void SetTimeSignatureDisplayWithUndo(COperationTransaction& transaction);
    bool HasWholeSelectedMeasure() const;
    // Per-measure walkers.
    void ShowMainMeasuresWithUndo(COperationTransaction& transaction);
    void RefreshVerticalEvents(COperationTransaction& transaction, bool graceOnly);
    void DeselectAll();
    void ClearWholeSelection();
    void ShiftImageReferences(int offset);
    int CountSelectedEvents() const;
    // Retimes the measures, then aligns the events of all staves by onset with undo (SystemRelayout.cpp).
    void Relayout(COperationTransaction& transaction);

    // ---- paste and relink (SystemPaste.cpp) ----
    // Pastes this clipboard column into the column `index` of `target` (a new one with `insert`), advancing the
    // index: each measure into the staff of its instrument template (a new staff when there is none), then the
    // time signature, the parameters, the barline's properties and the multi-measure rest. Answers the column.
    CSystem* PasteInto(CSystemManager& target, int& index, COperationTransaction& transaction,
                       CPasteAssociationsMap& map, CSystemPasteOptions& options);
    // Moves the measures of this column below the last visible measure of `other` (a column of the same part)
    // and deletes this column; false when `other` has no staff left to take a measure.
    bool RelinkInto(CSystem* other, COperationTransaction& transaction);

    // ---- per-measure walkers (SystemWalkers.cpp) ----
    // Every measure deletes its selected content.
    void DeleteSelection(COperationTransaction& transaction);
    // Automatic beaming of the main-staff measures (only the whole-selected ones; answers whether there was one).
    void RebeamMainMeasuresWithUndo(COperationTransaction& transaction);
    bool RebeamSelectedMeasuresWithUndo(COperationTransaction& transaction);
    // The marks of the measures, of the end barline (and the begin barline of the first column), of the time
    // signature.
    void ClearMarks();
    bool RefreshTextsOfStyle(COperationTransaction& transaction, std::int32_t style);
    bool SetSelectedTextStyle(COperationTransaction& transaction, std::int32_t style);
    void RemapTextStyles(COperationTransaction& transaction, const std::map<std::int32_t, std::int32_t>& map);
    void TidyRecognisedMeasures(COperationTransaction& transaction);
    void MeasureTexts(IPaintDevice& device);
    // For a column without music: a measure whose clef changes hands its end clef to the next measure as a new
    // start clef (new ids from the counter), without undo.
    void CarryClefChangesForward(std::atomic<std::uint32_t>& idCounter);
    // The selected objects of every measure / every object of the measures (of cell `staffIndex` only, unless it
    // is -1) into the editor's selection.
    void CollectSelection(CSelectionSet& selection);
    void AddToSelection(CSelectionSet& selection, int staffIndex);

    void SetCopySelected(bool copySelected) override;
    bool CopySelectionState() override;
    void Read(CEnfReader& reader) override;
    void Link(CScoreObject* object) override;
    void Collect(CScoreObjectList& list) override;
    // The "syst" record, then the records of its measures.
    void Write(CEnfWriter& writer, int mode) const;
    // After linking: takes the measures that the record named out of the loaded list. False when a cell stays
    // empty or holds a measure of another column.
    bool AdoptLoaded(CLoadedIndex& loaded);
    // Used by the reader of old files: appends a cell named by a measure id, empty until the measure links.
    void AddMeasureRef(std::uint32_t id);

private:
    std::int32_t m_measureCount = 0;
    int m_index = -1;
    std::int32_t m_startTempo = kDefaultStartTempo;
    CSystemManager* m_manager = nullptr;  // not owned: the owner
    std::vector<std::unique_ptr<CMeasure>> m_measures;
    std::vector<CMeasure*> m_loadedMeasures;  // not owned: the cells named by a record, until AdoptLoaded
    std::int32_t m_width = kDefaultWidth;
    std::int32_t m_laidOutWidth = kDefaultWidth;
    std::int32_t m_contentDuration = 0;
    std::int32_t m_lineMargin = 0;
    std::int32_t m_spaceAbove = 0;
    bool m_timeLock = true;
    std::int32_t m_leftIndent = 0;
    std::int32_t m_rightIndent = 0;
    std::int32_t m_nameOffset = 0;
    CBarlineChunk* m_begin = nullptr;  // not owned: the manager owns the barlines
    CBarlineChunk* m_end = nullptr;    // not owned
    CTimeSignatureChunk* m_timeSignature = nullptr;  // not owned: the manager owns the time signatures
    std::int32_t m_columnLeftIndent = 0;
    std::int32_t m_columnRightIndent = 0;
};
