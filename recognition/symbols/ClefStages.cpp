// The stage-table entries of the clefs: the clef at the start of the table's current stave, and the clef
// changes inside a measure of it, read by the clef reader on the stave's lines. A clef change the localizer holds
// already for the stave is not added again.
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
    // A span may reach back over a clef located already (the stave's start clef, or a change that an earlier
    // measure's span held): that one is not added twice.
    const auto located = [&](const TShortRect& box) {
        for (int i = 0; i < clefs.GetCount(); ++i) {
            const TLocMgrData& item = clefs.GetAt(i);
            if (item.stave == stave && ShortRectOverlaps(item.rect.ToShort(), box))
                return true;
        }
        return false;
    };
    return reader.ClassifyClefInMeasure(rect, [&](const TShortRect& box, int code) {
        if (!located(box))
            clefs.AddRectItem(stave, TLocRect::From(box), code);
    });
}
