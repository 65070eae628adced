/*
 * Holds the pages of an image document and carries out the editing steps on the current one. Pages
 * that come from a file are loaded on first use, within a memory limit; one whose content still
 * hashes as it did at loading may be dropped and read again, while a changed or added page stays
 * held. One undo and one redo image serve the current page. A floating selection, lifted or
 * pasted, lies beside the page and takes the place of the rectangle when cropping or copying.
 * Editing steps end by setting the modified flag and updating the views.
 */
#include "imageview/ImageDoc.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "core/PathUtils.h"
#include "core/SettingsOwners.h"
#include "image/GearHandles.h"
#include "image/ImgOps.h"
#include "image/ImgQt.h"
#include "imageview/ImageView.h"
#include "imageview/PageRaster.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/DocumentFiles.h"
#include "shell/MainFrame.h"
#include "shell/PVStatusBar.h"

namespace {

// Tool settings kept between documents.
constexpr int kToolSetting = 194;
constexpr int kLineWidthSetting = 195;
constexpr int kSelectionModeSetting = 196;
constexpr int kPenColorSetting = 197;

constexpr int kImageMemorySetting = 214;  // megabytes the pages of an image window may take
constexpr std::int64_t kDefaultImageMemoryMegabytes = 1024;
constexpr unsigned kPleaseWait = 63056;  // "Please Wait..."
constexpr unsigned kPageTooLarge = 64151;  // "Page %s of %s is %s x %s pixels: ..."
constexpr unsigned kPageUnreadable = 64152;  // "Page %s of %s could not be read ..."
constexpr double kDegreesPerRadian = 57.29577951307855;

// A separate copy that the caller owns; null both when there is nothing to copy and when copying
// fails, so callers need one test.
ImgBitmapPtr CopyOf(const ImgBitmap* image)
{
    if (image == nullptr)
        return nullptr;
    ImgBitmapPtr copy(ImgNewEmpty());
    if (!copy || ImgCopy(copy.get(), image) != IMG_OK)
        return nullptr;
    return copy;
}

bool IsBilevel(const ImgBitmap* image)
{
    return ImgGetKind(image) == IMG_KIND_BILEVEL;
}

// An absent image, or one without a block, weighs 0, so empty slots can be summed without a test.
std::int64_t BytesOf(const ImgBitmap* image)
{
    return image != nullptr && image->dib ? static_cast<std::int64_t>(image->dibSize) : 0;
}

ImgPageInfo InfoOf(const ImgBitmap* image)
{
    return {ImgGetWidth(image), ImgGetHeight(image), ImgGetKind(image), ImgGetXPelsPerMeter(image),
            ImgGetYPelsPerMeter(image)};
}

}  // namespace

// Busy state --------------------------------------------------------------------------------------------------

CImageBusy::CImageBusy()
{
    // The cursor is touched only under a QApplication, so the class also works in a program
    // without one. Qt stacks override cursors, so the one set here needs exactly one restore,
    // which the destructor makes under the same test.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (CMainFrame* frame = GetMainFrame())
        frame->GetStatusBar()->SetPaneText(0, QString::fromStdString(platform::LoadString(kPleaseWait)));
}

CImageBusy::~CImageBusy()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    if (CMainFrame* frame = GetMainFrame())
        frame->GetStatusBar()->SetPaneText(0, QStringLiteral("Ready"));
}

// Life --------------------------------------------------------------------------------------------------------

CImageDoc::CImageDoc()
{
    // -1 marks a slot with no page of the source file behind it: LoadPage has nothing to read for
    // it, and ReleaseUnchangedPages never drops what it holds.
    m_filePage.fill(-1);
    const IPropertiesOwner& settings = AppProperties();
    m_tool = settings.GetSettingInt(kToolSetting);
    // Stored settings are brought into range here: an unknown tool becomes the selection tool, a
    // width below 1 becomes 1, a pen colour other than 0 becomes kWhite, and a mode other than
    // kTransparent becomes kOpaque.
    if (m_tool < kToolNone || m_tool > kToolZoom)
        m_tool = kToolSelect;
    m_lineWidth = std::max(settings.GetSettingInt(kLineWidthSetting), 1);
    m_penColor = settings.GetSettingColor(kPenColorSetting) == 0 ? 0 : kWhite;
    m_selectionMode = settings.GetSettingColor(kSelectionModeSetting) == kTransparent ? kTransparent : kOpaque;
}

