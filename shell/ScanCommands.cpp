// The application's scanning commands: Acquire (the scan dialog, or the scanner's own settings before every page),
// Select Scanner, and what becomes of scanned pages (saved into one TIFF file and recognised, opened as a
// page-image document, or discarded).
#include <filesystem>

#include <QString>

#include "core/PathUtils.h"
#include "dialogs/scan/ScanDlg.h"
#include "image/GearHandles.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/ScanFrontEnd.h"
#include "image/ScanLayer.h"
#include "image/SkewEstimate.h"
#include "imageview/ImageDoc.h"
#include "platform/CheckedMessageBox.h"
#include "platform/ModalResult.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/FileFilters.h"
#include "shell/MainFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4App.h"

namespace {

constexpr unsigned kRecognize = 32863;
constexpr int kScannerFlags = 208;
constexpr std::uint32_t kScannerInterface = 0x8;
constexpr int kImageFolder = 268;
constexpr unsigned kAdviceText = 306; // "This music should be scanned at %d dpi. ..."
constexpr unsigned kAdviceCaption = 170; // "Improper Resolution"
constexpr unsigned kReset = 24748;
constexpr unsigned kIgnore = 24600;
constexpr unsigned kNotReady = 24633; // "Scanner not ready."
constexpr unsigned kNotSaved = 64905; // "The scanned pages could not be saved in\n%1"
constexpr int kUncompressedFilter = 1; // entries of filter list 68, from 1
constexpr int kGroup4Filter = 2;

// A copy of a page in the files' polarity (ink set): bilevel pages are inverted, grey ones thresholded first.
ImgBitmapPtr FileCopy(const ImgBitmap* page)
{
    ImgBitmapPtr copy(ImgNewEmpty());
    if (!copy || ImgCopy(copy.get(), page) != IMG_OK)
        return nullptr;
    if (ImgGetKind(copy.get()) == IMG_KIND_GREY
        && ImgThresholdInPlace(copy.get(), ImgAutoThreshold(copy.get())) == IMG_OK)
        return copy;
    if (ImgGetKind(copy.get()) != IMG_KIND_BILEVEL || ImgInvertInPlace(copy.get()) != IMG_OK)
        return nullptr;
    return copy;
}

} // namespace

int CParlivento4App::RunScanDialog(std::vector<ImgBitmapPtr>* pages)
{
    CScanDlg dialog(m_mainFrame.get());
    const int result = dialog.DoModal();
    *pages = dialog.TakePages();
    return result;
}

int CParlivento4App::RunPostScanDialog(bool nextPage)
{
    CPostScanDlg dialog(nextPage, m_mainFrame.get());
    return platform::RunModal(dialog);
}

void CParlivento4App::OnScanAcquire()
{
    if (GetSettingColor(kScannerFlags) & kScannerInterface) {
        ScanWithScannerInterface();
        return;
    }
    std::vector<ImgBitmapPtr> pages;
    if (RunScanDialog(&pages) != platform::kIdOk || pages.empty()) {
        DiscardScans(pages);
        return;
    }
    const int answer = RunPostScanDialog(false);
    if (answer == platform::kIdOk)
        SaveScansAndRecognize(pages, true);
    else if (answer == CPostScanDlg::kOpenInEditor)
        OpenScansAsImages(pages);
    DiscardScans(pages);
}

