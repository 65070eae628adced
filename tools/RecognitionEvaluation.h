#pragma once

// Recognition measured against the truth, shared by tools/recog_eval and the recognition benchmark: the acceptance
// pages made from a seed (a generated score drawn on A4 pages, clean or degraded), one page of a TIFF file recognised
// as File > Recognize... recognises it (the recognition batch with one worker, a group entry and the page entry,
// the page extents measured first), and the CPU time it took.
//
// Typical use:
//     recogeval::TTruthPages set = recogeval::MakeSeedPages(3, false, 300);
//     recogeval::WriteTiff(set, "pages.tif");
//     recogeval::TPageRecognition page = recogeval::RecognizeTiffPage("pages.tif", 1, options);
//     TComparison c = page.score ? scorecompare::CompareScores(scorecompare::PageFacts(set.facts, 0),
//                                                              scorecompare::ReadScoreFacts(*page.score))
//                                : scorecompare::CompareWithNothing(scorecompare::PageFacts(set.facts, 0));

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/ImgBitmap.h"
#include "tests/support/ScoreDrawing.h"
#include "tools/RecognitionRun.h"
#include "tools/ScoreComparison.h"

class CModelDocument;

namespace recogeval {

// A truth score with its drawn pages (working polarity) and its facts (the drawn part only).
struct TTruthPages {
    std::unique_ptr<CModelDocument> document;  // owns the score
    std::vector<ImgBitmapPtr> pages;
    scorecompare::TScoreFacts facts;

    TTruthPages();
    TTruthPages(TTruthPages&&) noexcept;
    TTruthPages& operator=(TTruthPages&&) noexcept;
    ~TTruthPages();
};

// The score the page maker generates for `seed` (one A4 page of music), drawn at `dpi`, degraded from the same
// seed when asked (with the kinds of damage `damage` names: its turn, strokes and flips; all by default). Needs a
// Qt GUI application with the music font.
TTruthPages MakeSeedPages(unsigned seed, bool degraded, int dpi, const testsupport::TDrawScoreOptions& damage = {});
// The same for a score generated with `score` (its seed also degrades the pages).
TTruthPages MakeGeneratedPages(const testsupport::TRecognitionScoreOptions& score, bool degraded, int dpi,
                               const testsupport::TDrawScoreOptions& damage = {});

// The current part of a score read elsewhere (the document is taken over), drawn as above.
TTruthPages DrawTruth(std::unique_ptr<CModelDocument> document, bool degraded, unsigned seed, int dpi,
                      const testsupport::TDrawScoreOptions& damage = {});

// The pages as one multi-page TIFF file; false when it cannot be written.
bool WriteTiff(const TTruthPages& truth, const std::string& path);

// The page's figures: the recognised score against the truth's page (from 0), or the page's truth all missed
// when the page failed.
scorecompare::TComparison ComparePage(const TTruthPages& truth, int page, const TPageRecognition& recognised);

}  // namespace recogeval
