/*
 * Lines up the events of a system's staves in three steps. Collecting makes one column per onset,
 * holding the widest needs found on the staves and where each staff's event stood. Computing turns
 * the columns into new positions, and applying moves the chunks there through the caller's
 * transaction. The columns are the state these steps share: the old positions must be gathered
 * before anything moves, because chunks other than events are placed by comparing old with new.
 * When no positions can be computed, nothing is moved.
 */
#include "render/VerticalAligner.h"

#include <algorithm>

#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"

namespace {
constexpr std::uint32_t kVert = MakeTag("vert");

// Markers of spanning objects and texts keep their places: the markers follow their events by their own rules,
// the texts stand where the user put them.
bool StaysInPlace(std::uint32_t tag)
{
    static constexpr std::uint32_t kTags[] = {
        MakeTag("acc["), MakeTag("acc]"), MakeTag("al8["), MakeTag("al8]"), MakeTag("cre["),
        MakeTag("cre]"), MakeTag("dyn["), MakeTag("dyn]"), MakeTag("slu["), MakeTag("slu]"),
        MakeTag("tri["), MakeTag("tri]"), MakeTag("tup["), MakeTag("tup]"), MakeTag("text")};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// An empty slot is left out, while a measure without a staff counts as one on a main staff.
bool TakesPart(const CMeasure* measure)
{
    return measure && (!measure->GetStaff() || measure->GetStaff()->GetOssiaKind() == CStaff::kMainStaff);
}

// Grace events give null here, so they form no column; MoveOtherChunks carries them along by
// interpolation instead.
CVerticalEventChunk* AsMainEvent(CMeasureChunk* chunk)
{
    if (chunk->GetTag() != kVert)
        return nullptr;
    auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
    return event && !event->IsGrace() ? event : nullptr;
}

// Width of a voice in quarters of a head width: the stem's own, a rest's table width plus its x offset.
std::int32_t VoiceWidth(const CDurationChunk* voice)
{
    if (const auto* stem = dynamic_cast<const CStemChunk*>(voice))
        return stem->GetWidth();
    if (const auto* rest = dynamic_cast<const CRestChunk*>(voice))
        return rest->GetWidthByCode() + rest->GetXOffset();
    return 0;
}

std::int32_t AccidentalExtent(const CDurationChunk* voice)
{
    const auto* stem = dynamic_cast<const CStemChunk*>(voice);
    return stem ? stem->GetAccidentalExtent() : 0;
}
}  // namespace

CVerticalAligner::CVerticalAligner(CSystem* system, COperationTransaction& transaction)
    : m_system(system), m_transaction(transaction)
{
}

// Voices share the same x, so their needs overlap and the largest counts, not the sum. Starting
// from 0 also keeps a rest with a negative x offset from yielding a negative width.
void CVerticalAligner::EventExtents(const CVerticalEventChunk& event, std::int32_t& accidentals, std::int32_t& width)
{
    accidentals = 0;
    width = 0;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* voice = event.GetVoiceChunk(slot);
        if (!voice)
            continue;
        accidentals = std::max(accidentals, AccidentalExtent(voice));
        width = std::max(width, VoiceWidth(voice));
    }
}

void CVerticalAligner::Run()
{
    CollectColumns();
    if (ComputePositions())
        Apply();
}

void CVerticalAligner::CollectColumns()
{
    // Starting empty lets the collection be repeated without mixing in positions from before an
    // earlier move.
    m_columns.clear();
    if (!m_system)
        return;
    for (int s = 0; s < m_system->GetSlotCount(); ++s) {
        CMeasure* measure = m_system->GetMeasure(s);
        // The slot number doubles as the index into a column's old positions; Apply must count the
        // slots in the same way.
        if (TakesPart(measure))
            CollectMeasure(measure, s);
    }
}

