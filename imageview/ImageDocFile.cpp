// Opening and saving page-image documents: TIFF and BMP files through the image library, PDF files converted into
// a TIFF file that then opens as a document of its own.
#include <algorithm>
#include <filesystem>

#include <QFileInfo>

#include "core/SettingsOwners.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/PdfToTiff.h"
#include "imageview/ImageDoc.h"
#include "platform/Folders.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/DocumentFiles.h"
#include "shell/Parlivento4App.h"

namespace {

constexpr unsigned kCompressedBmp = 63057;   // "Cannot open image. Parlivento does not support compressed ..."
constexpr unsigned kNotBilevelOrGrey = 63052;  // "Cannot open image. Note, that only black & white or greyscale ..."
constexpr unsigned kGreyAsG4 = 63058;         // "Cannot save grey image as a TIFF CCITT G4 file. ..."
constexpr unsigned kPagesAsBmp = 63059;       // "Cannot save multi-page image as a bitmap file. ..."
constexpr unsigned kSaveFailed = 24680;       // "Warning: File save failed\n"
constexpr unsigned kTooManyPages = 64150;     // the file holds more pages than a document keeps
constexpr unsigned kAskToSave = 61699;        // "Save changes to %1?"
constexpr int kImageFolderSetting = 268;

// The rows of the save dialog's file types: save kind and extension.
struct TSaveRow {
    std::uint32_t kind;
    const char* filter;
    const char* extension;
};
constexpr TSaveRow kSaveRows[] = {
    {CImageDoc::kTiffNone, "Tiff Uncompressed (*.tif)", ".tif"},
    {CImageDoc::kTiffPackBits, "Tiff Packbits (*.tif)", ".tif"},
    {CImageDoc::kTiffG4, "Tiff CCITT G4 (*.tif)", ".tif"},
    {CImageDoc::kBmp, "Bitmap (*.bmp)", ".bmp"},
};

}  // namespace

void WarnImageDoc(const std::string& text, const std::string& caption)
{
    platform::MessageRequest request;
    request.text = text;
    request.caption = caption;
    request.buttons = platform::Buttons::Ok;
    request.icon = platform::Icon::Warning;
    platform::CurrentUi().ShowMessage(request);
}

std::string ImageSaveName(const std::string& chosen, std::uint32_t kind)
{
    const char* extension = ".tif";
    for (const TSaveRow& row : kSaveRows)
        if (row.kind == kind)
            extension = row.extension;
    // A name that already ends in the row's extension keeps it as written.
    if ("." + FileExtension(chosen) == extension)
        return chosen;
    return WithoutExtension(chosen) + extension;
}

std::string PdfConversionTarget(const std::string& pdfPath)
{
    const std::string beside = WithoutExtension(pdfPath) + ".tif";
    const std::filesystem::path folder = std::filesystem::path(beside).parent_path();
    const QFileInfo info(QString::fromStdString(folder.empty() ? std::string(".") : folder.string()));
    if (info.isDir() && info.isWritable())
        return beside;
    // A folder the user cannot write (a CD, a shared folder): the pages go to the private cache instead.
    const std::string cache = platform::PrivateCacheFolder("pdf-pages");
    if (cache.empty())
        return beside;
    return (std::filesystem::path(cache) / std::filesystem::path(beside).filename()).string();
}

// Open ---------------------------------------------------------------------------------------------------------

bool CImageDoc::OpenPdf(const std::string& path)
{
    const std::string tiff = PdfConversionTarget(path);
    if (ConvertPdfToTiff(path, tiff))
        if (CParlivento4App* app = GetApp())
            app->OpenDocumentFile(tiff);
    // No document stands for the PDF itself; the conversion said what went wrong.
    return false;
}

void CImageDoc::ReportOpenFailure(const std::string& path, std::uint16_t format)
{
    // The file's name is the caption, so that the user knows which of several files was refused.
    WarnImageDoc(platform::LoadString(format == IMG_FORMAT_BMP_COMPRESSED ? kCompressedBmp : kNotBilevelOrGrey), path);
}

bool CImageDoc::OnOpenDocument(const std::string& path)
{
    if (FileExtension(path) == "pdf")
        return OpenPdf(path);
    if (!platform::Document::OnOpenDocument(path))
        return false;
    DeleteContents();
    m_count = 0;
    m_current = 0;
    m_truncated = false;
    // The pages' headers only: each page is decoded when it is first shown, and the first one now.
    std::uint16_t format = 0;
    std::vector<ImgPageInfo> pages;
    const int surveyed = ImgSurveyFile(path, &pages, &format);
    m_saveKind = format;
    const int loaded = surveyed == IMG_OK ? static_cast<int>(pages.size()) : 0;
    const int count = std::min(loaded, kMaxPages);
    bool failed = count == 0;
    for (int i = 0; i < count && !failed; ++i)
        failed = pages[static_cast<std::size_t>(i)].kind != IMG_KIND_BILEVEL &&
                 pages[static_cast<std::size_t>(i)].kind != IMG_KIND_GREY;
    if (failed) {
        ReportOpenFailure(path, format);
        return false;
    }
    m_source = path;
    for (int i = 0; i < count; ++i) {
        m_info[static_cast<std::size_t>(i)] = pages[static_cast<std::size_t>(i)];
        m_filePage[static_cast<std::size_t>(i)] = i;
    }
    m_count = count;
    if (Page(0, true) == nullptr) {
        // The message said why the first page could not be had.
        DeleteContents();
        m_count = 0;
        return false;
    }
    if (loaded > kMaxPages) {
        // The pages beyond the document's limit are not shown; Save must not write the file without them.
        m_truncated = true;
        WarnImageDoc(FillPlaces(platform::LoadString(kTooManyPages),
                        {path, std::to_string(loaded), std::to_string(kMaxPages)}, "%s"));
    }
    if (!IsCurrentPageBilevel())
        m_selectionMode = kOpaque;
    return true;
}

