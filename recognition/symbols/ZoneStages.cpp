// The stage-table entries of the measure zones, the stave zones and the two zone passes.
#include <algorithm>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"
#include "recognition/symbols/StemGroups.h"
#include "recognition/symbols/SymbolWork.h"
#include "recognition/symbols/ZoneScanner.h"

namespace {

// An index outside [0, count) gives null, so GetStaveZones can hand over table.previous and
// table.next without checking them first.
const TStaveRecord* RecordAt(const TStaveTable& table, int k)
{
    return k >= 0 && k < table.count ? &table.records[static_cast<std::size_t>(k)] : nullptr;
}

// The rectangles of the located clefs, key signatures and time signatures that meet `zone`, left to right.
void Located(CLocContext& set, const TShortRect& zone, std::vector<TShortRect>& out)
{
    for (CLocMgr* manager : { static_cast<CLocMgr*>(&set.Clef()), static_cast<CLocMgr*>(&set.KeySign()),
             static_cast<CLocMgr*>(&set.TimeSign()) })
        for (int i = 0; i < manager->GetCount(); ++i) {
            const TShortRect r = manager->GetAt(i).rect.ToShort();
            TShortRect common;
            // The intersection only serves as a test: the symbol's whole rectangle is kept, so an
            // entry may reach beyond the zone.
            if (ShortRectIntersect(common, r, zone))
                out.push_back(r);
        }
    std::sort(out.begin(), out.end(), [](const TShortRect& a, const TShortRect& b) { return a.left < b.left; });
}

} // namespace

// Counts the staves before index i whose ossia field is 0, so an ossia stave takes up no barline
// row. With ossia values 0, 1, 0, stave 2 gets row 1.
int CRecogPage::BarlineRowOf(const TStaveTable& table, int i)
{
    int row = 0;
    for (int k = 0; k < i && k < table.count; ++k)
        row += table.records[static_cast<std::size_t>(k)].ossia == 0 ? 1 : 0;
    return row;
}

int CSymbolStages::GetMeasureZones(
    CRecogPage& page, TStaveTable& table, int measure, const TShortRect& seed, TMeasureZone& zone)
{
    const std::size_t row = static_cast<std::size_t>(CRecogPage::BarlineRowOf(table, table.current));
    // With no barline list for this row the answer is 0 and `zone` is left as the caller passed
    // it.
    if (row >= page.GetStaveBarlines().size())
        return 0;
    return page.GetMeasureZones(measure, table, page.GetStaveBarlines()[row], seed, zone);
}

void CSymbolStages::AnalyseMeasureZone(
    CRecogPage& page, TStaveTable& table, const TMeasureZone& zone, TSymbolWorkBuffers& work)
{
    const TStaveRecord* stave = table.CurrentRecord();
    if (!stave)
        return;
    TShortRect upperZone;
    // Band and space above are searched as one rectangle, so a symbol spanning both is listed once
    // in `upper`; one that also reaches into zone.below appears in both lists.
    UnionShortRect(upperZone, zone.band, zone.above);
    std::vector<TShortRect> upper, lower;
    Located(page.GetLocalizers(), upperZone, upper);
    Located(page.GetLocalizers(), zone.below, lower);
    page.AnalyseMeasureZone(*stave, zone, work, upper, lower);
}

void CSymbolStages::GetStaveZones(CRecogPage& page, TStaveTable& table, TStavePoint*, TMeasureZone& zone)
{
    if (const TStaveRecord* stave = table.CurrentRecord())
        page.GetStaveZones(RecordAt(table, table.previous), *stave, RecordAt(table, table.next), zone);
}

void CSymbolStages::RunFirstZonePass(CRecogPage& page, TRecogPageJob& job, TStaveTable& table)
{
    page.RunFirstZonePass(job, table);
}

void CSymbolStages::RunSecondZonePass(CLocContext& set, TRecogPageJob& job, TStaveTable& table)
{
    CRecogPage* page = set.GetPage();
    if (!page)
        return;
    // The zone scanner hands the components to the head finder, which attaches the heads to stem groups.
    CZoneHeadPass heads(*page, set);
    // The set now points at a local object, so the pointer has to be cleared on both ways out,
    // normal and by exception. The scanner is built inside the try because its constructor can
    // throw too.
    set.SetZoneHeads(&heads);
    try {
        CZoneScanner scanner(*page, job, table, set);
        scanner.SetFlags(CZoneScanner::kSecondPassFlags);
        scanner.ScanAllZones();
    } catch (...) {
        set.SetZoneHeads(nullptr);
        throw;
    }
    set.SetZoneHeads(nullptr);
    // Runs only once the scan has finished and every head is attached; a scan that throws never
    // gets here.
    heads.groups.LocateAll();
}
