/*
 * Keeps a drum track as a sorted run of measure ranges, each with a pattern or a silence. Edits
 * change ranges or names first and then call Normalize, which trims overlaps, joins equal
 * neighbours and lets FillGaps cover the rest with silences. That step can add, remove and move
 * entries, so the edits here remember a measure and find their entry again through SelectCovering.
 * The cursor and the selection are separate indices into the same vector; Rewind sets the place
 * from which GetNext walks on.
 */
#include "core/drums/DrumPatternList.h"

#include <algorithm>

#include "core/EnfStream.h"

namespace {

constexpr std::int32_t kToEnd = CDrumData::kToEnd;
constexpr std::int32_t kHighestBeginToEnd = 998;  // the dialog's bound for an entry that runs to the end

std::uint32_t Unsigned(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

// Measure arithmetic of the normal form, without signed overflow: the value wraps as 32-bit measures do.
std::int32_t Plus(std::int32_t value, std::int64_t delta)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value) + delta));
}

}  // namespace

void CDrumPatternList::Reset()
{
    m_entries.clear();
    m_cursor = 0;
    m_selection = -1;
    Normalize(true);
}

bool CDrumPatternList::Read(CEnfReader& stream)
{
    Reset();
    if (stream.GetVersion() < kFirstVersionWithRanges) {
        const std::string name = stream.ReadStdString();
        if (stream.HasFailed())
            return false;
        if (!name.empty())
            AddFrom(name, m_entries.empty() ? 0 : Plus(m_entries.back().GetFirst(), 1));
        return true;
    }
    const std::uint16_t count = stream.ReadU16();
    for (std::uint16_t i = 0; i < count && !stream.HasFailed(); ++i) {
        const auto first = static_cast<std::int32_t>(stream.ReadU32());
        const auto last = static_cast<std::int32_t>(stream.ReadU32());
        const std::string name = stream.ReadStdString();
        if (stream.HasFailed() || first < 0 || last < first) {
            Reset();
            return false;
        }
        // Each range is normalised as it arrives, so the trailing silence is cut and rebuilt every
        // time: Rock 0-3 followed by Pop 8-end gives Rock 0-3, silence 4-7, Pop 8-end.
        AddRange(name, first, last);
    }
    if (stream.HasFailed()) {
        Reset();
        return false;
    }
    return true;
}

bool CDrumPatternList::Write(CEnfWriter& stream) const
{
    const int named = CountNamed();
    if (named > 0xFFFF)
        return false;
    stream.WriteU16(static_cast<std::uint16_t>(named));
    for (const CDrumData& entry : m_entries) {
        if (entry.GetName().empty())
            continue;
        stream.WriteU32(Unsigned(entry.GetFirst()));
        stream.WriteU32(Unsigned(entry.GetLast()));
        stream.WriteStdString(entry.GetName());
    }
    return !stream.HasOverflow();
}

void CDrumPatternList::AddRange(const std::string& name, std::int32_t first, std::int32_t last)
{
    CDrumData entry;
    entry.SetName(name);
    entry.Load(true);  // a pattern whose file cannot be read stays named, without events
    entry.SetRange(first, last);
    // Ranges have to be added in ascending order: with Pop 8-end as the final entry, adding Rock
    // 2-5 would turn Pop into 8-1, which Normalize erases.
    if (!m_entries.empty())
        m_entries.back().SetLast(Plus(first, -1));
    Add(std::move(entry));
}

void CDrumPatternList::AddFrom(const std::string& name, std::int32_t first)
{
    CDrumData entry;
    entry.SetName(name);
    entry.Load(true);
    entry.SetRange(first, kToEnd);
    Add(std::move(entry));
}

void CDrumPatternList::Add(CDrumData entry)
{
    const bool named = !entry.GetName().empty();
    m_entries.push_back(std::move(entry));
    SortByFirst();
    // A new silence must outlive the first pass to cut what it covers: Rock 0-end and a silence
    // from 8 become Rock 0-7, and only then is the silence dropped and rebuilt by FillGaps.
    Normalize(named);
}

void CDrumPatternList::SortByFirst()
{
    // Stability decides ties: a new entry is pushed last, so it stays behind an older one with the
    // same first measure, and Normalize then empties the older one.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CDrumData& a, const CDrumData& b) { return a.GetFirst() < b.GetFirst(); });
}

