/*
 * Keeps the grid of a part: staves are the rows, CSystem objects the columns, and a column and a
 * staff both point to the measure where they cross. The manager owns staves, columns, barlines and
 * time signatures; neighbouring columns share the last two. Adding or removing a column changes
 * the list and the id index, adjusts the slots in the staves, relinks barlines and renumbers.
 * Loading first gathers plain pointers through PrepareForLoad and the setters, then AdoptLoaded
 * takes ownership and has CheckGrid test the result. Methods with a transaction make the changes
 * through operations.
 */
#include "score/SystemManager.h"

#include <algorithm>

#include "midi/ScoreMidiSync.h"
#include "notation/BarlineChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "score/LoadedIndex.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/EnfStream.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/StaffOperations.h"
#include "undo/SystemOperations.h"

namespace {
// A system made for recognition starts this narrow; the layout widens it.
constexpr std::int32_t kRecognitionWidth = 100;

// Compares addresses only. AdoptLoaded needs it because a shared barline or signature can be taken
// just once: for the later columns that name it, this test shows that the part already has it.
template <class T>
bool Owns(const std::vector<std::unique_ptr<T>>& pool, const T* object)
{
    // From the end: a loaded column's begin barline and time signature are the last ones its part took.
    return std::any_of(pool.rbegin(), pool.rend(), [object](const auto& owned) { return owned.get() == object; });
}

// Gives the columns from `from` on their places after one was inserted there. The columns keep their order, so
// each time signature's list of columns stays sorted: only the places change.
void IndexColumnsFrom(std::vector<std::unique_ptr<CSystem>>& systems, int from)
{
    for (std::size_t k = static_cast<std::size_t>(std::max(from, 0)); k < systems.size(); ++k)
        systems[k]->SetIndex(static_cast<int>(k));
}

// Numbers the measures of the columns from `from` on, each column counting one measure or its count when it holds
// more, starting from `number` (the number its begin barline carries). Returns the number after the last column.
std::int32_t NumberColumnsFrom(std::vector<std::unique_ptr<CSystem>>& systems, std::size_t from, std::int32_t number)
{
    // An end barline carries the number of the measure that follows it. Starting from 1 with
    // counts 1, 4 and 0, the end barlines get 2, 6 and 7, as a count below 2 is taken for one
    // measure.
    for (std::size_t k = from; k < systems.size(); ++k) {
        CSystem* system = systems[k].get();
        const std::int32_t count = system->GetMeasureCount();
        number += count < 2 ? 1 : count;
        if (CBarlineChunk* end = system->GetEndBarline())
            end->SetMeasureNumber(number);
        system->SetIndex(static_cast<int>(k));
    }
    return number;
}
}  // namespace

CSystemManager::CSystemManager(CPart* part, std::atomic<std::uint32_t>* idCounter)
    : m_part(part), m_idCounter(idCounter)
{
}

CSystemManager::~CSystemManager()
{
    // Columns first: their measures still tell their staves, and they let go of the barlines. From the last, so
    // that each leaves the end of its time signature's and clefs' lists, in constant time.
    while (!m_systems.empty()) {
        // The entry has to go while the column is still alive, because it is looked up by the
        // column's id and address.
        ForgetSystemId(*m_systems.back());
        m_systems.pop_back();
    }
    m_staves.clear();
    m_barlines.clear();
    m_timeSignatures.clear();
}

// Returns the counter's new value: at 7 it hands out 8 and stays at 8. The increment is atomic, so
// two callers never get the same number from it short of a wrap-around. Without a counter the
// result is 0.
std::uint32_t CSystemManager::NewId()
{
    return m_idCounter ? m_idCounter->fetch_add(1) + 1 : 0;
}

// An index out of range gives null. The insert and remove methods rely on this when they ask for
// index - 1 at the first column or index + 1 at the last.
CSystem* CSystemManager::GetSystem(int i) const
{
    return i >= 0 && i < GetSystemCount() ? m_systems[static_cast<std::size_t>(i)].get() : nullptr;
}

CStaff* CSystemManager::GetStaff(int i) const
{
    return i >= 0 && i < GetStaffCount() ? m_staves[static_cast<std::size_t>(i)].get() : nullptr;
}

int CSystemManager::IndexOfSystem(const CSystem* system) const
{
    // A column knows its place; the search stays for one that does not (or that is not of this part).
    if (system) {
        // The stored index is only a hint and counts when the column at that place is this very
        // object. A column of another part with index 2 fails the comparison, is not met by the
        // scan either, and ends as kAbsent.
        const int known = system->GetIndex();
        if (known >= 0 && known < GetSystemCount() && m_systems[static_cast<std::size_t>(known)].get() == system)
            return known;
    }
    for (int k = 0; k < GetSystemCount(); ++k) {
        if (system && m_systems[static_cast<std::size_t>(k)].get() == system)
            return k;
    }
    return kAbsent;
}

int CSystemManager::IndexOfStaff(const CStaff* staff) const
{
    for (int s = 0; s < GetStaffCount(); ++s) {
        if (staff && m_staves[static_cast<std::size_t>(s)].get() == staff)
            return s;
    }
    return kAbsent;
}

int CSystemManager::GetNonOssiaStaffCount() const
{
    return static_cast<int>(std::count_if(m_staves.begin(), m_staves.end(),
                                          [](const auto& staff) { return staff->IsMainStaff(); }));
}

