#pragma once

#include <cstdint>
#include <vector>

#include "render/PageStaff.h"

class CBarlineChunk;
class CEditHandlePool;
class COperationTransaction;
class CLayoutRectPool;
class CPageStaff;
class CScorePage;
class CScorePainter;
class CStaff;
class CStaffMarkPool;
class CStaffSlot;
class CStaffSlotPool;
class CSystem;
class IPageEditor;
class QRect;
struct CHitPoint;
struct CScoreRecordPools;
class CSelectionSet;
struct TRubberBand;

// The horizontal layout of one measure column in a row of music; x values are page units from the column's left
// edge. The begin area holds the space after the barline, the clef, the key and the time signature; the end area
// (last column of a row only) the courtesy time and key signatures.
struct CRowColumn {
    CSystem* system = nullptr;  // not owned
    std::int32_t barEnd = 0;
    std::int32_t clefEnd = 0;
    std::int32_t keyEnd = 0;
    std::int32_t timeEnd = 0;
    std::int32_t contentStart = 0;
    std::int32_t courtesyTimeEnd = 0;
    std::int32_t courtesyKeyEnd = 0;
    std::int32_t endArea = 0;
    std::int32_t rightIndent = 0;
};

// One row of music on a page: consecutive measure columns of a part side by side, with one staff row
// (CPageStaff, owned) for every staff shown in the row. It stretches its columns to the page's printable width,
// computes the begin and end areas of the columns and writes the resulting indents into them, keeps one staff slot
// per main staff of the part for the editor's staff pointers, draws the brackets, braces and staff names and then
// its staves, and answers hit tests. Its page owns it; the columns belong to the part's system manager.
class CPageSystem {
public:
    // Document option choosing the staff names: 0 names then abbreviations, 1 names on the first row only,
    // 2 names then numbers.
    static constexpr std::int32_t kStaffNamesOption = 8240;

    // `slots` is the score's staff-slot pool (not owned; may be null: then the row keeps no slots).
    explicit CPageSystem(CStaffSlotPool* slotPool = nullptr);
    ~CPageSystem();
    CPageSystem(const CPageSystem&) = delete;
    CPageSystem& operator=(const CPageSystem&) = delete;

    // --- Construction and layout ---
    // Appends a column; the first gives the row its five layout parameters.
    void AddSystem(CSystem* system);
    // Spreads the row width less the indents over the columns in proportion to their base widths.
    void SetWidth(std::int32_t rowWidth);
    // One staff row for every staff shown in any column (the first main staff when none is), with the pools.
    void BuildStaves(CScoreRecordPools& pools);
    std::int32_t GetHeight();
    // Shrinks the spaces around the staves so that the row loses `excess` of its height (see the .cpp).
    void ShrinkStaffSpacing(std::int32_t excess);
    void LayoutColumnBegins();
    void LayoutColumnEnd();
    void UpdateGeometry();
    // Column geometry again, and every staff row's rectangles and handles dropped (rebuilt when next drawn).
    void ResetLayout();
    // Column geometry again, and every staff row rebuilt at once (only the lyrics with the flag).
    void Relayout(bool lyricsOnly);
    bool IsPageBreak() const;
    void PlaceOnPainter(CScorePainter& painter);
    void ComputeStaffSlots();
    void SetPage(CScorePage* page) { m_page = page; }
    CScorePage* GetPage() const { return m_page; }

