// The stage-table entries of the clefs: the clef at the start of the table's current stave, and the clef
// changes inside a measure of it, read by the clef reader on the stave's lines.
#include "recognition/RecogPage.h"
#include "recognition/symbols/ClefReader.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"

int CSymbolStages::ClassifyClef(CRecogPage& page, TStaveTable& table, int, TShortRect& clefRect)
{
    const TStaveRecord* stave = table.CurrentRecord();
    if (!stave || table.current >= table.count)
        return 0;
    CClefReader reader(page, *stave);
    return reader.ClassifyClef(clefRect);
}

int CSymbolStages::ClassifyClefInMeasure(CRecogPage& page, TStaveTable& table, int stave, const TShortRect& rect)
{
    const TStaveRecord* record = table.CurrentRecord();
    if (!record || table.current >= table.count)
        return 0;
    CClefReader reader(page, *record);
    CLocMgrClef& clefs = page.GetLocalizers().Clef();
    return reader.ClassifyClefInMeasure(
        rect, [&](const TShortRect& box, int code) { clefs.AddRectItem(stave, TLocRect::From(box), code); });
}