// Finds the n-th main staff, counted from 0 with ossia staves passed over. For main, ossia, main,
// n = 1 gives the staff at index 2. If there is none, index receives the staff count, one past the
// last staff.
CStaff* CSystemManager::GetNonOssiaStaff(int n, int* index) const
{
    int seen = 0;
    for (int s = 0; s < GetStaffCount(); ++s) {
        // The counter moves on only at main staves, because the right-hand side is not evaluated
        // for an ossia staff.
        if (m_staves[static_cast<std::size_t>(s)]->IsMainStaff() && seen++ == n) {
            if (index)
                *index = s;
            return m_staves[static_cast<std::size_t>(s)].get();
        }
    }
    if (index)
        *index = GetStaffCount();
    return nullptr;
}

// The reverse of GetNonOssiaStaff. An ossia staff, a null pointer or a staff of another part gives
// kAbsent.
int CSystemManager::GetNonOssiaIndex(const CStaff* staff) const
{
    int n = 0;
    for (const auto& each : m_staves) {
        if (!each->IsMainStaff())
            continue;
        if (each.get() == staff)
            return n;
        ++n;
    }
    return kAbsent;
}

// Without skip the result is slot 0 of the first column, shown or not; with skip it is the topmost
// measure shown in the layout, or null if none is.
CMeasure* CSystemManager::GetFirstMeasure(bool skip) const
{
    const CSystem* first = GetFirstSystem();
    if (!first)
        return nullptr;
    if (!skip)
        return first->GetMeasure(0);
    for (int s = 0; s < first->GetSlotCount(); ++s) {
        CMeasure* measure = first->GetMeasure(s);
        if (measure && measure->IsShownInLayout())
            return measure;
    }
    return nullptr;
}

// Several columns may carry the same id, so the entry is chosen by address. Erasing by id alone
// would also lose the others.
void CSystemManager::ForgetSystemId(const CSystem& system)
{
    for (auto [held, end] = m_systemIds.equal_range(system.GetId()); held != end; ++held) {
        if (held->second == &system) {
            m_systemIds.erase(held);
            return;
        }
    }
}

// Looks the id up in the index first and scans only if a column's stored place proves stale. When
// the id is absent, index receives the column count.
CSystem* CSystemManager::FindSystemById(std::uint32_t id, int* index) const
{
    const auto [first, last] = m_systemIds.equal_range(id);
    if (first == last) {
        if (index)
            *index = GetSystemCount();
        return nullptr;
    }
    // Each column of the id where its index says; of several, the last, as the scan below finds it.
    int found = -1;
    bool indexed = true;
    for (auto it = first; it != last && indexed; ++it) {
        const int k = it->second->GetIndex();
        // One entry whose place does not lead back to it ends this loop, since the highest place
        // can then no longer be told from the indexes.
        indexed = k >= 0 && k < GetSystemCount() && m_systems[static_cast<std::size_t>(k)].get() == it->second;
        found = std::max(found, k);
    }
    if (indexed) {
        if (index)
            *index = found;
        return m_systems[static_cast<std::size_t>(found)].get();
    }
    // A column whose index is not yet renumbered is found by the scan. From the end: the column looked up most is
    // the one just appended.
    for (int k = GetSystemCount(); k-- > 0;) {
        if (m_systems[static_cast<std::size_t>(k)]->GetId() == id) {
            if (index)
                *index = k;
            return m_systems[static_cast<std::size_t>(k)].get();
        }
    }
    if (index)
        *index = GetSystemCount();
    return nullptr;
}

CStaff* CSystemManager::FindStaffById(std::uint32_t id, int* index) const
{
    for (int s = 0; s < GetStaffCount(); ++s) {
        if (m_staves[static_cast<std::size_t>(s)]->GetId() == id) {
            if (index)
                *index = s;
            return m_staves[static_cast<std::size_t>(s)].get();
        }
    }
    if (index)
        *index = GetStaffCount();
    return nullptr;
}

// Searches column by column, so the cost grows with the size of the grid; there is no id index as
// there is for columns.
CMeasure* CSystemManager::FindMeasureById(std::uint32_t id) const
{
    for (const auto& system : m_systems) {
        if (CMeasure* measure = system->FindMeasureById(id))
            return measure;
    }
    return nullptr;
}

// Reaches barlines through the columns, not through the pool, so one that no column uses is not
// found. A shared barline is met first as the end of the left column.
CBarlineChunk* CSystemManager::FindBarlineById(std::uint32_t id) const
{
    for (const auto& system : m_systems) {
        if (system->GetBeginBarline() && system->GetBeginBarline()->GetId() == id)
            return system->GetBeginBarline();
        if (system->GetEndBarline() && system->GetEndBarline()->GetId() == id)
            return system->GetEndBarline();
    }
    return nullptr;
}

// Opens empty places for the pointers that a load will deliver. They own nothing; ownership comes
// with AdoptLoaded. Negative counts are taken as 0.
void CSystemManager::PrepareForLoad(CPart* part, int staffCount, int systemCount)
{
    m_part = part;
    m_loadStaves.assign(static_cast<std::size_t>(std::max(staffCount, 0)), nullptr);
    m_loadSystems.assign(static_cast<std::size_t>(std::max(systemCount, 0)), nullptr);
}

