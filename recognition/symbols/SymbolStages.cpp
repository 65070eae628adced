#include "recognition/symbols/SymbolStages.h"

#include "recognition/RecogPage.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/NoteMarks.h"

CSymbolStages& DefaultSymbolStages()
{
    // Stateless: one table serves every worker.
    static CSymbolStages stages;
    return stages;
}

void CSymbolStages::MatchSegments(CLocContext& set, IRecogPageBuilder& builder, int cursor)
{
    set.GetSegments().MatchScoreObjects(builder, cursor);
}

int CSymbolStages::ProbeFermata(const CRecogPage& page, const TShortRect& rect, int spacing, int topLine,
                                int bottomLine, CStaveMeasures& measures, TShortRect& above, TShortRect& below)
{
    // A rest has no stem to scale the probe by: the regions reach six line spacings beyond it.
    TProbeScale scale;
    scale.ink = spacing;
    scale.hw = measures.GetMeasure1();
    scale.topLineY = topLine;
    scale.bottomLineY = bottomLine;
    return page.ProbeAboveBelow4(rect, scale, above, below);
}
