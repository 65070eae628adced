/*
 * Gives the score's chunks their common behaviour: the link to a measure, a horizontal position
 * within it, reading and writing, and the rectangles and edit handles of their layout. Layout
 * items live in shared pools and a chunk keeps indices into them, so what it releases must leave
 * both its list and the pool. Edits are not written to the fields here but added as operations to
 * the caller's transaction. Dragging converts a page x to a position and then uses those same
 * operations.
 */
#include "score/Chunk.h"

#include <algorithm>

#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/ChunkOperations.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kChunkVisibilityStep = 44115;
constexpr std::uint32_t kVerticalEvent = MakeTag("vert");
// The length in ticks that GetTime assumes for a chunk that is in no measure.
constexpr std::int32_t kWholeNote = 172032;
}  // namespace

// ---- CChunk ----

CChunk::CChunk(std::uint32_t tag, std::uint32_t id) : CScoreObject(tag, id) {}

// Pool entries point back at their chunk, so they must be given up before it goes.
CChunk::~CChunk()
{
    ReleaseLayout();
}

// One static list, so the returned reference stays valid after the call.
const std::vector<std::int32_t>& CChunk::NoIndices()
{
    static const std::vector<std::int32_t> none;
    return none;
}

// Allocated on first use: a chunk that was not laid out has no lists, and code that reads them
// must test for null.
CChunk::CLayoutLists& CChunk::Layout()
{
    if (!m_layout)
        m_layout = std::make_unique<CLayoutLists>();
    return *m_layout;
}

// Both removals take the index off the list before they look at the pool, so the loops end even
// when the pool rejects an index.
void CChunk::ReleaseLayout()
{
    if (!m_layout)
        return;
    while (!m_layout->rects.empty())
        RemoveLayoutRect(m_layout->rects.back(), true);
    while (!m_layout->handles.empty())
        RemoveHandle(m_layout->handles.back(), true);
}

void CChunk::Read(CEnfReader&)
{
    PrepareLinks();
}

void CChunk::SetMarked(bool marked)
{
    if (marked)
        CScoreObject::SetMarked();
    else
        ClearMarked();
}

// One pool serves the whole list: the latest one passed in is used to look up the earlier indices
// too.
void CChunk::AddHandle(CEditHandlePool* pool, std::int32_t index)
{
    CLayoutLists& layout = Layout();
    layout.handlePool = pool;
    layout.handles.push_back(index);
}

// Without `free` the handle only leaves this chunk's list and stays allocated in the pool.
void CChunk::RemoveHandle(std::int32_t index, bool free)
{
    if (!m_layout)
        return;
    std::vector<std::int32_t>& handles = m_layout->handles;
    const auto at = std::find(handles.begin(), handles.end(), index);
    if (at != handles.end())
        handles.erase(at);
    CEditHandlePool* pool = m_layout->handlePool;
    if (free && pool && index >= 0 && index < pool->Capacity()) {
        CEditHandle& handle = (*pool)[index];
        handle.chunk = nullptr;  // already off the list: the release must not come back here
        handle.Release();
        pool->Free(index);
    }
}

void CChunk::AddLayoutRect(CLayoutRectPool* pool, std::int32_t index)
{
    CLayoutLists& layout = Layout();
    layout.rectPool = pool;
    layout.rects.push_back(index);
}

void CChunk::RemoveLayoutRect(std::int32_t index, bool free)
{
    if (!m_layout)
        return;
    std::vector<std::int32_t>& rects = m_layout->rects;
    const auto at = std::find(rects.begin(), rects.end(), index);
    if (at != rects.end())
        rects.erase(at);
    CLayoutRectPool* pool = m_layout->rectPool;
    if (!pool || index < 0 || index >= pool->Capacity())
        return;
    CLayoutRect& rect = (*pool)[index];
    // The slot may have passed to another chunk, whose link must stay.
    if (rect.chunk == this)
        rect.chunk = nullptr;
    // A slot that is already free must not be handed to the pool a second time.
    if (free && !rect.IsFree()) {
        rect.Release();
        pool->Free(index);
    }
}

CLayoutRect* CChunk::GetFirstLayoutRect() const
{
    if (!m_layout || m_layout->rects.empty() || !m_layout->rectPool ||
        m_layout->rects.front() >= m_layout->rectPool->Capacity())
        return nullptr;
    return &(*m_layout->rectPool)[m_layout->rects.front()];
}