// A place beyond the announced count makes the list longer, with null in the gap. A negative one
// is ignored.
void CSystemManager::SetStaffAt(int i, CStaff* staff)
{
    if (i < 0)
        return;
    if (static_cast<std::size_t>(i) >= m_loadStaves.size())
        m_loadStaves.resize(static_cast<std::size_t>(i) + 1, nullptr);
    m_loadStaves[static_cast<std::size_t>(i)] = staff;
}

void CSystemManager::SetSystemAt(int i, CSystem* system)
{
    if (i < 0)
        return;
    if (static_cast<std::size_t>(i) >= m_loadSystems.size())
        m_loadSystems.resize(static_cast<std::size_t>(i) + 1, nullptr);
    m_loadSystems[static_cast<std::size_t>(i)] = system;
    if (system)
        system->SetIndex(i);
}

// Turns the gathered pointers into an owned grid, in an order where each step rests on the one
// before: staves, columns, cells, signatures, barlines, then the check of the whole. On failure it
// returns false with the reason, and what was taken so far stays in the lists of this manager.
bool CSystemManager::AdoptLoaded(CLoadedIndex& loaded, std::string* error)
{
    auto fail = [this, error](std::string why) {
        if (error)
            *error = std::move(why);
        // A damaged grid may link measures to staves of other parts: cut the links before anything is destroyed.
        for (auto& system : m_systems) {
            for (int s = 0; s < system->GetSlotCount(); ++s) {
                if (CMeasure* measure = system->GetMeasure(s))
                    measure->SetStaff(nullptr);
            }
        }
        // With 0 columns the staves are set up afresh, so that they no longer list measures.
        for (auto& staff : m_staves)
            staff->Init(this, staff->GetIndex(), 0);
        return false;
    };
    // The lists are moved into locals and the members cleared, so the plain pointers do not
    // outlive this call.
    std::vector<CStaff*> staves = std::move(m_loadStaves);
    std::vector<CSystem*> systems = std::move(m_loadSystems);
    m_loadStaves.clear();
    m_loadSystems.clear();
    for (std::size_t s = 0; s < staves.size(); ++s) {
        std::unique_ptr<CStaff> staff = loaded.Take(staves[s]);
        if (!staff)
            return fail("staff " + std::to_string(s) + " of the part is missing");
        if (!staff->AdoptLoadedSpanning(loaded))
            return fail("a spanning object of staff " + std::to_string(s) + " is missing");
        staff->Init(this, static_cast<int>(s), static_cast<int>(systems.size()));
        m_staves.push_back(std::move(staff));
    }
    for (std::size_t k = 0; k < systems.size(); ++k) {
        std::unique_ptr<CSystem> system = loaded.Take(systems[k]);
        if (!system)
            return fail("column " + std::to_string(k) + " of the part is missing");
        system->SetSystemManager(this);
        system->SetIndex(static_cast<int>(k));
        m_systemIds.emplace(system->GetId(), system.get());
        m_systems.push_back(std::move(system));
    }
    // A column has two barlines, shared with its neighbours or not: sized once rather than grown column by column.
    m_barlines.reserve(m_barlines.size() + 2 * m_systems.size());
    for (std::size_t k = 0; k < m_systems.size(); ++k) {
        CSystem* system = m_systems[k].get();
        const std::string column = "column " + std::to_string(k);
        // The cell count is compared before cells are visited, since the loop below runs over the
        // staves and uses each measure without a null test.
        if (system->GetSlotCount() != GetStaffCount())
            return fail(column + " holds " + std::to_string(system->GetSlotCount()) + " measures for " +
                        std::to_string(GetStaffCount()) + " staves");
        if (!system->AdoptLoaded(loaded))
            return fail(column + " lacks a measure of its own for one of its staves");
        for (int s = 0; s < GetStaffCount(); ++s) {
            CMeasure* measure = system->GetMeasure(s);
            if (measure->GetStaff() != m_staves[static_cast<std::size_t>(s)].get())
                return fail(column + " holds a measure of another staff in the cell of staff " + std::to_string(s));
            m_staves[static_cast<std::size_t>(s)]->SetMeasureAt(static_cast<int>(k), measure);
        }
        if (system->HasTimeSignatureId() && !system->GetTimeSignature())
            return fail(column + " names a time signature that is missing");
        // Only the first column that names a signature gets the object from the loader; for the
        // others Take yields nothing and the Owns test decides. A signature that is neither taken
        // now nor already owned is refused.
        if (std::unique_ptr<CTimeSignatureChunk> signature = loaded.Take(system->GetTimeSignature()))
            m_timeSignatures.push_back(std::move(signature));
        if (system->GetTimeSignature() && !Owns(m_timeSignatures, system->GetTimeSignature()))
            return fail(column + " shares its time signature with another part");
        // Inside the grid each barline is met twice, as the end of one column and the beginning of
        // the next. Three columns ask six times, but four barlines are taken.
        for (CBarlineChunk* barline : {system->GetBeginBarline(), system->GetEndBarline()}) {
            if (!barline)
                return fail(column + " lacks a barline");
            if (std::unique_ptr<CBarlineChunk> owned = loaded.Take(barline)) {
                owned->SetPart(m_part);
                // The outcome is kept until the barline is in the pool, so that even on failure it
                // has its owner there.
                const bool whole = owned->AdoptLoadedChildren(loaded);
                m_barlines.push_back(std::move(owned));
                if (!whole)
                    return fail(column + " has a barline that names a jump of another barline");
            }
            if (!Owns(m_barlines, barline))
                return fail(column + " shares a barline with another part");
        }
    }
    for (auto& signature : m_timeSignatures)
        signature->SortSystems();
    // The grid is checked before signatures and keys are passed along the columns, as that linking
    // goes by the neighbourhood of columns and staves.
    std::string why;
    if (!CheckGrid(&why))
        return fail(why);
    LinkTimeSignatures();
    // Each measure record names only the key signature that starts in it: the staff hands the following measures
    // their key in force. The clefs in force follow in the part's refresh, with the timing of the measures.
    for (auto& staff : m_staves)
        staff->LinkKeySignatures();
    RenumberMeasures();
    return true;
}

