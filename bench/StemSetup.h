#pragma once

// The stave records and measurements of a drawn page for the stem benchmarks: one level stave record per drawn
// stave (from the drawing's truth), its measurements set as the stem stage sets them, the run tables built, and the
// stem candidates of a stave found and searched along.

#include <memory>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocRectList.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/support/PageMaker.h"

// Chord c (0 .. 15) of stave s of the stem benchmarks' A4 pages: 16 chords evenly across the stave, their head at a
// step that varies from chord to chord (a stem up from the middle line down, else down), open heads on every fourth,
// a third above or below on every third, `dots` on the first head.
inline testsupport::TChordSpec BenchChord(const testsupport::CPageMaker& maker, int s, int c, int dots)
{
    const testsupport::TStaveSpec& stave = maker.Stave(s);
    testsupport::TChordSpec chord;
    chord.stave = s;
    chord.x = stave.left + (c + 1) * (stave.right - stave.left) / 17;
    const int step = (s * 3 + c * 5) % 11 - 1;
    const bool up = step >= 4;
    chord.stem = up ? 1 : -1;
    const testsupport::EHeadKind kind = c % 4 == 3 ? testsupport::EHeadKind::kOpen : testsupport::EHeadKind::kFilled;
    chord.heads = {{step, up, kind, dots}};
    if (c % 3 == 1)
        chord.heads.push_back({step + (up ? -2 : 2), up, kind, 0});
    return chord;
}

// The level stave record of a drawn stave: its ends, line distance and column ink, two points with its five lines.
inline TStaveRecord LevelStaveRecord(const testsupport::TStaveSpec& spec)
{
    TStaveRecord stave;
    stave.xStart = static_cast<int>(spec.left);
    stave.xEnd = static_cast<int>(spec.right);
    stave.lineDistance = static_cast<int>(spec.interline);
    stave.columnInk = static_cast<int>(5 * spec.thickness);
    stave.pointCount = 2;
    for (int p = 0; p < 2; ++p) {
        stave.points[static_cast<std::size_t>(p)].x = p == 0 ? stave.xStart : stave.xEnd;
        for (int l = 0; l < 5; ++l)
            stave.points[static_cast<std::size_t>(p)].y[static_cast<std::size_t>(l)] =
                static_cast<int>(spec.top) + l * stave.lineDistance;
    }
    return stave;
}

struct TStemSetup {
    std::unique_ptr<CRecogPage> page = std::make_unique<CRecogPage>();
    std::vector<TStaveRecord> staves;
    TTransformBuffers buffers;
    std::vector<std::unique_ptr<CStaveMeasures>> measures;

    explicit TStemSetup(const testsupport::TDrawnPage& drawn)
    {
        page->SetUpPage(drawn.image.get());
        page->BuildRunTables();
        for (const testsupport::TStaveSpec& spec : drawn.truth.staves)
            staves.push_back(LevelStaveRecord(spec));
        for (const TStaveRecord& stave : staves) {
            auto m = std::make_unique<CStaveMeasures>();
            const auto [w1, w2] = CRecogPage::HeadSizes(4 * stave.lineDistance);
            m->SetStaveParameters(&stave, &page->GetGeometry(), w1, w2, {});
            m->SetTransformBuffers(&buffers);
            measures.push_back(std::move(m));
        }
    }

    int Count() const { return static_cast<int>(staves.size()); }

    // The zones of stave k: the band and a zone of four spacings above and below.
    TMeasureZone Zone(int k) const
    {
        const TStaveRecord& s = staves[static_cast<std::size_t>(k)];
        const int y1 = s.points[0].y[0], y5 = s.points[0].y[4], sp = s.lineDistance;
        TMeasureZone zone;
        ShortRectSet(zone.above, s.xStart, y1 - 4 * sp, s.xEnd, y1);
        ShortRectSet(zone.band, s.xStart, y1, s.xEnd, y5 + 1);
        ShortRectSet(zone.below, s.xStart, y5 + 1, s.xEnd, y5 + 4 * sp);
        return zone;
    }

    // The stem candidates of stave k, right to left, with the contained ones dropped.
    void FindCandidates(int k, CLocRunSearch& search)
    {
        const int count = Count();
        const TStaveRecord* above = k > 0 ? &staves[static_cast<std::size_t>(k - 1)] : nullptr;
        const TStaveRecord* below = k + 1 < count ? &staves[static_cast<std::size_t>(k + 1)] : nullptr;
        search.Run(page->GetLocalizers(), above, &staves[static_cast<std::size_t>(k)], below, Zone(k));
        search.GetCandidates().RemoveContained();
    }

    // Stem candidate i searched along: its ends, then its heads; true when heads were found.
    bool Locate(int k, const CLocRunSearch& search, int i, CLocStem& stem)
    {
        CStaveMeasures& m = *measures[static_cast<std::size_t>(k)];
        stem.Init(&page->GetLocalizers());
        stem.stemLine = TLocRect::From(search.GetCandidates().GetAt(i));
        stem.FindStemEnds(m);
        stem.AttachTracedEnds();
        return stem.FindNoteHeads(m) != 0;
    }
};
