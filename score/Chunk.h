#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/LayoutRect.h"
#include "score/ScoreObject.h"

class CClefChunk;
class CLongChunkEnd;
class CEnfWriter;
class CLoadedIndex;
class CMeasure;
class COperationTransaction;
class CPageStaff;
class CScorePainter;
class CVeBaseChunk;
class CVerticalEventChunk;

// Base of every notation object ("chunk"): the hidden flag and the indices of the layout rectangles and edit
// handles that the page layout made for it in the score's pools. Its owner is a measure (measure chunks), a
// vertical event or stem (their members), or the system manager (barlines); the pools belong to the score and
// the chunk only keeps indices into them, returning each to its pool when it is destroyed.
class CChunk : public CScoreObject, public ILayoutChunk {
public:
    CChunk(std::uint32_t tag, std::uint32_t id);
    ~CChunk() override;

    // The base of every chunk record reads nothing but prepares the three pending-link rows.
    void Read(CEnfReader& reader) override;

    std::uint32_t GetId() const override { return CScoreObject::GetId(); }
    std::uint32_t GetTypeTag() const override { return GetTag(); }
    bool IsSelected() const override { return CScoreObject::IsSelected(); }
    bool IsMarked() const override { return CScoreObject::IsMarked(); }
    using CScoreObject::SetMarked;
    void SetMarked(bool marked) override;

    bool IsHidden() const override { return m_hidden != 0; }
    virtual void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }

    // Edit handles: the handle pool is remembered with the first one.
    void AddHandle(CEditHandlePool* pool, std::int32_t index) override;
    // Removes the index from the list; with `free` the handle is released and its index returned to the pool.
    void RemoveHandle(std::int32_t index, bool free) override;
    void MoveHandle(CEditHandle&, std::int32_t, std::int32_t, COperationTransaction*) override {}
    void AddHandles(CEditHandlePool&, std::vector<std::int32_t>&, CLayoutRect&) override {}
    // The handle of a staff row's lyric line, bound to the chunk of the row's first lyrics: vertical, at row x 0
    // and the row's lyrics position word, sub-index kLyricLineHandle; dragged, it moves the row's lyric line.
    static constexpr std::int32_t kLyricLineHandle = 8;
    void AddLyricLineHandle(CEditHandlePool& pool, std::vector<std::int32_t>& list, std::int32_t lyricsWord);
    const std::vector<std::int32_t>& GetHandles() const { return m_layout ? m_layout->handles : NoIndices(); }

    // Layout rectangles.
    void AddLayoutRect(CLayoutRectPool* pool, std::int32_t index) override;
    // Removes the index when listed and clears the rectangle's chunk; with `free` the rectangle is released and
    // its index returned to the pool.
    void RemoveLayoutRect(std::int32_t index, bool free) override;
    std::vector<std::int32_t> GetLayoutRects() const override { return m_layout ? m_layout->rects : NoIndices(); }
    CLayoutRectPool* GetLayoutRectPool() const override { return m_layout ? m_layout->rectPool : nullptr; }
    int GetLayoutRectCount() const { return m_layout ? static_cast<int>(m_layout->rects.size()) : 0; }
    // The first layout rectangle, or null.
    CLayoutRect* GetFirstLayoutRect() const;
    // The rectangle of the chunk on a page staff, or null.
    CLayoutRect* FindLayoutRect(const CPageStaff* staff) const;
    // Draws every rectangle of the chunk on its own staff row; the active-staff state (8) is set for the rectangles
    // on `activeStaff`, or for all when it is null.
    void DrawAll(CScorePainter& painter, const ILayoutRow* activeStaff, std::uint32_t flags, std::int32_t extra);
    // The same for the rectangles on one page staff only.
    void DrawOnStaff(const CPageStaff* staff, CScorePainter& painter, const ILayoutRow* activeStaff,
                     std::uint32_t flags, std::int32_t extra);

    virtual bool DeleteWithUndo(COperationTransaction&) { return false; }
    virtual void SetVoice(int) {}
    virtual int GetVoice() const { return -1; }
    virtual CScoreObject* FindChildById(std::uint32_t) const { return nullptr; }
    bool AcceptsTool(std::uint32_t, std::int32_t, std::int32_t, const CLayoutRect&) const override { return false; }
    // The palette command id of the symbol; 0 until a kind names its own.
    virtual std::int32_t GetToolId() const { return 0; }
    // The draw state of the chunk's own drawing: the given state flags with 0x01 when selected and 0x10 when hidden.
    std::uint32_t OwnDrawState(std::uint32_t flags) const
    {
        return flags | (IsSelected() ? 0x01u : 0u) | (IsHidden() ? 0x10u : 0u);
    }
    // Draws the chunk's part in one rectangle; each kind draws itself, the base draws nothing.
    void Draw(CScorePainter&, CLayoutRect&, std::uint32_t, std::int32_t) override {}
    virtual std::int32_t GetFirstPartToolId(const CLayoutRect*) const { return 0; }
    virtual std::int32_t GetSecondPartToolId(const CLayoutRect*) const { return 0; }
    virtual std::int32_t GetThirdPartToolId(const CLayoutRect*) const { return 0; }
    virtual bool IsSimpleMeasureChunk() const { return false; }
    bool IsMeasureChunk() const override { return false; }

    // The chunk's record (tag, id, body) followed by the records of its children.
    virtual bool SaveRecord(CEnfWriter& writer, int mode) const;
    virtual void SaveChildren(CEnfWriter&, int) const {}
    virtual void WriteBody(CEnfWriter&, int) const {}
    // Releases every layout rectangle and edit handle back to its pool (the chunk leaves the layout).
    void ReleaseLayout();
    // Makes the pending-link table three rows long.
    virtual void PrepareLinks();
    // After linking a load: takes the children that linking named out of the loaded list, so that the chunk
    // owns them. False when one of them is not there to take (the file is damaged).
    virtual bool AdoptLoadedChildren(CLoadedIndex&) { return true; }
    bool IsInSelection() const override { return IsSelected(); }
    virtual bool IsLongChunkEnd() const { return false; }