void CVerticalAligner::CollectMeasure(CMeasure* measure, int staff)
{
    // One head width in position units. The extents are in quarters of it, hence the divisions by
    // 4 below; 64 bits keep the products from overflowing.
    const std::int64_t u = measure->GetWidthAsPosition();
    const std::vector<CMeasureChunk*>& chunks = measure->GetChunks();
    for (std::size_t n = 0; n < chunks.size(); ++n) {
        const CVerticalEventChunk* event = AsMainEvent(chunks[n]);
        if (!event)
            continue;
        // Taking off the grace delay puts an event that its grace notes push back into the same
        // column as the undelayed events on other staves. AlignEvents must build its key in the
        // same way.
        const std::int32_t onset = event->GetTimePosition() - event->GetGraceDelay();
        std::int32_t accidentals = 0;
        std::int32_t width = 0;
        EventExtents(*event, accidentals, width);
        // With u = 1000, an accidental extent of 6 needs 1500 on the left; at onset 0 two head
        // widths are added, making 3500.
        std::int64_t left = u * accidentals / 4;
        if (onset == 0)
            left += 2 * u;
        std::int64_t right = u * width / 4;
        // An event that ends the measure's chunk list gets one more head width of room before the
        // right end.
        if (n + 1 == chunks.size())
            right += u;
        AddEvent(onset, static_cast<std::int32_t>(left), static_cast<std::int32_t>(right), staff,
                 event->GetPosition());
    }
}

// Merges an event into the column of its onset, or opens a new one. Onsets stay unique, and the
// widest needs of the staves win.
void CVerticalAligner::AddEvent(std::int32_t onset, std::int32_t left, std::int32_t right, int staff,
                                std::int32_t position)
{
    // At least staff + 1 entries, so the index below is valid even without a system or for a staff
    // beyond its slots.
    const std::size_t staves = m_system ? static_cast<std::size_t>(std::max(m_system->GetSlotCount(), staff + 1))
                                        : static_cast<std::size_t>(staff + 1);
    bool found = false;
    for (CAlignColumn& column : m_columns) {
        if (column.onset != onset)
            continue;
        found = true;
        column.left = std::max(column.left, left);
        column.right = std::max(column.right, right);
        if (column.oldPositions.size() < staves)
            column.oldPositions.resize(staves, CAlignColumn::kNoPosition);
        // When a staff has two events at one onset, the first one's old position is kept.
        if (column.oldPositions[static_cast<std::size_t>(staff)] == CAlignColumn::kNoPosition)
            column.oldPositions[static_cast<std::size_t>(staff)] = position;
    }
    if (found)
        return;
    CAlignColumn column;
    column.onset = onset;
    column.left = left;
    column.right = right;
    column.oldPositions.assign(staves, CAlignColumn::kNoPosition);
    column.oldPositions[static_cast<std::size_t>(staff)] = position;
    m_columns.push_back(std::move(column));
    // ComputePositions adds up differences between neighbouring onsets and MapPosition stops at
    // the first column far enough right, so both need ascending onsets.
    std::stable_sort(m_columns.begin(), m_columns.end(),
                     [](const CAlignColumn& a, const CAlignColumn& b) { return a.onset < b.onset; });
}

bool CVerticalAligner::ComputePositions()
{
    std::int64_t fixed = 0;
    for (const CAlignColumn& column : m_columns)
        fixed += static_cast<std::int64_t>(column.left) + column.right;
    const std::int64_t free = CMeasureChunk::kMeasureWidth - fixed;
    if (free <= 0 || !m_system)
        return false;
    std::int64_t length = m_system->GetContentDuration();
    const CTimeSignatureChunk* signature = m_system->GetTimeSignature();
    // A locked length replaces the content's length only when it is at least as long; a shorter
    // one would push late onsets past the right end.
    if (m_system->IsLengthLocked() && signature && signature->GetMeasureTicks() >= length)
        length = signature->GetMeasureTicks();
    if (length <= 0)
        return false;
    // Onsets are signed; one before the measure's start (a damaged timing) is spaced as if at the start rather
    // than read as a huge unsigned time.
    double total = 0.0;
    std::int64_t previous = 0;
    for (CAlignColumn& column : m_columns) {
        const std::int64_t onset = std::max<std::int64_t>(column.onset, 0);
        // The free width is shared out by elapsed time. With free 28768 and length 172032, a first
        // column at onset 0 with left 2000 and right 1000 stands at 2000; one at 86016 with left 0
        // stands at 3000 + 14384 = 17384. The running total stays a double, so truncating the
        // stored positions does not build up an error.
        total += static_cast<double>(free) / static_cast<double>(length) * static_cast<double>(onset - previous) +
                 column.left;
        column.position = static_cast<std::int32_t>(total);
        total += column.right;
        previous = onset;
    }
    return true;
}

void CVerticalAligner::Apply()
{
    if (!m_system)
        return;
    for (int s = 0; s < m_system->GetSlotCount(); ++s) {
        CMeasure* measure = m_system->GetMeasure(s);
        if (!TakesPart(measure))
            continue;
        // Events go first and the whole rest last, since centring it overrides the position its
        // column gave it.
        AlignEvents(measure);
        MoveOtherChunks(measure, s);
        CentreWholeRest(measure);
    }
}

