#include "score/VoicePermutation.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <span>
#include <utility>

#include "notation/BeamChunkData.h"
#include "notation/DurationChunk.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "notation/VerticalEventChunk.h"

namespace {
constexpr int kSlots = CVerticalEventChunk::kVoiceSlots;
constexpr std::int64_t kEmptySlotCost = 10000000;

// The voice a stem is bound to by a beam or tremolo it belongs to without being its first member; -1 when none.
template <typename Group>
int GroupVoice(const Group* group, const CStemChunk* stem)
{
    return group && group->GetFirstStem() != stem ? group->GetVoice() : -1;
}

// The earlier stem that every tied note of `stem` comes from, when all the ties of that stem lead to `stem`;
// null otherwise.
const CStemChunk* TiedFromStem(const CStemChunk& stem)
{
    const CStemChunk* from = nullptr;
    for (int n = 0; n < stem.GetNoteCount(); ++n) {
        const CTieChunkData* tie = stem.GetNote(n)->GetTieIn();
        if (!tie)
            continue;
        const CNoteChunk* start = tie->GetBeginNote();
        const CStemChunk* source = start ? start->GetStem() : nullptr;
        if (!source || (from && source != from))
            return nullptr;
        from = source;
    }
    if (!from)
        return nullptr;
    for (int n = 0; n < from->GetNoteCount(); ++n) {
        const CTieChunkData* tie = from->GetNote(n)->GetTieOut();
        if (!tie)
            continue;
        const CNoteChunk* end = tie->GetEndNote();
        if (!end || end->GetStem() != &stem)
            return nullptr;
    }
    return from;
}

// The slots the chunk may stand in, as bits 0..3: its fixed voice, the voice of its beam or tremolo, the voice of
// the stem its ties come from. Read once for the four slots.
unsigned AllowedSlots(const CDurationChunk& chunk)
{
    std::array<int, 4> bound{chunk.GetPermanentVoice(), -1, -1, -1};
    if (const CStemChunk* stem = chunk.AsStem()) {
        bound[1] = GroupVoice(stem->GetBeam(), stem);
        bound[2] = GroupVoice(stem->GetTremolo(), stem);
        if (const CStemChunk* from = TiedFromStem(*stem)) {
            if (from->GetVoice() == -1)
                return 0;  // tied from a stem in no slot: no slot continues it
            bound[3] = from->GetVoice();
        }
    }
    unsigned allowed = 0;
    for (int i = 0; i < kSlots; ++i) {
        if (std::all_of(bound.begin(), bound.end(), [i](int voice) { return voice == -1 || voice == i; }))
            allowed |= 1u << i;
    }
    return allowed;
}

}  // namespace

// ---- one assignment ----

void CVoicesStruct::SetSlot(int i, CDurationChunk* chunk, bool graceEvent)
{
    const auto k = static_cast<std::size_t>(i);
    m_occupied[k] = chunk != nullptr;
    if (!chunk)
        return;
    TVoiceSlot* slot = &m_slots[k];
    *slot = TVoiceSlot{};
    slot->low = chunk->GetLowestWord();
    slot->high = chunk->GetHighestWord();
    slot->start = chunk->GetTime();
    slot->end = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{slot->start} + chunk->GetDurationTicks(true), INT32_MAX));
    slot->chunk = chunk;
    const CStemChunk* stem = chunk->AsStem();
    if (stem && !graceEvent && stem->GetDurationCode() >= 3)
        slot->direction = stem->GetStemLength() > 0 ? 1 : -1;
}

void CVoicesStruct::CountSlots()
{
    m_count = static_cast<int>(std::count(m_occupied.begin(), m_occupied.end(), true));
}

void CVoicesStruct::Fill(const CVerticalEventChunk* event, const TPermutation* permutation)
{
    m_event = event;
    m_permutation = permutation ? *permutation : TPermutation{0, 1, 2, 3};
    for (int i = 0; i < kSlots; ++i) {
        const int from = m_permutation[static_cast<std::size_t>(i)];
        CDurationChunk* chunk = event && from >= 0 && from < kSlots ? event->GetVoiceChunk(from) : nullptr;
        SetSlot(i, chunk, event && event->IsGrace());
    }
    CountSlots();
}

