// The stage-table entries of the stems: stem candidates of a measure, the ends and the heads of one stem, the
// beams joined across stems and their export, the masking of a stem's symbols, the accidentals of its heads, and
// its export.

#include "recognition/StaveMeasures.h"
#include "recognition/StaveTable.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocRectList.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemGroups.h"
#include "recognition/symbols/SymbolStages.h"

namespace {

const TStaveRecord* RecordAt(const TStaveTable& table, int k)
{
    return k >= 0 && k < table.count ? &table.records[static_cast<std::size_t>(k)] : nullptr;
}

}  // namespace

void CSymbolStages::RunStemSearch(CLocContext& set, CLocRunSearch& search, TStaveTable& table, const TMeasureZone& zone)
{
    if (!set.GetRunImage())
        return;
    search.Run(set, RecordAt(table, table.previous), table.CurrentRecord(), RecordAt(table, table.next), zone);
}

void CSymbolStages::FindStemEnds(CLocStem& stem, CStaveMeasures& measures)
{
    stem.FindStemEnds(measures);
}

void CSymbolStages::FindBeams(CLocContext& set)
{
    set.Beam().FindBeams();
}

void CSymbolStages::ExportBeams(CLocContext& set, IRecogPageBuilder& builder, int cursor)
{
    set.Beam().Export(builder, cursor);
}

void CSymbolStages::FindNoteHeads(CLocStem& stem, CStaveMeasures& measures)
{
    stem.FindNoteHeads(measures);
}

void CSymbolStages::MaskStemAreas(CLocStem& stem, CStaveMeasures& measures, CPageMask& mask, int pass)
{
    stem.MaskAreas(mask, pass != 0, measures);
}

int CSymbolStages::MeasureNotes(CLocStem& stem, CStaveMeasures& measures, int pass)
{
    return stem.MeasureNotes(measures, pass);
}

void CSymbolStages::ExportStem(CLocStem& stem, IRecogPageBuilder& builder, int cursor)
{
    // Staff shift 0 (each note keeps its own), the top end's lines, no beam: the stems of beams are exported with
    // their beams.
    stem.Export(builder, cursor, 0, 0, nullptr);
}

bool CSymbolStages::FindZoneHeads(CLocContext& set, TShortRect& rect, int stave)
{
    CZoneHeadPass* pass = set.GetZoneHeads();
    return pass && pass->TakeHeads(TLocRect::From(rect), stave);
}