CImageDoc::~CImageDoc()
{
    IPropertiesOwner& settings = AppProperties();
    settings.SetSettingInt(kToolSetting, m_tool);
    settings.SetSettingInt(kLineWidthSetting, m_lineWidth);
    settings.SetSettingColor(kPenColorSetting, m_penColor);
    settings.SetSettingColor(kSelectionModeSetting, m_selectionMode);
    // The loop walks a copy, so a view taken out of m_views during the call would not disturb it.
    const std::vector<CImageView*> views = m_views;
    for (CImageView* view : views)
        view->ForgetDocument();
    DeleteContents();
}

void CImageDoc::DeleteContents()
{
    for (ImgBitmapPtr& page : m_pages)
        page.reset();
    m_filePage.fill(-1);
    m_source.clear();
    m_floating.reset();
    m_undo.reset();
    m_redo.reset();
}

// A hash over every byte of the block, so it costs a pass through the whole image. std::hash
// promises equal results only within one run of the program: the value must not be stored and
// compared in a later run.
std::size_t CImageDoc::BlockHash(const ImgBitmap* image)
{
    if (image == nullptr || !image->dib)
        return 0;
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(image->dib.get()), image->dibSize));
}

// Accessors ---------------------------------------------------------------------------------------------------

ImgBitmap* CImageDoc::GetCurrentImage() const
{
    return GetPage(m_current);
}

// The slot itself, for steps that put another image in place of the page. GetCurrentImage loads
// the page if need be, so a non-null answer points to a slot that is filled.
ImgBitmapPtr* CImageDoc::GetCurrentSlot()
{
    if (m_current < 0 || m_current >= m_count || !GetCurrentImage())
        return nullptr;
    return &m_pages[static_cast<std::size_t>(m_current)];
}

ImgBitmap* CImageDoc::GetPage(int index) const
{
    return Page(index, false);
}

bool CImageDoc::IsCurrentPageBilevel() const
{
    return IsBilevel(GetCurrentImage());
}

bool CImageDoc::AreAllPagesBilevel() const
{
    // A page that is not held answers from its header: nothing is loaded to ask.
    for (int i = 0; i < m_count; ++i) {
        const ImgBitmap* held = m_pages[static_cast<std::size_t>(i)].get();
        if (held ? !IsBilevel(held) : m_info[static_cast<std::size_t>(i)].kind != IMG_KIND_BILEVEL)
            return false;
    }
    return true;
}

int CImageDoc::GetHeldPageCount() const
{
    return static_cast<int>(std::count_if(m_pages.begin(), m_pages.end(), [](const ImgBitmapPtr& p) { return p != nullptr; }));
}

// The floating selection and the undo and redo images count like pages, so they leave less room
// for the next page that LoadPage wants to read.
std::int64_t CImageDoc::GetHeldBytes() const
{
    std::int64_t bytes = BytesOf(m_floating.get()) + BytesOf(m_undo.get()) + BytesOf(m_redo.get());
    for (const ImgBitmapPtr& page : m_pages)
        bytes += BytesOf(page.get());
    return bytes;
}

std::int64_t CImageDoc::MemoryLimitBytes()
{
    std::int64_t megabytes = AppProperties().GetSettingInt(kImageMemorySetting);
    if (megabytes < 1)
        megabytes = kDefaultImageMemoryMegabytes;
    // Megabytes to bytes: the default of 1024 gives 1073741824. The sum is done in 64 bits, as
    // larger settings would overflow an int.
    return megabytes << 20;
}

// Pages held and loaded ---------------------------------------------------------------------------------------

ImgBitmap* CImageDoc::Page(int index, bool report, int leaving) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    if (ImgBitmap* held = m_pages[static_cast<std::size_t>(index)].get())
        return held;
    // Loading may release other unchanged pages. A pointer to a page that is neither the current
    // one nor `leaving` must not be used after this call.
    return LoadPage(index, report, leaving);
}

// True when the page is held and the file can give it back exactly. Edits do not report
// themselves: a change made in place or through ReplaceCurrent is noticed here, by comparing
// hashes. Once noticed, the link to the file is cut for good, so undoing back to the loaded
// content does not make the page releasable again.
bool CImageDoc::IsAsLoaded(int index) const
{
    const auto slot = static_cast<std::size_t>(index);
    if (!m_pages[slot] || m_filePage[slot] < 0)
        return false;
    if (BlockHash(m_pages[slot].get()) == m_loadedHash[slot])
        return true;
    m_filePage[slot] = -1;  // changed: only the document has it now
    return false;
}

