#pragma once

#include <cstdint>
#include <deque>
#include <tuple>
#include <vector>

class CEditHandle;
class COperationTransaction;
class CEditHandlePool;
class CLayoutRect;
class CLayoutRectPool;
class CMeasure;
class CPageStaff;
class CScorePainter;
class ILayoutRow;
class QRect;

// What the layout rectangles and edit handles need of the notation object they belong to. The notation objects'
// base class implements it; the rectangles and handles call nothing else of their object.
class ILayoutChunk {
public:
    virtual ~ILayoutChunk() = default;

    // The object's lists of rectangles and handles: add an index, or remove it (clearing the record's link to
    // the object, and with `free` releasing the record into its pool).
    virtual void AddLayoutRect(CLayoutRectPool* pool, std::int32_t index) = 0;
    // The object's rectangles (indices into its pool) and that pool; null before the first rectangle.
    virtual std::vector<std::int32_t> GetLayoutRects() const = 0;
    virtual CLayoutRectPool* GetLayoutRectPool() const = 0;
    virtual void RemoveLayoutRect(std::int32_t index, bool free) = 0;
    virtual void AddHandle(CEditHandlePool* pool, std::int32_t index) = 0;
    virtual void RemoveHandle(std::int32_t index, bool free) = 0;
    // Creates the object's handles for one of its rectangles and appends their indices to the list.
    virtual void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) = 0;
    // Applies a drag of one handle: x in page units (from the measure's left edge, or from the row origin for a
    // free-drag handle), y a position word. `transaction` is the open editing transaction (not owned).
    virtual void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) = 0;
    // Draws the part of the object in one rectangle.
    virtual void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) = 0;
    // A vertical event draws its lyrics with the connections to the neighbouring lyrics rectangles of the row
    // (either may be null); other objects draw nothing here.
    virtual void DrawLyricsConnections(CScorePainter&, CLayoutRect&, const CLayoutRect*, const CLayoutRect*) {}
    virtual bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                             const CLayoutRect& rect) const = 0;

    virtual std::uint32_t GetId() const = 0;
    virtual std::uint32_t GetTypeTag() const = 0;
    virtual bool IsSelected() const = 0;
    virtual bool IsMarked() const = 0;
    virtual void SetMarked(bool marked) = 0;
    virtual bool IsHidden() const = 0;
    // False for an object that keeps its rectangle but draws nothing (a tempo mark whose shown flag is clear).
    virtual bool IsShown() const { return true; }
    virtual bool IsMeasureChunk() const = 0;
    // True when the object drags with the selection.
    virtual bool IsInSelection() const { return IsSelected(); }
    // A per-measure piece of a spanning object: marks or unmarks the members of its data object.
    virtual bool IsSpanningSegment() const { return false; }
    virtual void SetMembersMarked(bool) {}
};

// What rectangles and handles need of the staff row (page staff) that lists them.
class ILayoutRow {
public:
    virtual ~ILayoutRow() = default;
    // The key under which the row's staff was added to the painter (the page staff itself).
    virtual const CPageStaff* GetPainterKey() const = 0;
    virtual void RemoveRect(std::int32_t index) = 0;
    virtual void RemoveHandle(std::int32_t index) = 0;
    virtual std::int32_t GetLineSpacing() const = 0;
    virtual bool IsHidden() const = 0;
    // The row's x origin, page units.
    virtual std::int32_t GetOriginX() const = 0;
    // The offset of row x inside the object's own measure; false when the object has no measure in the row.
    virtual bool GetOffsetInMeasure(const ILayoutChunk& chunk, std::int32_t x, std::int32_t& offset) const = 0;
    // The measure of the row under x and the offset in it (no clamping); false when none.
    virtual bool HitTestMeasure(std::int32_t x, std::int32_t& offset) const = 0;
    // Moves every handle of the row with the same sub-index whose object drags with the selection by (dx, dy).
    virtual void DragSelectedHandles(const CEditHandle& handle, std::int32_t dx, std::int32_t dy,
                                     COperationTransaction* transaction) = 0;
    // The drag context of the row's handles: the measures of the row, first to last. A drag of a selected note or
    // rest shifts the selection in all of them, and a measure chunk may be dragged into a neighbouring measure of
    // the list. A row that lists none keeps a dragged object to its own measure.
    virtual std::vector<CMeasure*> GetDragMeasures() const { return {}; }

