/*
 * Runs one recognition job from gathering the pages to handing a finished score to the document.
 * RecognizeImages gets the page list from BuildRecognitionJob, copies the settings and starts a
 * progress dialog that calls RunRecognitionBatch with a TJobContext. The batch reaches the dialog
 * and the main window through CMultiProgressBatchHost. Score and statistics come back in the
 * context, and the document is given them only after a run that returned 1. The list has to
 * outlive the run, since context and batch only refer to it.
 */
#include "shell/RecognitionJob.h"

#include <algorithm>
#include <map>
#include <vector>
#include <thread>

#include <QFileInfo>

#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"
#include "image/DlgImgRes.h"
#include "image/GearHandles.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "platform/ModalResult.h"
#include "platform/Ui.h"
#include "platform/UiThread.h"
#include "recogbuild/RecogBatch.h"
#include "recogbuild/RecogBatchHost.h"
#include "recognition/RecogList.h"
#include "recognition/RecogOptions.h"
#include "score/Score.h"
#include "shell/MainFrame.h"
#include "shell/MultiProgress.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"
#include "shell/RecogOpt.h"
#include "shell/RecognitionDlg.h"

namespace {

constexpr int kRecognitionRuns = 264;  // internal value: recognition runs that gave a score
constexpr int kMinDpi = 100;
constexpr int kMaxDpi = 1200;
// The requests that a cancelled job clears: recognition and the steps that lead into it or follow it.
constexpr std::uint32_t kJobFlags = 0x1 | 0x2 | 0x10 | 0x20 | 0x2000 | 0x8000;

// The batch's view of the progress dialog and of the main window.
class CMultiProgressBatchHost : public IRecogBatchHost {
public:
    CMultiProgressBatchHost(CMultiProgress& progress, CParlivento4App* app) : m_progress(progress), m_app(app) {}

    int GetThreadCount() const override { return m_progress.GetThreadCount(); }
    IProgress* Row(int row) override { return &m_progress.Row(row); }
    void ResetRow(int row) override { m_progress.ResetRow(row); }
    void SetRowLabel(int row, const std::string& label) override { m_progress.Row(row).SetStatusText(label); }
    void CountPage() override { m_progress.AddDoneItem(); }
    bool IsStopRequested() const override { return m_progress.IsCancelRequested(); }
    void RequestStopAll() override { m_progress.RequestStopAll(); }
    bool AskResolution(const std::string& path, int page, int& x, int& y) override
    {
        // With no application there is no window to ask in; false leaves x and y untouched.
        if (!m_app)
            return false;
        // The dialog lives on the user-interface thread; the worker waits for its answer.
        return platform::RunOnUiThread([&] {
            CDlgImgRes dialog(m_app->GetMainFrame());
            dialog.SetFile(path);
            dialog.SetPage(page);
            dialog.SetResolution(x, y);
            if (dialog.DoModal() != platform::kIdOk)
                return false;
            // Written only after OK, so a cancelled dialog keeps the caller's values. The
            // references captured by the lambda stay valid because the call blocks until it has
            // run.
            x = dialog.GetXResolution();
            y = dialog.GetYResolution();
            return true;
        });
    }
    int ShowFailure(const std::string& text, const std::string& caption) override
    {
        // When nobody can be asked, the failure counts as answered with kCancel.
        return m_app ? m_app->MessageBoxFromWorker(text, caption) : kCancel;
    }

private:
    CMultiProgress& m_progress;
    CParlivento4App* m_app;  // not owned
};

// What the coordinating thread works on.
struct TJobContext {
    CParlivento4Doc* document = nullptr;
    CRecogList* list = nullptr;
    TRecogOptions options;
    // Created at the start of the run, so it can be set even when the run failed; the result has
    // to be checked as well.
    std::unique_ptr<CScore> score;
    TRecogStatistics statistics;
};

int RunRecognitionBatch(CMultiProgress& progress, void* context)
{
    // The cast must name the very type whose address RecognizeImages passes to CMultiProgress.
    auto& job = *static_cast<TJobContext*>(context);
    job.score = std::make_unique<CScore>();
    job.score->SetDocument(job.document);
    CRecogBatch batch(*job.score, *job.list, job.options);
    CMultiProgressBatchHost host(progress, GetApp());
    // A batch that returns 0 leaves the statistics at their initial state, and the 0 makes
    // RecognizeImages drop the score.
    if (batch.Run(host) == 0)
        return 0;
    job.statistics = batch.GetStatistics();
    return 1;
}

// Keeps the trailing separator, so a name can be appended directly: "scans/a.tif" gives "scans/",
// and "a.tif" gives an empty string.
std::string Folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<CRecogList> BuildRecognitionJob(CParlivento4App& app)
{
    auto list = std::make_unique<CRecogList>();
    const std::string imagePath = app.GetRecognitionImagePath();
    if (!imagePath.empty()) {
        // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, which keeps the
        // whole path. Only the last extension is cut below: "scans/op.1.tif" becomes "op.1".
        std::string name = imagePath.substr(imagePath.find_last_of("\\/") + 1);
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
            name.resize(dot);
        list->AddTail(std::make_unique<CRecogItem>(name, 0, std::make_unique<CRecogList>()));
        int count = 0;
        if (GearGetFilePageCount(imagePath, &count) == 0)
            for (int page = 1; page <= count; ++page)
                list->AddTail(std::make_unique<CRecogItem>(imagePath, page));
        // Cleared before the dialog opens, so the path serves one job even if the user cancels.
        // The loop above worked on a local copy.
        app.SetRecognitionImagePath(std::string());
        CRecogOpt options(app.GetMainFrame());
        if (options.DoModal() != platform::kIdOk)
            return nullptr;
    } else {
        CRecognitionDlg dialog(app.GetMainFrame());
        dialog.SetRecogList(list.get());
        if (dialog.DoModal() != platform::kIdOk)
            return nullptr;
    }
    MeasurePageExtents(*list);
    return list;
}

void MeasurePageExtents(CRecogList& list)
{
    // The sizes come from the pages' headers, each file read once: no page is decoded to be measured.
    std::map<std::string, std::vector<ImgPageInfo>> files;
    double width = 0.0, height = 0.0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CRecogItem& item = *list.GetAt(i);
        if (item.IsGroup())
            continue;
        // The first page of a file inserts an empty vector and surveys the file. A failed survey
        // leaves the vector empty, so the file is not read again and its pages drop out at the
        // index check.
        auto [file, added] = files.try_emplace(item.GetPath());
        if (added && ImgSurveyFile(item.GetPath(), &file->second) != IMG_OK)
            file->second.clear();
        // Page numbers start at 1, the surveyed pages at 0.
        const int index = item.GetPage() - 1;
        if (index < 0 || index >= static_cast<int>(file->second.size()))
            continue;
        const ImgPageInfo& page = file->second[static_cast<std::size_t>(index)];
        const int x = ImgPelsPerMeterToDpi(page.xPelsPerMeter), y = ImgPelsPerMeterToDpi(page.yPelsPerMeter);
        // Both axes must be in range, which also rules out a division by zero. A page 2400 pels
        // wide at 300 dpi counts as 8 inches. The two maxima are kept apart, so width and height
        // may come from different pages; without a usable page both stay 0.
        if (x >= kMinDpi && x <= kMaxDpi && y >= kMinDpi && y <= kMaxDpi) {
            width = std::max(width, static_cast<double>(page.width) / x);
            height = std::max(height, static_cast<double>(page.height) / y);
        }
    }
    list.SetLargestSize(width, height);
}