void CVoicesStruct::FillPermuted(const CVoicesStruct& identity, const TPermutation& permutation)
{
    m_event = identity.m_event;
    m_permutation = permutation;
    for (int i = 0; i < kSlots; ++i) {
        const int from = m_permutation[static_cast<std::size_t>(i)];
        const TVoiceSlot* source = from >= 0 && from < kSlots ? identity.GetSlot(from) : nullptr;
        m_occupied[static_cast<std::size_t>(i)] = source != nullptr;
        if (source)
            m_slots[static_cast<std::size_t>(i)] = *source;
    }
    CountSlots();
}

void CVoicesStruct::FillFromFollowingEvent(const CVerticalEventChunk* event)
{
    Fill(event ? event->GetNeighbour(false, false) : nullptr, nullptr);
}

void CVoicesStruct::FillFromPreviousEvents(const CVerticalEventChunk* event)
{
    std::vector<CVerticalEventChunk*> earlier;
    for (CVerticalEventChunk* e = event ? event->GetNeighbourEvent(true, true) : nullptr; e;
         e = e->GetNeighbourEvent(true, true))
        earlier.push_back(e);
    std::reverse(earlier.begin(), earlier.end());
    FillFromEarlierEvents(event, earlier);
}

void CVoicesStruct::FillFromEarlierEvents(const CVerticalEventChunk* event,
                                          std::span<CVerticalEventChunk* const> earlier)
{
    const CVerticalEventChunk* previous = earlier.empty() ? nullptr : earlier.back();
    Fill(previous, nullptr);
    if (previous) {
        const std::int64_t at = previous->GetTimePosition();
        // Nearest first; once every slot holds a chunk, no earlier event changes anything.
        const auto allOccupied = [this] { return std::all_of(m_occupied.begin(), m_occupied.end(), std::identity()); };
        for (auto e = earlier.rbegin() + 1; e != earlier.rend() && !allOccupied(); ++e) {
            const CVerticalEventChunk* older = *e;
            for (int i = 0; i < kSlots; ++i) {
                CDurationChunk* chunk = older->GetVoiceChunk(i);
                if (GetSlot(i) || !chunk)
                    continue;
                if (std::int64_t{chunk->GetTime()} + chunk->GetDurationTicks(false) > at)
                    SetSlot(i, chunk, false);
            }
        }
        CountSlots();
    }
    RankSlots((event ? event->CountVoices(false) : 0) - 1);
}

void CVoicesStruct::RankSlots(int shift)
{
    std::array<std::int32_t, kSlots> ends{};
    for (int i = 0; i < kSlots; ++i)
        ends[static_cast<std::size_t>(i)] = GetSlot(i) ? GetSlot(i)->end : -1;
    std::array<std::int32_t, kSlots> sorted = ends;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kSlots; ++i) {
        if (!m_occupied[static_cast<std::size_t>(i)])
            continue;
        TVoiceSlot* slot = &m_slots[static_cast<std::size_t>(i)];
        const auto place = std::lower_bound(sorted.begin(), sorted.end(), slot->end) - sorted.begin();
        slot->rank = std::max(0, static_cast<int>(place) - shift);
    }
}

// ---- the computation ----

void TVoicePermutation::ReadSlots(const CVerticalEventChunk* event, CVoicesStruct& identity, TStandTable& mayStand)
{
    identity.Fill(event, nullptr);
    for (int from = 0; from < kSlots; ++from) {
        const TVoiceSlot* slot = identity.GetSlot(from);
        const unsigned allowed = slot ? AllowedSlots(*slot->chunk) : 0xFu;
        for (int i = 0; i < kSlots; ++i)
            mayStand[static_cast<std::size_t>(from)][static_cast<std::size_t>(i)] = (allowed >> i) & 1u;
    }
}