    // What a barline asks of the page row (line of columns) that holds this staff row. The defaults stand for a
    // row that is alone on its page row and keeps no column parameters of its own.
    // Whether this staff row is the last of its page row (a barline spans the rows and is drawn from the last).
    virtual bool IsLastRowOfPageRow() const { return true; }
    // The first visible staff row of the page row, as the painter knows it.
    virtual const CPageStaff* GetFirstVisibleRowKey() const { return GetPainterKey(); }
    // Before a barline drag: the page row copies its column parameters to its later columns, with undo.
    virtual void CopyParamsToLaterColumnsWithUndo(COperationTransaction&) {}
    // A barline drag at the row end: every column of the page row is resized by (row width + dx) / row width.
    virtual void ResizeColumnsWithUndo(COperationTransaction&, std::int32_t) {}
};

// A pool of fixed-size records referred to by index: the records in a double-ended queue's blocks, the free
// indices on a stack. Growth adds records behind the others without moving or copying them (a laid-out score
// of a thousand pages holds millions: copying them at each growth cost more than making them), so indices and
// references stay valid; the stack hands out the highest new index first. Records are plain data that know their
// pool and index.
template <class TRecord, class TPool>
class TRecordPool {
public:
    static constexpr std::int32_t kGrowth = 1000;

    // Grows the pool to n records; nothing when n does not exceed the capacity.
    void Reserve(std::int32_t n)
    {
        if (n <= Capacity())
            return;
        const std::int32_t old = Capacity();
        m_records.resize(static_cast<std::size_t>(n));
        m_free.reserve(static_cast<std::size_t>(n));
        for (std::int32_t index = old; index < n; ++index)
            m_free.push_back(index);
    }

    // Pops a free index (growing by 1000 records when none is free), initialises its record and returns it.
    std::int32_t Allocate()
    {
        if (m_free.empty())
            Reserve(Capacity() + kGrowth);
        const std::int32_t index = m_free.back();
        m_free.pop_back();
        m_records[static_cast<std::size_t>(index)].Init(static_cast<TPool*>(this), index);
        return index;
    }

    // Pushes a released index back; the next allocation returns it. An index outside the pool is refused.
    void Free(std::int32_t index)
    {
        if (index >= 0 && index < Capacity())
            m_free.push_back(index);
    }

    std::int32_t Capacity() const { return static_cast<std::int32_t>(m_records.size()); }
    std::int32_t FreeCount() const { return static_cast<std::int32_t>(m_free.size()); }
    TRecord& operator[](std::int32_t index) { return m_records.at(static_cast<std::size_t>(index)); }
    const TRecord& operator[](std::int32_t index) const { return m_records.at(static_cast<std::size_t>(index)); }

private:
    std::deque<TRecord> m_records;
    std::vector<std::int32_t> m_free;
};

// The area of a page staff row in which one notation object is drawn and found by a click. x in page units
// relative to the row's x origin, y as vertical position words. A record of a CLayoutRectPool.
class CLayoutRect {
public:
    static constexpr std::uint32_t kLyrics = 0x10;
    static constexpr std::uint32_t kOverlay = 0x20;