void CImageDoc::ReleaseUnchangedPages(int keep, int alsoKeep) const
{
    // The index tests come before IsAsLoaded, so pages that stay anyway are not hashed. The
    // current page is kept whatever the caller passes.
    for (int i = 0; i < m_count; ++i)
        if (i != keep && i != alsoKeep && i != m_current && IsAsLoaded(i))
            m_pages[static_cast<std::size_t>(i)].reset();
}

// Works in the order free, estimate, read: unchanged pages go first so that they do not count
// against the limit, and the size is judged from m_info before any pixels are read. On failure the
// answer is null and the slot stays empty; `report` decides whether the user is told when the page
// is too large or unreadable.
ImgBitmap* CImageDoc::LoadPage(int index, bool report, int leaving) const
{
    const auto slot = static_cast<std::size_t>(index);
    if (m_filePage[slot] < 0 || m_source.empty())
        return nullptr;
    ReleaseUnchangedPages(index, leaving);
    // The page beside what the document holds and keeps (the page it leaves goes once this one is in); the header
    // and colour table are small.
    std::int64_t needed = GetHeldBytes() + ImgPagePixelBytes(m_info[slot]) + 1024;
    // With 600 MB in the unchanged page being left and 500 MB in the new one, the sum of 1100 MB
    // drops to 500 and passes a limit of 1024. Both are still in memory until the caller releases
    // the old page.
    if (leaving >= 0 && leaving < m_count && IsAsLoaded(leaving))
        needed -= BytesOf(m_pages[static_cast<std::size_t>(leaving)].get());
    if (needed > MemoryLimitBytes()) {
        if (report)
            ReportRefusedPage(index, needed);
        return nullptr;
    }
    int code = 0;
    ImgBitmapPtr page(ImgLoadFilePage(m_source, m_filePage[slot], ImgPageRequest(), &code));
    const int kind = ImgGetKind(page.get());
    if (!page || (kind != IMG_KIND_BILEVEL && kind != IMG_KIND_GREY)) {
        if (report)
            WarnImageDoc(FillPlaces(platform::LoadString(kPageUnreadable),
                                 {std::to_string(index + 1), GetPathFileName(m_source)}, "%s"),
                      m_source);
        return nullptr;
    }
    // The figures of the image actually read replace the earlier ones. The hash is taken before
    // the page is handed out, so that it describes the content as loaded; IsAsLoaded compares
    // against it.
    m_info[slot] = InfoOf(page.get());
    m_loadedHash[slot] = BlockHash(page.get());
    m_pages[slot] = std::move(page);
    return m_pages[slot].get();
}

