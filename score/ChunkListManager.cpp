/*
 * Gathers notation objects of chosen kinds from a general object list into typed lists, then
 * narrows, orders and measures them. The managers share the templates below and differ in the tags
 * they collect and in how they get from an entry to its vertical event, which supplies staff,
 * system and position. Collect has to come first, since the other methods work on what m_list
 * holds at that moment; filtering and sorting may follow in either order because filtering
 * preserves order. The lists hold plain pointers and delete nothing, so the objects must outlive
 * their use here.
 */
#include "score/ChunkListManager.h"

#include <algorithm>
#include <array>
#include <limits>

#include "notation/DurationChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/System.h"
#include "core/TypeTags.h"

namespace {
// Starting value for the minimum searches, and their answer when nothing was found; test for it
// before doing arithmetic, as adding to it overflows.
constexpr std::int32_t kNoLowest = std::numeric_limits<std::int32_t>::max();

// The sort keys of an entry, compared as signed integers in order.
using TKeys = std::array<std::int64_t, 3>;

// Without a system the first key is -1, which sorts before system 0; without an event the position
// key is 0 as well. For example, an event in system 2 at position 16384 gives {2, 16384, 0}, which
// goes after {2, 8192, 0} and before {3, 0, 0}.
TKeys EventKeys(const CVerticalEventChunk* event, std::int64_t third = 0)
{
    const CMeasure* measure = event ? event->GetMeasure() : nullptr;
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    return {system ? system->GetIndex() : -1, event ? event->GetPosition() : 0, third};
}

const CStaff* StaffOf(const CVerticalEventChunk* event)
{
    const CMeasure* measure = event ? event->GetMeasure() : nullptr;
    return measure ? measure->GetStaff() : nullptr;
}

// Null when the note has no stem or its stem has no owner event; the staff filter drops such
// notes, while sorting gives them the keys -1 and 0.
const CVerticalEventChunk* EventOfNote(const CNoteChunk* note)
{
    return note->GetStem() ? note->GetStem()->GetOwnerEvent() : nullptr;
}

// Appends without clearing, so repeated calls accumulate and an object met twice is listed twice.
// The result counts this call's additions, not the list's size. Null objects are skipped here,
// which lets the filters and sort keys use entries unchecked.
template <class TChunk>
int CollectTags(std::list<TChunk*>& list, const CScoreObjectList& source, std::initializer_list<std::uint32_t> tags)
{
    int appended = 0;
    for (CScoreObject* object : source) {
        if (!object || std::find(tags.begin(), tags.end(), object->GetTag()) == tags.end())
            continue;
        // The tag alone is not relied on: an object whose tag matches but whose type does not is
        // left out and not counted.
        if (auto* chunk = dynamic_cast<TChunk*>(object)) {
            list.push_back(chunk);
            ++appended;
        }
    }
    return appended;
}

// Copies the list, empties it and appends again every entry that passes, so the kept entries keep their order.
template <class TChunk, class TTest>
int KeepIf(std::list<TChunk*>& list, TTest test)
{
    // The move takes over the nodes without copying them, but leaves the source in an unspecified
    // state, so the clear is needed before appending.
    const std::list<TChunk*> copy = std::move(list);
    list.clear();
    for (TChunk* chunk : copy) {
        if (test(chunk))
            list.push_back(chunk);
    }
    return static_cast<int>(list.size());
}

// std::list::sort is a stable merge sort; an entry goes first only when its keys are strictly smaller.
template <class TChunk, class TKeyOf>
void SortByKeys(std::list<TChunk*>& list, TKeyOf keyOf)
{
    list.sort([&keyOf](const TChunk* a, const TChunk* b) { return keyOf(a) < keyOf(b); });
}

// The highest stem top and the lowest stem bottom of an event's stems.
std::int32_t MaxStemTop(const CVerticalEventChunk* event)
{
    std::int32_t top = 0;
    for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
            top = std::max(top, stem->GetTopWord(false));
    }
    return top;
}

// Slots that hold no stem are skipped; an event without stems, or a null event, gives kNoLowest,
// which leaves the minimum in LowestBottomOf unchanged.
std::int32_t MinStemBottom(const CVerticalEventChunk* event)
{
    std::int32_t bottom = kNoLowest;
    for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
            bottom = std::min(bottom, stem->GetBottomWord(false));
    }
    return bottom;
}
// The event a listed entry stands in: its owner event, or the entry itself for vertical events.
const CVerticalEventChunk* EntryEvent(const CDurationChunk* chunk)
{
    // Also chosen for stem lists, through the conversion to the base class; the overloads let one
    // template serve lists of stems, rests and events.
    return chunk->GetOwnerEvent();
}

const CVerticalEventChunk* EntryEvent(const CVerticalEventChunk* event)
{
    return event;
}