    void Init(CLayoutRectPool* pool, std::int32_t index);
    // Stores the rectangle normalised and the object, and lists the rectangle with the object.
    void Set(ILayoutChunk* chunk, std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb,
             std::int32_t ref);
    void SetChunk(ILayoutChunk* chunk);
    // Unlinks the rectangle from its object and row and marks it free; the caller frees the index.
    void Release();
    void Draw(CScorePainter& painter, std::uint32_t flags, const QRect* clip, std::int32_t extra);
    // Draws every rectangle of this rectangle's object on its own row (the editor redraws one object on all
    // rows it occupies): state 8 is set for the active row, or for every row when none is given; the painter's
    // staff is selected again afterwards.
    void DrawChunk(CScorePainter& painter, const ILayoutRow* activeRow, std::uint32_t flags, std::int32_t extra);
    // Only for a vertical event: its lyrics with the connections to the previous and next lyrics rectangles.
    void DrawConnector(CScorePainter& painter, const CLayoutRect* previous, const CLayoutRect* next);
    void SetMarked();
    void ClearMarked();
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra) const;
    bool IsBelowMiddle(std::int32_t y) const;
    void AddChunkHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list);
    std::int32_t GetLineSpacing() const;
    // The staff space in page units for drawing at page-unit x: the row's line spacing, or `fallback` (the
    // painter's) for a rectangle outside any row.
    std::int32_t GetLineSpacingOr(std::int32_t fallback) const;
    bool Overlaps(const CLayoutRect& other) const;
    bool IsFree() const { return pool == nullptr; }

    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    ILayoutRow* staff = nullptr;       // not owned
    ILayoutChunk* chunk = nullptr;     // not owned
    CLayoutRectPool* pool = nullptr;   // not owned; null while the record is free
    std::int32_t index = 0;
    std::int32_t refX = 0;
    std::uint32_t flags = 0;
    std::int32_t extra = 0;
};

// A square the user drags to change a notation object's shape or position (nudge mode). x in page units
// relative to the row's x origin, y a position word. A record of a CEditHandlePool.
class CEditHandle {
public:
    static constexpr std::int32_t kVertical = 1;
    static constexpr std::int32_t kHorizontal = 2;
    static constexpr std::int32_t kFree = 3;
    // Flag bit 2: the object takes the row x as it is (a barline or a jump has no measure of its own to measure
    // it in); other handles hand their object the offset in the measure under x.
    static constexpr std::uint32_t kFreeDrag = 4;

    void Init(CEditHandlePool* pool, std::int32_t index);
    void Bind(std::int32_t x, std::int32_t y, std::int32_t kind, ILayoutChunk* chunk, std::int32_t subIndex);
    void Release();
    void PairWith(std::int32_t other);
    CEditHandle* GetPartner() const;
    // (object id, kind, sub-index): names the handle across re-layouts.
    std::tuple<std::uint32_t, std::int32_t, std::int32_t> GetKey() const;
    void MarkSpanningObject();
    // Moves the handle's object so that the handle stands at x (row x, as the handle's own) and y.
    void MoveTo(std::int32_t x, std::int32_t y, COperationTransaction* transaction);
    void MoveBy(std::int32_t dx, std::int32_t dy, COperationTransaction* transaction);
    bool IsInSelection() const;
    // MoveTo, or, when the object is selected, every selected handle of the row by the same distance.
    void DragTo(std::int32_t x, std::int32_t y, COperationTransaction* transaction);
    // True when the zoomed point lies less than 4 device pixels from where the handle was drawn, each way.
    bool IsHit(std::int32_t zoomedX, std::int32_t zoomedY) const;

    CEditHandlePool* pool = nullptr;  // not owned
    std::int32_t index = 0;
    ILayoutRow* staff = nullptr;       // not owned
    ILayoutChunk* chunk = nullptr;     // not owned
    std::int32_t subIndex = 0;
    std::int32_t kind = 0;
    std::int32_t partner = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t reserved[2] = {0, 0};
    std::uint32_t flags = 0;
    std::int32_t devX = 0;
    std::int32_t devY = 0;
};

class CLayoutRectPool : public TRecordPool<CLayoutRect, CLayoutRectPool> {};
class CEditHandlePool : public TRecordPool<CEditHandle, CEditHandlePool> {};

// A mouse point handed to hit tests: the page point scaled by the zoom (truncated toward zero) and the raw one.
struct CHitPoint {
    std::int32_t zoomedX = 0;
    std::int32_t zoomedY = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;

    static CHitPoint FromPage(std::int32_t x, std::int32_t y, double zoom)
    {
        return {static_cast<std::int32_t>(x * zoom * 0.01), static_cast<std::int32_t>(y * zoom * 0.01), x, y};
    }
};