// Compares painter keys, because a rectangle refers to its layout row and not to the page staff
// itself. The first match wins.
CLayoutRect* CChunk::FindLayoutRect(const CPageStaff* staff) const
{
    if (!m_layout || !m_layout->rectPool)
        return nullptr;
    CLayoutRectPool& pool = *m_layout->rectPool;
    for (const std::int32_t index : m_layout->rects) {
        if (index < 0 || index >= pool.Capacity())
            continue;
        CLayoutRect& rect = pool[index];
        if (rect.staff && rect.staff->GetPainterKey() == staff)
            return &rect;
    }
    return nullptr;
}

void CChunk::DrawAll(CScorePainter& painter, const ILayoutRow* activeStaff, std::uint32_t flags, std::int32_t extra)
{
    if (CLayoutRect* rect = GetFirstLayoutRect())
        rect->DrawChunk(painter, activeStaff, flags, extra);
}

void CChunk::DrawOnStaff(const CPageStaff* staff, CScorePainter& painter, const ILayoutRow* activeStaff,
                         std::uint32_t flags, std::int32_t extra)
{
    if (!m_layout || !m_layout->rectPool)
        return;
    constexpr std::uint32_t kActiveStaff = 8;
    const std::vector<std::int32_t> rects = m_layout->rects;  // drawing may re-lay out
    for (const std::int32_t index : rects) {
        // Fetched anew in each round and followed by fresh range and staff checks, since drawing
        // the previous rectangle may have changed the layout.
        CLayoutRectPool* pool = m_layout->rectPool;
        if (index < 0 || index >= pool->Capacity())
            continue;
        CLayoutRect& rect = (*pool)[index];
        if (!rect.staff || rect.staff->GetPainterKey() != staff)
            continue;
        // With no active staff given, every row counts as active. The bit is set or cleared here
        // whatever the caller passed: flags 9 become 1 on an inactive row.
        const bool active = !activeStaff || rect.staff == activeStaff;
        const std::uint32_t state = active ? (flags | kActiveStaff) : (flags & ~kActiveStaff);
        // The caller's staff is selected again after the drawing, so the painter leaves the loop
        // as it came.
        const CPageStaff* previous = painter.GetCurrentStaff();
        painter.SelectStaff(staff);
        rect.Draw(painter, state, nullptr, extra);
        painter.SelectStaff(previous);
    }
}

// Children are written after the chunk's own record is closed, so they follow it instead of
// nesting in it. The result speaks for the chunk's own record alone.
bool CChunk::SaveRecord(CEnfWriter& writer, int mode) const
{
    writer.BeginRecord(GetTag(), GetId());
    WriteBody(writer, mode);
    const bool whole = writer.EndRecord();
    SaveChildren(writer, mode);
    return whole;
}

void CChunk::PrepareLinks()
{
    EnsurePendingRows(3);
}

// ---- CLayoutContext ----

std::int32_t CLayoutContext::AddRect(ILayoutChunk* chunk, std::int32_t xa, std::int32_t ya, std::int32_t xb,
                                     std::int32_t yb, std::int32_t refX) const
{
    // Without a pool there is nothing to allocate from; -1 tells the caller that no rectangle was
    // made.
    if (!pool)
        return -1;
    const std::int32_t index = pool->Allocate();
    CLayoutRect& rect = (*pool)[index];
    rect.staff = row;
    rect.flags = flags;
    rect.Set(chunk, xa, ya, xb, yb, refX);
    if (list)
        list->push_back(index);
    return index;
}

// ---- CMeasureChunk ----

CMeasureChunk::CMeasureChunk(std::uint32_t tag, std::uint32_t id) : CChunk(tag, id) {}

CMeasureChunk::~CMeasureChunk() = default;

void CMeasureChunk::PrepareLinks()
{
    CChunk::PrepareLinks();
}

void CMeasureChunk::Read(CEnfReader& reader)
{
    // Must come first: it prepares the link rows, and row 0 is accessed below.
    CChunk::Read(reader);
    const std::uint32_t measure = reader.ReadU32();
    // A measure link that is already present wins over the id in the record, but the id is read in
    // either case to keep the stream in step.
    if (GetPendingLinks()[0].empty())
        AddPendingLink(0, measure);
    m_position = static_cast<std::int32_t>(reader.ReadU32());
}

// Writes the measure id and then the position, the order in which Read takes them; 0 stands for no
// measure. A negative position survives the cast to unsigned and back.
void CMeasureChunk::WriteBody(CEnfWriter& writer, int) const
{
    writer.WriteU32(m_measure ? m_measure->GetId() : 0);
    writer.WriteU32(static_cast<std::uint32_t>(m_position));
}

