/*
 * Manages one vertical event of a measure: up to four stems or rests in voice slots, an arpeggio,
 * lyric lines, tempo lines and links to its representatives on the neighbouring staves. The slots
 * own their chunks, and adding, removing or reordering them ends in LayoutColumns, which builds
 * the column grid at once or queues the event while a deferring scope is active. Undoable edits go
 * to a transaction as operations, often through the chunks' own methods. Loading needs a fixed
 * order: PrepareLinks makes the rows, Read fills them with ids, Link matches objects to the ids,
 * and AdoptLoadedChildren takes ownership.
 */
#include "notation/VerticalEventChunk.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "midi/ScoreMidiSync.h"
#include "notation/ArpeggioChunk.h"
#include "notation/DeferredEventColumns.h"
#include "notation/DurationChunk.h"
#include "notation/MeasureChunkFactory.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoChunkData.h"
#include "notation/VisitingVe.h"
#include "render/EventColumnGrid.h"
#include "render/ScorePainter.h"
#include "score/LoadTeardown.h"
#include "score/LoadedIndex.h"
#include "score/Measure.h"
#include "score/VoicePermutation.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/ObjectArena.h"
#include "undo/ChunkOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/VerticalEventOperations.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("vert");
constexpr std::uint32_t kStem = MakeTag("stem");
constexpr std::uint32_t kRest = MakeTag("rest");
constexpr std::uint32_t kArpeggio = MakeTag("arpg");
constexpr std::int32_t kDeleteEventStep = 44044;
constexpr std::int32_t kSetLyricStep = 44129;
// Row 2 of the pending links: the four voice ids, then the arpeggio id.
constexpr std::size_t kChildRow = 2;
constexpr std::size_t kArpeggioEntry = 4;
// The fixed part of a "vert" record: header, measure, position, grace, voices, arpeggio, lyric count.
constexpr std::size_t kFixedRecordBytes = 10 + 4 + 4 + 1 + 16 + 4 + 1;
constexpr std::size_t kMaxLyricEntries = 255;
}  // namespace

CVerticalEventChunk::CVerticalEventChunk(std::uint32_t id) : CVeBaseChunk(kTag, id) {}

CVerticalEventChunk::~CVerticalEventChunk()
{
    // Waiting in a deferring scope's list: taken off it.
    if (m_columnsWaitAt != kNotWaiting)
        CDeferredEventColumns::Forget(this, m_columnsWaitAt);
    // The deferred list is left before this test, because it would otherwise go on naming a
    // destroyed event even when a load is refused.
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    for (CTempoChunkData* line : m_tempoLines)
        line->RemoveObject(this);
    if (!m_rare)
        return;
    // The visiting events are not deleted here, since the neighbouring measures hold them in their
    // chunk lists. They are only told that their host is gone, so that they do not reach back to
    // it.
    if (m_rare->visitingAbove)
        m_rare->visitingAbove->ForgetHost();
    if (m_rare->visitingBelow)
        m_rare->visitingBelow->ForgetHost();
}

void CVerticalEventChunk::AddTempoLine(CTempoChunkData* line)
{
    // Null and a line already listed are ignored. The line is stored before it is told, so a call
    // back into this method for the same line would end here.
    if (!line || std::find(m_tempoLines.begin(), m_tempoLines.end(), line) != m_tempoLines.end())
        return;
    m_tempoLines.push_back(line);
    line->AddObject(this);
}

void CVerticalEventChunk::RemoveTempoLine(CTempoChunkData* line)
{
    // The line is told only when it was really listed, and after the entry is gone, so a repeated
    // call does nothing.
    if (m_tempoLines.EraseValue(line) > 0)
        line->RemoveObject(this);
}

// ---- voice occupied ----

CDurationChunk* CVerticalEventChunk::GetVoiceChunk(int slot) const
{
    return slot >= 0 && slot < kVoiceSlots ? m_voices[static_cast<std::size_t>(slot)].get() : nullptr;
}

bool CVerticalEventChunk::HasVoices() const
{
    return std::any_of(m_voices.begin(), m_voices.end(), [](const auto& voice) { return voice != nullptr; });
}

int CVerticalEventChunk::GetFreeVoiceSlot() const
{
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (!m_voices[static_cast<std::size_t>(slot)])
            return slot;
    }
    return -1;
}

int CVerticalEventChunk::CountVoices(bool stemsOnly) const
{
    return static_cast<int>(std::count_if(m_voices.begin(), m_voices.end(), [stemsOnly](const auto& voice) {
        return voice && (!stemsOnly || voice->GetTag() == kStem);
    }));
}

// Steps through the occupied slots: null asks for the first chunk, and passing the last answer
// asks for the next. With slots 0 and 2 filled, the answers are the chunk of 0, then that of 2,
// then null. A chunk that is not in this event also gives null.
CDurationChunk* CVerticalEventChunk::FindVoiceChunk(const CDurationChunk* after) const
{
    bool passed = after == nullptr;
    for (const auto& voice : m_voices) {
        if (!voice)
            continue;
        if (passed)
            return voice.get();
        passed = voice.get() == after;
    }
    return nullptr;
}

std::int32_t CVerticalEventChunk::GetVoiceDuration(int slot, bool full) const
{
    const CDurationChunk* chunk = GetVoiceChunk(slot);
    return chunk ? chunk->GetDurationTicks(full) : 0;
}

std::int32_t CVerticalEventChunk::GetLongestDuration(bool full) const
{
    std::int32_t longest = 0;
    for (int slot = 0; slot < kVoiceSlots; ++slot)
        longest = std::max(longest, GetVoiceDuration(slot, full));
    return longest;
}

bool CVerticalEventChunk::AddVoiceChunk(CDurationChunk* chunk, int slot)
{
    if (!chunk)
        return false;
    // A chunk that still belongs to another event is handed to its own SetOwner, which has to
    // release it there first; storing it here directly would give it two owners. The requested
    // slot is not passed on in this case.
    if (chunk->GetOwnerEvent() && chunk->GetOwnerEvent() != this)
        return chunk->SetOwner(this);
    // A slot outside 0..3 means "any": the lowest free one is taken, or -1 when the event is full.
    // A valid slot that is occupied is refused below instead of being replaced.
    if (slot < 0 || slot >= kVoiceSlots)
        slot = GetFreeVoiceSlot();
    if (slot < 0 || m_voices[static_cast<std::size_t>(slot)])
        return false;
    // From here the event owns the chunk. On the refusals above the pointer was not taken over, so
    // it stays with the caller.
    m_voices[static_cast<std::size_t>(slot)].reset(chunk);
    chunk->StoreOwner(this);
    chunk->SetVoiceIndex(slot);
    LayoutColumns();
    return true;
}

void CVerticalEventChunk::RemoveVoiceChunk(CDurationChunk* chunk)
{
    for (auto& voice : m_voices) {
        if (voice.get() == chunk) {
            voice.release();  // the caller keeps or deletes the chunk
            chunk->StoreOwner(nullptr);
            LayoutColumns();
            return;
        }
    }
}