void CDrumPatternList::Normalize(bool removeSilences)
{
    // Every pass that changes something shortens or removes entries, so the passes end; the bound only guards
    // against a list that would not settle.
    const std::size_t maxPasses = 2 * m_entries.size() + 4;
    for (std::size_t pass = 0; pass < maxPasses; ++pass) {
        if (removeSilences)
            std::erase_if(m_entries, [](const CDrumData& entry) { return entry.GetName().empty(); });
        bool changed = false;
        for (std::size_t i = 0; i + 1 < m_entries.size(); ++i) {
            CDrumData& a = m_entries[i];
            CDrumData& b = m_entries[i + 1];
            // The later entry wins an overlap. With equal first measures, say both 4, the earlier
            // one becomes 4-3 and is erased below.
            if (Unsigned(a.GetLast()) >= Unsigned(b.GetFirst())) {
                a.SetLast(Plus(b.GetFirst(), -1));
                changed = true;
            }
            // The sum is taken in 64 bits because kToEnd + 1 does not fit a 32-bit measure.
            if (a.GetName() == b.GetName() && static_cast<std::int64_t>(a.GetLast()) + 1 == b.GetFirst()) {
                // The right-hand entry takes over the joined range, so that it can join its own
                // right neighbour in the same pass; the left one is made empty for the erase.
                b.SetFirst(a.GetFirst());
                a.SetLast(Plus(a.GetFirst(), -1));
                changed = true;
            }
        }
        std::erase_if(m_entries, [](const CDrumData& entry) { return entry.GetLast() < entry.GetFirst(); });
        if (!changed)
            break;
        removeSilences = true;
    }
    FillGaps();
    m_cursor = std::min(m_cursor, m_entries.size());
    if (m_selection >= GetCount())
        m_selection = -1;
}

void CDrumPatternList::FillGaps()
{
    // Collected apart, because appending to m_entries inside the loop could reallocate it and
    // leave a and b dangling.
    std::vector<CDrumData> silences;
    auto silence = [&silences](std::int32_t first, std::int32_t last) {
        CDrumData entry;
        entry.SetRange(first, last);
        silences.push_back(std::move(entry));
    };
    if (m_entries.empty()) {
        silence(0, kToEnd);
    } else {
        if (m_entries.front().GetFirst() != 0)
            silence(0, Plus(m_entries.front().GetFirst(), -1));
        for (std::size_t i = 0; i + 1 < m_entries.size(); ++i) {
            const CDrumData& a = m_entries[i];
            const CDrumData& b = m_entries[i + 1];
            if (static_cast<std::int64_t>(b.GetFirst()) != static_cast<std::int64_t>(a.GetLast()) + 1)
                silence(Plus(a.GetLast(), 1), Plus(b.GetFirst(), -1));
        }
        if (m_entries.back().GetLast() != kToEnd)
            silence(Plus(m_entries.back().GetLast(), 1), kToEnd);
    }
    for (CDrumData& entry : silences)
        m_entries.push_back(std::move(entry));
    SortByFirst();
}

// ---------------------------------------------------------------------------------------------------------------
// The reading cursor

void CDrumPatternList::Rewind(std::int32_t measure)
{
    // One past the end means that no entry covers the measure, and GetNext then answers false at
    // once. A negative measure compares as a huge unsigned number and ends up here too.
    m_cursor = m_entries.size();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const CDrumData& entry = m_entries[i];
        if (Unsigned(entry.GetFirst()) <= Unsigned(measure) && Unsigned(measure) <= Unsigned(entry.GetLast())) {
            m_cursor = i;
            return;
        }
    }
}

bool CDrumPatternList::GetNext(CDrumData*& entry)
{
    if (m_cursor >= m_entries.size()) {
        entry = nullptr;
        return false;
    }
    // The pointer refers into the vector and holds only until the next edit of the list.
    entry = &m_entries[m_cursor++];
    return true;
}

bool CDrumPatternList::HasUsableEntries()
{
    for (CDrumData& entry : m_entries) {
        // Loading stops at the first entry that has events, so named entries after it may still be
        // without theirs.
        if (!entry.GetName().empty() && !entry.HasEvents())
            entry.Load(true);
        if (entry.HasEvents())
            return true;
    }
    return false;
}