void CMeasureChunk::Link(CScoreObject* object)
{
    // The tag check is what justifies the static cast. This sets the pointer alone and does not
    // enter the chunk in the measure's list.
    if (object->GetTag() == MakeTag("meas") && IsLinkIdInRow(0, object->GetId()))
        m_measure = static_cast<CMeasure*>(object);
}

std::uint32_t CMeasureChunk::GetMeasureIdFromLinks() const
{
    const auto& rows = GetPendingLinks();
    return !rows.empty() && !rows[0].empty() ? rows[0][0] : 0;
}

bool CMeasureChunk::IsContinuationSegment() const
{
    static const std::uint32_t kSegments[] = {MakeTag("slu~"), MakeTag("dyn~"), MakeTag("cre~"),
                                              MakeTag("acc~"), MakeTag("gli~"), MakeTag("tri~"),
                                              MakeTag("tre~"), MakeTag("ped~"), MakeTag("oss~")};
    return std::find(std::begin(kSegments), std::end(kSegments), GetTag()) != std::end(kSegments);
}

// Does not take the chunk off a previous measure's list, so it must be detached from that one
// first. False means that nothing changed.
bool CMeasureChunk::AttachToMeasure(CMeasure* measure)
{
    if (measure == m_measure)
        return false;
    m_measure = measure;
    if (measure)
        measure->ListChunk(this);
    return true;
}

bool CMeasureChunk::DetachFromMeasure(CMeasure* measure, bool remove, CScoreObjectList* removed)
{
    if (!measure || measure != m_measure)
        return false;
    // Cleared before the call below, because the chunk may no longer exist afterwards; from there
    // on no member may be touched.
    m_measure = nullptr;
    measure->UnlistChunk(this, remove, removed);  // may delete this chunk
    return true;
}

// Without undo the chunk may be deleted on the spot, so the caller must not use it after the call.
// With undo it is first set to not hidden, and the deletion is recorded after that.
bool CMeasureChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    if (!transaction.RecordsUndo()) {
        if (m_measure)
            DetachFromMeasure(m_measure, true, nullptr);
        return true;
    }
    HideWithUndo(transaction, false);
    transaction.Add(std::make_unique<COpMeasureChunkDel>(this));
    return true;
}

// Falls back to the chunk's own measure when the handle's row names none. The list can still be
// empty for a chunk without a measure, so its users check before taking the front.
CChunkDrag CChunkDrag::Of(const CEditHandle& handle, CMeasure* own)
{
    CChunkDrag drag;
    drag.kind = handle.kind;
    if (handle.staff)
        drag.measures = handle.staff->GetDragMeasures();
    if (drag.measures.empty() && own)
        drag.measures.push_back(own);
    return drag;
}

void CMeasureChunk::MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction)
{
    if (!transaction)
        return;
    CChunkDrag drag = CChunkDrag::Of(handle, m_measure);
    // The lyric line's handle sets the lyrics position that the row takes from its first measure.
    if (handle.kind == CEditHandle::kVertical && handle.subIndex == kLyricLineHandle)
        drag.kind = kHandleMeasureParam;
    MoveHandle(drag, x, y, *transaction);
}

// The inverse of GetX: with indent 100 and usable width 800, x 300 gives 200 / 800 × 32768 = 8192.
// An x outside the measure gives a negative position or one beyond its width, which callers clamp
// or carry into a neighbouring measure.
std::int32_t CMeasureChunk::PositionOfX(std::int32_t x) const
{
    if (!m_measure)
        return 0;
    const std::int32_t usable = m_measure->GetUsableWidth();
    if (usable <= 0)
        return 0;
    const double d = (x - m_measure->GetSystemLeftIndent()) / static_cast<double>(usable) * 32768.0;
    // Converting a double outside the integer's range is undefined, hence the clamp before the
    // cast.
    return static_cast<std::int32_t>(std::clamp(d, -2147483648.0, 2147483647.0));
}

void CMeasureChunk::MoveHandle(const CChunkDrag& drag, std::int32_t x, std::int32_t y,
                               COperationTransaction& transaction)
{
    if (drag.kind == kHandlePosition) {
        // This kind of drag stays within the measure; a refused position is replaced by the
        // alternative offered, which is not checked again.
        const std::int32_t position = std::clamp(PositionOfX(x), 0, kMeasureWidth);
        std::int32_t alternative = position;
        MoveWithUndo(transaction, CanPlaceAt(position, &alternative) ? position : alternative);
    } else if (drag.kind == kHandleMeasureParam) {
        if (!drag.measures.empty() && drag.measures.front())
            drag.measures.front()->SetParamWithUndo(transaction, CMeasure::kLyricsPosition, y);
    }
}