void CImageDoc::ReportRefusedPage(int index, std::int64_t needed) const
{
    const ImgPageInfo& info = m_info[static_cast<std::size_t>(index)];
    // Rounds up: one byte over a limit of 1024 MB reads as 1025. As the limit is a whole number of
    // megabytes, the size shown is then larger than the limit shown.
    const auto megabytes = [](std::int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
    WarnImageDoc(FillPlaces(platform::LoadString(kPageTooLarge),
                         {std::to_string(index + 1), GetPathFileName(m_source), std::to_string(info.width),
                          std::to_string(info.height), megabytes(needed), megabytes(MemoryLimitBytes())},
                         "%s"),
              m_source);
}

// Stores an image that exists only in the document. Clearing the file index keeps
// ReleaseUnchangedPages from dropping it, since it could not be read again.
void CImageDoc::TakeDocumentPage(int index, ImgBitmapPtr image)
{
    const auto slot = static_cast<std::size_t>(index);
    m_info[slot] = InfoOf(image.get());
    m_filePage[slot] = -1;
    m_pages[slot] = std::move(image);
}

// Views -------------------------------------------------------------------------------------------------------

void CImageDoc::AddView(CImageView* view)
{
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CImageDoc::RemoveView(CImageView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CImageDoc::UpdateAllViews()
{
    // A view may drop the floating selection while it updates; the list itself does not change.
    const std::vector<CImageView*> views = m_views;
    for (CImageView* view : views)
        view->OnUpdate();
}

// Pages -------------------------------------------------------------------------------------------------------

bool CImageDoc::SetCurrentPage(int index)
{
    if (index < 0 || index >= m_count)
        return false;
    // As for a page change: the page left goes once the new one is in, when the file holds it as it is.
    if (Page(index, true, m_current) == nullptr)
        return false;
    // The current page has to change before the release: ReleaseUnchangedPages keeps m_current, so
    // the page being left would otherwise stay in memory.
    m_current = index;
    ReleaseUnchangedPages(index);
    return true;
}

void CImageDoc::SetTool(int tool)
{
    m_tool = tool;
    UpdateAllViews();
}

// On success the document owns the image and the caller's pointer is empty; on refusal the caller
// still has it.
bool CImageDoc::AddPage(ImgBitmapPtr& image)
{
    if (!image || m_count >= kMaxPages)
        return false;
    TakeDocumentPage(m_count++, std::move(image));
    return true;
}

// An index equal to the page count appends: with 3 pages, index 3 makes a fourth. The copy is made
// before the slot is touched, so a failed copy leaves the old page in place.
bool CImageDoc::SetPage(int index, const ImgBitmap* image)
{
    if (index < 0 || index > m_count || index >= kMaxPages)
        return false;
    ImgBitmapPtr copy = CopyOf(image);
    if (!copy)
        return false;
    TakeDocumentPage(index, std::move(copy));
    if (index == m_count)
        ++m_count;
    return true;
}

bool CImageDoc::RefreshPagesFromView()
{
    for (int i = 0; i < m_count; ++i) {
        ImgBitmap* raw = GetPage(i);
        if (GearNormalizePolarity(&raw) < 0 || ImgInvertInPlace(raw) != IMG_OK)
            return false;
        ImgBitmapPtr rebuilt = PageRaster::FromPicture(PageRaster::ToPicture(raw), IsBilevel(raw),
                                                       ImgGetXPelsPerMeter(raw), ImgGetYPelsPerMeter(raw));
        if (!rebuilt)
            return false;
        // The rebuilt page loses its link to the file, so from here on it stays in memory and
        // counts against the limit.
        TakeDocumentPage(i, std::move(rebuilt));
    }
    return true;
}

// Leaves the file index and the hash alone, since IsAsLoaded finds the difference by itself.
// Without a current page the image passed in is destroyed.
void CImageDoc::ReplaceCurrent(ImgBitmapPtr page)
{
    if (ImgBitmapPtr* slot = GetCurrentSlot())
        *slot = std::move(page);
}

// Editing steps -----------------------------------------------------------------------------------------------

bool CImageDoc::TakeUndoSnapshot()
{
    // Both old images are freed before the copy is made, so that they do not take memory beside
    // it. Only one step back is kept, and a new edit ends what could be redone.
    m_redo.reset();
    m_undo.reset();
    m_undo = CopyOf(GetCurrentImage());
    return m_undo != nullptr;
}

bool CImageDoc::DropFloating()
{
    const bool had = m_floating != nullptr;
    m_floating.reset();
    UpdateAllViews();
    return had;
}

bool CImageDoc::LiftSelection(int x1, int y1, int x2, int y2)
{
    ImgBitmap* page = GetCurrentImage();
    if (page == nullptr)
        return false;
    m_floating.reset();
    TakeUndoSnapshot();
    m_floating.reset(ImgCopyRect(page, x1, y1, x2 - x1, y2 - y1));
    if (!m_floating)
        return false;
    SetModifiedFlag();
    UpdateAllViews();
    return true;
}

// With a floating selection, that selection becomes the page and the rectangle only has to be
// non-empty. Otherwise the rectangle is cut out, its corners in either order: (50, 80) and (10,
// 20) give 40 x 60 pixels from (10, 20). `snapshot` is false when the calling step has seen to the
// undo image itself.
bool CImageDoc::CropToRect(int x1, int y1, int x2, int y2, bool snapshot)
{
    if (x1 == x2 || y1 == y2)
        return false;
    if (snapshot && !TakeUndoSnapshot())
        return false;
    if (!m_floating) {
        ImgBitmap* page = GetCurrentImage();
        if (page == nullptr)
            return false;
        m_floating.reset(ImgCopyRect(page, std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)));
        if (!m_floating)
            return false;
    }
    // This destroys the old page, so a pointer to it fetched earlier must not be used afterwards.
    ReplaceCurrent(std::move(m_floating));
    m_floating.reset();
    SetModifiedFlag();
    UpdateAllViews();
    return true;
}

bool CImageDoc::CopyRectToClipboard(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 || y1 == y2)
        return false;
    ImgBitmap* page = GetCurrentImage();
    if (page == nullptr)
        return false;
    // Owns the piece cut for this call until the clipboard has been filled; `source` merely points
    // to it or to the floating selection.
    ImgBitmapPtr temporary;
    const ImgBitmap* source = m_floating.get();
    if (source == nullptr) {
        temporary.reset(ImgCopyRect(page, std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)));
        source = temporary.get();
    }
    if (ImgGetInfoHeader(source) == nullptr || ImgGetBits(source) == nullptr)
        return false;
    const std::size_t headerBytes = kImgInfoHeaderSize + ImgGetColorTableSize(source);
    // Counts full rows by their stride, which can be longer than the pixels in them.
    const std::size_t pixelBytes = static_cast<std::size_t>(ImgGetStride(source)) * ImgGetHeight(source);
    return CopyDibToClipboard({ImgGetInfoHeader(source), headerBytes}, {ImgGetBits(source), pixelBytes});
}

