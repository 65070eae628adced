#include "tools/RecognitionEvaluation.h"

#include <ctime>

#include "core/SettingsOwners.h"

#include "recogbuild/RecogBatch.h"
#include "recogbuild/RecogBatchHost.h"
#include "recognition/RecogList.h"
#include "score/ModelDocument.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/RecognitionJob.h"

namespace recogeval {

namespace {

// The batch's host for one worker and nobody to ask: no progress rows, an implausible resolution stays as it is,
// and a failed page is passed over (the run goes on; the page has no score).
class CQuietHost : public IRecogBatchHost {
public:
    int GetThreadCount() const override { return 1; }
    IProgress* Row(int) override { return nullptr; }
    void ResetRow(int) override {}
    void SetRowLabel(int, const std::string&) override {}
    void CountPage() override {}
    bool IsStopRequested() const override { return false; }
    void RequestStopAll() override {}
    bool AskResolution(const std::string&, int, int&, int&) override { return false; }
    int ShowFailure(const std::string&, const std::string&) override { return 0; }
};

double CpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int PartIndex(const CScore& score, const CPart* part)
{
    for (int p = 0; p < score.GetPartCount(); ++p)
        if (score.GetPart(p) == part)
            return p;
    return 0;
}

}  // namespace

CFactorySettings::CFactorySettings()
{
    auto store = std::make_unique<CAppSettingsOwner>();
    store->DefineSets();
    m_store = std::move(store);
    SetAppProperties(m_store.get());
}

CFactorySettings::~CFactorySettings()
{
    SetAppProperties(nullptr);
}

TRecogOptions AcceptanceOptions(const std::vector<std::pair<int, int>>& settings)
{
    constexpr int kEndings = 514, kTriplets = 517, kPedals = 522;
    CAppSettingsOwner store;
    store.DefineSets();
    for (const int id : {kEndings, kTriplets, kPedals})
        store.SetSettingBool(id, true);
    for (const auto& [id, value] : settings)
        store.SetSettingInt(id, value);
    return ReadRecogOptions(store);
}

TTruthPages::TTruthPages() = default;
TTruthPages::TTruthPages(TTruthPages&&) noexcept = default;
TTruthPages& TTruthPages::operator=(TTruthPages&&) noexcept = default;
TTruthPages::~TTruthPages() = default;

TPageRecognition::TPageRecognition() = default;
TPageRecognition::TPageRecognition(TPageRecognition&&) noexcept = default;
TPageRecognition& TPageRecognition::operator=(TPageRecognition&&) noexcept = default;
TPageRecognition::~TPageRecognition() = default;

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

TPageRecognition RecognizeTiffPage(const std::string& path, int page, const TRecogOptions& options)
{
    return RecognizePages({{path, page}}, options);
}

TPageRecognition RecognizePages(const std::vector<TPageFile>& pages, const TRecogOptions& options)
{
    TPageRecognition result;
    // As the image window hands files to File > Recognize...: a group entry naming the new score, then the pages.
    CRecogList list;
    list.AddTail(std::make_unique<CRecogItem>("recognised", 0, std::make_unique<CRecogList>()));
    for (const TPageFile& page : pages)
        list.AddTail(std::make_unique<CRecogItem>(page.path, page.page));
    MeasurePageExtents(list);
    result.document = std::make_unique<CModelDocument>();
    auto score = std::make_unique<CScore>();
    score->SetDocument(result.document.get());
    CQuietHost host;
    const double start = CpuMilliseconds();
    CRecogBatch batch(*score, list, options);
    const int made = batch.Run(host);
    result.cpuMilliseconds = CpuMilliseconds() - start;
    if (made != 0 && score->GetPartCount() > 0) {
        result.document->SetScore(std::move(score));
        result.score = result.document->GetScore();
    }
    return result;
}

scorecompare::TComparison ComparePage(const TTruthPages& truth, int page, const TPageRecognition& recognised)
{
    const scorecompare::TScoreFacts expected = scorecompare::PageFacts(truth.facts, page);
    if (!recognised.score)
        return scorecompare::CompareWithNothing(expected);
    return scorecompare::CompareScores(expected, scorecompare::ReadScoreFacts(*recognised.score));
}

}  // namespace recogeval