bool CVerticalEventChunk::MoveVoiceSlot(int from, int to)
{
    if (from < 0 || from >= kVoiceSlots || to < 0 || to >= kVoiceSlots)
        return false;
    // Either slot may be empty, so this also moves a chunk to a free slot. Afterwards both chunks
    // get their new index, because a chunk keeps its own copy of the slot number.
    std::swap(m_voices[static_cast<std::size_t>(from)], m_voices[static_cast<std::size_t>(to)]);
    for (int slot : {from, to}) {
        if (CDurationChunk* chunk = GetVoiceChunk(slot))
            chunk->SetVoiceIndex(slot);
    }
    LayoutColumns();
    return true;
}

// Entry i of the permutation names the old slot whose chunk goes to slot i. {2, 0, 1, 3} puts the
// chunk of slot 2 in slot 0, that of 0 in slot 1 and that of 1 in slot 2.
bool CVerticalEventChunk::SetVoiceOrder(const TPermutation& permutation)
{
    // The whole permutation is checked before anything moves. A slot named twice would find its
    // chunk already moved away, and the chunk of the slot left out would be destroyed with the old
    // array.
    std::array<bool, kVoiceSlots> used{};
    for (int p : permutation) {
        if (p < 0 || p >= kVoiceSlots || used[static_cast<std::size_t>(p)])
            return false;
        used[static_cast<std::size_t>(p)] = true;
    }
    std::array<std::unique_ptr<CDurationChunk>, kVoiceSlots> old = std::move(m_voices);
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        m_voices[static_cast<std::size_t>(slot)] = std::move(old[static_cast<std::size_t>(permutation[slot])]);
        if (CDurationChunk* chunk = GetVoiceChunk(slot))
            chunk->SetVoiceIndex(slot);
    }
    LayoutColumns();
    return true;
}

// Gives the order that takes SetVoiceOrder back: for {2, 0, 1, 3} it is {1, 2, 0, 3}, and applying
// both in turn leaves each chunk where it was. Entries outside 0..3 are skipped, leaving the
// starting value in place.
CVerticalEventChunk::TPermutation CVerticalEventChunk::InversePermutation(const TPermutation& permutation)
{
    TPermutation inverse{0, 1, 2, 3};
    for (int i = 0; i < kVoiceSlots; ++i) {
        const int p = permutation[static_cast<std::size_t>(i)];
        if (p >= 0 && p < kVoiceSlots)
            inverse[static_cast<std::size_t>(p)] = i;
    }
    return inverse;
}

// Builds a permutation in SetVoiceOrder's sense. Say slot 0 holds a chunk fixed to voice 2, slot 1
// a free chunk, and the rest are empty: the first pass sets entry 2 to 0, the free chunk takes
// entry 0, and the empty slots 2 and 3 fill entries 1 and 3, giving {1, 2, 0, 3}.
CVerticalEventChunk::TPermutation CVerticalEventChunk::ComputeVoicePermutation() const
{
    TPermutation result{-1, -1, -1, -1};
    std::array<bool, kVoiceSlots> placed{};
    // Chunks with a fixed voice take that slot, the first one met winning.
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        const CDurationChunk* chunk = GetVoiceChunk(slot);
        const int fixed = chunk ? chunk->GetPermanentVoice() : -1;
        if (fixed >= 0 && fixed < kVoiceSlots && result[static_cast<std::size_t>(fixed)] < 0) {
            result[static_cast<std::size_t>(fixed)] = slot;
            placed[static_cast<std::size_t>(slot)] = true;
        }
    }
    // The other chunks, then the empty slots, fill the free slots from the lowest, in slot order.
    auto fill = [&](bool occupied) {
        for (int slot = 0; slot < kVoiceSlots; ++slot) {
            if (placed[static_cast<std::size_t>(slot)] || (GetVoiceChunk(slot) != nullptr) != occupied)
                continue;
            // The search cannot fail: each placed slot has used up exactly one entry, so while a
            // slot is unplaced an entry of -1 remains.
            const auto free = std::find(result.begin(), result.end(), -1);
            *free = slot;
            placed[static_cast<std::size_t>(slot)] = true;
        }
    };
    fill(true);
    fill(false);
    return result;
}

void CVerticalEventChunk::FixPermanentVoices(COperationTransaction& transaction, int slot)
{
    for (int other = 0; other < kVoiceSlots; ++other) {
        CDurationChunk* chunk = GetVoiceChunk(other);
        if (!chunk)
            continue;
        // The chunk in the given slot is fixed there. Another chunk loses its fixed voice only
        // when that differs from the slot it sits in, so two chunks are not left claiming the same
        // voice.
        if (other == slot)
            chunk->SetPermanentVoiceWithUndo(transaction, slot);
        else if (chunk->GetPermanentVoice() >= 0 && chunk->GetPermanentVoice() != other)
            chunk->SetPermanentVoiceWithUndo(transaction, -1);
    }
}

void CVerticalEventChunk::NormalizeVoices(COperationTransaction& transaction)
{
    const TPermutation permutation = ComputeVoicePermutation();
    // An order that changes nothing is not recorded, which keeps empty steps out of the undo list.
    if (permutation != TPermutation{0, 1, 2, 3})
        transaction.Add(std::make_unique<COpVeReorderVoices>(this, permutation));
}

void CVerticalEventChunk::ReorderVoicesWithUndo(COperationTransaction& transaction)
{
    // Starts as the identity, so if the computation leaves it alone nothing is recorded.
    TPermutation permutation{0, 1, 2, 3};
    TVoicePermutation().Compute(this, permutation);
    if (permutation != TPermutation{0, 1, 2, 3})
        transaction.Add(std::make_unique<COpVeReorderVoices>(this, permutation));
}

void CVerticalEventChunk::ReorderVoicesWithUndo(COperationTransaction& transaction,
                                                std::span<CVerticalEventChunk* const> earlier)
{
    TPermutation permutation{0, 1, 2, 3};
    // Same as the overload above, but the order is chosen with regard to the events passed as
    // earlier ones.
    TVoicePermutation().ComputeAfter(this, earlier, permutation);
    if (permutation != TPermutation{0, 1, 2, 3})
        transaction.Add(std::make_unique<COpVeReorderVoices>(this, permutation));
}

// Checks the two things that would stop a complete merge. The chunks must fit in four slots
// together, so 2 and 3 are refused, and no beam may have a chunk in both events, since it would
// then meet itself at one position. Chunks without a beam key do not take part in the second test.
bool CVerticalEventChunk::CanMergeWith(const CVerticalEventChunk& other) const
{
    if (CountVoices(false) + other.CountVoices(false) > kVoiceSlots)
        return false;
    for (const auto& mine : m_voices) {
        if (!mine || !mine->GetBeamKey())
            continue;
        for (const auto& theirs : other.m_voices) {
            if (theirs && theirs->GetBeamKey() == mine->GetBeamKey())
                return false;
        }
    }
    return true;
}

namespace {
bool SharesBeam(const CDurationChunk& chunk, const CVerticalEventChunk& event)
{
    // Without this test two unbeamed chunks would match through their null keys.
    if (!chunk.GetBeamKey())
        return false;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* other = event.GetVoiceChunk(slot);
        if (other && other->GetBeamKey() == chunk.GetBeamKey())
            return true;
    }
    return false;
}
}  // namespace

