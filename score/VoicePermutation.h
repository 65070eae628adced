#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/ShortList.h"

class CDurationChunk;
class CNoteChunk;
class CVerticalEventChunk;

// One occupied voice slot of an assignment: the chunk's lowest and highest staff position, its start and end in
// ticks, its rank among the reference's end times (-1 until ranked) and its direction (0 rest, grace or stemless,
// 1 stem up, -1 stem down). The chunk is not owned.
struct TVoiceSlot {
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t rank = -1;
    std::int32_t direction = 0;
    CDurationChunk* chunk = nullptr;  // not owned
};

// One assignment of an event's duration chunks to the four voice slots: slot i describes the chunk that the
// assignment puts into slot i, taken from the event's current slot permutation[i]. Holds its slot records.
class CVoicesStruct {
public:
    using TPermutation = std::array<int, 4>;

    // The event's chunks in the order of the permutation (the identity for null).
    void Fill(const CVerticalEventChunk* event, const TPermutation* permutation);
    // The same as Fill(event, &permutation) for the event that `identity` was filled from without a permutation:
    // the slot records are copied instead of being read from the chunks again.
    void FillPermuted(const CVoicesStruct& identity, const TPermutation& permutation);
    // The next vertical event along the staff, in its own order; all slots empty when there is none.
    void FillFromFollowingEvent(const CVerticalEventChunk* event);
    // The previous main event of the measure, with the empty slots taken from earlier main events whose chunk in
    // that slot still sounds at its time; then ranked.
    void FillFromPreviousEvents(const CVerticalEventChunk* event);
    // The same with the main events of the measure before `event` given in their order (the previous one last),
    // as a walk through the measure that weighs every event has them at hand.
    void FillFromEarlierEvents(const CVerticalEventChunk* event, std::span<CVerticalEventChunk* const> earlier);
    // Ranks the occupied slots by end time (the first equal place in ascending order), less `shift`, at least 0.
    void RankSlots(int shift);

    const TVoiceSlot* GetSlot(int i) const
    {
        const auto k = static_cast<std::size_t>(i);
        return m_occupied[k] ? &m_slots[k] : nullptr;
    }
    const TPermutation& GetPermutation() const { return m_permutation; }
    int GetCount() const { return m_count; }
    const CVerticalEventChunk* GetEvent() const { return m_event; }

private:
    void SetSlot(int i, CDurationChunk* chunk, bool graceEvent);
    void CountSlots();

    // Held in place (an assignment is made 24 times for every event): slot i is there when m_occupied[i].
    std::array<TVoiceSlot, 4> m_slots{};
    std::array<bool, 4> m_occupied{};
    TPermutation m_permutation{0, 1, 2, 3};
    int m_count = 0;
    const CVerticalEventChunk* m_event = nullptr;  // not owned
};

// The cheapest permutation of an event's voice slots, so that each voice continues the voice of the same slot in
// the neighbouring event: made on the stack for one event; owns the candidate assignments it builds.
class TVoicePermutation {
public:
    using TPermutation = CVoicesStruct::TPermutation;

    // Writes the chosen permutation (new slot i takes old slot out[i]) and answers 1.
    int Compute(const CVerticalEventChunk* event, TPermutation& out);
    // The same for a main event whose measure's main events before it are `earlier`, in their order.
    int ComputeAfter(const CVerticalEventChunk* event, std::span<CVerticalEventChunk* const> earlier,
                     TPermutation& out);
    void AddCandidate(const CVerticalEventChunk* event, const TPermutation& permutation);
    // The 24 permutations in lexicographic order.
    void AddAllCandidates(const CVerticalEventChunk* event);
    // Highest chunks first, stems up before others at equal height, empty slots last; fixed voices stay.
    static void DefaultAssignment(const CVerticalEventChunk* event, TPermutation& out);
    static std::int64_t Cost(const CVoicesStruct& reference, const CVoicesStruct& candidate, const TPermutation& def);

    std::span<const CVoicesStruct> GetValid() const { return m_valid.Get(); }

private:
    // Whether the chunk in the event's slot `from` may stand in slot i: [from][i] (true for an empty slot).
    using TStandTable = std::array<std::array<bool, 4>, 4>;
    // The slot records of the event in its own order, and what each chunk allows.
    static void ReadSlots(const CVerticalEventChunk* event, CVoicesStruct& identity, TStandTable& mayStand);
    // Keeps the assignment of the permutation unless a kept one equals it or a chunk may not stand where it goes.
    void AddPermuted(const CVoicesStruct& identity, const TStandTable& mayStand, const TPermutation& permutation);
    void AddAllCandidates(const CVoicesStruct& identity, const TStandTable& mayStand);
    static void DefaultAssignment(const CVoicesStruct& identity, TPermutation& out);
    // The cheapest candidate of the event against the reference, the default assignment when none is valid.
    void Choose(const CVerticalEventChunk* event, const CVoicesStruct& reference, TPermutation& out);

    // Held in place, room for one event's 24: an assignment is weighed for every event at each refresh of its
    // measure, and a conversion of a million events refreshes every measure many times.
    TShortList<CVoicesStruct, 24> m_valid;
    // For each kept assignment, its event and the slot each of its slots takes the chunk from (4 for none), as
    // digits of base 5: two assignments of one event are the same when these are.
    TShortList<std::pair<const CVerticalEventChunk*, unsigned>, 24> m_keys;
};
