// The export of a located rest: the sign above or below it, the dots right of it, then the rest itself.
#include <vector>

#include "recognition/LocExc.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/LocContext.h"

namespace {

constexpr int kSignAbove = 4;
constexpr int kSignBelow = 8;
constexpr int kMaxDots = 3;
constexpr double kDotGap = 0.3;     // spacings between the rest (or the last dot) and the dot window
constexpr double kDotReach = 1.2;   // spacings from the rest's right edge to the window's right edge
constexpr double kDotRise = 0.3;    // spacings the window reaches above the rest's top
constexpr double kDotMin = 0.2;     // a dot's smallest side, in spacings
constexpr double kDotMax = 0.7;     // and its largest

}  // namespace

void CLocMgrRest::ExportItem(int i, IRecogPageBuilder& builder, int cursor)
{
    auto& item = ItemAt<TLocRestItem>(i);
    int signs = 0, dots = 0;
    try {
        CLocStemTable& table = m_set->GetStave(item.stave);
        CStaveMeasures& measures = table.GetMeasures();
        const TStaveRecord* stave = measures.GetStave();
        const CRecogPage* page = m_set->GetPage();
        if (!stave || !page)
            throw CLocExc_BadStaveParamsCut();
        const int s = stave->lineDistance;
        const int x = static_cast<std::int16_t>((item.rect.left + item.rect.right) / 2);
        const TStavePoint lines = CStaveLines::RowsAt(*stave, x);
        TShortRect above, below;
        signs = m_set->GetStages().ProbeFermata(*page, item.rect.ToShort(), s, lines.y[0], lines.y[4], measures,
                                                above, below);
        if ((signs & kSignAbove) != 0 && (signs & kSignBelow) == 0)
            item.refined = TLocRect::From(above);
        else if ((signs & kSignBelow) != 0 && (signs & kSignAbove) == 0)
            item.refined = TLocRect::From(below);

        // Up to three dots, each window starting where the last dot ended.
        TLocRect window{item.rect.right + static_cast<int>(kDotGap * s), item.rect.top - static_cast<int>(kDotRise * s),
                        item.rect.right + static_cast<int>(kDotReach * s), item.rect.bottom};
        std::vector<std::int16_t> rows(static_cast<std::size_t>(std::max(window.Height(), 1)));
        std::vector<std::int16_t> work(static_cast<std::size_t>(std::max(6 * window.Height() + 6, 6)));
        for (int tries = 0; tries < kMaxDots; ++tries) {
            TShortRect dot;
            const int end = page->FindDot(window.ToShort(), rows, work, static_cast<int>(kDotMin * s),
                                          static_cast<int>(kDotMax * s), 0, dot);
            if (end <= 0)
                break;
            ++dots;
            window.left = end;
            window.right = end + static_cast<int>(kDotReach * s);
        }
    } catch (const CLocExc&) {
        // The rest is made without dots; a sign found before still sets its fermata.
        dots = 0;
    }
    CRestChunk* rest = builder.CreateRest(cursor, item.rect.left, item.code, dots, item.rect.ToShort());
    if ((signs & kSignBelow) != 0)
        builder.SetRestFermata(cursor, rest, 1);
    else if ((signs & kSignAbove) != 0)
        builder.SetRestFermata(cursor, rest, -1);
}