    // --- Queries ---
    const std::vector<CRowColumn>& GetColumns() const { return m_columns; }
    std::vector<CSystem*> GetSystems() const;
    bool IsEmpty() const { return m_columns.empty(); }
    // The row's indents plus the base widths of its columns.
    std::int32_t GetUsedWidth() const { return m_leftIndent + m_rightIndent + m_totalWidth; }
    int GetStaffCount() const { return static_cast<int>(m_staves.size()); }
    CPageStaff* GetStaff(int n) const;
    std::int32_t GetTop() const;
    std::int32_t GetContentTop() const;
    std::int32_t GetStaffTop(const CPageStaff* staff) const;
    CSystem* GetFirstSystem() const;
    CSystem* GetLastSystem() const;
    CPageStaff* GetFirstStaff() const;
    CPageStaff* GetLastStaff() const;
    int IndexOfStaff(const CPageStaff* staff) const;
    CPageStaff* FindStaff(const CStaff* staff) const;
    bool ContainsStaff(const CStaff* staff) const { return FindStaff(staff) != nullptr; }
    int CountVisibleStaves() const;
    CPageStaff* GetVisibleStaff(int n) const;
    CPageStaff* GetFirstVisibleStaff() const;
    bool IsFirstOnPage() const;
    bool IsLastOnPage() const;
    bool IsFirstOnFirstPage() const;
    CPageSystem* GetPrevOnPage() const;
    std::int32_t GetLeftIndent() const { return m_leftIndent; }
    std::int32_t GetRightIndent() const { return m_rightIndent; }
    std::int32_t GetContentWidth() const { return m_contentWidth; }
    std::int32_t GetNameOffset() const { return m_nameOffset; }
    std::int32_t GetSpaceAround() const { return m_spaceAround; }
    std::int32_t GetExtraSpaceAbove() const { return m_extraSpaceAbove; }
    const std::vector<bool>& GetShownStaves() const { return m_shownStaves; }
    // The staff slots in staff order (main staves only), after the row was placed on a painter.
    std::vector<const CStaffSlot*> GetStaffSlots() const;

    // --- Drawing and hit testing ---
    void Draw(CScorePainter& painter, IPageEditor* editor, const QRect* clip);
    void DrawHighlight(CScorePainter& painter);
    void DrawSpacingMarks(CScorePainter& painter);
    void DrawStaffNames(CScorePainter& painter);
    void UpdateStaffGeometry(CScorePainter& painter);
    void MeasureStaffSlots(CScorePainter& painter);
    CPageStaff* HitTestStaff(const CHitPoint& point, CScorePainter& painter);
    std::int64_t DistanceToNearestStaff(const CHitPoint& point, CScorePainter& painter, CPageStaff** staff);
    const CStaffSlot* SlotAtPoint(const CHitPoint& point) const;
    // The rubber band over every staff row of the row (CPageStaff's operations of the same names).
    void CollectMeasuresInBand(CSelectionSet& selection, CScorePainter& painter, const TRubberBand& band) const;
    void SelectInBand(CSelectionSet& selection, CScorePainter& painter, const TRubberBand& band,
                      std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra);

    // --- Edits of the row, recorded on the model in the caller's transaction (PageSystemEdits.cpp) ---
    // The row itself is derived data: the next pagination rebuilds it from the changed columns and measures.
    // Every column's base width becomes its shown width.
    void RecordResize(COperationTransaction& transaction);
    // Every column's base width becomes its shown width × (delta + content width) / content width.
    void RecordResizeTo(COperationTransaction& transaction, std::int32_t delta);
    // The columns after the first take the measure settings and row parameters 0 to 4 of the column after the
    // row (of the row's first column when the part ends here), so they keep them when they start a row later.
    void CopyParamsToLaterColumnsWithUndo(COperationTransaction& transaction);
    void SetLeftIndentWithUndo(COperationTransaction& transaction, std::int32_t value);
    void SetRightIndentWithUndo(COperationTransaction& transaction, std::int32_t value);
    // The space around every column of the row, or with `toEnd` of every column from the row's first on.
    void SetSpaceAroundWithUndo(COperationTransaction& transaction, std::int32_t value, bool toEnd);
    void SetExtraSpaceAboveWithUndo(COperationTransaction& transaction, std::int32_t value);
    void SetNameOffsetWithUndo(COperationTransaction& transaction, std::int32_t value);
    void SetExtraSpaceAboveAllWithUndo(COperationTransaction& transaction, std::int32_t value);
    // The three spacing parameters of staff row `staffRow` in the row's columns, or with `toEnd` of that staff's
    // measures from the row's first column to the end of the part.
    void SetStaffSpacingWithUndo(COperationTransaction& transaction, int staffRow, std::int32_t above,
                                 std::int32_t below, std::int32_t spacing, bool toEnd);
    void ShowStaffWithUndo(COperationTransaction& transaction, int staffNumber, bool toEnd);
    // Clears and hides the staff with the ossia staves directly above and below it that belong to it.
    void HideStaffGroupWithUndo(COperationTransaction& transaction, int staffNumber, bool toEnd);
    // A staff of `kind` next to the staff of `staffRow` (below it with `below`): an existing hidden neighbour or
    // an unused ossia staff is shown instead of inserting one (see the .cpp); answers the staff.
    CStaff* InsertStaffWithUndo(COperationTransaction& transaction, int staffRow, bool below, std::int32_t kind,
                                std::int32_t x);
    // 400 entries, 4 per staff number below 100: 1 where some measure of the row has content in the voice.
    void GetVoiceContentMap(std::int32_t* table) const;
    // Deletes every voice whose table entry is 0 from the staves numbered below 100.
    void DeleteVoicesWithUndo(COperationTransaction& transaction, const std::int32_t* table, bool toEnd);
    // Splits the row at a barline x (row units): the column starting there starts a row of its own drawn at this
    // row's height. False when the barline has no column on either side in this row.
    bool SplitAtBarlineWithUndo(COperationTransaction& transaction, const CBarlineChunk* barline, std::int32_t x);
    // The rows before and after (across pages) have as many columns as this one; otherwise the user is told
    // (message 61471) and the answer is false.
    bool IsSameWidthAsPrev() const;
    bool IsSameWidthAsNext() const;
    CPageSystem* GetPrevRow() const;
    CPageSystem* GetNextRow() const;
    // Merges this row with the previous (next) row, across pages: the columns are paired by index and the later
    // row's column moves its shown staves below those of the earlier row's column and goes away
    // (CSystem::RelinkInto), so the staves keep their order top to bottom. False, changing nothing, when there is
    // no such row or the rows have different numbers of columns; false at the first pair that cannot be merged
    // (the pairs before it stay merged in the transaction). The rows are stale afterwards: repaginate.
    bool RelinkWithPrev(COperationTransaction& transaction);
    bool RelinkWithNext(COperationTransaction& transaction);
    // Links the row to other main staves: the visible main-staff measures of every column move to the main staves
    // `order` names, top to bottom (CSystem::ReorderStaves); with `value` 8 the columns after the row too. A
    // column whose count of shown main staves differs from `count` is left alone.
    void RelinkStaves(const int* order, int count, COperationTransaction& transaction, int value);

private:
    void DeleteStaves();
    void ReleaseSlots();
    std::int32_t LargestLineSpacing() const;