// Moves what it can and leaves the rest: chunks that find the target full or share a beam with it
// stay here. The caller must therefore look at HasVoices afterwards instead of taking the event
// for empty.
void CVerticalEventChunk::MergeInto(COperationTransaction& transaction, CVerticalEventChunk& target)
{
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        // Counted again in each turn, because every chunk moved takes a slot of the target.
        if (target.CountVoices(false) >= kVoiceSlots)
            return;
        CDurationChunk* chunk = GetVoiceChunk(slot);
        if (!chunk)
            continue;
        // RankColumnsByPitch hands out the orders 10 to 13; adding 4 turns them into 14 to 17, so
        // chunks ranked that way line up after the target's own. The order is raised even for a
        // chunk that then stays because of its beam.
        chunk->SetParam1WithUndo(transaction, chunk->GetColumnOrder() + 4);
        if (!SharesBeam(*chunk, target))
            chunk->MoveToEventWithUndo(transaction, &target);
    }
}

void CVerticalEventChunk::MoveVoicesToEvent(COperationTransaction& transaction, CVerticalEventChunk& target)
{
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (target.CountVoices(false) >= kVoiceSlots)
            return;
        CDurationChunk* chunk = GetVoiceChunk(slot);
        if (!chunk || !chunk->IsSelected())
            continue;
        // Deselected before the beam test, so a chunk that has to stay loses its selection too.
        chunk->Deselect();
        chunk->SetParam1WithUndo(transaction, chunk->GetColumnOrder() + 4);
        if (!SharesBeam(*chunk, target))
            chunk->MoveToEventWithUndo(transaction, &target);
    }
}

std::vector<int> CVerticalEventChunk::SortSlotsByColumnOrder() const
{
    std::vector<int> occupied;
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (GetVoiceChunk(slot))
            occupied.push_back(slot);
    }
    // The sort is stable: chunks with equal column order stay in slot order, which keeps the
    // result the same from call to call.
    std::stable_sort(occupied.begin(), occupied.end(), [this](int a, int b) {
        return GetVoiceChunk(a)->GetColumnOrder() < GetVoiceChunk(b)->GetColumnOrder();
    });
    return occupied;
}

void CVerticalEventChunk::SplitSelectedVoices(COperationTransaction& transaction)
{
    CMeasure* measure = GetMeasure();
    if (!measure)
        return;
    const CMeasureChunk* previous = measure->GetPrevVerticalEvent(this);
    const CMeasureChunk* next = measure->GetNextVerticalEvent(this);
    // Without a neighbour the edge of the measure takes its place. The new events spread from a
    // third of the way towards the previous event up to a third of the way towards the next. With
    // a = 100, p = 400 and b = 1000, f is 300 and d is 600.
    const std::int64_t a = previous ? previous->GetPosition() : 0;
    const std::int64_t b = next ? next->GetPosition() : kMeasureWidth;
    const std::int64_t p = GetPosition();
    const std::int64_t f = (a + 2 * p) / 3;
    const std::int64_t d = (b + 2 * p) / 3;
    const std::vector<int> occupied = SortSlotsByColumnOrder();
    const auto n = static_cast<std::int64_t>(occupied.size());
    // The chunks to move are taken first: moving one changes the slots of this event.
    std::vector<std::pair<std::int64_t, CDurationChunk*>> moves;
    for (std::int64_t k = 0; k < n; ++k) {
        // k is the chunk's rank among all occupied slots, not just the selected ones, so each
        // selected chunk keeps the place it has in the column order.
        CDurationChunk* chunk = GetVoiceChunk(occupied[static_cast<std::size_t>(k)]);
        if (chunk->IsSelected())
            moves.emplace_back(k, chunk);
    }
    for (const auto& [k, chunk] : moves) {
        // With f = 300, d = 600 and three chunks, ranks 0, 1 and 2 go to 300, 400 and 500; d
        // itself is not reached. n cannot be 0 here, since there would be no moves. The product is
        // 64 bits wide to avoid overflow.
        const auto position = static_cast<std::int32_t>(f + (d - f) * k / n);
        CVerticalEventChunk* event = CreateVerticalEventWithUndo(transaction, measure, position);
        // When no event could be made, the chunk simply stays in this one and the others go on.
        if (!event)
            continue;
        chunk->MoveToEventWithUndo(transaction, event);
        // Moving both to their own places lets the markers of spanning objects follow.
        MoveWithUndo(transaction, GetPosition());
        event->MoveWithUndo(transaction, event->GetPosition());
    }
}

void CVerticalEventChunk::ShiftSelectedWithUndo(COperationTransaction& transaction, std::int32_t steps,
                                                std::int32_t staves)
{
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        CDurationChunk* chunk = GetVoiceChunk(slot);
        if (chunk && chunk->IsSelected())
            chunk->ShiftWithUndo(transaction, steps, staves);
    }
}

// Gives the chunk with the lowest note order 10, the next 11, and so on; equal notes keep slot
// order. The values are set directly without a transaction, so a caller that needs undo has to
// provide for it.
void CVerticalEventChunk::RankColumnsByPitch()
{
    std::vector<std::pair<std::int32_t, int>> lowest;
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (const CDurationChunk* chunk = GetVoiceChunk(slot))
            lowest.emplace_back(chunk->GetLowestWord(), slot);
    }
    std::stable_sort(lowest.begin(), lowest.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t rank = 0; rank < lowest.size(); ++rank)
        GetVoiceChunk(lowest[rank].second)->SetParam(CDurationChunk::kParamColumnOrder, static_cast<int>(10 + rank));
}

// ---- time ----

void CVerticalEventChunk::ResetGraceDelay()
{
    // The event's delay and the deductions in its voices are cleared together, so that no voice
    // stays shortened for a delay that is no longer there.
    m_graceDelay = 0;
    for (auto& voice : m_voices) {
        if (voice)
            voice->SetGraceDeduction(0);
    }
}

void CVerticalEventChunk::SetGraceWithUndo(COperationTransaction& transaction, bool grace)
{
    transaction.Add(std::make_unique<COpVeGrace>(this, grace));
}

// ---- neighbours ----

namespace {
CVerticalEventChunk* AsEvent(CMeasureChunk* chunk)
{
    return dynamic_cast<CVerticalEventChunk*>(chunk);
}

// The next (forward) or previous vertical event after `from` in the measure, and on along the staff unless
// `withinMeasure`; grace events passed over with `skipGrace`.
CVerticalEventChunk* WalkEvents(const CMeasureChunk* from, bool forward, bool withinMeasure, bool skipGrace)
{
    const CMeasure* measure = from->GetMeasure();
    while (measure) {
        auto step = [&](const CMeasureChunk* chunk) {
            return forward ? measure->GetNextVerticalEvent(chunk) : measure->GetPrevVerticalEvent(chunk);
        };
        // The search begins beside `from`, which is never returned itself.
        for (CMeasureChunk* chunk = step(from); chunk; chunk = step(chunk)) {
            CVerticalEventChunk* event = AsEvent(chunk);
            if (event && !(skipGrace && event->IsGrace()))
                return event;
        }
        if (withinMeasure)
            return nullptr;
        measure = forward ? measure->GetNextMeasure() : measure->GetPrevMeasure();
        // A null start makes the search in the following measure begin at its edge: `from` belongs
        // to the measure just left and would mean nothing there. Empty measures are passed over in
        // the same way, until the staff ends.
        from = nullptr;
    }
    return nullptr;
}
}  // namespace

