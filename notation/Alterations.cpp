#include "notation/Alterations.h"

#include <algorithm>
#include <array>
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
    // The entries taken last: the events of a measure, and the measures under one key, nearly all take the same
    // pair one after the other, which is then counted without hashing it again. A few are kept, since a refresh
    // that goes column by column takes turns between the staves and their keys. Cleared when erased.
    // The search starts at the entry taken last.
    std::array<TCounts::value_type*, 8> recent{};
    std::size_t nextRecent = 0;
    std::size_t lastTaken = 0;

    TCounts::value_type& Take(const TAlterations& before, const TAlterations& after)
    {
        for (std::size_t k = 0; k < recent.size(); ++k) {
            const std::size_t at = (lastTaken + k) % recent.size();
            TCounts::value_type* entry = recent[at];
            if (entry && entry->first.before == before && entry->first.after == after) {
                lastTaken = at;
                return *entry;
            }
        }
        TCounts::value_type* entry = &*counts.try_emplace(CAccidentalStates{before, after}, 0).first;
        lastTaken = nextRecent;
        recent[nextRecent] = entry;
        nextRecent = (nextRecent + 1) % recent.size();
        return *entry;
    }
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
    if (found == counts.end() || &found->first != states || --found->second != 0)
        return;
    std::replace(table.recent.begin(), table.recent.end(), &*found, static_cast<TCounts::value_type*>(nullptr));
    counts.erase(found);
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
    Hold(before, after);
}

void CSharedAccidentalStates::Set(const CAccidentalStates& states)
{
    if (*m_states == states)
        return;
    Hold(states.before, states.after);
}

void CSharedAccidentalStates::Hold(const TAlterations& before, const TAlterations& after)
{
    CStatesTable& table = Table();
    const std::lock_guard lock(table.mutex);
    const CAccidentalStates* taken = &kNone;
    if (before != kNone.before || after != kNone.after) {
        TCounts::value_type& entry = table.Take(before, after);
        ++entry.second;
        taken = &entry.first;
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