// Builds the smallest grid, one staff and one column, under ids given by the caller. The staff
// comes first because a column is created with as many cells as there are staves.
void CSystemManager::Init(CPart* part, std::uint32_t staffId, std::uint32_t systemId, std::uint32_t measureId,
                          std::uint32_t beginBarlineId, std::uint32_t endBarlineId)
{
    m_part = part;
    InsertStaff(staffId, CStaff::kMainStaff, 0);
    CreateFirstSystem(systemId, measureId, beginBarlineId, endBarlineId);
    RenumberMeasures();
}

// Like Init, but the ids come from the part's own counter: the 0 passed for the staff stands for a
// new id.
void CSystemManager::InitForRecognition(CPart* part)
{
    m_part = part;
    InsertStaff(0, CStaff::kMainStaff, 0);
    CreateSystem(0, kRecognitionWidth, CBarlineChunk::kSingle);
    RenumberMeasures();
}

// Makes two barlines of its own and joins them to no neighbour. It therefore fits only an empty
// column list; a second column made this way would break the shared barline that CheckGrid
// demands.
CSystem* CSystemManager::CreateFirstSystem(std::uint32_t systemId, std::uint32_t measureId,
                                           std::uint32_t beginBarlineId, std::uint32_t endBarlineId)
{
    const int index = GetSystemCount();
    m_systems.push_back(std::make_unique<CSystem>(systemId, GetStaffCount(), this, index));
    CSystem* system = m_systems.back().get();
    m_systemIds.emplace(systemId, system);
    for (auto& staff : m_staves)
        staff->InsertMeasureSlot(index);
    system->InitWithOneMeasure(this, m_staves, measureId, CSystem::kDefaultWidth);
    NewBarline(beginBarlineId, CBarlineChunk::kSingle)->SetColumn(system, true);
    NewBarline(endBarlineId, CBarlineChunk::kSingle)->SetColumn(system, false);
    RenumberMeasures();
    return system;
}

// Inserts a column with its measures, without undo steps. Between columns A and B it begins with
// A's end barline and ends with a new one, which also becomes the beginning of B. At the front it
// gets two new barlines, and as the last column just a new end.
CSystem* CSystemManager::CreateSystem(int index, std::int32_t width, std::int32_t barlineKind)
{
    index = std::clamp(index, 0, GetSystemCount());
    auto owned = std::make_unique<CSystem>(NewId(), GetStaffCount(), this, index);
    CSystem* system = owned.get();
    m_systemIds.emplace(system->GetId(), system);
    m_systems.insert(m_systems.begin() + index, std::move(owned));
    // The places must be right before anything below asks for a neighbour or joins the time
    // signature.
    ReindexSystems();
    for (auto& staff : m_staves)
        staff->InsertMeasureSlot(index);
    system->InitWithMeasures(this, m_staves, index, width);
    CSystem* previous = GetSystem(index - 1);
    CSystem* next = GetSystem(index + 1);
    if (previous)
        previous->GetEndBarline()->SetColumn(system, true);
    else
        NewBarline(NewId(), barlineKind)->SetColumn(system, true);
    CBarlineChunk* end = NewBarline(NewId(), barlineKind);
    end->SetColumn(system, false);
    if (next)
        end->SetColumn(next, true);
    JoinPreviousTimeSignature(system);
    // At the front the next column has received a new begin barline; its old one, if no column is
    // left on it, is dropped here. The pool has to hold one barline more than there are columns.
    PruneBarlines();
    RenumberMeasures();
    MidiSyncColumnInserted(*system);
    return system;
}

