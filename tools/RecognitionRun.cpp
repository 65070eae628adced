#include "tools/RecognitionRun.h"

#include <ctime>

#include "core/SettingsOwners.h"
#include "recogbuild/RecogBatch.h"
#include "recogbuild/RecogBatchHost.h"
#include "recognition/RecogList.h"
#include "score/ModelDocument.h"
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
    // A setting is an int or a bool; each setter leaves a setting of the other kind alone.
    for (const auto& [id, value] : settings) {
        store.SetSettingInt(id, value);
        store.SetSettingBool(id, value != 0);
    }
    return ReadRecogOptions(store);
}

TPageRecognition::TPageRecognition() = default;
TPageRecognition::TPageRecognition(TPageRecognition&&) noexcept = default;
TPageRecognition& TPageRecognition::operator=(TPageRecognition&&) noexcept = default;
TPageRecognition::~TPageRecognition() = default;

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

}  // namespace recogeval