void CParlivento4App::ScanWithScannerInterface()
{
    std::vector<ImgBitmapPtr> pages;
    for (;;) {
        GearHandle page = nullptr;
        if (GearScanPage(m_mainFrame.get(), true, &page, true) != 0) {
            if (page)
                GearFree(page);
            // A device that did not open was said already; a cancelled scan needs no word.
            if (GetLastScanStatus() != SANE_STATUS_CANCELLED && !WasScanErrorShown())
                ShowScanError(platform::LoadString(kNotReady));
            DiscardScans(pages);
            return;
        }
        if (ImgGetKind(*page) != IMG_KIND_BILEVEL)
            GearThresholdToBW(page, ImgAutoThreshold(*page));
        const int dpi = GearGetResolutionDpi(page).x;
        int interline = 0;
        EstimateSkewAndInterline(page, true, &interline, dpi);
        pages.emplace_back(*page);
        *page = nullptr;
        GearFree(page);
        if (const int advice = AdvisePageResolution(dpi, interline); advice > 0) {
            const std::string text = QString::asprintf(platform::LoadString(kAdviceText).c_str(), advice).toStdString();
            if (CheckedMessageBoxWithIds(kAdviceCaption, text, kReset, kIgnore) == 6) {
                // Back to the scanner's settings, the advised resolution filled in.
                pages.pop_back();
                SetScanResolution(advice);
                continue;
            }
        }
        const int answer = RunPostScanDialog(true);
        if (answer == CPostScanDlg::kNextPage)
            continue;
        if (answer == platform::kIdOk)
            SaveScansAndRecognize(pages, true);
        else if (answer == CPostScanDlg::kOpenInEditor)
            OpenScansAsImages(pages);
        DiscardScans(pages);
        return;
    }
}

void CParlivento4App::SelectTwainSource()
{
    CSelectScannerDlg dialog(m_mainFrame.get());
    platform::RunModal(dialog);
}

void CParlivento4App::SaveScansAndRecognize(std::vector<ImgBitmapPtr>& pages, bool recognize)
{
    if (pages.empty())
        return;
    if (CMultiExtDocTemplate* scores = GetTemplateByMask(1); recognize && scores && !scores->GetDocuments().empty()) {
        // A cancelled question about an open score stops the command: nothing is closed or written.
        for (const auto& document : scores->GetDocuments())
            if (!document->SaveModified())
                return;
        scores->CloseAllDocuments();
    }
    SetRecognitionImagePath(std::string());
    platform::FileRequest request;
    request.filter = FileDialogFilter(68);
    request.filterIndex = kGroup4Filter - 1;
    request.initialPath = GetSettingString(kImageFolder);
    const platform::FileChoice choice = platform::CurrentUi().ChooseFileToSave(request);
    if (choice.Cancelled())
        return;
    std::filesystem::path path(choice.paths.front());
    SetSettingString(kImageFolder, path.parent_path().string());
    path.replace_extension(".tif");
    const bool group4 = choice.filterIndex + 1 != kUncompressedFilter;
    std::vector<ImgBitmapPtr> copies;
    std::vector<const ImgBitmap*> written;
    for (const ImgBitmapPtr& page : pages) {
        copies.push_back(FileCopy(page.get()));
        written.push_back(copies.back().get());
    }
    // The file is written beside its place and renamed over it: a failed write keeps the old file and the pages.
    const bool complete = std::find(written.begin(), written.end(), nullptr) == written.end();
    if (!complete
        || ImgSaveTiffPages(path.string(), written.data(), static_cast<int>(written.size()),
               group4 ? IMG_SAVE_TIFF_G4 : IMG_SAVE_TIFF_NONE)
            != 0) {
        platform::MessageBox(QString::fromStdString(platform::LoadString(kNotSaved))
                                 .arg(QString::fromStdString(path.string()))
                                 .toStdString(),
            platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    pages.clear();
    AddToRecentFileList(path.string());
    SetRecognitionImagePath(path.string());
    if (recognize)
        NewDocument(kRecognize);
    SetRecognitionImagePath(std::string());
}

void CParlivento4App::OpenScansAsImages(std::vector<ImgBitmapPtr>& pages)
{
    if (pages.empty())
        return;
    CMultiExtDocTemplate* images = GetTemplateByMask(4);
    auto* document = images ? dynamic_cast<CImageDoc*>(images->OpenDocumentFile("", true)) : nullptr;
    if (document == nullptr)
        return;
    bool allTaken = true;
    for (ImgBitmapPtr& page : pages)
        if (!document->AddPage(page)) {
            page.reset();
            allTaken = false;
        }
    if (allTaken)
        document->RefreshPagesFromView();
    pages.clear();
    document->SetCurrentPage(0);
    document->UpdateAllViews();
    document->SetModifiedFlag(true);
    if (m_mainFrame)
        m_mainFrame->ShowModeBars(3, false);
    document->SetTool(1);
}

void CParlivento4App::DiscardScans(std::vector<ImgBitmapPtr>& pages)
{
    while (!pages.empty())
        pages.pop_back();
}
