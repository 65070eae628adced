/*
 * Fills, edits and searches a stave's stem records, which sit in one fixed array. Reset clears the
 * measurements, so they must be set again through GetMeasures before FillFromStaveParams turns run
 * candidates into records. ApplyGeometryToAll and FitAllToRect then pass the records in use to the
 * set's search stages. Inserting and removing shift whole records, so a reference or index held
 * across either may come to name another stem.
 */
#include "recognition/symbols/LocStemTable.h"

#include "recognition/LocExc.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocRectList.h"
#include "recognition/symbols/SymbolStages.h"

CLocStemTable& CLocStemTable::Reset(const CLocContext* set)
{
    m_set = set;
    // Covers all 256 records, not just those in use, because NewStem hands a record out without
    // clearing it.
    for (CLocStem& stem : m_stems) {
        stem.Init(set);
        stem.LinkToSet(set);
        stem.part.Init();
    }
    m_count = 0;
    m_measures.Init();
    return *this;
}

CLocStem& CLocStemTable::GetAt(int i)
{
    if (i < 0 || i >= kCapacity)
        throw CLocExc_BadNumStem(i);
    return m_stems[static_cast<std::size_t>(i)];
}

const CLocStem& CLocStemTable::GetAt(int i) const
{
    return const_cast<CLocStemTable*>(this)->GetAt(i);
}

CLocStem& CLocStemTable::NewStem()
{
    // A count of 254 is the last one accepted: record 254 goes out and the count becomes 255. Only
    // InsertAt can fill record 255.
    if (m_count < 0 || m_count > kCapacity - 2)
        throw CLocExc_NoEmptyStem();
    return m_stems[static_cast<std::size_t>(m_count++)];
}

void CLocStemTable::InsertAt(int i, const CLocStem& stem)
{
    // A full table has no record past its last one to move into.
    if (i < 0 || i > m_count || m_count >= kCapacity)
        throw CLocExc_BadNumStem(i);
    const CLocStem copy = stem;  // the source may be a record of this table
    // Runs from the top down so that no record is overwritten before it is copied: with count 3
    // and i 1, 2 goes to 3, then 1 to 2.
    for (int j = m_count; j > i; --j)
        m_stems[static_cast<std::size_t>(j)] = m_stems[static_cast<std::size_t>(j - 1)];
    m_stems[static_cast<std::size_t>(i)] = copy;
    ++m_count;
}

void CLocStemTable::InsertSorted(CLocStem& stem)
{
    if (m_count < 0 || m_count >= kCapacity - 1)
        return;
    const int left = stem.stemLine.left;
    int j = m_count - 1;
    const CLocStem copy = stem;
    // The strict comparison puts a stem after those with an equal left edge: 50 inserted into 90,
    // 50, 20 lands at index 2.
    while (j >= 0 && m_stems[static_cast<std::size_t>(j)].stemLine.left < left) {
        m_stems[static_cast<std::size_t>(j + 1)] = m_stems[static_cast<std::size_t>(j)];
        --j;
    }
    CLocStem& placed = m_stems[static_cast<std::size_t>(j + 1)];
    placed = copy;
    ++m_count;
    placed.shared = 1;
    stem.shared = 1;
}

void CLocStemTable::RemoveAt(int i)
{
    if (i < 0 || i >= m_count)
        throw CLocExc_BadNumStem(i);
    for (int j = i; j + 1 < m_count; ++j)
        m_stems[static_cast<std::size_t>(j)] = m_stems[static_cast<std::size_t>(j + 1)];
    --m_count;
    m_stems[static_cast<std::size_t>(m_count)].part.Init();
}

void CLocStemTable::RemoveMarked(const std::vector<char>& gone)
{
    const int count = m_count;
    if (count <= 0)
        return;
    // One at a time, every freed record keeps a copy of the last record in use, its working part cleared.
    const CLocStem last = m_stems[static_cast<std::size_t>(count - 1)];
    // The write index never passes j, so no unread record is overwritten. With three records and
    // only the middle one marked, record 2 moves to 1 and kept ends at 2.
    int kept = 0;
    for (int j = 0; j < count; ++j) {
        // Records beyond the end of a shorter list count as unmarked and stay.
        if (j < static_cast<int>(gone.size()) && gone[static_cast<std::size_t>(j)])
            continue;
        if (kept != j)
            m_stems[static_cast<std::size_t>(kept)] = m_stems[static_cast<std::size_t>(j)];
        ++kept;
    }
    for (int j = kept; j < count; ++j) {
        CLocStem& freed = m_stems[static_cast<std::size_t>(j)];
        freed = last;
        freed.part.Init();
    }
    m_count = kept;
}

bool CLocStemTable::AnyMatches(int x1, int y1, int x2, int y2) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_stems[static_cast<std::size_t>(i)].HasEndZonePoints(x1, y1, x2, y2))
            return true;
    return false;
}

void CLocStemTable::FillFromStaveParams(TTransformBuffers* buffers, const CLocRunSearch& search)
{
    if (!m_measures.IsValid())
        throw CLocExc_BadStaveParams();
    m_measures.SetTransformBuffers(buffers);
    const CLocRectList& candidates = search.GetCandidates();
    for (int k = 0; k < candidates.GetCount(); ++k) {
        const TLocRect rect = TLocRect::From(candidates.GetAt(k));
        if (rect.IsEmpty())
            continue;
        // Records are appended in candidate order, without sorting.
        CLocStem& stem = NewStem();
        stem.stemLine = rect;
        stem.candidate = rect;
        if (m_set)
            m_set->GetStages().FindStemEnds(stem, m_measures);
    }
}

void CLocStemTable::SearchEachStem(bool ends)
{
    if (!m_set)
        return;
    CSymbolStages& stages = m_set->GetStages();
    for (int i = 0; i < m_count; ++i) {
        // The try sits inside the loop so that a failure costs one stem; exceptions outside the
        // CLocExc family still end the pass.
        try {
            if (ends)
                stages.FindStemEnds(m_stems[static_cast<std::size_t>(i)], m_measures);
            else
                stages.FindNoteHeads(m_stems[static_cast<std::size_t>(i)], m_measures);
        } catch (const CLocExc&) {
            // This stem keeps what it had; the next one follows.
        }
    }
}

void CLocStemTable::ApplyGeometryToAll()
{
    SearchEachStem(true);
}

void CLocStemTable::FitAllToRect()
{
    SearchEachStem(false);
}
