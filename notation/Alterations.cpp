#include "notation/Alterations.h"

#include <mutex>
#include <string_view>
#include <unordered_map>

namespace {

struct CStatesHash {
    std::size_t operator()(const CAccidentalStates& states) const noexcept
    {
        static_assert(sizeof(CAccidentalStates) == 2 * sizeof(TAlterations));
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(&states), sizeof(CAccidentalStates)));
    }
};

using TCounts = std::unordered_map<CAccidentalStates, std::size_t, CStatesHash>;

// Every pair held by some CSharedAccidentalStates, with the number of holders. Nodes of an unordered map stay
// where they are while others come and go, so a holder reads its pair without the lock.
struct CStatesTable {
    std::mutex mutex;
    TCounts counts;
    // The entry taken last: the events of a measure mostly hold the pair of the event before them (the key
    // signature, with the measure's accidentals so far), which is then found by one comparison instead of a hash
    // of both states and a search of the table. Null, or an entry of `counts`.
    TCounts::value_type* last = nullptr;
};

CStatesTable& Table()
{
    // Never destroyed: events of scores still open at exit give their pairs back after static destruction.
    static CStatesTable* table = new CStatesTable();
    return *table;
}

// Counts one holder of `states` off, removing the entry with its last holder; nothing for a pair not in the table.
void Forget(CStatesTable& table, const CAccidentalStates* states)
{
    TCounts& counts = table.counts;
    const auto found = counts.find(*states);
    if (found != counts.end() && &found->first == states && --found->second == 0) {
        if (table.last == &*found)
            table.last = nullptr;
        counts.erase(found);
    }
}

}  // namespace

const CAccidentalStates CSharedAccidentalStates::kNone{};

CSharedAccidentalStates::CSharedAccidentalStates(const CSharedAccidentalStates& other)
{
    Set(*other.m_states);
}

CSharedAccidentalStates& CSharedAccidentalStates::operator=(const CSharedAccidentalStates& other)
{
    if (this != &other)
        Set(*other.m_states);
    return *this;
}

void CSharedAccidentalStates::Set(const TAlterations& before, const TAlterations& after)
{
    if (m_states->before == before && m_states->after == after)
        return;
    Set(CAccidentalStates{before, after});
}

void CSharedAccidentalStates::Set(const CAccidentalStates& states)
{
    if (*m_states == states)
        return;
    CStatesTable& table = Table();
    const std::lock_guard lock(table.mutex);
    const CAccidentalStates* taken = &kNone;
    if (!(states == kNone)) {
        if (!table.last || !(table.last->first == states))
            table.last = &*table.counts.try_emplace(states, 0).first;
        ++table.last->second;
        taken = &table.last->first;
    }
    if (m_states != &kNone)
        Forget(table, m_states);
    m_states = taken;
}

void CSharedAccidentalStates::Release() noexcept
{
    if (m_states == &kNone)
        return;
    CStatesTable& table = Table();
    const std::lock_guard lock(table.mutex);
    Forget(table, m_states);
    m_states = &kNone;
}

std::size_t CSharedAccidentalStates::CountShared()
{
    CStatesTable& table = Table();
    const std::lock_guard lock(table.mutex);
    return table.counts.size();
}