private:
    // What the page layout made for the chunk. Only the chunks of the pages laid out have any, and a score has
    // millions of chunks: the lists and pools are kept apart, made with the first rectangle or handle.
    struct CLayoutLists {
        std::vector<std::int32_t> rects;
        std::vector<std::int32_t> handles;
        CLayoutRectPool* rectPool = nullptr;    // not owned: the score's pool
        CEditHandlePool* handlePool = nullptr;  // not owned: the score's pool
    };
    static const std::vector<std::int32_t>& NoIndices();
    CLayoutLists& Layout();

    std::unique_ptr<CLayoutLists> m_layout;  // null until the layout gives the chunk a rectangle or handle
    std::uint8_t m_hidden = 0;
};

// Where a notation object lays out its rectangles on one staff row: the score's rectangle pool, the row, the x at
// which the object starts (page units from the row's origin; measure chunks add their place in the measure),
// the row's staff spacing and note-head width, the list that receives the new rectangle indices, the kind flags
// (bit 0x2: the object begins a staff line; bit 0x4: a clef at position 0 is drawn by the line start), the clef
// in force (key signatures draw on its lines) and the view flags (0x10000: hidden objects are shown).
struct CLayoutContext {
    static constexpr std::uint32_t kLineStart = 0x2;
    static constexpr std::uint32_t kStartClefDrawn = 0x4;
    static constexpr std::uint32_t kShowHidden = 0x10000;

    CLayoutRectPool* pool = nullptr;  // not owned
    ILayoutRow* row = nullptr;        // not owned
    std::int32_t x = 0;
    std::int32_t staffSpacing = 0;
    std::int32_t headWidth = 0;
    std::vector<std::int32_t>* list = nullptr;  // not owned
    std::uint32_t flags = 0;
    const CClefChunk* clef = nullptr;  // not owned
    std::uint32_t viewFlags = 0;