const CAlignColumn* CVerticalAligner::FindColumn(std::int32_t onset) const
{
    for (const CAlignColumn& column : m_columns)
        if (column.onset == onset)
            return &column;
    return nullptr;
}

void CVerticalAligner::AlignEvents(CMeasure* measure)
{
    // An event refused at its column takes the alternative it is offered. A later pass tries the
    // column again, as other events may have moved away by then; the limit ends a run in which
    // events keep displacing each other.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        // A move may reorder the measure's list: walk a copy.
        std::vector<CVerticalEventChunk*> events;
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (CVerticalEventChunk* event = AsMainEvent(chunk))
                events.push_back(event);
        bool moved = false;
        for (CVerticalEventChunk* event : events) {
            const CAlignColumn* column = FindColumn(event->GetTimePosition() - event->GetGraceDelay());
            if (!column || event->GetPosition() == column->position)
                continue;
            std::int32_t target = column->position;
            // Preset to the target, so a refusal that writes no alternative still leaves a defined
            // value.
            std::int32_t alternative = target;
            if (!event->CanPlaceAt(target, &alternative))
                target = alternative;
            // The alternative may be where the event already stands. Moving it there would add an
            // empty undo step and force another pass.
            if (target == event->GetPosition())
                continue;
            event->MoveWithUndo(m_transaction, target);
            moved = true;
        }
        if (!moved)
            break;
    }
}

void CVerticalAligner::MoveOtherChunks(CMeasure* measure, int staff)
{
    // A copy, because a move may reorder the measure's own list during the walk.
    const std::vector<CMeasureChunk*> chunks = measure->GetChunks();
    for (CMeasureChunk* chunk : chunks) {
        if (AsMainEvent(chunk) || StaysInPlace(chunk->GetTag()))
            continue;
        const std::int32_t position = MapPosition(staff, chunk->GetPosition());
        if (position != chunk->GetPosition())
            chunk->MoveWithUndo(m_transaction, position);
    }
}

// Acts only when the measure holds a single vertical event, graces included, whose one voice is a
// rest of duration code 2.
void CVerticalAligner::CentreWholeRest(CMeasure* measure)
{
    CVerticalEventChunk* only = nullptr;
    for (CMeasureChunk* chunk : measure->GetChunks()) {
        if (chunk->GetTag() != kVert)
            continue;
        if (only)
            return;
        only = dynamic_cast<CVerticalEventChunk*>(chunk);
    }
    if (!only || only->CountVoices(false) != 1)
        return;
    const CDurationChunk* voice = only->FindVoiceChunk(nullptr);
    // A null voice fails the cast, so the duration code is not read through a null pointer.
    if (!dynamic_cast<const CRestChunk*>(voice) || voice->GetDurationCode() != 2)
        return;
    constexpr std::int32_t kMiddle = 0x4000;
    if (only->GetPosition() != kMiddle)
        only->MoveWithUndo(m_transaction, kMiddle);
}

// Maps piecewise linearly between the staff's neighbouring events, with the measure's two ends as
// outer fixed points. If events went from 8000 to 10000 and from 16000 to 20000, a chunk at 12000
// goes to 15000. One that stood exactly at an event's old position lands on the event's new one.
std::int32_t CVerticalAligner::MapPosition(int staff, std::int32_t position) const
{
    // What stands at the measure's start (its clef, a tempo mark on the downbeat) stays there: interpolating it
    // toward the first event would turn the start clef into a clef change.
    if (position <= 0)
        return position;
    std::int64_t b = 0, c = 0;
    std::int64_t d = CMeasureChunk::kMeasureWidth, e = CMeasureChunk::kMeasureWidth;
    for (const CAlignColumn& column : m_columns) {
        if (static_cast<std::size_t>(staff) >= column.oldPositions.size())
            continue;
        const std::int32_t old = column.oldPositions[static_cast<std::size_t>(staff)];
        if (old == CAlignColumn::kNoPosition)
            continue;
        if (old >= position) {
            d = old;
            e = column.position;
            break;
        }
        b = old;
        c = column.position;
    }
    // Happens when the last event before the chunk stood at the measure's right end; the division
    // below would then be by zero.
    if (d == b)
        return static_cast<std::int32_t>(e);
    return static_cast<std::int32_t>(static_cast<double>(c) + static_cast<double>(position - b) /
                                                                  static_cast<double>(d - b) *
                                                                  static_cast<double>(e - c));
}
