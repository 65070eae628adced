/*
 * Gathers the heads found in page components into stems, stave by stave, and later finishes those
 * stems and copies them into the stave tables. CZoneHeadPass::TakeHeads runs the finder on one
 * component and hands its result to AddHeadCandidates, which fills m_groups; LocateAll then works
 * through the groups while the page image is swapped. The components have to be taken before
 * LocateAll, which inserts just what the groups hold when it runs. A group index is the stave
 * index of the context, not the index in the page's stave table.
 */
#include "recognition/symbols/StemGroups.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/LocExc.h"
#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"

CLocStemGroups::CLocStemGroups(const CStaveLines* lines, CLocContext& context) : m_lines(lines), m_context(context)
{
    m_groups.resize(static_cast<std::size_t>(context.GetStaveCount()));
}

int CLocStemGroups::ExamineHead(int code, const TLocRect& rect, int stave)
{
    CStaveMeasures& measures = m_context.GetStave(stave).GetMeasures();
    const TStaveRecord* record = measures.GetStave();
    return record ? ExamineHeadLedgers(code, rect, *record, measures, m_context) : 0;
}

bool CLocStemGroups::AddHeadCandidates(int stave, const CZoneHeadFinder& finder)
{
    const int n = finder.GetCount();
    if (n < 1 || stave < 0 || stave >= static_cast<int>(m_groups.size()))
        return false;
    auto& group = m_groups[static_cast<std::size_t>(stave)];
    const TLocRect& first = finder.GetHead(0);
    const int c0 = (first.left + first.right) / 2, w0 = first.Width();
    CLocStem* match = nullptr;
    for (auto& stem : group) {
        // Near means less than two head widths away: a first head from 100 to 120 has its centre
        // at 110 and a limit of 40, so a stroke centre at 149 matches and one at 150 does not. The
        // first stem that passes is taken, even if a later one is nearer.
        if (std::abs((stem->stemLine.left + stem->stemLine.right) / 2 - c0) < 2 * w0) {
            match = stem.get();
            break;
        }
    }
    try {
        if (match) {
            for (int i = 0; i < n; ++i) {
                const int code = finder.GetCode(i);
                bool held = false;
                for (int j = 0; j < match->headCount; ++j)
                    held = held || match->notes[static_cast<std::size_t>(j)].staffCode == code;
                if (held)
                    continue;
                // The joint head rectangle is put back after AddNote, so heads joining an existing
                // stem leave it as it was; only an empty one takes the new head's rectangle.
                const TLocRect headRect = match->headRect;
                match->AddNote(code, finder.GetHead(i));
                match->headRect = headRect;
                match->ledger = std::max(match->ledger, ExamineHead(code, finder.GetHead(i), stave));
                if (match->headRect.IsEmpty())
                    match->headRect = finder.GetHead(i);
            }
            return true;
        }
        auto stem = std::make_unique<CLocStem>();
        stem->Init(&m_context);
        int highest = 0;
        for (int i = 0; i < n; ++i) {
            stem->AddNote(finder.GetCode(i), finder.GetHead(i));
            highest = std::max(highest, finder.GetCode(i));
            stem->ledger = ExamineHead(highest, finder.GetHead(i), stave);
            stem->headRect = finder.GetHead(i);
        }
        group.push_back(std::move(stem));
    } catch (const CLocExc&) {
        // A stem whose slots are full keeps the heads it took.
    }
    return true;
}

void CLocStemGroups::RemoveDuplicateHeads(CLocStem& stem)
{
    stem.OrderNotes();
    for (int i = 0; i + 1 < stem.headCount; ++i) {
        for (int j = i + 1; j < stem.headCount; ++j) {
            const CLocNoteSlot& a = stem.Ordered(i);
            const CLocNoteSlot& b = stem.Ordered(j);
            // Nearly the same height means tops less than a quarter of a head apart: with a head
            // 20 high, tops 4 rows apart are duplicates (16 < 20), tops 5 rows apart are two
            // heads.
            if (std::abs(a.staffCode - b.staffCode) != 1 || 4 * std::abs(a.head.top - b.head.top) >= a.head.Height())
                continue;
            // The head in the space is kept.
            stem.RemoveNote(a.staffCode % 2 == 0 ? stem.order[static_cast<std::size_t>(i)]
                                                 : stem.order[static_cast<std::size_t>(j)]);
            // The order array holds slot indices, which the removal has made stale.
            stem.OrderNotes();
            break;
        }
    }
}