bool CImageDoc::PasteFromClipboard()
{
    m_floating.reset();
    // Qt's clipboard needs a QGuiApplication, so without one there is nothing to paste.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasImage())
        return false;
    return PastePicture(qvariant_cast<QImage>(data->imageData()));
}

bool CImageDoc::PastePicture(const QImage& picture)
{
    // The earlier floating selection goes even when nothing can be pasted. The new one only
    // floats: the page's pixels and the modified flag are not touched here.
    m_floating.reset();
    const ImgBitmap* page = GetCurrentImage();
    if (page == nullptr || picture.isNull())
        return false;
    m_floating = PageRaster::ToPageFormat(picture, page);
    if (!m_floating)
        return false;
    m_tool = kToolSelect;
    return true;
}

bool CImageDoc::RotateCurrentPage(double angle, bool expand, bool snapshot)
{
    ImgBitmap* page = GetCurrentImage();
    if (page == nullptr)
        return false;
    CImageBusy busy;
    if (snapshot)
        TakeUndoSnapshot();
    // A positive angle turns the content counter-clockwise on every kind of page: the library's rotation turns
    // that way, its shear rotation (which keeps the size of a bilevel page) the other way.
    bool done = true;
    if (expand) {
        done = ImgRotateInPlace(page, angle) == IMG_OK;
    } else if (IsBilevel(page)) {
        // The shear brings in set bits at the edges: inverted around it, they are paper.
        done = ImgInvertInPlace(page) == IMG_OK;
        done = done && ImgShearRotate(page, -angle, 1) != 0;
        // The call stands before `&& done` so that the page is inverted back even when the shear
        // failed; the other way round it would be skipped and the page left inverted.
        done = ImgInvertInPlace(page) == IMG_OK && done;
    } else {
        const int w0 = ImgGetWidth(page);
        const int h0 = ImgGetHeight(page);
        done = ImgRotateInPlace(page, angle) == IMG_OK;
        if (done) {
            // Cuts the old size out of the middle: if 1000 x 800 grew to 1020 x 830, the cut
            // starts at (10, 15).
            const int x = (ImgGetWidth(page) - w0) / 2;
            const int y = (ImgGetHeight(page) - h0) / 2;
            // CropToRect would otherwise take a floating selection as the new page instead of
            // cutting this rectangle.
            m_floating.reset();
            done = CropToRect(x, y, x + w0, y + h0, false);
        }
    }
    SetModifiedFlag();
    UpdateAllViews();
    return done;
}

bool CImageDoc::DeskewAlongLine(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 || y1 == y2) {
        UpdateAllViews();
        return false;
    }
    if (!TakeUndoSnapshot())
        return false;
    // A line from (0, 0) to (100, 100) gives 45 - 360 = -315 degrees, the same turn as 45. The
    // test at the top keeps the divisor from being zero.
    const double angle = std::atan(static_cast<double>(y2 - y1) / (x2 - x1)) * kDegreesPerRadian - 360.0;
    // No second snapshot: the undo image was taken above, and the page has not changed since.
    const bool done = RotateCurrentPage(angle, false, false);
    SetModifiedFlag();
    UpdateAllViews();
    return done;
}

bool CImageDoc::InvertCurrentPage()
{
    ImgBitmap* page = GetCurrentImage();
    if (page == nullptr)
        return false;
    CImageBusy busy;
    TakeUndoSnapshot();
    if (ImgInvertInPlace(page) != IMG_OK)
        return false;
    SetModifiedFlag();
    UpdateAllViews();
    ResetTransientTool();
    return true;
}