int CDrumPatternList::CountNamed() const
{
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [](const CDrumData& entry) { return !entry.GetName().empty(); }));
}

// ---------------------------------------------------------------------------------------------------------------
// Selection and the dialog's edits

void CDrumPatternList::Select(int index)
{
    if (index < 0 || m_entries.empty()) {
        m_selection = -1;
        return;
    }
    m_selection = std::min(index, GetCount() - 1);
}

CDrumData* CDrumPatternList::GetSelected()
{
    return m_selection >= 0 && m_selection < GetCount() ? &m_entries[static_cast<std::size_t>(m_selection)] : nullptr;
}

CDrumData* CDrumPatternList::GetSelectedNext()
{
    return m_selection >= 0 && m_selection + 1 < GetCount() ? &m_entries[static_cast<std::size_t>(m_selection + 1)]
                                                             : nullptr;
}

void CDrumPatternList::SelectCovering(std::int32_t measure)
{
    m_selection = -1;
    for (int i = 0; i < GetCount(); ++i) {
        const CDrumData& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.GetFirst() <= measure && measure <= entry.GetLast()) {
            m_selection = i;
            return;
        }
    }
}

std::int32_t CDrumPatternList::GetLowestBegin() const
{
    if (m_selection <= 0)
        return 0;
    // Entry 0 is not looked at, so reaching it gives 0. With silence 0-3, Rock 4-7 and Pop 8-end
    // selected the answer is 5, which leaves Rock its measure 4.
    for (int i = m_selection - 1; i > 0; --i) {
        const CDrumData& entry = m_entries[static_cast<std::size_t>(i)];
        if (!entry.GetName().empty())
            return Plus(entry.GetFirst(), 1);
    }
    return 0;
}

std::int32_t CDrumPatternList::GetHighestBegin() const
{
    if (m_selection < 0)
        return kHighestBeginToEnd;
    const CDrumData& selected = m_entries[static_cast<std::size_t>(m_selection)];
    if (selected.GetLast() == kToEnd)
        return kHighestBeginToEnd;
    // With Rock 0-3 selected, a silence 4-7, Pop 8-11 and Jazz to the end, the silence is passed
    // over and Pop gives 10.
    for (std::size_t i = static_cast<std::size_t>(m_selection) + 1; i < m_entries.size(); ++i) {
        const CDrumData& entry = m_entries[i];
        if (entry.GetLast() == kToEnd)
            return kHighestBeginToEnd;
        if (!entry.GetName().empty())
            return Plus(entry.GetLast(), -1);
    }
    return selected.GetLast();
}

void CDrumPatternList::ClearSelected()
{
    CDrumData* selected = GetSelected();
    if (!selected)
        return;
    const std::int32_t first = selected->GetFirst();
    // The final silence would only be rebuilt by FillGaps; extending the entry before it closes
    // that gap for good.
    if (selected->GetName().empty() && selected->GetLast() == kToEnd && m_selection > 0)
        m_entries[static_cast<std::size_t>(m_selection - 1)].SetLast(kToEnd);
    selected->Clear();
    Normalize(true);
    SelectCovering(first);
}

bool CDrumPatternList::SwapWithNext()
{
    return m_selection >= 0 && Swap(m_selection, m_selection + 1);
}

bool CDrumPatternList::SwapWithPrev()
{
    return m_selection > 0 && Swap(m_selection, m_selection - 1);
}

bool CDrumPatternList::Swap(int a, int b)
{
    if (a < 0 || b < 0 || a >= GetCount() || b >= GetCount())
        return false;
    CDrumData& selected = m_entries[static_cast<std::size_t>(a)];
    CDrumData& other = m_entries[static_cast<std::size_t>(b)];
    const std::int32_t first = selected.GetFirst(), last = selected.GetLast();
    selected.SetRange(other.GetFirst(), other.GetLast());
    other.SetRange(first, last);
    // Taken before sorting: afterwards the reference `selected` still names the same slot, which
    // may hold the other entry.
    const std::int32_t movedTo = selected.GetFirst();
    SortByFirst();
    // A swap can bring equal names side by side: in Rock 0-3, Pop 4-7, Rock 8-end, swapping the
    // last two gives Rock 0-7, Pop 8-end.
    Normalize(false);
    SelectCovering(movedTo);
    return true;
}