void TVoicePermutation::AddPermuted(const CVoicesStruct& identity, const TStandTable& mayStand,
                                    const TPermutation& permutation)
{
    // What the permutation puts into each slot, read from the identity before anything is copied: every event is
    // weighed whenever its measure is refreshed, and most of the 24 permutations of an event with few voices
    // repeat a kept assignment or put a chunk where it may not stand. An assignment is told apart by its chunk in
    // each slot; the event holds each chunk in one slot, so the slot it comes from (or none) stands for it, and
    // the four make a key.
    unsigned key = 0;
    for (int i = 0; i < kSlots; ++i) {
        const int from = permutation[static_cast<std::size_t>(i)];
        const TVoiceSlot* source = from >= 0 && from < kSlots ? identity.GetSlot(from) : nullptr;
        if (source && !mayStand[static_cast<std::size_t>(from)][static_cast<std::size_t>(i)])
            return;
        key = key * (kSlots + 1) + static_cast<unsigned>(source ? from : kSlots);
    }
    const std::pair<const CVerticalEventChunk*, unsigned> kept{identity.GetEvent(), key};
    const auto keys = m_keys.Get();
    if (std::find(keys.begin(), keys.end(), kept) != keys.end())
        return;
    m_keys.Append(kept);
    CVoicesStruct assignment;
    assignment.FillPermuted(identity, permutation);
    m_valid.Append(assignment);
}

void TVoicePermutation::AddCandidate(const CVerticalEventChunk* event, const TPermutation& permutation)
{
    CVoicesStruct identity;
    TStandTable mayStand{};
    ReadSlots(event, identity, mayStand);
    AddPermuted(identity, mayStand, permutation);
}

void TVoicePermutation::AddAllCandidates(const CVerticalEventChunk* event)
{
    CVoicesStruct identity;
    TStandTable mayStand{};
    ReadSlots(event, identity, mayStand);
    AddAllCandidates(identity, mayStand);
}

namespace {
// The 24 permutations of four slots in lexicographic order.
constexpr std::array<std::array<int, kSlots>, 24> kAllPermutations = [] {
    std::array<std::array<int, kSlots>, 24> all{};
    std::array<int, kSlots> permutation{0, 1, 2, 3};
    for (auto& entry : all) {
        entry = permutation;
        std::next_permutation(permutation.begin(), permutation.end());
    }
    return all;
}();

// In lexicographic order an assignment first comes with the empty slots taken in increasing order; the
// permutations that only reorder those repeat it. For each set of occupied slots (bit i for slot i), the
// permutations that come first for their assignment (bit k for the k-th of kAllPermutations).
constexpr std::array<std::uint32_t, 1u << kSlots> kFirstOfTheirAssignment = [] {
    std::array<std::uint32_t, 1u << kSlots> table{};
    for (unsigned occupied = 0; occupied < table.size(); ++occupied) {
        for (std::size_t k = 0; k < kAllPermutations.size(); ++k) {
            int lastEmpty = -1;
            bool first = true;
            for (const int from : kAllPermutations[k]) {
                if ((occupied >> from) & 1u)
                    continue;
                first = first && from > lastEmpty;
                lastEmpty = from;
            }
            if (first)
                table[occupied] |= 1u << k;
        }
    }
    return table;
}();
}  // namespace

void TVoicePermutation::AddAllCandidates(const CVoicesStruct& identity, const TStandTable& mayStand)
{
    // With nothing kept before, only the first permutation of each assignment is tried: the same assignments in
    // the same order, each once.
    unsigned occupied = 0;
    for (int i = 0; i < kSlots; ++i)
        occupied |= identity.GetSlot(i) ? 1u << i : 0u;
    const std::uint32_t tried = m_valid.Empty() ? kFirstOfTheirAssignment[occupied] : ~0u;
    for (std::size_t k = 0; k < kAllPermutations.size(); ++k) {
        if ((tried >> k) & 1u)
            AddPermuted(identity, mayStand, kAllPermutations[k]);
    }
}

void TVoicePermutation::DefaultAssignment(const CVerticalEventChunk* event, TPermutation& out)
{
    CVoicesStruct temporary;
    temporary.Fill(event, nullptr);
    DefaultAssignment(temporary, out);
}

