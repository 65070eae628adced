/*
 * Makes pages with known content: it draws a score onto bitmaps and reads the same score's facts,
 * so that a recognised result can be judged against them. Generated scores and scores read
 * elsewhere both end in DrawTruth, which fills the pages and the facts together. WriteTiff puts
 * the pages in a file, and ComparePage later cuts one page out of the facts to count the matches.
 */
#include "tools/RecognitionEvaluation.h"

#include "score/ModelDocument.h"
#include "score/Part.h"
#include "score/Score.h"

namespace recogeval {

namespace {

// Falls back to 0 when the part is not in the score, a null part included.
int PartIndex(const CScore& score, const CPart* part)
{
    for (int p = 0; p < score.GetPartCount(); ++p)
        if (score.GetPart(p) == part)
            return p;
    return 0;
}

}  // namespace

// Defaulted here because the header only declares CModelDocument, and destroying the unique_ptr
// needs the complete type.
TTruthPages::TTruthPages() = default;
TTruthPages::TTruthPages(TTruthPages&&) noexcept = default;
TTruthPages& TTruthPages::operator=(TTruthPages&&) noexcept = default;
TTruthPages::~TTruthPages() = default;

TTruthPages DrawTruth(std::unique_ptr<CModelDocument> document, bool degraded, unsigned seed, int dpi,
                      const testsupport::TDrawScoreOptions& damage)
{
    TTruthPages truth;
    truth.document = std::move(document);
    CScore& score = *truth.document->GetScore();
    // A score read from a file has no current part until a view shows it: the first part is drawn then.
    if (!score.GetCurrentPart() && score.GetPartCount() > 0)
        score.SetCurrentPart(score.GetPart(0));
    testsupport::TDrawScoreOptions drawing = damage;  // its kinds of damage
    drawing.dpi = dpi;
    drawing.degraded = degraded;
    drawing.seed = seed;
    truth.pages = testsupport::DrawScore(score, drawing);
    // The chosen part is numbered 0 in the facts, whatever its place in the score, so it lines up
    // with the first part of a recognised score.
    truth.facts = scorecompare::ReadScoreFacts(score, PartIndex(score, score.GetCurrentPart()));
    return truth;
}

TTruthPages MakeGeneratedPages(const testsupport::TRecognitionScoreOptions& score, bool degraded, int dpi,
                               const testsupport::TDrawScoreOptions& damage)
{
    auto document = std::make_unique<CModelDocument>();
    document->SetScore(std::make_unique<CScore>());
    document->GetScore()->SetDocument(document.get());
    testsupport::GenerateRecognitionScore(*document->GetScore(), score);
    return DrawTruth(std::move(document), degraded, score.seed, dpi, damage);
}

TTruthPages MakeSeedPages(unsigned seed, bool degraded, int dpi, const testsupport::TDrawScoreOptions& damage)
{
    return MakeGeneratedPages({.seed = seed}, degraded, dpi, damage);
}

bool WriteTiff(const TTruthPages& truth, const std::string& path)
{
    return testsupport::WritePagesTiff(truth.pages, path);
}

scorecompare::TComparison ComparePage(const TTruthPages& truth, int page, const TPageRecognition& recognised)
{
    const scorecompare::TScoreFacts expected = scorecompare::PageFacts(truth.facts, page);
    // A failed page still adds its truth counts, so it lowers summed figures instead of dropping
    // out of them.
    if (!recognised.score)
        return scorecompare::CompareWithNothing(expected);
    return scorecompare::CompareScores(expected, scorecompare::ReadScoreFacts(*recognised.score));
}

}  // namespace recogeval