// Notes come in slot order, and within a stem in the stem's own order. Rests and empty slots fail
// the cast and add nothing. The pointers are borrowed from the stems.
std::vector<CNoteChunk*> CVerticalEventChunk::GetNotes() const
{
    std::vector<CNoteChunk*> notes;
    for (int slot = 0; slot < kVoiceSlots; ++slot)
        if (const auto* stem = dynamic_cast<const CStemChunk*>(GetVoiceChunk(slot)))
            for (int n = 0; n < stem->GetNoteCount(); ++n)
                notes.push_back(stem->GetNote(n));
    return notes;
}

std::int32_t CVerticalEventChunk::GetAverageVelocity() const
{
    const std::vector<CNoteChunk*> notes = GetNotes();
    if (notes.empty())
        return 0;
    std::int32_t sum = 0;
    for (const CNoteChunk* note : notes)
        sum += note->GetVelocity();
    // The division truncates: velocities 100 and 101 give 100. The test for an empty list above
    // also keeps it from dividing by zero.
    return sum / static_cast<std::int32_t>(notes.size());
}

void CVerticalEventChunk::SetNotesVelocityWithUndo(COperationTransaction& transaction, std::int32_t velocity)
{
    // MIDI velocities end at 127: a note byte above it would play as another value.
    const auto value = static_cast<std::uint8_t>(std::clamp(velocity, 0, 127));
    for (CNoteChunk* note : GetNotes())
        if (note->GetVelocity() != value)
            note->SetHeadParam2WithUndo(transaction, value);
}

CVerticalEventChunk* CVerticalEventChunk::GetNeighbour(bool withinMeasure, bool skipGrace) const
{
    return WalkEvents(this, true, withinMeasure, skipGrace);
}

CVerticalEventChunk* CVerticalEventChunk::GetNeighbourEvent(bool withinMeasure, bool skipGrace) const
{
    // Walks backwards: despite the general name this is the previous event, while GetNeighbour
    // gives the next one.
    return WalkEvents(this, false, withinMeasure, skipGrace);
}

// ---- lyrics ----

bool CVerticalEventChunk::SetLyric(const CLyricEntry& entry, int line)
{
    if (line < 0)
        return false;
    const auto n = static_cast<std::size_t>(line);
    if (m_lyrics.size() < n + 1 && entry.empty)
        return true;  // nothing to store beyond the end
    // Tested before anything is changed, so a refused entry leaves the lyrics as they were.
    if (!CanHoldLyric(entry, line))
        return false;
    const std::size_t count = m_lyrics.size();
    if (m_lyrics.size() < n + 1)
        m_lyrics.resize(n + 1);
    m_lyrics[n] = entry;
    // An entry without text counts as empty whatever its own flag says, so it can be trimmed when
    // it stands at the end.
    m_lyrics[n].empty = entry.empty || entry.text.empty();
    if (m_lyrics[n].empty)
        TrimLyrics();
    // The measure has to recount only when the number of entries changed; replacing the text of an
    // existing line does not affect it.
    if (m_lyrics.size() != count)
        if (CMeasure* measure = GetMeasure())
            measure->UpdateLyricLineCount();
    MidiSyncMeasureChanged(GetMeasure());
    return true;
}

bool CVerticalEventChunk::CanHoldLyric(const CLyricEntry& entry, int line) const
{
    if (line < 0)
        return false;
    if (entry.empty)
        return true;
    const auto n = static_cast<std::size_t>(line);
    // The record holds a one-byte count and a two-byte length: an entry that would pass either is refused.
    std::size_t bytes = kFixedRecordBytes;
    for (std::size_t i = 0; i < std::max(m_lyrics.size(), n + 1); ++i)
        bytes += i == n ? entry.RecordSize() : i < m_lyrics.size() ? m_lyrics[i].RecordSize() : 1;
    return n + 1 <= kMaxLyricEntries && bytes <= kMaxRecordBytes;
}

void CVerticalEventChunk::TrimLyrics()
{
    const std::size_t count = m_lyrics.size();
    // Only the tail is cut. An empty entry between two filled ones stays, because the index of an
    // entry is its line number and removing it would move the later lines up.
    while (!m_lyrics.empty() && m_lyrics.back().empty)
        m_lyrics.pop_back();
    if (m_lyrics.size() != count)
        if (CMeasure* measure = GetMeasure())
            measure->UpdateLyricLineCount();
}

CLyricEntry CVerticalEventChunk::GetLyric(int line) const
{
    // A line outside the stored range answers a default entry, so callers such as GetLyricWidth
    // need no range check of their own.
    if (line < 0 || static_cast<std::size_t>(line) >= m_lyrics.size())
        return {};
    return m_lyrics[static_cast<std::size_t>(line)];
}

int CVerticalEventChunk::CountLyricLines() const
{
    return static_cast<int>(std::count_if(m_lyrics.begin(), m_lyrics.end(), [](const auto& e) { return !e.empty; }));
}

std::int32_t CVerticalEventChunk::GetLyricWidth(int line) const
{
    return GetLyric(line).width;
}

void CVerticalEventChunk::SetLyricLineWithUndo(COperationTransaction& transaction, int line, const CLyricEntry& entry)
{
    // Gives the single operation a step of its own. DeleteWithUndo calls this between its own
    // Begin and End, so the steps nest.
    transaction.Begin(kSetLyricStep);
    transaction.Add(std::make_unique<COpVeLyric>(this, line, entry));
    transaction.End();
}

void CVerticalEventChunk::SetLyricWithUndo(COperationTransaction& transaction, int line, const std::string& text,
                                           char separator)
{
    SetLyricLineWithUndo(transaction, line, CLyricEntry(text, separator, static_cast<std::uint8_t>(line)));
}

// ---- visiting events ----

CVisitingVe* CVerticalEventChunk::GetVisitingEvent(std::int32_t part, bool create)
{
    if (part != kStaffPartAbove && part != kStaffPartBelow)
        return nullptr;
    // An existing visiting event is returned in either case. Without `create` the answer stays
    // null, and no links record is allocated just for asking.
    if (CVisitingVe** slot = VisitingSlot(part); (slot && *slot) || !create)
        return slot ? *slot : nullptr;
    CMeasure* measure = GetMeasure();
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system || !measure->GetStaff())
        return nullptr;
    CMeasure* other = part == kStaffPartAbove ? system->GetMeasureAbove(measure, false)
                                              : system->GetMeasureBelow(measure, false);
    CPart* owner = measure->GetPart();
    CScore* score = owner ? owner->GetScore() : nullptr;
    // All conditions are checked before an id is drawn, so a neighbouring staff or score that is
    // missing costs no id.
    if (!other || !score)
        return nullptr;
    // fetch_add answers the value before the addition, so 1 is added again: with the counter at 41
    // the new id is 42 and the counter stands at 42. Being atomic, two callers cannot draw the
    // same id.
    const std::uint32_t id = score->GetIdCounter().fetch_add(1) + 1;
    auto* made = new CVisitingVe(id, this, part);
    // Positioned before it is added, so the other measure receives it already in this event's
    // column. From AddChunk on that measure holds it, and this event keeps a plain pointer.
    made->SetPosition(GetPosition());
    other->AddChunk(made);
    (part == kStaffPartAbove ? Rare().visitingAbove : Rare().visitingBelow) = made;
    other->UpdateClefChain();
    return made;
}