    std::vector<CPageStaff*> m_staves;  // owned
    std::vector<CRowColumn> m_columns;
    CScorePage* m_page = nullptr;            // not owned: the page that holds the row
    CStaffSlotPool* m_slotPool = nullptr;    // not owned: the score's pool
    std::vector<std::int32_t> m_slots;
    std::int32_t m_heightCache = 0;
    std::int32_t m_totalWidth = 0;
    std::int32_t m_contentWidth = 0;
    std::int32_t m_leftIndent = 0;
    std::int32_t m_rightIndent = 0;
    std::int32_t m_nameOffset = -100;
    std::int32_t m_spaceAround = 0;
    std::int32_t m_extraSpaceAbove = 0;
    std::vector<bool> m_shownStaves;
    // The content reach of every staff of the part over the row's columns, measured once while the columns stay
    // (a row a page refuses is built again on the next page); `m_reachKnown` says which entries hold one.
    std::vector<CPageStaff::TContentReach> m_reach;
    std::vector<bool> m_reachKnown;
};

// Every row of music of a part in order, as the last pagination made them (not owned: the pages own the rows).
class CPageSystemList {
public:
    void Clear() { m_rows.clear(); }
    void Add(CPageSystem* row) { m_rows.push_back(row); }
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    CPageSystem* GetAt(int i) const;
    // The first row whose first column's index is at most `index` and whose last column's index at least it.
    CPageSystem* FindBySystemIndex(int index) const;
    CPageSystem* FindBySystem(const CSystem* system) const;
    // Deletes the staff's row (PageStaff's DeleteWithUndo) in every row whose first column's index is at least
    // `firstColumn`.
    void DeleteStaffWithUndo(COperationTransaction& transaction, const CStaff* staff, int firstColumn);
    // CopyParamsToLaterColumnsWithUndo on every row.
    void RelinkAll(COperationTransaction& transaction);
    // The rubber band over every row.
    void CollectMeasuresInBand(CSelectionSet& selection, CScorePainter& painter, const TRubberBand& band) const;
    void SelectInBand(CSelectionSet& selection, CScorePainter& painter, const TRubberBand& band,
                      std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra);

private:
    std::vector<CPageSystem*> m_rows;  // not owned
};