void CLocStemGroups::InsertStem(int stave, const CLocStem& stem)
{
    try {
        CLocStemTable& table = m_context.GetStave(stave);
        // The new stem goes before the first record that lies further left, else at the end: a
        // stem at 250 enters a table with left edges 300, 200, 100 at index 1. One with an equal
        // left edge goes behind the older record.
        int at = table.GetCount();
        for (int i = 0; i < table.GetCount(); ++i) {
            if (table.GetAt(i).bounds.left < stem.bounds.left) {
                at = i;
                break;
            }
        }
        table.InsertAt(at, stem);
    } catch (const CLocExc&) {
        // The stem is dropped.
    } catch (const CLocExc_BadNum&) {
        // A full table takes no record: the stem is dropped.
    }
}

bool CLocStemGroups::LocateAll()
{
    if (m_groups.empty())
        return false;
    // The swap is undone at the end, and the mask's runs are rebuilt after each of the two swaps.
    // A CLocExc is caught inside the loop, stem by stem, so that it cannot skip the swap back.
    m_context.SwapPageImage();
    m_context.GetPageMask().RebuildRuns();
    CRecogPage* page = m_context.GetPage();
    for (std::size_t k = 0; k < m_groups.size(); ++k) {
        CStaveMeasures& measures = m_context.GetStave(static_cast<int>(k)).GetMeasures();
        const TStaveRecord* record = measures.GetStave();
        const int sp = record ? record->lineDistance : measures.GetStaveHeight() / 4;
        for (auto& owned : m_groups[k]) {
            CLocStem& stem = *owned;
            try {
                RemoveDuplicateHeads(stem);
                TLocRect line = stem.stemLine;
                // A stem that snaps to a time signature is not inserted.
                if (m_context.SnapToTimeSignature(line))
                    continue;
                stem.OrderNotes();
                stem.MeasureNotes(measures, 0);
                stem.FindBowings(measures);
                // Dots right of the heads, up to three.
                if (page && sp > 0) {
                    TShortRect window;
                    ShortRectSet(window, stem.stemLine.right + static_cast<int>(0.3 * sp), stem.stemLine.top - static_cast<int>(0.3 * sp),
                                 stem.stemLine.right + static_cast<int>(1.2 * sp), stem.stemLine.bottom);
                    std::vector<std::int16_t> profile(static_cast<std::size_t>(std::max(1, window.Height())) + 1);
                    std::vector<std::int16_t> work(6 * profile.size());
                    int dots = 0;
                    while (dots < 3) {
                        TShortRect out;
                        const int end = page->FindDot(window, profile, work, static_cast<int>(0.2 * sp),
                                                      static_cast<int>(0.7 * sp), 0, out);
                        if (end <= 0)
                            break;
                        ++dots;
                        stem.dotsRight = end;
                        // The next dot is searched from the end of the last one, in a window 1.2
                        // line spacings wide.
                        window.left = static_cast<std::int16_t>(end);
                        window.right = static_cast<std::int16_t>(end + static_cast<int>(1.2 * sp));
                    }
                    stem.dots = dots;
                }
                // A tenuto read on the stem's own heads is a ledger line or a head's edge.
                stem.ClearAttachmentFlags(stem.headRect, measures);
                // InsertStem sorts by bounds.left, so the bounds must be current before the copy
                // is made.
                stem.UpdateBounds(true);
                InsertStem(static_cast<int>(k), stem);
            } catch (const CLocExc&) {
                // This stem is left out; the next one follows.
            }
        }
    }
    m_context.SwapPageImage();
    m_context.GetPageMask().RebuildRuns();
    return true;
}

CZoneHeadPass::CZoneHeadPass(CRecogPage& page, CLocContext& context)
    : finder(page.GetRunImage(), page.GetStaveTable(), context),
      groups(&page.GetStaveLines(), context),
      m_page(page),
      m_context(context)
{
}

bool CZoneHeadPass::TakeHeads(const TLocRect& component, int stave)
{
    const TStaveTable& table = m_page.GetStaveTable();
    if (stave < 0 || stave >= table.count)
        return false;
    // The stave's stem table: the one whose measures belong to this stave record.
    const TStaveRecord* record = &table.records[static_cast<std::size_t>(stave)];
    for (int k = 0; k < m_context.GetStaveCount(); ++k) {
        CStaveMeasures& measures = m_context.GetStave(k).GetMeasures();
        // Records are compared by address, so a context stave matches only if its measures point
        // into this page's table. The finder then gets the table index, the groups the context
        // index k.
        if (measures.GetStave() != record)
            continue;
        int value = 0;
        return finder.FindHeads(component, stave, value, measures) && groups.AddHeadCandidates(k, finder);
    }
    return false;
}