void CVerticalEventChunk::ForgetVisitingEvent(const CVisitingVe* visiting)
{
    // Both links are compared with the pointer, because the visiting event does not say on which
    // side it stands. An unknown one changes nothing.
    if (!m_rare)
        return;
    if (m_rare->visitingAbove == visiting)
        m_rare->visitingAbove = nullptr;
    if (m_rare->visitingBelow == visiting)
        m_rare->visitingBelow = nullptr;
}

void* CVerticalEventChunk::CRareLinks::operator new(std::size_t size)
{
    // make_unique and the unique_ptr's deletion both pass through this pair of operators. They
    // must stay together: memory from the arena has to go back to it, with the size it was asked
    // for.
    return CObjectArena::Allocate(size);
}

void CVerticalEventChunk::CRareLinks::operator delete(void* memory, std::size_t size) noexcept
{
    CObjectArena::Free(memory, size);
}

CVerticalEventChunk::CRareLinks& CVerticalEventChunk::Rare()
{
    // Made at first need, so an event without visitors or pending children carries just one null
    // pointer for all of them.
    if (!m_rare)
        m_rare = std::make_unique<CRareLinks>();
    return *m_rare;
}

CVisitingVe** CVerticalEventChunk::VisitingSlot(std::int32_t part) const
{
    if (!m_rare)
        return nullptr;
    // Every part other than the one above is answered with the slot below, so callers must rule
    // out the own staff first, as GetVisitingEvent does. The address points into the links record
    // and ends with it.
    return part == kStaffPartAbove ? &m_rare->visitingAbove : &m_rare->visitingBelow;
}

// ---- selection ----

void CVerticalEventChunk::Deselect()
{
    for (auto& voice : m_voices) {
        if (voice)
            voice->Deselect();
    }
    if (m_arpeggio)
        m_arpeggio->Deselect();
    CVeBaseChunk::Deselect();
}

void CVerticalEventChunk::SetCopySelected(bool copySelected)
{
    CVeBaseChunk::SetCopySelected(copySelected);
    for (auto& voice : m_voices) {
        if (voice)
            voice->SetCopySelected(copySelected);
    }
    if (m_arpeggio)
        m_arpeggio->SetCopySelected(copySelected);
}

bool CVerticalEventChunk::CopySelectionState()
{
    bool any = false;
    for (auto& voice : m_voices) {
        if (voice && voice->CopySelectionState())
            any = true;
    }
    // The arpeggio copies its state but does not count: the event becomes copy-selected, and the
    // answer true, only through a voice.
    if (m_arpeggio)
        m_arpeggio->CopySelectionState();
    CVeBaseChunk::SetCopySelected(any);
    return any;
}

// Marks the chunks in the listed slots. Listed slots that are empty are passed over, and with
// `clearOthers` the remaining chunks lose their mark.
void CVerticalEventChunk::SetCopySelectedVoices(const std::vector<int>& occupied, bool clearOthers)
{
    bool any = false;
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        CDurationChunk* chunk = GetVoiceChunk(slot);
        if (!chunk)
            continue;
        if (std::find(occupied.begin(), occupied.end(), slot) != occupied.end()) {
            chunk->SetCopySelected(true);
            any = true;
        } else if (clearOthers) {
            chunk->SetCopySelected(false);
        }
    }
    // The event's own mark is only ever raised here; when no listed slot was occupied it stays as
    // it was.
    if (any)
        CVeBaseChunk::SetCopySelected(true);
}

bool CVerticalEventChunk::IsSelectedOfKind(std::uint32_t tag) const
{
    return std::any_of(m_voices.begin(), m_voices.end(), [tag](const auto& voice) {
        // A tag of 0 accepts stems and rests alike.
        return voice && (tag == 0 || voice->GetTag() == tag) && voice->IsSelected();
    });
}

CScoreObject* CVerticalEventChunk::FindChildById(std::uint32_t id) const
{
    for (const auto& voice : m_voices) {
        if (voice && voice->GetId() == id)
            return voice.get();
    }
    if (m_arpeggio && m_arpeggio->GetId() == id)
        return m_arpeggio.get();
    return nullptr;
}

void CVerticalEventChunk::Collect(CScoreObjectList& list)
{
    for (auto& voice : m_voices) {
        if (voice)
            voice->Collect(list);
    }
    // The event follows its voices in the list, so whoever works through it from the front meets
    // the children before their owner.
    list.push_back(this);
}

// ---- arpeggio ----

bool CVerticalEventChunk::LinesUpWith(const CVerticalEventChunk& other) const
{
    const CMeasure* own = GetMeasure();
    const CMeasure* theirs = other.GetMeasure();
    // Sharing a measure is not required, only a system and a time, so events on different staves
    // can line up. An event outside a measure or system lines up with nothing, not even itself.
    return own && theirs && own->GetSystem() && own->GetSystem() == theirs->GetSystem() &&
           GetTimePosition() == other.GetTimePosition();
}

CArpeggioChunk* CVerticalEventChunk::GetArpeggio() const
{
    return dynamic_cast<CArpeggioChunk*>(m_arpeggio.get());
}

void CVerticalEventChunk::SetArpeggio(std::unique_ptr<CChunk> arpeggio)
{
    if (arpeggio.get() != m_arpeggio.get())
        m_arpeggio = std::move(arpeggio);
}

// ---- deleting ----

bool CVerticalEventChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteEventStep);
    // The contents go first and the event last, all in one step, so undoing in reverse order
    // brings the event back before its voices return to it.
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (CDurationChunk* chunk = GetVoiceChunk(slot))
            chunk->DeleteWithUndo(transaction);
    }
    // These operations serve undo alone: they note the grace flag and the lyric lines while the
    // event still has them. Without recording they would be wasted work just before the event
    // goes.
    if (transaction.RecordsUndo()) {
        SetGraceWithUndo(transaction, false);
        for (int line = 0; line < GetLyricEntryCount(); ++line)
            SetLyricLineWithUndo(transaction, line, GetLyric(line));
    }
    if (m_arpeggio)
        m_arpeggio->DeleteWithUndo(transaction);
    CMeasureChunk::DeleteWithUndo(transaction);
    transaction.End();
    return true;
}

