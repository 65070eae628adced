#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "render/LayoutRect.h"

class CChunk;
class CEditHandlePool;
class CLayoutRectPool;
class CMeasure;
class COperationTransaction;
class CSystem;
class CVerticalEventChunk;
class CMeasureChunk;
class CPageSystem;
class IPageEditor;
class CScorePainter;
class CStaff;
class CSelectionSet;
class CStaffMarkPool;
class QRect;
struct CRowColumn;
struct TRubberBand;

// One staff of a part across one row of music: the staff's measure in each column of the row, the row's vertical
// spacing for that staff, and the lists of layout rectangles and edit handles of the objects shown there. Its row
// (CPageSystem) owns it; it points to the measures and the staff (the part owns those) and refers to the records
// of the score's pools by index, releasing them when it goes.
class CPageStaff : public ILayoutRow {
public:
    // Group bits of the three nested kinds of staff groups: membership, start and end.
    static constexpr std::uint32_t kBarlineGroup = 0x1;
    static constexpr std::uint32_t kBarlineStart = 0x2;
    static constexpr std::uint32_t kBarlineEnd = 0x4;
    static constexpr std::uint32_t kBracketGroup = 0x10;
    static constexpr std::uint32_t kBracketStart = 0x20;
    static constexpr std::uint32_t kBracketEnd = 0x40;
    static constexpr std::uint32_t kBraceGroup = 0x100;
    static constexpr std::uint32_t kBraceStart = 0x200;
    static constexpr std::uint32_t kBraceEnd = 0x400;
    // Every staff has five lines: the staff model keeps no line count of its own.
    static constexpr std::int32_t kLineCount = 5;
    // Document option: lyrics are laid out and drawn only while it is 0.
    static constexpr std::int32_t kHideLyricsOption = 8247;

    // An ossia range: x1, x2 in row units and the id of the ossia.
    struct TOssiaRange {
        std::int32_t x1 = 0;
        std::int32_t x2 = 0;
        std::uint32_t id = 0;
    };

    CPageStaff(CStaff* staff, CPageSystem* row, CLayoutRectPool* rects, CEditHandlePool* handles,
               CStaffMarkPool* velocityBars, CStaffMarkPool* tempoPoints);
    ~CPageStaff() override;
    CPageStaff(const CPageStaff&) = delete;
    CPageStaff& operator=(const CPageStaff&) = delete;