// Inserts a column with empty cells and exactly one new barline; the measures have to be created
// afterwards. It needs an existing column to share a barline with and returns null if there is
// none. beforeBarline decides on which side of the existing barline the column goes.
CSystem* CSystemManager::InsertSystem(std::uint32_t systemId, std::uint32_t barlineId, int index, bool beforeBarline)
{
    if (m_systems.empty())
        return nullptr;
    index = std::clamp(index, 0, GetSystemCount());
    CSystem* previous = GetSystem(index - 1);
    CSystem* next = GetSystem(index);
    // Read before the insertion, while the index still names the column to the right. The list is
    // not empty, so if there is no previous column there is a next one.
    CBarlineChunk* existing = previous ? previous->GetEndBarline() : next->GetBeginBarline();

    auto owned = std::make_unique<CSystem>(systemId, GetStaffCount(), this, index);
    CSystem* system = owned.get();
    m_systemIds.emplace(system->GetId(), system);
    m_systems.insert(m_systems.begin() + index, std::move(owned));
    IndexColumnsFrom(m_systems, index);
    for (auto& staff : m_staves)
        staff->InsertMeasureSlot(index);

    CBarlineChunk* added = NewBarline(barlineId, CBarlineChunk::kSingle);
    // With A, barline b, B and index 1, the new column N and new barline n give A b N n B here,
    // but A n N b B in the branch below. At index 0 there is nothing on the left, so the second
    // branch is taken whatever beforeBarline says.
    if (!beforeBarline && previous) {
        // The new column follows the existing barline and ends with the new one.
        existing->SetColumn(system, true);
        added->SetColumn(system, false);
        if (next)
            added->SetColumn(next, true);
    } else if (next) {
        // The new column ends with the barline that began the column it now precedes.
        existing->SetColumn(system, false);
        added->SetColumn(system, true);
        if (previous)
            added->SetColumn(previous, false);
    } else {
        // A new last column with the barline before it: it ends with the old last end barline.
        existing->SetColumn(system, false);
        added->SetColumn(system, true);
        added->SetColumn(previous, false);
    }
    // The numbers before the column that precedes the new one stand (its end barline may be the new one, the one
    // before it is not): columns are appended one at a time in constant time.
    const CBarlineChunk* before = index >= 2 ? m_systems[static_cast<std::size_t>(index - 2)]->GetEndBarline() : nullptr;
    if (before)
        NumberColumnsFrom(m_systems, static_cast<std::size_t>(index - 1), before->GetMeasureNumber());
    else
        RenumberMeasures();
    JoinPreviousTimeSignature(system);
    MidiSyncColumnInserted(*system);
    return system;
}

// Adds a staff at the clamped index and lets each column realign its cells to the new list. An id
// of 0 asks for a fresh one. The staff starts with an entry for each existing column, so that both
// sides of the grid agree in size.
CStaff* CSystemManager::InsertStaff(std::uint32_t staffId, std::int32_t ossiaKind, int index)
{
    if (staffId == 0)
        staffId = NewId();
    index = std::clamp(index, 0, GetStaffCount());
    auto owned = std::make_unique<CStaff>(staffId);
    CStaff* staff = owned.get();
    staff->Init(this, index, GetSystemCount());
    staff->SetOssiaKind(ossiaKind);
    m_staves.insert(m_staves.begin() + index, std::move(owned));
    ReindexStaves();
    for (auto& system : m_systems)
        system->RealignMeasures(m_staves);
    MidiSyncStaffInserted(*staff);
    return staff;
}

// Takes a column out and passes it to the caller, who then owns it. keepBegin chooses which of its
// barlines leaves the grid. The last remaining column is not removed: the result is null, as it is
// for a column of another part.
std::unique_ptr<CSystem> CSystemManager::RemoveSystem(CSystem* system, bool keepBegin)
{
    const int index = IndexOfSystem(system);
    if (index == kAbsent || GetSystemCount() < 2)
        return nullptr;
    CSystem* previous = GetSystem(index - 1);
    CSystem* next = GetSystem(index + 1);
    if (keepBegin) {
        // The begin barline leaves with the column; the end barline closes the gap.
        CBarlineChunk* handedOn = system->GetEndBarline();
        // With A b1 S b2 B and S removed, b1 lets go of A and S, and b2 becomes the end of A while
        // it stays the beginning of B. Without a previous column, b2 simply remains the beginning
        // of the next.
        if (CBarlineChunk* begin = system->GetBeginBarline()) {
            begin->ForgetColumn(previous);
            begin->ForgetColumn(system);
        }
        if (previous && handedOn) {
            system->StoreBarline(false, nullptr);
            handedOn->ForgetSide(system, false);
            handedOn->SetColumn(previous, false);
        }
    } else {
        CBarlineChunk* handedOn = system->GetBeginBarline();
        if (CBarlineChunk* end = system->GetEndBarline()) {
            end->ForgetColumn(next);
            end->ForgetColumn(system);
        }
        // The mirror case: b2 is released and b1 becomes the beginning of B. The removed column's
        // own pointer is cleared first, so that it and B do not both claim b1 as their beginning.
        if (next && handedOn) {
            system->StoreBarline(true, nullptr);
            handedOn->ForgetSide(system, true);
            handedOn->SetColumn(next, true);
        }
    }
    std::unique_ptr<CSystem> owned = std::move(m_systems[static_cast<std::size_t>(index)]);
    m_systems.erase(m_systems.begin() + index);
    ForgetSystemId(*owned);
    // Each staff drops the entry at the same index, or its entries would be one off from the
    // columns to the right.
    for (auto& staff : m_staves)
        staff->RemoveMeasureAt(index);
    ReindexSystems();
    RenumberMeasures();
    return owned;
}

bool CSystemManager::DetachSystem(CSystem* system, bool keepBegin)
{
    std::unique_ptr<CSystem> removed = RemoveSystem(system, keepBegin);
    if (!removed)
        return false;
    // The column is destroyed before pruning, because only then has it let go of its barlines and
    // its time signature. In the other order these would still count as used and stay in the
    // pools.
    removed.reset();
    PruneBarlines();
    return true;
}

