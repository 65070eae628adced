/*
 * Lays systems end to end in the order they are played and answers which entry sounds at a played
 * time, or where a system occurs. Each start is fixed when its entry is appended, as the previous
 * start plus the previous length, so entries must be added in playing order. Starts are not worked
 * out again if a system's length changes later. BuildPlaySequence fills a sequence from the score
 * part, or from the MIDI systems in order.
 */
#include "midi/PlaySequence.h"

#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "score/Part.h"
#include "score/System.h"

CPlaySequence::CPlaySequence(const std::vector<CMidiSystem*>& systems)
{
    for (CMidiSystem* system : systems)
        Append(system);
}

std::int32_t CPlaySequence::LengthOf(const Entry& entry)
{
    return entry.system ? entry.system->GetLengthTicks() : 0;
}

void CPlaySequence::Append(CMidiSystem* system)
{
    if (!system)
        return;
    // Only the first entry uses the system's own start. If that is 1920 with length 960, the next
    // entry starts at 2880, wherever its system stands in the part.
    const std::int32_t start =
        m_entries.empty() ? system->GetStart() : m_entries.back().start + LengthOf(m_entries.back());
    m_entries.push_back({system, start, {}});
}

void CPlaySequence::AppendEntry(const PlaySequenceEntry& entry)
{
    CMidiSystem* twin = entry.system ? dynamic_cast<CMidiSystem*>(entry.system->GetMidiPartner()) : nullptr;
    const std::int32_t start = m_entries.empty() ? 0 : m_entries.back().start + LengthOf(m_entries.back());
    // Added even without a twin, so that entry numbers match the score's sequence. Such an entry
    // has length 0, and the next one starts at the same tick.
    m_entries.push_back({twin, start, entry});
}

void CPlaySequence::Reserve(int count)
{
    // A negative count would turn into a huge size in the cast.
    if (count > 0)
        m_entries.reserve(static_cast<std::size_t>(count));
}

PlaySequenceEntry CPlaySequence::GetEntry(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].score : PlaySequenceEntry{};
}

CMidiSystem* CPlaySequence::GetSystem(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].system : nullptr;
}

std::int32_t CPlaySequence::GetStartTicks(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].start : 0;
}

std::int32_t CPlaySequence::GetTotalTicks() const
{
    return m_entries.empty() ? 0 : m_entries.back().start + LengthOf(m_entries.back());
}

int CPlaySequence::FindEntryAtTime(std::int32_t tick) const
{
    if (m_entries.empty())
        return -1;
    for (int j = 0; j < GetCount(); ++j) {
        // With starts 0, 960, 960 and 1920, tick 960 gives entry 2: the zero-length entry 1 is
        // passed over. A tick before the first start gives entry 0.
        if (m_entries[static_cast<std::size_t>(j)].start > tick)
            return j > 0 ? j - 1 : 0;
    }
    return GetCount() - 1;
}

// Repeats can list a system several times. If it is at entries 1 and 5 and near is 3, a forward
// search gives 5 and a backward one 1.
int CPlaySequence::FindSystemNear(const CMidiSystem* system, int near, bool forward) const
{
    // In the walking direction from `near` first, then against it.
    const int step = forward ? 1 : -1;
    for (int i = near; i >= 0 && i < GetCount(); i += step)
        if (m_entries[static_cast<std::size_t>(i)].system == system)
            return i;
    for (int i = near - step; i >= 0 && i < GetCount(); i -= step)
        if (m_entries[static_cast<std::size_t>(i)].system == system)
            return i;
    return -1;
}

int CPlaySequence::FindEntryOfSystem(const CSystem* system) const
{
    for (int i = 0; system && i < GetCount(); ++i) {
        if (m_entries[static_cast<std::size_t>(i)].score.system == system)
            return i;
    }
    return -1;
}

int CPlaySequence::FindSystemNear(const CSystem* system, bool searchForward, bool searchBackward) const
{
    if (const int found = FindEntryOfSystem(system); found >= 0 || !system)
        return found;
    const CSystem* ahead = searchForward ? system->GetNext() : nullptr;
    const CSystem* behind = searchBackward ? system->GetPrevious() : nullptr;
    // One step each way per round, so the closer played neighbour wins, and at equal distance the
    // one ahead. A side that has run out stays null while the other goes on.
    while (ahead || behind) {
        if (ahead) {
            if (const int found = FindEntryOfSystem(ahead); found >= 0)
                return found;
            ahead = ahead->GetNext();
        }
        if (behind) {
            if (const int found = FindEntryOfSystem(behind); found >= 0)
                return found;
            behind = behind->GetPrevious();
        }
    }
    return -1;
}

std::unique_ptr<CPlaySequence> BuildPlaySequence(const CMidiPart& part)
{
    if (!part.IsLinked())
        return nullptr;
    auto sequence = std::make_unique<CPlaySequence>();
    // The score part unrolls its repeats, endings and jumps.
    if (const auto* scorePart = dynamic_cast<const CPart*>(part.GetScorePartner())) {
        scorePart->BuildPlaySequence(*sequence);
        // An empty result falls through to the plain order below.
        if (!sequence->IsEmpty())
            return sequence;
    }
    // A part linked to something else plays its systems in order.
    for (int i = 0; i < part.GetSystemCount(); ++i)
        sequence->Append(part.GetSystem(i));
    return sequence;
}