bool CImageDoc::Undo()
{
    ImgBitmapPtr* slot = GetCurrentSlot();
    if (!m_undo || slot == nullptr)
        return false;
    // The images move and nothing is copied: the page becomes the redo image and the undo image
    // becomes the page. Redo does the reverse, so the two can alternate until another step drops
    // them.
    m_redo = std::move(*slot);
    *slot = std::move(m_undo);
    m_undo.reset();
    // The page differs from the file again (or once more).
    SetModifiedFlag();
    UpdateAllViews();
    return true;
}

bool CImageDoc::Redo()
{
    ImgBitmapPtr* slot = GetCurrentSlot();
    if (!m_redo || slot == nullptr)
        return false;
    m_undo = std::move(*slot);
    *slot = std::move(m_redo);
    m_redo.reset();
    SetModifiedFlag();
    UpdateAllViews();
    return true;
}

bool CImageDoc::NextPage(int step)
{
    // `step` may be negative. A target beyond either end returns before anything is dropped, so
    // the undo image survives it.
    const int target = m_current + step;
    if (target < 0 || target >= m_count)
        return false;
    CImageBusy busy;
    // The undo and redo images go with the page change, and the page left goes once the new one is in when the
    // file holds it as it is: what the change adds to the document is the new page alone. A page refused leaves
    // the document on the page it shows.
    m_undo.reset();
    m_redo.reset();
    if (Page(target, true, m_current) == nullptr)
        return false;
    m_current = target;
    ReleaseUnchangedPages(target);
    // A floating selection goes along to the new page, so the views keep their selection state;
    // without one it would refer to the page just left.
    if (!m_floating)
        for (CImageView* view : m_views)
            view->DropSelectionState();
    if (!IsCurrentPageBilevel())
        m_selectionMode = kOpaque;
    UpdateAllViews();
    return true;
}

bool CImageDoc::DeleteCurrentPage()
{
    // The last remaining page cannot be deleted, so there is always a page to show afterwards.
    if (m_count < 2)
        return false;
    const int old = m_current;
    m_pages[static_cast<std::size_t>(old)].reset();
    // The four arrays describe a page together and must shift in step; otherwise a page would be
    // compared with another page's hash or read from the wrong page of the file. Deleting page 1
    // of 0 to 3 moves 2 to 1 and 3 to 2.
    for (int i = old; i + 1 < m_count; ++i) {
        const auto to = static_cast<std::size_t>(i);
        m_pages[to] = std::move(m_pages[to + 1]);
        m_filePage[to] = m_filePage[to + 1];
        m_info[to] = m_info[to + 1];
        m_loadedHash[to] = m_loadedHash[to + 1];
    }
    --m_count;
    m_filePage[static_cast<std::size_t>(m_count)] = -1;
    // After a deletion further up, m_current already names the page that moved into the gap; only
    // deleting the last page needs a new choice, the first page.
    if (old >= m_count)
        m_current = 0;
    Page(m_current, true);  // the page now shown, with a message when it cannot be had
    // The undo and redo images belong to the page that is gone: undoing onto another page would put the deleted
    // page's content there.
    m_undo.reset();
    m_redo.reset();
    if (!IsCurrentPageBilevel())
        m_selectionMode = kOpaque;
    SetModifiedFlag();
    UpdateAllViews();
    ResetTransientTool();
    return true;
}

void CImageDoc::ResetTransientTool()
{
    if (m_tool == kToolDeskew)
        m_tool = kToolSelect;
    else if (m_tool == kToolZoom)
        m_tool = kToolBrush;
}

void CImageDoc::SetLineWidthItem(int item)
{
    // An item outside the table leaves the width as it was, but the tool is still reset below.
    if (item >= 0 && item < static_cast<int>(kLineWidths.size()))
        m_lineWidth = kLineWidths[static_cast<std::size_t>(item)];
    ResetTransientTool();
}

int CImageDoc::GetLineWidthItem() const
{
    const auto found = std::find(kLineWidths.begin(), kLineWidths.end(), m_lineWidth);
    // A stored width need not be in the table, as the constructor only keeps it at 1 or more; such
    // a width shows as item 0, while m_lineWidth keeps its value.
    return found == kLineWidths.end() ? 0 : static_cast<int>(found - kLineWidths.begin());
}