bool CSystemManager::RemoveStaff(CStaff* staff)
{
    const int index = IndexOfStaff(staff);
    if (index == kAbsent)
        return false;
    std::unique_ptr<CStaff> owned = std::move(m_staves[static_cast<std::size_t>(index)]);
    m_staves.erase(m_staves.begin() + index);
    ReindexStaves();
    // The realignment drops the measures of the removed staff while the staff still exists.
    for (auto& system : m_systems)
        system->RealignMeasures(m_staves);
    return true;
}

// Exchanges two cells, which may lie in different columns. A cell may be empty; the other measure
// then just moves over. Nothing is changed unless both columns and both staves belong to this
// manager.
bool CSystemManager::SwapMeasures(CStaff* staffA, int indexA, CStaff* staffB, int indexB)
{
    CSystem* systemA = GetSystem(indexA);
    CSystem* systemB = GetSystem(indexB);
    const int sA = IndexOfStaff(staffA);
    const int sB = IndexOfStaff(staffB);
    if (!systemA || !systemB || sA == kAbsent || sB == kAbsent)
        return false;
    std::unique_ptr<CMeasure> a = systemA->TakeMeasureAt(sA);
    std::unique_ptr<CMeasure> b = systemB->TakeMeasureAt(sB);
    if (a)
        a->SetStaff(staffB);
    if (b)
        b->SetStaff(staffA);
    // The staves' entries and the columns' cells are two records of the same fact and must change
    // together, or CheckGrid finds them in disagreement.
    staffA->SetMeasureAt(indexA, b.get());
    staffB->SetMeasureAt(indexB, a.get());
    // Plain pointers are kept for the MIDI notice, since both owners are null after the moves.
    CMeasure* movedA = a.get();
    CMeasure* movedB = b.get();
    systemA->SetMeasureAt(sA, std::move(b));
    systemB->SetMeasureAt(sB, std::move(a));
    MidiSyncMeasuresSwapped(movedA, movedB);
    return true;
}

// Inserts a column through operations and then creates one measure per staff, as the insertion
// itself leaves the cells empty. Returns null if the insertion is refused.
CSystem* CSystemManager::InsertSystemWithUndo(COperationTransaction& transaction, int index, bool beforeBarline)
{
    const std::uint32_t systemId = transaction.NewObjectId();
    const std::uint32_t barlineId = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpSystemIns>(m_part, systemId, barlineId, index, beforeBarline)))
        return nullptr;
    // Add does not return the column, so it is found again by the id that was drawn beforehand.
    CSystem* system = FindSystemById(systemId);
    for (auto& staff : m_staves)
        transaction.Add(std::make_unique<COpMeasureCreate>(staff.get(), system, transaction.NewObjectId()));
    return system;
}

CStaff* CSystemManager::InsertStaffOp(COperationTransaction& transaction, std::int32_t ossiaKind, int index)
{
    // Clamped here as well as in InsertStaff, because the index is used again to fill the cells.
    // With 3 staves and index 9, both uses must mean 3; an unclamped 9 would name no staff and
    // leave the cells empty.
    index = std::clamp(index, 0, GetStaffCount());
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpStaffIns>(m_part, index, id, ossiaKind)))
        return nullptr;
    CStaff* staff = FindStaffById(id);
    CreateMissingMeasures(transaction, index);
    return staff;
}

// Creates a measure only where the staff's cell is empty, so a cell that already has one is kept.
void CSystemManager::CreateMissingMeasures(COperationTransaction& transaction, int staffIndex)
{
    CStaff* staff = GetStaff(staffIndex);
    if (!staff)
        return;
    for (auto& system : m_systems) {
        if (!system->GetMeasure(staffIndex))
            transaction.Add(std::make_unique<COpMeasureCreate>(staff, system.get(), transaction.NewObjectId()));
    }
}

// Reduces the part to its first staff and first column, with their content cleared. Selection
// marks go first, then the spanning objects, then the columns' content, and only after that the
// surplus staves and columns.
void CSystemManager::DeleteAllWithUndo(COperationTransaction& transaction)
{
    for (auto& system : m_systems)
        system->ClearWholeSelection();
    for (auto& staff : m_staves)
        staff->DeleteSpanningWithUndo(transaction);
    for (auto& system : m_systems)
        system->ClearWithUndo(transaction);
    while (GetStaffCount() > 1) {
        const int before = GetStaffCount();
        m_staves.back()->DeleteWithUndo(transaction);
        if (GetStaffCount() == before)
            break;  // the staff could not be removed; stop rather than loop
    }
    // Working from the end means the column being deleted has no next one, so it does not hand
    // signatures on to a column that is to go as well.
    while (GetSystemCount() > 1) {
        const int before = GetSystemCount();
        m_systems.back()->DeleteWithUndo(transaction);
        if (GetSystemCount() == before)
            break;  // the column could not be removed; stop rather than loop
    }
    if (CSystem* first = GetFirstSystem()) {
        for (int s = 0; s < first->GetSlotCount(); ++s) {
            if (CMeasure* measure = first->GetMeasure(s))
                measure->Refresh();
        }
    }
}

// Lets columns without a time signature join the one to their left. The walk must run left to
// right: with a signature only in column 0, column 1 takes it from 0 and column 2 then takes it
// from 1. Columns before the first signature stay without.
void CSystemManager::LinkTimeSignatures()
{
    for (std::size_t k = 1; k < m_systems.size(); ++k) {
        CSystem* system = m_systems[k].get();
        if (!system->GetTimeSignature() && m_systems[k - 1]->GetTimeSignature())
            m_systems[k - 1]->GetTimeSignature()->AddSystem(system);
    }
}