    // Appends the staff's measure of the next column; the first gives the row its spacing, and every measure
    // takes the row's line spacing as its effective spacing.
    void AddMeasure(CMeasure* measure);
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }
    CStaff* GetStaff() const { return m_staff; }
    CPageSystem* GetPageSystem() const { return m_row; }

    // --- Geometry ---
    std::int32_t GetSpaceAbove() const { return m_spaceAbove; }
    std::int32_t GetSpaceBelow() const { return m_spaceBelow; }
    void SetSpaces(std::int32_t above, std::int32_t below) { m_spaceAbove = above; m_spaceBelow = below; }
    // The room the row's content takes above the top line and below the bottom line (page units, 0 when it
    // stays within the lines): lyric lines, texts, tempo marks, dynamics and other symbols placed by their word,
    // and hairpins, each with its ink's usual reach around its word.
    struct TContentReach {
        std::int32_t above = 0;
        std::int32_t below = 0;
    };
    TContentReach MeasureContentReach() const;
    // Widens the spaces above and below (never narrows them) so that the content's reach (MeasureContentReach)
    // plus half a line spacing lies within them: the stored spaces of the measures stay the least room, and
    // neighbouring staves and rows keep their lyrics, texts and hairpins apart. Derived layout: the measures keep
    // their values.
    void FitSpacesToContent(const TContentReach& room);
    std::int32_t GetLinesHeight() const { return (kLineCount - 1) * m_lineSpacing; }
    std::int32_t GetTop() const { return m_top; }
    std::int32_t GetBottom() const { return m_bottom; }
    std::int32_t GetRight() const { return m_right; }
    std::uint32_t GetGroupFlags() const { return m_groupFlags; }
    int GetStaffNumber() const;
    int GetNonOssiaIndex() const;
    bool IsOssia() const;
    // Registers the row with the painter's staff table.
    void Place(CScorePainter& painter);
    // Takes top, bottom and x origin from the painter's staff table.
    void Place2(CScorePainter& painter);
    // The measure under x (relative to the x origin), with the offset in it; see the clamping rule in the .cpp.
    CMeasure* FindMeasureAt(std::int32_t x, std::int32_t& offset, bool clamp) const;
    CMeasure* HitTestMeasure(std::int32_t pageX, std::int32_t& offset, bool clamp) const;
    bool GetOffsetInMeasure(const CMeasure* measure, std::int32_t pageX, std::int32_t& offset) const;
    // The x of measure n from the row's first measure (row units), -1 out of range.
    std::int32_t GetMeasureX(int n) const;
    // The sum of the shown widths of the row's measures.
    std::int32_t GetRowWidth() const;
    std::int32_t GetLyricsPosition() const;
    bool HasLyrics() const;
    CMeasureChunk* FindFirstVertical() const;
    // The next chunk with the tag after `after` in its measure, then from the start of each following measure of
    // the row; from the row's start for null. Null at the row's end.
    CMeasureChunk* FindChunk(const CMeasureChunk* after, std::uint32_t tag) const;
    // What measure n of the row needs before its key signature: a clef's width (three and a half line spacings)
    // when it starts with a clef, else 0; and the width of the key signature it shows (the whole key in the row's
    // first measure, a change elsewhere).
    std::int32_t GetMeasureLeftIndent(int n) const;
    std::int32_t GetMeasureBeginWidth(int n) const;
    std::uint32_t FindOssiaAt(std::int32_t x) const;
    const std::vector<TOssiaRange>& GetOssiaRanges() const { return m_ossiaRanges; }
    // The group flags from the previous and next rows of the row of music (null at the ends).
    void UpdateGroupFlags(const CPageStaff* previous, const CPageStaff* next);

    // --- Layout and hit testing ---
    void BuildLayout(const std::vector<CRowColumn>& columns, bool lyricsOnly);
    void ClearRects(bool lyricsOnly);
    void BuildHandles();
    void ClearHandles();
    bool IsLayoutBuilt() const { return m_layoutBuilt; }
    const std::vector<std::int32_t>& GetMainRects() const { return m_mainRects; }
    const std::vector<std::int32_t>& GetOverlayRects() const { return m_overlayRects; }
    const std::vector<std::int32_t>& GetLyricsRects() const { return m_lyricsRects; }
    const std::vector<std::int32_t>& GetHandles() const { return m_handles; }
    // The first rectangle (main list, then overlay list) that holds the point and whose object takes the tool.
    CLayoutRect* HitTestRect(std::int32_t pageX, std::int32_t stepCode, std::uint32_t modeFlags, std::int32_t toolId,
                             std::int32_t extra);
    // The lyrics rectangle (a vertical event's syllables) that holds the point; null when none.
    const CLayoutRect* HitTestLyrics(std::int32_t pageX, std::int32_t stepCode) const;
    CEditHandle* HitTestHandle(const CHitPoint& point);
    CEditHandle* FindHandleByKey(const std::tuple<std::uint32_t, std::int32_t, std::int32_t>& key);
    std::int32_t FindRectOfEvent(const ILayoutChunk* event) const;
    // The rubber band over the row (PageStaffBand.cpp): every measure whose staff box (its width, from the bottom
    // to the fifth line) meets the band joins the selection's measure list; every main-list rectangle that meets
    // the band and whose object takes the tool joins its hit list. Nothing while the row is not on the painter.
    void CollectMeasuresInBand(CSelectionSet& selection, CScorePainter& painter, const TRubberBand& band) const;
    void SelectInBand(CSelectionSet& selection, CScorePainter& painter, const TRubberBand& band,
                      std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra);

    // --- Drawing ---
    void Draw(CScorePainter& painter, IPageEditor* editor, const std::vector<CRowColumn>& columns, const QRect* clip);
    void DrawRects(CScorePainter& painter, IPageEditor* editor, const QRect* clip);
    void DrawOverlayRects(CScorePainter& painter, const QRect* clip);
    void DrawConnectors(CScorePainter& painter);
    void DrawHandles(CScorePainter& painter);

    // --- ILayoutRow ---
    const CPageStaff* GetPainterKey() const override { return this; }
    void RemoveRect(std::int32_t index) override;
    void RemoveHandle(std::int32_t index) override;
    std::int32_t GetLineSpacing() const override { return m_lineSpacing; }
    bool IsHidden() const override;
    std::int32_t GetOriginX() const override { return m_xOrigin; }
    bool GetOffsetInMeasure(const ILayoutChunk& chunk, std::int32_t x, std::int32_t& offset) const override;
    bool HitTestMeasure(std::int32_t x, std::int32_t& offset) const override;
    void DragSelectedHandles(const CEditHandle& handle, std::int32_t dx, std::int32_t dy,
                             COperationTransaction* transaction) override;
    std::vector<CMeasure*> GetDragMeasures() const override { return m_measures; }
    bool IsLastRowOfPageRow() const override;
    const CPageStaff* GetFirstVisibleRowKey() const override;

    // --- Edits of the staff in this row, recorded in the caller's transaction (PageStaffEdits.cpp) ---
    // One of the three spacing parameters of every measure of the row; the others keep their values.
    void SetMeasureSpaceAboveWithUndo(COperationTransaction& transaction, std::int32_t value);
    void SetMeasureSpaceBelowWithUndo(COperationTransaction& transaction, std::int32_t value);
    void SetMeasureLineSpacingWithUndo(COperationTransaction& transaction, std::int32_t value);
    // Step "Delete staff": the staff stays in the part; its measures in this row (and those of the ossia staves
    // that belong to it) are emptied and hidden, its tempo marks and texts move to a neighbouring staff row.
    void DeleteWithUndo(COperationTransaction& transaction);
    void ShiftSelectedWithUndo(COperationTransaction& transaction, std::int32_t steps, std::int32_t staves);
    bool HasVoiceContent(int voice) const;
    // Deletes the voice from the row's measures, or with `toEnd` from the row's first measure to the staff's end.
    void DeleteVoiceWithUndo(COperationTransaction& transaction, int voice, bool toEnd);
    // Tempo marks, tempo symbols and texts go measure by measure to the other row (same measure count only).
    void MoveTempoAndTextToWithUndo(COperationTransaction& transaction, CPageStaff* other);

    // --- Velocity and tempo views (PageStaffMarks.cpp) ---
    // Velocity v (0..128) stands at y = kVelocityBase + 44 v, tempo t at kTempoBase + 33 t (own-staff words
    // without the staff bits); the band runs from kBandBottom to kBandTop.
    static constexpr std::int32_t kBandBottom = 0x7FF900;
    static constexpr std::int32_t kBandTop = 0x800F00;
    static constexpr std::int32_t kVelocityStep = 44;
    static constexpr std::int32_t kTempoBase = 0x7FF522;
    static constexpr std::int32_t kTempoStep = 33;
    static constexpr std::int32_t kDefaultTempo = 120;
    // Main-rectangle index -> y of the bar drawn for it.
    using TVelocityMap = std::map<std::int32_t, std::int32_t>;
    void BuildVelocityBars();
    void ClearVelocityBars();
    void DrawVelocityBars(CScorePainter& painter);
    // The bar heights of the row: every event's mean velocity, with the ramps of crescendos and hairpins.
    TVelocityMap ComputeVelocityMap();
    void CollectVelocityPoints(const std::vector<CVerticalEventChunk*>& events, std::int32_t start,
                               std::int32_t end, TVelocityMap& map) const;
    static void GetVelocitySpan(const std::vector<CVerticalEventChunk*>& events, std::int64_t& first,
                                std::int64_t& spanEnd);
    bool SetVelocitiesAlongLine(COperationTransaction& transaction, std::int32_t x1, std::int32_t y1,
                                std::int32_t x2, std::int32_t y2);
    void BuildTempoCurve();
    void ClearTempoCurve();
    void DrawTempoCurve(CScorePainter& painter, const std::vector<CRowColumn>& columns, const CSystem* first);
    bool DeleteTempoMarksBetween(COperationTransaction& transaction, std::int32_t x1, std::int32_t y,
                                 std::int32_t x2);
    const std::vector<std::int32_t>& GetVelocityBars() const { return m_velocityBars; }
    const std::vector<std::int32_t>& GetTempoPoints() const { return m_tempoPoints; }
    bool IsVelocityBuilt() const { return m_velocityBuilt; }
    bool IsTempoBuilt() const { return m_tempoBuilt; }
    CStaffMarkPool* GetVelocityPool() const { return m_velocityPool; }
    CStaffMarkPool* GetTempoPool() const { return m_tempoPool; }