int CVerticalEventChunk::DeleteSelectedParts(COperationTransaction& transaction)
{
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        CDurationChunk* chunk = GetVoiceChunk(slot);
        if (chunk && chunk->IsSelected())
            chunk->DeleteWithUndo(transaction);
    }
    if (m_arpeggio && m_arpeggio->IsSelected())
        m_arpeggio->DeleteWithUndo(transaction);
    // Answers the lowest slot still occupied. When none is left the whole event is deleted, even
    // if an unselected arpeggio remained, and -1 tells the caller so.
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (GetVoiceChunk(slot))
            return slot;
    }
    DeleteWithUndo(transaction);
    return -1;
}

bool CVerticalEventChunk::RemoveIfEmpty(CScoreObjectList* removed)
{
    // Only voices count: an event left with just lyrics or an arpeggio is removed as well. The
    // answer is also true when the event was in no measure and there was nothing to detach from.
    if (HasVoices())
        return false;
    if (CMeasure* measure = GetMeasure())
        DetachFromMeasure(measure, removed == nullptr, removed);
    return true;
}

bool CVerticalEventChunk::DetachFromMeasure(CMeasure* measure, bool remove, CScoreObjectList* removed)
{
    if (!measure || measure != GetMeasure())
        return false;
    // The visiting events belong to the neighbouring measures' layout of this event: they go with it.
    for (CVisitingVe** visiting : {VisitingSlot(kStaffPartAbove), VisitingSlot(kStaffPartBelow)}) {
        // The link is cleared before the visiting event is told, so a call coming back from it
        // finds no trace of it here.
        if (CVisitingVe* made = visiting ? *visiting : nullptr) {
            *visiting = nullptr;
            made->ForgetHost();
            // A visiting event in a measure is removed through that measure's list; one in no
            // measure has no other owner and is deleted directly.
            if (CMeasure* other = made->GetMeasure())
                made->DetachFromMeasure(other, true, nullptr);
            else
                delete made;
        }
    }
    return CMeasureChunk::DetachFromMeasure(measure, remove, removed);
}

// ---- tools, layout, drawing ----

bool CVerticalEventChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                                      const CLayoutRect&) const
{
    // An odd `extra` refuses every tool, before the mode is looked at.
    if (extra & 1)
        return false;
    if (modeFlags & 0x10) {
        if (toolId == 16526 || toolId == 16527 || toolId == 16552)
            return true;
        if (toolId == 16530) {
            const CMeasure* measure = GetMeasure();
            const bool ossia = measure && measure->GetStaff() && !measure->GetStaff()->IsMainStaff();
            return !m_grace && !ossia;
        }
        // Both ranges below add a voice and so need a free slot. A grace event takes only the
        // middle three tools of the first range and none of the second.
        const bool free = GetFreeVoiceSlot() >= 0;
        if (toolId >= 16400 && toolId <= 16408)
            return free && (!m_grace || (toolId >= 16404 && toolId <= 16406));
        if (toolId >= 16422 && toolId <= 16430)
            return free && !m_grace;
        return false;
    }
    if (modeFlags & 0x1000)
        return true;
    return (modeFlags & 0x2000) != 0;
}

void CVerticalEventChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    const std::int32_t upper = pool.Allocate();
    pool[upper].Bind(rect.refX, 0x801200, CEditHandle::kHorizontal, this, 0);
    const std::int32_t lower = pool.Allocate();
    pool[lower].Bind(rect.refX, 0x7FF600, CEditHandle::kHorizontal, this, 0);
    // The two handles sit at the same x, one high and one low, and are paired so that they act as
    // one. They are kept as pool indexes and looked up at each use, so no reference is held across
    // the second Allocate.
    pool[upper].PairWith(lower);
    list.push_back(upper);
    list.push_back(lower);
}

void CVerticalEventChunk::BuildLayout(const CLayoutContext& context)
{
    if (!context.pool)
        return;
    const auto x = static_cast<std::int32_t>(GetX()) + context.x;
    // The event's rectangle is allocated before those of its voices and kept as an index; the
    // reference lives only in the inner block, because the voices allocate from the same pool.
    const std::int32_t index = context.pool->Allocate();
    {
        CLayoutRect& rect = (*context.pool)[index];
        rect.staff = context.row;
        rect.flags = context.flags;
        rect.Set(this, x, 0x1000000, x + 1, 0x20FFFF00, x);
    }
    // The voices get the event's absolute x and a list of their own. That list lets their
    // rectangles be measured here before they are passed on to the caller's.
    CLayoutContext voices = context;
    voices.x = x;
    std::vector<std::int32_t> made;
    voices.list = &made;
    for (auto& voice : m_voices) {
        if (voice && (!voice->IsHidden() || (context.viewFlags & CLayoutContext::kShowHidden)))
            voice->BuildLayout(voices);
    }
    if (CArpeggioChunk* arpeggio = GetArpeggio())
        arpeggio->BuildLayout(voices, x);
    CLayoutRect& rect = (*context.pool)[index];  // the pool may have grown
    // The main rectangles of the voices widen the event's.
    for (std::int32_t member : made) {
        const CLayoutRect& own = (*context.pool)[member];
        if (own.flags == 0) {
            rect.x1 = std::min(rect.x1, own.x1);
            rect.y1 = std::min(rect.y1, own.y1);
            rect.x2 = std::max(rect.x2, own.x2);
            rect.y2 = std::max(rect.y2, own.y2);
        }
    }
    // The children's rectangles enter the list ahead of the event's own, which is added last.
    if (context.list)
        context.list->insert(context.list->end(), made.begin(), made.end());
    rect.x1 -= 1;
    rect.y1 -= 1;
    rect.x2 += 1;
    rect.y2 += 1;
    // Ensures a minimum width, half as large for a grace event: a head width of 16 gives 18 for a
    // normal event and 9 for a grace one. The rectangle is widened to the right only.
    const std::int32_t minimum = m_grace ? context.headWidth * 9 / 16 : context.headWidth * 9 / 8;
    rect.x2 = std::max(rect.x2, rect.x1 + minimum);
    if (context.list)
        context.list->push_back(index);
}

void CVerticalEventChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra)
{
    if ((extra & 0xFF) == 0)
        return;
    // Flag 0x04 on the event is passed to the voices together with 0x10; they get the other flags
    // as they are.
    const std::uint32_t voiceFlags = (flags & 0x04) ? (flags | 0x10) : flags;
    for (auto& voice : m_voices) {
        CLayoutRectPool* pool = voice ? voice->GetLayoutRectPool() : nullptr;
        if (!pool)
            continue;
        for (std::int32_t index : voice->GetLayoutRects()) {
            // The indexes are stored in the voice and the pool is separate, so an index outside
            // its capacity is skipped instead of being read.
            if (index < 0 || index >= pool->Capacity())
                continue;
            CLayoutRect& own = (*pool)[index];
            // A voice can have rectangles on several staves. Only those on the staff of the given
            // rectangle are drawn, so each call covers its own staff and no part is drawn twice.
            if (own.staff == rect.staff)
                voice->Draw(painter, own, voiceFlags, extra);
        }
    }
}

void CVerticalEventChunk::DrawLedgerLines(CScorePainter& painter, int staffOffset)
{
    for (auto& voice : m_voices) {
        if (voice)
            voice->DrawLedgerLines(painter, staffOffset);
    }
}