std::string RecognitionDocumentName(CRecogList& list)
{
    CRecogItem* group = list.GetAt(0);
    if (!group)
        return {};
    std::string name = group->GetPath();
    // Only a bare group name takes the folder of the first page entry: group "Sonata" with page
    // "scans/a.tif" gives "scans/Sonata.enf". A group name that already has a folder is kept.
    if (Folder(name).empty()) {
        for (int i = 1; i < list.GetCount(); ++i) {
            if (!list.GetAt(i)->IsGroup()) {
                name = Folder(list.GetAt(i)->GetPath()) + name;
                break;
            }
        }
    }
    return name + ".enf";
}

bool RecognizeImages(CParlivento4Doc& document)
{
    CParlivento4App* app = GetApp();
    if (!app)
        return false;
    std::unique_ptr<CRecogList> list = BuildRecognitionJob(*app);
    if (!list) {
        app->ClearFlags(kJobFlags);
        return false;
    }
    TJobContext job;
    job.document = &document;
    job.list = list.get();
    // The stages read this copy of the settings, never the store.
    job.options = ReadRecogOptions(AppProperties());
    // hardware_concurrency may return 0 when the number is unknown; at least one worker is needed.
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The leading group entry is not a page, so a list of 13 entries gives 12 items to count.
    CMultiProgress progress(threads, list->GetCount() - 1, RunRecognitionBatch, &job);
    const int result = progress.Run();
    // The name is derived from the list and so must be taken before the list is released; job.list
    // dangles from then on.
    const std::string name = RecognitionDocumentName(*list);
    list.reset();
    // Leaving here keeps the run counter, and the document's statistics, score and path name are
    // not set.
    if (result != 1 || !job.score)
        return false;
    IPropertiesOwner& settings = AppProperties();
    settings.SetSettingInt(kRecognitionRuns, settings.GetSettingInt(kRecognitionRuns) + 1);
    document.SetRecognitionStatistics(job.statistics);
    document.SetScore(std::move(job.score));
    document.SetPathName(name);
    return true;
}