    // Takes a rectangle from the pool for `chunk`, spanning x1..x2 and the position words y1..y2, with the
    // reference x, the row and the kind flags; lists it. Answers its index.
    std::int32_t AddRect(ILayoutChunk* chunk, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                         std::int32_t refX) const;
};

// The ids of pasted objects: the copied object's id to the id of the object made from it.
using CPasteMap = std::map<std::uint32_t, std::uint32_t>;

// What a paste hands to each pasted object besides the target: the option bytes of the paste (null for none) and
// the offset of the paste position inside the target measure.
struct CPasteOptions {
    const std::uint8_t* bytes = nullptr;  // not owned; at least five bytes when given
    std::int32_t offset = 0;
};

// What a drag hands to a measure chunk besides the handle: the measures the drag runs over, first to last. A
// chunk may be moved into the neighbouring measure unless its measure is the first (or last) of the list.
struct CChunkDrag {
    // The drag of `handle`: its kind and the measures of its staff row (the drag context the row keeps), or
    // `own` alone when the handle has no row or the row lists no measures.
    static CChunkDrag Of(const CEditHandle& handle, CMeasure* own);

    std::int32_t kind = 0;
    std::vector<CMeasure*> measures;  // not owned
};

// A chunk at a horizontal place inside one measure: the owner measure and the position, 0 at the measure's left
// edge (after the column's left indent) and 32768 at its right edge. The measure owns it through its chunk list.
class CMeasureChunk : public CChunk {
public:
    static constexpr std::int32_t kMeasureWidth = 32768;
    // Handle kinds a measure chunk answers.
    static constexpr std::int32_t kHandlePosition = 1;
    static constexpr std::int32_t kHandlePositionAndPitch = 7;
    static constexpr std::int32_t kHandleMeasureParam = 8;

    CMeasureChunk(std::uint32_t tag, std::uint32_t id);
    ~CMeasureChunk() override;

    // Owner measure id and position; the id goes to pending row 0.
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // Keeps the measure named in row 0 as the owner (the measure lists the chunk when it links).
    void Link(CScoreObject* object) override;
    void PrepareLinks() override;
    bool IsMeasureChunk() const override { return true; }
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    // The drag with the measures it runs over.
    virtual void MoveHandle(const CChunkDrag& drag, std::int32_t x, std::int32_t y, COperationTransaction& transaction);

    virtual bool IsLongChunk() const { return false; }
    virtual bool IsContinuationSegment() const;
    virtual void ClearMarks() { ClearMarked(); }
    virtual void SetText(const std::string&) {}
    virtual std::string GetText() const { return {}; }
    // Makes `measure` the owner and lists the chunk there; false when it already is the owner.
    virtual bool AttachToMeasure(CMeasure* measure);
    // Clears the owner and takes the chunk out of the measure's list (which deletes it when `remove` is set and
    // appends it to `removed`); false when `measure` is not the owner. The chunk may be gone on return.
    virtual bool DetachFromMeasure(CMeasure* measure, bool remove, CScoreObjectList* removed);
    // Makes the chunk's layout rectangles in a staff row; each kind lays itself out, the base makes none.
    virtual void BuildLayout(const CLayoutContext&) {}
    // Re-creates the chunk with undo in `measure` (at its own position plus the paste offset); answers the new
    // chunk's id, 0 when nothing was pasted. The base pastes nothing.
    virtual std::uint32_t PasteCopy(CMeasure*, COperationTransaction&, CPasteMap&, const CPasteOptions&)
    {
        return 0;
    }
    virtual void MoveToWithUndo(COperationTransaction& transaction, CMeasure* measure, std::int32_t position);
    virtual void MoveWithUndo(COperationTransaction& transaction, std::int32_t position);
    // True when the chunk may stand at `position`; otherwise false with the place it proposes instead.
    virtual bool CanPlaceAt(std::int32_t position, std::int32_t* alternative) const;
    virtual void ChangeMeasureWithUndo(COperationTransaction& transaction, CMeasure* measure);
    // Brings this chunk and `other` to one position (see the algorithm in the source); false when neither place
    // suits both, and nothing moves.
    virtual bool AlignWithUndo(COperationTransaction& transaction, CMeasureChunk& other);
    virtual void SetPosition(std::int32_t position) { m_position = position; }
    virtual void ForwardToVoices() {}
    // The musical time of the position, interpolated between the vertical events around it.
    virtual std::int32_t GetTime() const;