void CVerticalEventChunk::UpdateAccidentals(TAlterations& state)
{
    // A copy is needed because the stems change `state` in place. They do so in slot order, each
    // starting from what the previous one left, and the final state goes on to the measure's next
    // event.
    const TAlterations before = state;
    for (auto& voice : m_voices) {
        if (CStemChunk* stem = voice ? voice->AsStem() : nullptr)
            stem->ApplyOwnAccidentals(state);
    }
    SetAccidentals(before, state);
}

// ---- placement ----

bool CVerticalEventChunk::KeepsSpacingAt(std::int32_t position, std::int32_t* alternative) const
{
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return true;
    const std::int32_t w = measure->GetWidthAsPosition();
    // The gap to keep is one and a quarter times the measured width. With w = 400 it is 500, so
    // next to an event at 3000 a move to 2600 is refused and 2500 is proposed.
    const std::int32_t g = w + w / 4;
    // Only the neighbour on the side of the move is tested. Staying in place always passes, even
    // when the event already stands closer than the gap.
    if (position > GetPosition()) {
        if (const CMeasureChunk* next = measure->GetNextVerticalEvent(this); next && next->GetPosition() - g < position) {
            if (alternative)
                *alternative = next->GetPosition() - g;
            return false;
        }
    } else if (position < GetPosition()) {
        if (const CMeasureChunk* previous = measure->GetPrevVerticalEvent(this);
            previous && previous->GetPosition() + g > position) {
            if (alternative)
                *alternative = previous->GetPosition() + g;
            return false;
        }
    }
    return true;
}

bool CVerticalEventChunk::CanPlaceAt(std::int32_t position, std::int32_t* alternative) const
{
    // Starts as the requested position, since KeepsSpacingAt writes to it only on refusal.
    std::int32_t proposal = position;
    const bool spaced = KeepsSpacingAt(position, &proposal);
    const CArpeggioChunk* arpeggio = GetArpeggio();
    if (!arpeggio) {
        if (!spaced && alternative)
            *alternative = proposal;
        return spaced;
    }
    // With an arpeggio the whole chain must accept the position too. If the spacing is fine but
    // the chain refuses, the only proposal left is to stay.
    if (spaced) {
        if (arpeggio->ChainAcceptsPosition(position, true, true))
            return true;
        if (alternative)
            *alternative = GetPosition();
        return false;
    }
    // The position proposed for the spacing is offered only when the chain accepts it as well;
    // otherwise the present position is. The answer is false either way, as the requested position
    // did not fit.
    if (alternative)
        *alternative = arpeggio->ChainAcceptsPosition(proposal, true, true) ? proposal : GetPosition();
    return false;
}

void CVerticalEventChunk::SetPosition(std::int32_t position)
{
    CVeBaseChunk::SetPosition(position);
    // The voices were laid out for the old position, so each lays its owner out again.
    for (auto& voice : m_voices) {
        if (voice)
            voice->RelayoutOwner();
    }
}

void CVerticalEventChunk::MoveWithUndo(COperationTransaction& transaction, std::int32_t position)
{
    // The objects anchored here come along first, so that none is left on the other side of the event.
    MoveBeginMarkers(transaction, position - 1, false, false);
    // Begin markers go one unit before the new position and end markers one unit after it: for a
    // move to 1000 that is 999 and 1001.
    MoveEndMarkers(transaction, position + 1, false, false);
    // With an arpeggio the chain takes over the move, so that the events joined by it stay in one
    // column.
    if (CArpeggioChunk* arpeggio = GetArpeggio())
        arpeggio->MoveChainWithUndo(transaction, position, true, true);
    else
        MoveWithVisitors(transaction, position);
}

void CVerticalEventChunk::MoveWithVisitors(COperationTransaction& transaction, std::int32_t position)
{
    // Calls the base class directly. Going through MoveWithUndo would enter the arpeggio chain
    // again.
    CMeasureChunk::MoveWithUndo(transaction, position);
    for (std::int32_t part : {kStaffPartBelow, kStaffPartAbove}) {
        if (CVisitingVe** visiting = VisitingSlot(part); visiting && *visiting)
            (*visiting)->MoveWithUndo(transaction, position);
    }
}

// ---- pasting ----

std::uint32_t CVerticalEventChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                             const CPasteOptions& options)
{
    // Computed in 64 bits, because the offset could carry a 32-bit sum past its range.
    std::int64_t position = static_cast<std::int64_t>(GetPosition()) + options.offset;
    // A position past the measure runs on into the following ones: one width plus 300 becomes 300
    // in the next measure. Exactly one width stays where it is. When the staff ends first, nothing
    // is pasted and the answer is 0.
    while (measure && position > kMeasureWidth) {
        measure = measure->GetNextMeasure();
        position -= kMeasureWidth;
    }
    if (!measure)
        return 0;
    const auto at = static_cast<std::int32_t>(position);
    // Searched before the copy is made; afterwards the copy itself would be the nearest event.
    auto* nearest = dynamic_cast<CVerticalEventChunk*>(measure->FindNearestVerticalEvent(at, 0));
    CVerticalEventChunk* copy = CreateVerticalEventWithUndo(transaction, measure, at);
    if (!copy)
        return 0;
    const std::uint32_t id = copy->GetId();
    // Entered before the children are pasted, so that they can find the new event under the old
    // id.
    map[GetId()] = id;
    copy->SetGraceWithUndo(transaction, m_grace);
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (CDurationChunk* chunk = GetVoiceChunk(slot))
            chunk->PasteCopy(copy, slot, transaction, map);
    }
    for (int line = 0; line < GetLyricEntryCount(); ++line)
        copy->SetLyricLineWithUndo(transaction, line, GetLyric(line));
    // The copy joins an event closer than the measured width, provided both are grace events or
    // neither is.
    if (nearest && nearest->IsGrace() == m_grace &&
        std::abs(static_cast<std::int64_t>(nearest->GetPosition()) - at) < measure->GetWidthAsPosition()) {
        copy->MergeInto(transaction, *nearest);
        // When every voice found room in the neighbour, the empty copy is deleted and its map
        // entry removed, so that nothing refers to it. If a chunk had to stay, because of a full
        // target or a shared beam, the copy is kept and its id returned.
        if (!copy->HasVoices()) {
            map.erase(GetId());
            copy->DeleteWithUndo(transaction);
            return 0;
        }
    }
    return id;
}

// ---- record ----

void CVerticalEventChunk::PrepareLinks()
{
    CVeBaseChunk::PrepareLinks();
    // Three rows are needed so that index 2 exists when Read and Link look at it.
    EnsurePendingRows(kChildRow + 1);
}

void CVerticalEventChunk::Read(CEnfReader& reader)
{
    CVeBaseChunk::Read(reader);
    m_grace = reader.ReadU8() != 0;
    if (GetPendingLinks()[kChildRow].empty()) {
        // WriteBody puts 0 for an empty slot or a missing arpeggio, so five ids are present
        // whatever the event holds.
        for (std::size_t i = 0; i <= kArpeggioEntry; ++i)
            AddPendingLink(kChildRow, reader.ReadU32());
    }
    const std::uint8_t count = reader.ReadU8();
    m_lyrics.clear();
    // Stops at the first failure, so a truncated record does not add up to 255 entries from a
    // reader that has run dry.
    for (std::uint8_t i = 0; i < count && !reader.HasFailed(); ++i) {
        CLyricEntry entry;
        entry.Read(reader);
        m_lyrics.push_back(entry);
    }
}