// Save ---------------------------------------------------------------------------------------------------------

bool CImageDoc::CheckSaveKind(bool reset, bool showMessages)
{
    if (reset)
        m_saveKind = m_count < 2 ? kTiffPackBits : kTiffG4;
    switch (m_saveKind) {
    case kTiffNone:
    case kTiffPackBits: return true;
    case kTiffG4:
        if (AreAllPagesBilevel())
            return true;
        if (showMessages)
            WarnImageDoc(platform::LoadString(kGreyAsG4));
        return false;
    case kBmp:
        if (m_count == 1)
            return true;
        if (showMessages)
            WarnImageDoc(platform::LoadString(kPagesAsBmp));
        return false;
    default:
        // A kind that came from loading (LZW, say): the user picks the file type.
        m_saveKind = m_count > 1 && AreAllPagesBilevel() ? kTiffG4 : kTiffPackBits;
        return false;
    }
}

bool CImageDoc::DoSave(const std::string& path, bool replace)
{
    if (GetCurrentImage() == nullptr)
        return false;
    std::string target = path;
    bool accepted = false;
    if (target.empty())
        CheckSaveKind(true, false);  // proposes a kind; the file dialog is needed anyway
    else
        accepted = CheckSaveKind(false, true);
    for (;;) {
        if (!target.empty() && accepted) {
            if (!OnSaveDocument(target)) {
                WarnImageDoc(platform::LoadString(kSaveFailed));
                return false;
            }
            if (replace) {
                SetPathName(target);
                m_truncated = false;
            }
            return true;
        }
        target = AskSaveFileName(target, replace);
        if (target.empty())
            return false;
        accepted = CheckSaveKind(false, true);
    }
}

std::string CImageDoc::AskSaveFileName(const std::string& path, bool replace)
{
    std::string proposed = path.empty() ? GetPathName() : path;
    proposed = std::filesystem::path(WithoutExtension(proposed)).filename().string();
    if (replace && proposed.empty())
        proposed = GetTitle();
    int row = 1;
    for (int i = 0; i < static_cast<int>(std::size(kSaveRows)); ++i)
        if (kSaveRows[i].kind == m_saveKind)
            row = i;
    platform::FileRequest request;
    const std::string folder = AppProperties().GetSettingString(kImageFolderSetting);
    request.initialPath = folder.empty() ? proposed + kSaveRows[row].extension
                                         : (std::filesystem::path(folder) / (proposed + kSaveRows[row].extension)).string();
    for (const TSaveRow& each : kSaveRows)
        request.filter += std::string(request.filter.empty() ? "" : ";;") + each.filter;
    request.filterIndex = row;
    const platform::FileChoice choice = platform::CurrentUi().ChooseFileToSave(request);
    if (choice.Cancelled())
        return {};
    const std::string chosen = choice.paths.front();
    AppProperties().SetSettingString(kImageFolderSetting, std::filesystem::path(chosen).parent_path().string());
    const int chosenRow = std::clamp(choice.filterIndex, 0, static_cast<int>(std::size(kSaveRows)) - 1);
    m_saveKind = kSaveRows[chosenRow].kind;
    return ImageSaveName(chosen, m_saveKind);
}

bool CImageDoc::OnSaveDocument(const std::string& path)
{
    if (m_count < 1)
        return false;
    // One page at a time: a page that is not held is loaded while it is written and let go when the next loads.
    const int written = ImgSavePageSource(path, m_count, m_saveKind,
                                          [this](int index, ImgBitmapPtr&) -> const ImgBitmap* { return Page(index, true); });
    if (written != IMG_OK)
        return false;
    // The file now holds the pages as they are: a page not held loads from it, and a held page that the next load
    // finds unchanged since this save is let go.
    m_source = path;
    for (int i = 0; i < m_count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        m_filePage[slot] = i;
        m_loadedHash[slot] = BlockHash(m_pages[slot].get());
    }
    SetModifiedFlag(false);
    return true;
}

bool CImageDoc::SaveModified()
{
    if (!IsModified())
        return true;
    const platform::Answer answer = platform::MessageBox(FillPlaces(platform::LoadString(kAskToSave), {GetTitle()}, "%1"),
                                                         platform::Buttons::YesNoCancel, platform::Icon::Warning);
    if (answer == platform::Answer::No)
        return true;
    if (answer != platform::Answer::Yes)
        return false;
    return DoSave(m_truncated ? std::string() : GetPathName(), true);
}