// The pool owns the result. If no column is given, the signature must get one before the next
// prune, which would delete it.
CTimeSignatureChunk* CSystemManager::NewTimeSignature(std::uint32_t id, CSystem* system)
{
    m_timeSignatures.push_back(std::make_unique<CTimeSignatureChunk>(id));
    CTimeSignatureChunk* signature = m_timeSignatures.back().get();
    if (system)
        signature->AddSystem(system);
    return signature;
}

// Numbers all measures from the score's starting number, or from 0 without a score. Starting at 1,
// three single-measure columns give their barlines 1, 2, 3 and 4, and 4 is returned.
std::int32_t CSystemManager::RenumberMeasures()
{
    if (m_systems.empty())
        return 0;
    const CScore* score = m_part ? m_part->GetScore() : nullptr;
    std::int32_t n = score ? score->GetStartingMeasureNumber() : 0;
    if (CBarlineChunk* first = m_systems.front()->GetBeginBarline())
        first->SetMeasureNumber(n);
    return NumberColumnsFrom(m_systems, 0, n);
}

// The count takes 16 bits, so the list may hold at most 65535 entries.
void CSystemManager::WriteStaffIds(CEnfWriter& writer) const
{
    writer.WriteU16(static_cast<std::uint16_t>(m_staves.size()));
    for (const auto& staff : m_staves)
        writer.WriteU32(staff->GetId());
}

void CSystemManager::WriteSystemIds(CEnfWriter& writer) const
{
    writer.WriteU16(static_cast<std::uint16_t>(m_systems.size()));
    for (const auto& system : m_systems)
        writer.WriteU32(system->GetId());
}

void CSystemManager::WriteStaves(CEnfWriter& writer, int mode) const
{
    for (const auto& staff : m_staves)
        staff->Write(writer, mode);
}

// Writes the first begin barline, then each column followed by its end barline. Two columns give
// b0 c0 b1 c1 b2, so a shared barline is written once. A part without columns writes nothing.
void CSystemManager::WriteSystems(CEnfWriter& writer, int mode) const
{
    if (m_systems.empty())
        return;
    if (const CBarlineChunk* first = m_systems.front()->GetBeginBarline())
        first->SaveRecord(writer, mode);
    for (const auto& system : m_systems) {
        system->Write(writer, mode);
        if (const CBarlineChunk* end = system->GetEndBarline())
            end->SaveRecord(writer, mode);
    }
}

void CSystemManager::SetCopySelected(bool copySelected)
{
    for (auto& system : m_systems)
        system->SetCopySelected(copySelected);
    for (auto& staff : m_staves)
        staff->SetCopySelected(copySelected);
}

bool CSystemManager::CopySelectionState()
{
    bool any = false;
    // The call stands before the || so that it runs for each column; the other way round, the
    // first true would skip the rest.
    for (auto& system : m_systems)
        any = system->CopySelectionState() || any;
    for (auto& staff : m_staves)
        any = staff->CopySelectionState() || any;
    return any;
}

// Takes the end barline with each column and the first begin barline at the very end. The other
// begin barlines are the end barlines of their neighbours and would be collected twice.
void CSystemManager::Collect(CScoreObjectList& list)
{
    for (auto& system : m_systems) {
        system->Collect(list);
        if (CBarlineChunk* end = system->GetEndBarline())
            end->Collect(list);
    }
    for (auto& staff : m_staves)
        staff->Collect(list);
    if (!m_systems.empty() && m_systems.front()->GetBeginBarline())
        m_systems.front()->GetBeginBarline()->Collect(list);
}