    // The time of a vertical event ("vert"); other chunks answer 0. The vertical events override it.
    virtual std::int32_t GetEventTime() const { return 0; }
    // This chunk as an event of the staff (a vertical event or a visiting one), as a vertical event; null for
    // other chunks. As dynamic_cast answers, at the cost of one virtual call: the walks over every chunk of every
    // measure of a loaded score ask it of each chunk.
    virtual CVeBaseChunk* AsVeBase() { return nullptr; }
    virtual CVerticalEventChunk* AsVerticalEvent() { return nullptr; }
    // This chunk as the begin or end marker of a spanning object; null for other chunks.
    virtual CLongChunkEnd* AsSpanningEnd() { return nullptr; }
    CMeasureChunk* AsMeasureChunk() override { return this; }
    const CVeBaseChunk* AsVeBase() const { return const_cast<CMeasureChunk*>(this)->AsVeBase(); }
    const CVerticalEventChunk* AsVerticalEvent() const { return const_cast<CMeasureChunk*>(this)->AsVerticalEvent(); }

    CMeasure* GetMeasure() const { return m_measure; }
    std::int32_t GetPosition() const { return m_position; }
    // Stores the owner without listing the chunk (the measure does the listing).
    void SetMeasure(CMeasure* measure) { m_measure = measure; }
    // The measure's left edge plus the usable width times position / 32768, in page units.
    double GetX() const;
    // System index in the upper half, position in the lower half; a negative position sets the upper half to ones.
    std::int64_t GetPositionKey() const;
    // Step "Change chunk visibility" with one hide operation.
    void HideWithUndo(COperationTransaction& transaction, bool hidden);
    void SetUncommonNameWithUndo(COperationTransaction& transaction, const std::string& text);
    std::uint32_t GetMeasureIdFromLinks() const;

protected:
    // The position of page x inside the owner measure, truncated toward zero; 0 without a measure.
    std::int32_t PositionOfX(std::int32_t x) const;

private:
    std::int32_t m_position = 0;  // first: it fits in the padding at the end of the base
    CMeasure* m_measure = nullptr;  // not owned: the owner
};

// A measure chunk with one vertical position word (dynamics, pedal marks, breath marks, texts and the like).
class CMeasureSimplePosChunk : public CMeasureChunk {
public:
    // Words without any placement bits get the own-staff bit.
    static constexpr std::uint32_t kPlacementBits = 0x2F000000;
    static constexpr std::uint32_t kOwnStaff = 0x08000000;

    CMeasureSimplePosChunk(std::uint32_t tag, std::uint32_t id);
    ~CMeasureSimplePosChunk() override;

    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    bool IsSimpleMeasureChunk() const override { return true; }
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    using CMeasureChunk::MoveHandle;
    void MoveHandle(const CChunkDrag& drag, std::int32_t x, std::int32_t y, COperationTransaction& transaction) override;
    // One handle of kind 7 at the rectangle's x and the chunk's word.
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;

    std::uint32_t GetWord() const { return m_word; }
    void SetWord(std::uint32_t word) { m_word = word; }
    void SetPitchWithUndo(COperationTransaction& transaction, std::uint32_t word);

private:
    std::uint32_t m_word = 0;
};