private:
    void ReleaseList(std::vector<std::int32_t>& list);
    void ReleaseMarks(CStaffMarkPool* pool, std::vector<std::int32_t>& list);
    void AddTempoPoint(CChunk* chunk, std::int32_t x, std::int32_t y, std::int32_t refX);
    void LayoutMeasure(std::size_t n, const CRowColumn& column, std::int32_t x, bool lyricsOnly);
    void RecordOssiaRanges();

    std::vector<CMeasure*> m_measures;  // not owned
    std::vector<TOssiaRange> m_ossiaRanges;
    CLayoutRectPool* m_rectPool = nullptr;       // not owned: the score's pool
    CEditHandlePool* m_handlePool = nullptr;     // not owned
    CStaffMarkPool* m_velocityPool = nullptr;    // not owned
    CStaffMarkPool* m_tempoPool = nullptr;       // not owned
    CStaff* m_staff = nullptr;                   // not owned
    std::int32_t m_spaceAbove = 0;
    std::int32_t m_spaceBelow = 0;
    std::int32_t m_lineSpacing = 1;
    std::int32_t m_xOrigin = 0;
    std::int32_t m_top = 0;
    std::int32_t m_right = 0;
    std::int32_t m_bottom = 0;
    CPageSystem* m_row = nullptr;  // not owned: the owner
    std::uint32_t m_groupFlags = 0;
    std::vector<std::int32_t> m_velocityBars;
    std::vector<std::int32_t> m_tempoPoints;
    std::vector<std::int32_t> m_mainRects;
    std::vector<std::int32_t> m_overlayRects;
    std::vector<std::int32_t> m_lyricsRects;
    bool m_layoutBuilt = false;
    std::uint32_t m_viewFlags = 0;  // the layout context's view flags the rectangles were built with
    bool m_handlesBuilt = false;
    std::vector<std::int32_t> m_handles;
    std::int32_t m_tempoColumns[2] = {-1, -1};
    bool m_velocityBuilt = false;
    bool m_tempoBuilt = false;

};