// Tests the rules of the grid without changing it and reports the first one broken. Sizes are
// compared before cells are read, so the later tests can go by index.
bool CSystemManager::CheckGrid(std::string* why) const
{
    auto fail = [why](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    const int systems = GetSystemCount();
    for (int s = 0; s < GetStaffCount(); ++s) {
        const CStaff* staff = m_staves[static_cast<std::size_t>(s)].get();
        if (staff->GetIndex() != s || staff->GetSystemManager() != this)
            return fail("staff " + std::to_string(s) + " does not know its place");
        if (staff->GetMeasureCount() != systems)
            return fail("staff " + std::to_string(s) + " has " + std::to_string(staff->GetMeasureCount()) +
                        " measure entries for " + std::to_string(systems) + " columns");
    }
    for (int k = 0; k < systems; ++k) {
        const CSystem* system = m_systems[static_cast<std::size_t>(k)].get();
        const std::string column = "column " + std::to_string(k);
        if (system->GetIndex() != k || system->GetSystemManager() != this)
            return fail(column + " does not know its place");
        if (system->GetSlotCount() != GetStaffCount())
            return fail(column + " has " + std::to_string(system->GetSlotCount()) + " cells for " +
                        std::to_string(GetStaffCount()) + " staves");
        for (int s = 0; s < GetStaffCount(); ++s) {
            const CMeasure* measure = system->GetMeasure(s);
            const CStaff* staff = m_staves[static_cast<std::size_t>(s)].get();
            if (!measure)
                return fail(column + " has an empty cell for staff " + std::to_string(s));
            if (measure->GetSystem() != system || measure->GetStaff() != staff || staff->GetMeasure(k) != measure)
                return fail(column + " and staff " + std::to_string(s) + " disagree about their measure");
        }
        // A column may be without a time signature, but one it points to must list it in return.
        if (const CTimeSignatureChunk* signature = system->GetTimeSignature()) {
            const auto& listed = signature->GetSystems();
            if (std::find(listed.begin(), listed.end(), system) == listed.end())
                return fail(column + " is not listed by its time signature");
        }
        const CBarlineChunk* begin = system->GetBeginBarline();
        const CBarlineChunk* end = system->GetEndBarline();
        if (!begin || !end)
            return fail(column + " lacks a barline");
        if (begin->GetRightColumn() != system || end->GetLeftColumn() != system)
            return fail(column + " and its barlines disagree");
        const CSystem* previous = k > 0 ? m_systems[static_cast<std::size_t>(k) - 1].get() : nullptr;
        // For a later column the begin barline must be the very object that ends the column
        // before; for the first column it must have nothing on its left.
        if (previous ? previous->GetEndBarline() != begin : begin->GetLeftColumn() != nullptr)
            return fail(column + " does not share its begin barline with the column before it");
        if (k + 1 == systems && end->GetRightColumn() != nullptr)
            return fail("the last column's end barline names a column after it");
    }
    // Shared barlines make one more than there are columns: 4 columns need 5. Another number means
    // that the pool holds a stray or duplicate barline, or lacks one.
    if (systems > 0 && m_barlines.size() != static_cast<std::size_t>(systems) + 1)
        return fail(std::to_string(m_barlines.size()) + " barlines for " + std::to_string(systems) + " columns");
    return true;
}

// The new barline belongs to no column yet. It has to be given one with SetColumn before
// PruneBarlines runs, which would delete it.
CBarlineChunk* CSystemManager::NewBarline(std::uint32_t id, std::int32_t kind)
{
    m_barlines.push_back(std::make_unique<CBarlineChunk>(id, m_part, kind));
    return m_barlines.back().get();
}

// Deletes barlines without columns and also time signatures without columns. Plain pointers to
// these are invalid afterwards, so it comes after all relinking.
void CSystemManager::PruneBarlines()
{
    std::erase_if(m_barlines, [](const auto& barline) { return !barline->HasColumns(); });
    std::erase_if(m_timeSignatures, [](const auto& signature) { return !signature->HasSystems(); });
}

void CSystemManager::PruneTimeSignatures()
{
    std::erase_if(m_timeSignatures, [](const auto& signature) { return !signature->HasSystems(); });
}

// The column must already be in the list, because its left neighbour is found from its place. The
// first column has none and joins nothing.
void CSystemManager::JoinPreviousTimeSignature(CSystem* system)
{
    const int index = IndexOfSystem(system);
    CSystem* previous = index != kAbsent ? GetSystem(index - 1) : nullptr;
    if (previous && previous->GetTimeSignature())
        previous->GetTimeSignature()->AddSystem(system);
}

void CSystemManager::ReindexStaves()
{
    for (std::size_t s = 0; s < m_staves.size(); ++s)
        m_staves[s]->SetIndex(static_cast<int>(s));
}

// Gives the columns their places first and sorts the signatures' lists afterwards, when those
// places are right again.
void CSystemManager::ReindexSystems()
{
    for (std::size_t k = 0; k < m_systems.size(); ++k)
        m_systems[k]->SetIndex(static_cast<int>(k));
    for (auto& signature : m_timeSignatures)
        signature->SortSystems();
}

// Moves all columns of another manager behind the columns of this one and leaves the other with
// its staves but without columns. Both need at least one column and the same number of staves, as
// rows are joined by index. False means that neither was changed.
bool CSystemManager::AppendColumnsFrom(CSystemManager& other)
{
    if (&other == this || other.GetStaffCount() != GetStaffCount() || m_systems.empty() || other.m_systems.empty())
        return false;
    // The seam shares one barline: the other part's first column now begins with our last end
    // barline, and the prune drops the old one if it is unused. Joining 3 and 2 columns gives 4 +
    // 3 - 1 = 6 barlines for 5 columns.
    other.m_systems.front()->SetBarline(true, m_systems.back()->GetEndBarline());
    other.PruneBarlines();
    for (auto& barline : other.m_barlines) {
        barline->SetPart(m_part);
        m_barlines.push_back(std::move(barline));
    }
    other.m_barlines.clear();
    for (auto& signature : other.m_timeSignatures)
        m_timeSignatures.push_back(std::move(signature));
    other.m_timeSignatures.clear();
    for (auto& system : other.m_systems) {
        system->SetSystemManager(this);
        m_systemIds.emplace(system->GetId(), system.get());
        m_systems.push_back(std::move(system));
    }
    // After the moves the list holds only null owners, and the id index would still name columns
    // that now live here, so both are emptied.
    other.m_systems.clear();
    other.m_systemIds.clear();
    for (std::size_t s = 0; s < m_staves.size(); ++s)
        m_staves[s]->AppendMeasuresFrom(*other.m_staves[s]);
    // The moved columns still carry their old places: 0 and 1 become 3 and 4 behind three columns.
    // After that, leading columns without a time signature can take over ours.
    ReindexSystems();
    LinkTimeSignatures();
    RenumberMeasures();
    return true;
}