// The highest stem top and the lowest stem bottom over the events of a list's entries.
template <class TChunk>
std::int32_t HighestTopOf(const std::list<TChunk*>& list)
{
    // Starts at 0, so an empty list or one whose tops are all negative answers 0. Every stem of an
    // entry's event counts, even one that was filtered out of the list or never collected.
    std::int32_t top = 0;
    for (const TChunk* chunk : list)
        top = std::max(top, MaxStemTop(EntryEvent(chunk)));
    return top;
}

template <class TChunk>
std::int32_t LowestBottomOf(const std::list<TChunk*>& list)
{
    std::int32_t bottom = kNoLowest;
    for (const TChunk* chunk : list)
        bottom = std::min(bottom, MinStemBottom(EntryEvent(chunk)));
    return bottom;
}
}  // namespace

// ---- stems and rests ----

int CDurationChunkListManager::Collect(const CScoreObjectList& source)
{
    return CollectTags(m_list, source, {MakeTag("stem"), MakeTag("rest")});
}

int CDurationChunkListManager::KeepStaff(const CStaff* staff)
{
    return KeepIf(m_list, [staff](const CDurationChunk* chunk) {
        const CStaff* own = StaffOf(chunk->GetOwnerEvent());
        // A null staff matches nothing and empties the list, because entries without a staff are
        // rejected before the comparison.
        return own && own == staff;
    });
}

void CDurationChunkListManager::Sort()
{
    SortByKeys(m_list, [](const CDurationChunk* chunk) { return EventKeys(chunk->GetOwnerEvent()); });
}

std::int32_t CDurationChunkListManager::GetHighestPosition() const
{
    return HighestTopOf(m_list);
}

std::int32_t CDurationChunkListManager::GetLowestPosition() const
{
    return LowestBottomOf(m_list);
}

// ---- notes ----

int CNoteChunkListManager::Collect(const CScoreObjectList& source)
{
    return CollectTags(m_list, source, {MakeTag("note")});
}

int CNoteChunkListManager::KeepStaff(const CStaff* staff)
{
    return KeepIf(m_list, [staff](const CNoteChunk* note) {
        const CStaff* own = StaffOf(EventOfNote(note));
        return own && own == staff;
    });
}

int CNoteChunkListManager::KeepEvent(const CVerticalEventChunk* event)
{
    // Unlike the staff filter, null is a usable argument here: it keeps exactly the notes that
    // have no event.
    return KeepIf(m_list, [event](const CNoteChunk* note) { return EventOfNote(note) == event; });
}

void CNoteChunkListManager::Sort()
{
    // The note's own position is the third key, so notes of one event come out in ascending
    // position, such as 3, 5, 9.
    SortByKeys(m_list, [](const CNoteChunk* note) { return EventKeys(EventOfNote(note), note->GetPosition()); });
}

void CNoteChunkListManager::GetPositionRange(std::int32_t& low, std::int32_t& high) const
{
    // An empty list leaves low at kNoLowest and high at 0, so low > high marks it. Since high
    // starts at 0, a single note at -4 gives the range -4 to 0.
    low = kNoLowest;
    high = 0;
    for (const CNoteChunk* note : m_list) {
        low = std::min(low, note->GetPosition());
        high = std::max(high, note->GetPosition());
    }
}

// ---- stems ----

int CStemListManager::Collect(const CScoreObjectList& source)
{
    return CollectTags(m_list, source, {MakeTag("stem")});
}

int CStemListManager::KeepStaff(const CStaff* staff)
{
    return KeepIf(m_list, [staff](const CStemChunk* stem) {
        const CStaff* own = StaffOf(stem->GetOwnerEvent());
        return own && own == staff;
    });
}

void CStemListManager::Sort()
{
    SortByKeys(m_list, [](const CStemChunk* stem) { return EventKeys(stem->GetOwnerEvent()); });
}

std::int32_t CStemListManager::GetHighestPosition() const
{
    return HighestTopOf(m_list);
}

std::int32_t CStemListManager::GetLowestPosition() const
{
    return LowestBottomOf(m_list);
}

// ---- vertical events ----

int CVeListManager::Collect(const CScoreObjectList& source)
{
    return CollectTags(m_list, source, {MakeTag("vert")});
}

int CVeListManager::KeepStaff(const CStaff* staff)
{
    return KeepIf(m_list, [staff](const CVerticalEventChunk* event) {
        const CStaff* own = StaffOf(event);
        return own && own == staff;
    });
}

void CVeListManager::Sort()
{
    SortByKeys(m_list, [](const CVerticalEventChunk* event) { return EventKeys(event); });
}

std::int32_t CVeListManager::GetHighestPosition() const
{
    return HighestTopOf(m_list);
}

std::int32_t CVeListManager::GetLowestPosition() const
{
    return LowestBottomOf(m_list);
}
