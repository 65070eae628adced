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
#include "recognition/RecogOptions.h"
#include "tests/support/ScoreDrawing.h"
#include "tools/ScoreComparison.h"

class CModelDocument;
class IPropertiesOwner;
class CScore;

namespace recogeval {

// The program's settings store, defined as the program defines it at start and published as the application's
// properties while the object lives (the score's page formats, voice joining and other defaults of the recognised
// score are read from there). The caller keeps the user's profile out of reach (the settings folder of a test home,
// or XDG_CONFIG_HOME pointing to a scratch folder), so that these are the factory settings. Needs a Qt
// application.
class CFactorySettings {
public:
    CFactorySettings();
    ~CFactorySettings();
    CFactorySettings(const CFactorySettings&) = delete;
    CFactorySettings& operator=(const CFactorySettings&) = delete;

private:
    std::unique_ptr<IPropertiesOwner> m_store;
};

// The recognition options of the acceptance runs: the program's factory settings (a settings store defined afresh;
// the caller keeps the user's profile out of reach, as the tests' home folders do) with Triplets, Endings and Pedals
// on, then `settings` (setting number, value) applied in order.
TRecogOptions AcceptanceOptions(const std::vector<std::pair<int, int>>& settings = {});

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

// One page recognised: its score (null when the page failed) and the CPU time of the run in milliseconds.
struct TPageRecognition {
    std::unique_ptr<CModelDocument> document;  // owns the score
    CScore* score = nullptr;
    double cpuMilliseconds = 0;

    TPageRecognition();
    TPageRecognition(TPageRecognition&&) noexcept;
    TPageRecognition& operator=(TPageRecognition&&) noexcept;
    ~TPageRecognition();
};

// Page `page` (from 1) of the TIFF file recognised by the batch with one worker and `options`.
TPageRecognition RecognizeTiffPage(const std::string& path, int page, const TRecogOptions& options);

// A page of an image file: the file and the page in it (from 1).
struct TPageFile {
    std::string path;
    int page = 1;
};

// The pages recognised in order into one score, as File > Recognize... recognises the pages of one group; the CPU
// time is that of the whole run. The score is null when no page was recognised.
TPageRecognition RecognizePages(const std::vector<TPageFile>& pages, const TRecogOptions& options);

// The page's figures: the recognised score against the truth's page (from 0), or the page's truth all missed
// when the page failed.
scorecompare::TComparison ComparePage(const TTruthPages& truth, int page, const TPageRecognition& recognised);

}  // namespace recogeval