void CMeasureChunk::MoveToWithUndo(COperationTransaction& transaction, CMeasure* measure, std::int32_t position)
{
    // The change of measure goes in first, so that the position is then set in the new measure.
    if (measure && measure != m_measure)
        ChangeMeasureWithUndo(transaction, measure);
    MoveWithUndo(transaction, position);
}

// Does not ask CanPlaceAt: a caller that cares must do so before.
void CMeasureChunk::MoveWithUndo(COperationTransaction& transaction, std::int32_t position)
{
    transaction.Add(std::make_unique<COpMeasureChunkMove>(this, position));
}

// Accepts every place and leaves the alternative unwritten, so callers preset it. An override must
// also cope with a null pointer, which AlignWithUndo passes.
bool CMeasureChunk::CanPlaceAt(std::int32_t, std::int32_t*) const
{
    return true;
}

void CMeasureChunk::ChangeMeasureWithUndo(COperationTransaction& transaction, CMeasure* measure)
{
    if (measure && measure != m_measure)
        transaction.Add(std::make_unique<COpMeasureChunkChangeMeasure>(this, measure));
}

// Tries up to three places for the pair. With the other at 8000, this chunk goes there if it can;
// if it is offered 8200 instead, both go to 8200 if the other accepts. If the other offers 8100 in
// turn, both go there provided this chunk accepts. On false neither has been moved.
bool CMeasureChunk::AlignWithUndo(COperationTransaction& transaction, CMeasureChunk& other)
{
    const std::int32_t p = other.GetPosition();
    std::int32_t q = p;
    if (CanPlaceAt(p, &q)) {
        MoveWithUndo(transaction, p);
        return true;
    }
    std::int32_t r = q;
    if (other.CanPlaceAt(q, &r)) {
        other.MoveWithUndo(transaction, q);
        MoveWithUndo(transaction, q);
        return true;
    }
    // The place came from the other chunk's own refusal, so only this one is asked.
    if (CanPlaceAt(r, nullptr)) {
        MoveWithUndo(transaction, r);
        other.MoveWithUndo(transaction, r);
        return true;
    }
    return false;
}

double CMeasureChunk::GetX() const
{
    if (!m_measure)
        return 0.0;
    return m_measure->GetSystemLeftIndent() +
           static_cast<double>(m_measure->GetUsableWidth()) * m_position / kMeasureWidth;
}

// A sort key with the system's index in the upper half and the position in the lower: index 3 and
// position 16384 give 3 × 2^32 + 16384. A negative position fills the upper half with ones, so the
// key equals the position itself (-5 gives -5) and sorts before the non-negative ones, whatever
// the system.
std::int64_t CMeasureChunk::GetPositionKey() const
{
    std::uint64_t upper = 0;
    if (m_position < 0) {
        upper = 0xFFFFFFFFu;
    } else if (m_measure && m_measure->GetSystem()) {
        upper = static_cast<std::uint32_t>(m_measure->GetSystem()->GetIndex());
    }
    return static_cast<std::int64_t>((upper << 32) | static_cast<std::uint32_t>(m_position));
}

void CMeasureChunk::HideWithUndo(COperationTransaction& transaction, bool hidden)
{
    // Begin and End make the change a step of its own within the transaction.
    transaction.Begin(kChunkVisibilityStep);
    transaction.Add(std::make_unique<COpHideChunk>(this, hidden));
    transaction.End();
}

void CMeasureChunk::SetUncommonNameWithUndo(COperationTransaction& transaction, const std::string& text)
{
    transaction.Add(std::make_unique<COpMeasureChunkSetUncommonName>(this, text));
}

// Interpolates between the vertical events on either side, or the measure's ends where there is
// none. Between events at 8000 (time 0) and 16000 (time 43008), a chunk at 12000 gets 21504. The
// products can exceed 32 bits, hence the 64-bit variables.
std::int32_t CMeasureChunk::GetTime() const
{
    std::int64_t a = 0;
    std::int64_t tA = 0;
    std::int64_t d = kMeasureWidth;
    std::int64_t tD = m_measure ? m_measure->GetMeasureTicks() : kWholeNote;
    if (m_measure) {
        // For an event at the chunk's own position, list order decides: one listed earlier bounds
        // the span on the left, one listed later on the right.
        bool after = false;
        for (const CMeasureChunk* chunk : m_measure->GetChunks()) {
            if (chunk == this) {
                after = true;
                continue;
            }
            if (chunk->GetTag() != kVerticalEvent)
                continue;
            if (!after && chunk->GetPosition() <= m_position) {
                a = chunk->GetPosition();
                tA = chunk->GetEventTime();
            } else if (chunk->GetPosition() >= m_position) {
                d = chunk->GetPosition();
                tD = chunk->GetEventTime();
                break;
            }
        }
    }
    if (d <= a)
        return 0;
    return static_cast<std::int32_t>(tA + (m_position - a) * (tD - tA) / (d - a));
}