void TVoicePermutation::DefaultAssignment(const CVoicesStruct& temporary, TPermutation& out)
{
    std::array<const TVoiceSlot*, kSlots> voiceSlots{};
    for (int j = 0; j < kSlots; ++j) {
        voiceSlots[static_cast<std::size_t>(j)] = temporary.GetSlot(j);
        out[static_cast<std::size_t>(j)] = j;
    }
    // The slots whose chunk may move, in slot order (on the stack: every event is weighed at each refresh).
    std::array<int, kSlots> free{};
    int n = 0;
    for (int j = 0; j < kSlots; ++j) {
        const TVoiceSlot* slot = voiceSlots[static_cast<std::size_t>(j)];
        if (!slot || slot->chunk->GetPermanentVoice() == -1)
            free[static_cast<std::size_t>(n++)] = j;
    }
    for (int k = 1; k <= n - 1; ++k) {
        for (int l = n - 1; l >= k; --l) {
            const auto a = static_cast<std::size_t>(free[static_cast<std::size_t>(l)]);
            const auto b = static_cast<std::size_t>(free[static_cast<std::size_t>(l - 1)]);
            const TVoiceSlot* lower = voiceSlots[a];
            const TVoiceSlot* upper = voiceSlots[b];
            const bool exchange = lower && (!upper || lower->low > upper->low ||
                                            (lower->low == upper->low && lower->direction == 1 && upper->direction != 1));
            if (exchange) {
                std::swap(voiceSlots[a], voiceSlots[b]);
                std::swap(out[a], out[b]);
            }
        }
    }
}

std::int64_t TVoicePermutation::Cost(const CVoicesStruct& reference, const CVoicesStruct& candidate,
                                     const TPermutation& def)
{
    std::int64_t cost = 0;
    for (int i = 0; i < kSlots; ++i) {
        const TVoiceSlot* r = reference.GetSlot(i);
        const TVoiceSlot* c = candidate.GetSlot(i);
        if (r && c) {
            std::int64_t d = 0;
            if (c->low < r->high)
                d = (std::int64_t{r->high} - c->low) * (std::int64_t{r->high} - c->low);
            else if (r->low < c->high)
                d = (std::int64_t{c->high} - r->low) * (std::int64_t{c->high} - r->low);
            const std::int64_t turn = std::llabs(std::int64_t{r->direction} - c->direction);
            cost += 10 * (1000 * (turn + 10 * std::int64_t{r->rank}) + std::min<std::int64_t>(d, 999));
        } else {
            cost += kEmptySlotCost;
        }
        if (c && candidate.GetPermutation()[static_cast<std::size_t>(i)] != def[static_cast<std::size_t>(i)])
            cost += 1;
    }
    return cost;
}

int TVoicePermutation::Compute(const CVerticalEventChunk* event, TPermutation& out)
{
    if (!event->IsGrace()) {
        std::vector<CVerticalEventChunk*> earlier;
        for (CVerticalEventChunk* e = event->GetNeighbourEvent(true, true); e; e = e->GetNeighbourEvent(true, true))
            earlier.push_back(e);
        std::reverse(earlier.begin(), earlier.end());
        return ComputeAfter(event, earlier, out);
    }
    if (!event->GetNeighbour(false, false)) {
        DefaultAssignment(event, out);
        return 1;
    }
    CVoicesStruct reference;
    reference.FillFromFollowingEvent(event);
    Choose(event, reference, out);
    return 1;
}

int TVoicePermutation::ComputeAfter(const CVerticalEventChunk* event, std::span<CVerticalEventChunk* const> earlier,
                                    TPermutation& out)
{
    if (earlier.empty()) {
        DefaultAssignment(event, out);
        return 1;
    }
    CVoicesStruct reference;
    reference.FillFromEarlierEvents(event, earlier);
    Choose(event, reference, out);
    return 1;
}

void TVoicePermutation::Choose(const CVerticalEventChunk* event, const CVoicesStruct& reference, TPermutation& out)
{
    // The event's chunks are read once, for the candidates and the default assignment alike.
    CVoicesStruct identity;
    TStandTable mayStand{};
    ReadSlots(event, identity, mayStand);
    AddAllCandidates(identity, mayStand);
    DefaultAssignment(identity, out);
    const CVoicesStruct* best = nullptr;
    std::int64_t bestCost = 0;
    for (const CVoicesStruct& candidate : m_valid.Get()) {
        const std::int64_t cost = Cost(reference, candidate, out);
        if (!best || cost < bestCost) {
            best = &candidate;
            bestCost = cost;
        }
    }
    if (best)
        out = best->GetPermutation();
}