void CVerticalEventChunk::Link(CScoreObject* object)
{
    CVeBaseChunk::Link(object);
    const auto& rows = GetPendingLinks();
    // Without a complete row of ids there is nothing to match, and indexing it would read past its
    // end.
    if (rows.size() <= kChildRow || rows[kChildRow].size() <= kArpeggioEntry)
        return;
    const CLinkRow ids = rows[kChildRow];
    const std::uint32_t tag = object->GetTag();
    if (tag == kArpeggio && ids[kArpeggioEntry] == object->GetId()) {
        // Only a plain pointer is kept for now; the loader still owns the object until
        // AdoptLoadedChildren takes it.
        Rare().pendingArpeggio = dynamic_cast<CChunk*>(object);
    } else if (tag == kStem || tag == kRest) {
        for (std::size_t slot = 0; slot < kVoiceSlots; ++slot) {
            // No break: the id is compared with all four slots, so one named twice becomes pending
            // in both. The second is then found out when the children are adopted.
            if (ids[slot] == object->GetId())
                Rare().pendingVoices[slot] = object->AsDuration();
        }
    }
}

bool CVerticalEventChunk::AdoptLoadedChildren(CLoadedIndex& loaded)
{
    // No links record means that Link matched nothing, so there is nothing to adopt.
    if (!m_rare)
        return true;
    // Turns false at the first child that cannot be taken, but the loop goes on, so that the
    // remaining children still get their owner. For the same reason the call for a stem's notes
    // stands before `whole` in its condition.
    bool whole = true;
    for (std::size_t slot = 0; slot < kVoiceSlots; ++slot) {
        // The pending pointer is cleared as it is read, so a second call cannot adopt the same
        // chunk again.
        CDurationChunk* chunk = std::exchange(m_rare->pendingVoices[slot], nullptr);
        if (!chunk)
            continue;
        std::unique_ptr<CDurationChunk> owned = loaded.Take(chunk);
        if (!owned || m_voices[slot]) {
            whole = false;  // named by another event as well
            continue;
        }
        owned->StoreOwner(this);
        owned->SetVoiceIndex(static_cast<int>(slot));
        m_voices[slot] = std::move(owned);
        // The stem's notes, named by its record, come along; in its slot already, the stem lays out the event's
        // columns with itself among them, once.
        whole = m_voices[slot]->AdoptLoadedChildren(loaded) && whole;
    }
    if (CChunk* arpeggio = std::exchange(m_rare->pendingArpeggio, nullptr)) {
        m_arpeggio = loaded.Take(arpeggio);
        whole = whole && m_arpeggio != nullptr;
    }
    // The record was perhaps made just for loading; without a visiting event it has no further use
    // and its memory is given back.
    if (!m_rare->visitingAbove && !m_rare->visitingBelow)
        m_rare.reset();
    return whole;
}

void CVerticalEventChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CVeBaseChunk::WriteBody(writer, mode);
    writer.WriteBool(m_grace);
    // Outside mode 0 only copy-selected voices are named; the others are written as 0, which keeps
    // every id in its slot.
    for (const auto& voice : m_voices)
        writer.WriteU32(voice && (mode == 0 || voice->IsCopySelected()) ? voice->GetId() : 0);
    writer.WriteU32(m_arpeggio ? m_arpeggio->GetId() : 0);
    // Count and loop use the same limit of 255, so the number written always agrees with the
    // entries that follow it.
    writer.WriteU8(static_cast<std::uint8_t>(std::min(m_lyrics.size(), kMaxLyricEntries)));
    for (std::size_t i = 0; i < m_lyrics.size() && i < kMaxLyricEntries; ++i)
        m_lyrics[i].Write(writer);
}

void CVerticalEventChunk::SaveChildren(CEnfWriter& writer, int mode) const
{
    for (const auto& voice : m_voices) {
        // Must match the condition in WriteBody: a voice named there without a record here could
        // not be linked on reading.
        if (voice && (mode == 0 || voice->IsCopySelected()))
            voice->SaveRecord(writer, mode);
    }
    if (m_arpeggio && (mode == 0 || m_arpeggio->IsCopySelected()))
        m_arpeggio->SaveRecord(writer, mode);
}

// ---- creation ----

CVerticalEventChunk* CreateVerticalEventWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                                 std::int32_t position)
{
    if (!measure)
        return nullptr;
    const std::uint32_t id = transaction.NewObjectId();
    // While undo is recorded the event is made by the operation, otherwise directly. Both use the
    // same id, so the lookup below finds the event in either case and answers null when it was not
    // made.
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, kTag, position, id, 0));
    else
        CreateMeasureChunk(kTag, id, measure, position, 0);
    return dynamic_cast<CVerticalEventChunk*>(measure->FindChunkById(id));
}

std::int32_t CVerticalEventChunk::GetMaxStemTop() const
{
    std::int32_t top = std::numeric_limits<std::int32_t>::min();
    for (const auto& voice : m_voices) {
        if (const auto* stem = dynamic_cast<const CStemChunk*>(voice.get()))
            top = std::max(top, stem->GetTopWord(false));
    }
    // The starting value is still there when the event has no stem; 0 is answered then.
    return top == std::numeric_limits<std::int32_t>::min() ? 0 : top;
}

std::int32_t CVerticalEventChunk::GetMinStemBottom() const
{
    std::int32_t bottom = std::numeric_limits<std::int32_t>::max();
    for (const auto& voice : m_voices) {
        if (const auto* stem = dynamic_cast<const CStemChunk*>(voice.get()))
            bottom = std::min(bottom, stem->GetBottomWord(false));
    }
    return bottom;
}

void CVerticalEventChunk::LayoutColumns()
{
    // While a scope is active the event is queued once, however many changes follow, and remembers
    // its place in the queue. This saves building the grid for each voice added.
    if (CDeferredEventColumns::Active()) {
        if (m_columnsWaitAt == kNotWaiting)
            m_columnsWaitAt = CDeferredEventColumns::Defer(this);
        return;
    }
    // Still queued although no scope is active: the event leaves the queue before the grid is
    // built, so the same work is not done twice.
    if (m_columnsWaitAt != kNotWaiting)
        CDeferredEventColumns::Forget(this, std::exchange(m_columnsWaitAt, kNotWaiting));
    CEventColumnGrid grid(*this);
    grid.Run();
}

void CVerticalEventChunk::EnsureColumns()
{
    if (m_columnsWaitAt == kNotWaiting)
        return;
    // For callers that need the columns now: it builds the grid even while a scope is active and
    // takes the event off the queue. An event that is not waiting is already up to date and costs
    // nothing.
    CDeferredEventColumns::Forget(this, std::exchange(m_columnsWaitAt, kNotWaiting));
    CEventColumnGrid grid(*this);
    grid.Run();
}