// ---- CMeasureSimplePosChunk ----

CMeasureSimplePosChunk::CMeasureSimplePosChunk(std::uint32_t tag, std::uint32_t id) : CMeasureChunk(tag, id) {}

CMeasureSimplePosChunk::~CMeasureSimplePosChunk() = default;

void CMeasureSimplePosChunk::Read(CEnfReader& reader)
{
    CMeasureChunk::Read(reader);
    m_word = reader.ReadU32();
    // A word without placement bits is taken to lie on the chunk's own staff, so later code finds
    // a placement set.
    if ((m_word & kPlacementBits) == 0)
        m_word |= kOwnStaff;
}

void CMeasureSimplePosChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CMeasureChunk::WriteBody(writer, mode);
    writer.WriteU32(m_word);
}

bool CMeasureSimplePosChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    // The present word is recorded ahead of the deletion. This has to precede the base call, which
    // may delete the chunk when no undo is kept.
    if (transaction.RecordsUndo()) {
        SetPitchWithUndo(transaction, m_word);
        HideWithUndo(transaction, false);
    }
    return CMeasureChunk::DeleteWithUndo(transaction);
}

void CMeasureSimplePosChunk::SetPitchWithUndo(COperationTransaction& transaction, std::uint32_t word)
{
    transaction.Add(std::make_unique<COpMeasureChunkSimplePosPitch>(this, word));
}

void CMeasureSimplePosChunk::MoveHandle(const CChunkDrag& drag, std::int32_t x, std::int32_t y,
                                        COperationTransaction& transaction)
{
    if (drag.kind != kHandlePositionAndPitch)
        return;
    // The y of this kind of handle is the packed pitch word that AddHandles bound to it, not a
    // coordinate, and it replaces the whole word.
    SetPitchWithUndo(transaction, static_cast<std::uint32_t>(y));
    std::int32_t d = PositionOfX(x);
    CMeasure* measure = GetMeasure();
    // At the outer measures of the drag range the position may run past the measure's edge;
    // elsewhere it passes into the neighbour.
    const bool first = !drag.measures.empty() && drag.measures.front() == measure;
    const bool last = !drag.measures.empty() && drag.measures.back() == measure;
    if (d < 0 && !first) {
        if (CMeasure* previous = measure ? measure->GetPrevMeasure() : nullptr) {
            ChangeMeasureWithUndo(transaction, previous);
            // The remainder of a negative number is negative in C++, so the width is added: -1000
            // becomes 31768 in the previous measure. The chunk moves by one measure however far
            // the drag went.
            d = ((d % kMeasureWidth) + kMeasureWidth) % kMeasureWidth;
        } else {
            d = 0;
        }
    }
    if (d > kMeasureWidth && !last) {
        if (CMeasure* next = GetMeasure() ? GetMeasure()->GetNextMeasure() : nullptr) {
            ChangeMeasureWithUndo(transaction, next);
            // Keeps the result between 1 and the width: 33768 becomes 1000, and 65536 becomes
            // 32768 instead of 0.
            d = ((d - 1) % kMeasureWidth) + 1;
        } else {
            d = kMeasureWidth;
        }
    }
    MoveWithUndo(transaction, d);
}

void CChunk::AddLyricLineHandle(CEditHandlePool& pool, std::vector<std::int32_t>& list, std::int32_t lyricsWord)
{
    const std::int32_t index = pool.Allocate();
    // The sub-index is what makes MoveHandle treat a drag of this handle as a change of the
    // measure's lyrics position.
    pool[index].Bind(0, lyricsWord, CEditHandle::kVertical, this, kLyricLineHandle);
    // Row x 0 lies in no measure: the drag hands its x on as it is; only its y counts.
    pool[index].flags |= CEditHandle::kFreeDrag;
    list.push_back(index);
}

void CMeasureSimplePosChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    const std::int32_t index = pool.Allocate();
    // Binds the pitch word in place of a y, matching what MoveHandle expects back.
    pool[index].Bind(rect.refX, static_cast<std::int32_t>(m_word), kHandlePositionAndPitch, this, 0);
    list.push_back(index);
}
