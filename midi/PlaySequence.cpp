#include "midi/PlaySequence.h"

#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"

CPlaySequence::CPlaySequence(const std::vector<CMidiSystem*>& systems)
{
    for (CMidiSystem* system : systems)
        Append(system);
}

void CPlaySequence::Append(CMidiSystem* system)
{
    if (!system)
        return;
    const std::int32_t start = m_entries.empty()
                                   ? system->GetStart()
                                   : m_entries.back().start + m_entries.back().system->GetLengthTicks();
    m_entries.push_back({system, start});
}

CMidiSystem* CPlaySequence::GetSystem(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].system : nullptr;
}

std::int32_t CPlaySequence::GetStartTicks(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].start : 0;
}

int CPlaySequence::FindEntryAtTime(std::int32_t tick) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const Entry& entry = m_entries[static_cast<std::size_t>(i)];
        if (tick >= entry.start && tick < entry.start + entry.system->GetLengthTicks())
            return i;
    }
    return -1;
}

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

std::unique_ptr<CPlaySequence> BuildPlaySequence(const CMidiPart& part)
{
    if (!part.IsLinked())
        return nullptr;
    // Until the score gives its repeat structure, a linked part plays its systems in order.
    auto sequence = std::make_unique<CPlaySequence>();
    for (int i = 0; i < part.GetSystemCount(); ++i)
        sequence->Append(part.GetSystem(i));
    return sequence;
}
