// The image view's commands: zoom, the clipboard, Crop, Delete, Select All, the line-width pop-up, Esc, printing,
// "Save as PDF" and Recognize.
#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>

#include "editor/PrintFiles.h"
#include "image/ImgBitmap.h"
#include "imageview/ImageDoc.h"
#include "imageview/ImageView.h"
#include "imageview/PageRaster.h"
#include "platform/CommandTarget.h"
#include "platform/Ui.h"
#include "shell/DocumentFiles.h"
#include "shell/MainFrame.h"
#include "shell/MenuResources.h"
#include "shell/Parlivento4App.h"

namespace {

enum : unsigned {
    kEscape = 2,
    // The zoom ids are contiguous and follow the order of kZoomPercents: 40270 to 40281 stand for
    // the indexes 0 to 11. Changing the table means changing this range.
    kFirstZoom = 40270,
    kLastZoom = 40281,
    kPrint = 57607,
    kSaveAsPdf = 34106,
    kRecognize = 32863,
    kCrop = 32805,
    kCopy = 57634,
    kCut = 57635,
    kDelete = 57632,
    kPaste = 57637,
    kSelectAll = 57642,
    kLineWidthButton = 33194,
    kFirstLineWidth = 950,
    kImageBar = 504,
};

// Shared by every image view. While it is empty, OnLineWidth runs the menu itself.
CImageView::PopupTracker g_popupTracker;

}  // namespace

void CImageView::SetPopupTracker(PopupTracker tracker)
{
    g_popupTracker = std::move(tracker);
}

bool CImageView::HasSelection() const
{
    // The tool is tested too, since other tools use the same tracker for their rubber band.
    // Normalized lets a rectangle dragged up or to the left count.
    return m_document && m_document->GetTool() == CImageDoc::kToolSelect && !m_tracker.Normalized().isEmpty();
}

bool CImageView::OnCommand(unsigned id)
{
    if (id >= kFirstZoom && id <= kLastZoom) {
        // 40277 gives index 7, which is 33 %. Zoom is handled before the document test because
        // SetZoomIndex copes with a null document.
        SetZoomIndex(static_cast<int>(id - kFirstZoom));
        return true;
    }
    // The handlers below use m_document without testing it and rely on this check. True means that
    // the command was recognised, even if its handler found nothing to do.
    if (!m_document)
        return false;
    switch (id) {
    case kEscape: OnEscape(); return true;
    case kPrint: OnFilePrint(); return true;
    case kSaveAsPdf: PrintToPdf(); return true;
    case kRecognize: OnRecognize(); return true;
    case kCrop: OnCrop(); return true;
    case kCopy: OnCopy(); return true;
    case kCut: OnCutOrDelete(true); return true;
    case kDelete: OnCutOrDelete(false); return true;
    case kPaste: OnPaste(); return true;
    case kSelectAll: OnSelectAll(); return true;
    case kLineWidthButton: OnLineWidth(); return true;
    default: return false;
    }
}

bool CImageView::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    if (id >= kFirstZoom && id <= kLastZoom) {
        ui.enabled = true;
        ui.checked = static_cast<int>(id - kFirstZoom) == m_zoomIndex ? 1 : 0;
        return true;
    }
    if (!m_document)
        return false;
    const bool page = m_document->GetCurrentImage() != nullptr;
    switch (id) {
    // Delete is enabled with any page, even without a selection; OnCutOrDelete returns by itself
    // when the tracker is empty.
    case kEscape:
    case kDelete:
    case kSelectAll:
    case kLineWidthButton: ui.enabled = page; return true;
    case kPrint:
    case kSaveAsPdf: ui.enabled = m_document->GetPageCount() > 0; return true;
    case kRecognize: {
        CParlivento4App* app = GetApp();
        ui.enabled = page && app && app->CanMakeNewDocument(kRecognize);
        return true;
    }
    case kCrop:
    case kCopy:
    case kCut: ui.enabled = HasSelection(); return true;
    case kPaste: {
        // The clipboard exists only with a QGuiApplication, so under a plain QCoreApplication the
        // pointer stays null and Paste is disabled.
        const QClipboard* clipboard =
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        ui.enabled = page && data && data->hasImage();
        return true;
    }
    default: return false;
    }
}

void CImageView::OnCrop()
{
    CImageBusy busy;
    if (!HasSelection())
        return;
    const QRect rect = TrackerImageRect(true);
    // The far edges are passed as left plus width because QRect::right() is one less: left 10 and
    // width 5 give 15, not 14.
    m_document->CropToRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(), true);
    m_tracker.Assign(0, 0, 0, 0);
    m_floatingBitmap = QImage();
    m_document->UpdateAllViews();
}

void CImageView::OnCopy()
{
    CImageBusy busy;
    if (!HasSelection())
        return;
    // The tracking is ended before the rectangle is read, so the copy uses its final position.
    m_tracker.End(true);
    const QRect rect = TrackerImageRect(true);
    m_document->CopyRectToClipboard(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

void CImageView::OnCutOrDelete(bool toClipboard)
{
    CImageBusy busy;
    // Cut needs the selection tool and a rectangle, Delete just a rectangle.
    if (toClipboard ? !HasSelection() : m_tracker.Normalized().isEmpty())
        return;
    m_tracker.End(true);
    const QRect rect = TrackerImageRect(true);
    // A floating selection is separate from the page, so it is simply discarded and the page's
    // pixels stay untouched.
    if (m_document->GetFloating()) {
        if (toClipboard)
            m_document->CopyRectToClipboard(rect.left(), rect.top(), rect.left() + rect.width(),
                                            rect.top() + rect.height());
        m_document->FloatingSlot().reset();
        m_floatingBitmap = QImage();
    } else {
        // The snapshot must come before ClearToWhite, which changes the page in place. If it can't
        // be taken, nothing is copied or cleared.
        if (!m_document->TakeUndoSnapshot())
            return;
        if (toClipboard)
            m_document->CopyRectToClipboard(rect.left(), rect.top(), rect.left() + rect.width(),
                                            rect.top() + rect.height());
        PageRaster::ClearToWhite(m_document->GetCurrentImage(), rect);
    }
    m_tracker.Assign(0, 0, 0, 0);
    m_document->SetModifiedFlag();
    m_document->UpdateAllViews();
}

void CImageView::OnPaste()
{
    CImageBusy busy;
    m_tracker.End(false);
    m_tracker.Assign(0, 0, 0, 0);
    if (!m_document->TakeUndoSnapshot() || !m_document->PasteFromClipboard())
        return;
    const ImgBitmap* floating = m_document->GetFloating();
    // The selection lands at the top left of the visible area. At 50 % and scroll position (40,
    // 60), a 100x50 picture is 50x25 on screen and its tracker runs from (39, 59) to (91, 86).
    const QPoint at = GetScrollOrigin();
    // The outline lies one pixel around the selection.
    m_tracker.Assign(at.x() - 1, at.y() - 1, at.x() + ToView(ImgGetWidth(floating)) + 1,
                     at.y() + ToView(ImgGetHeight(floating)) + 1);
    m_floatingOrigin = at;
    // Comes after the tracker is set: OnUpdate drops a floating selection whose tracker is empty.
    m_document->UpdateAllViews();
}

void CImageView::OnSelectAll()
{
    const ImgBitmap* page = m_document->GetCurrentImage();
    if (page == nullptr)
        return;
    // The tool is set before the rectangle, since OnUpdate empties the tracker of an idle view
    // under any other tool.
    m_document->SetTool(CImageDoc::kToolSelect);
    m_tracker.Assign(0, 0, ToView(ImgGetWidth(page)), ToView(ImgGetHeight(page)));
    m_tracker.End(true);
    InvalidateAll();
}

void CImageView::OnEscape()
{
    if (!m_tracker.IsEmpty()) {
        m_tracker.End(true);
        m_tracker.Assign(0, 0, 0, 0);
    }
    m_holding = false;
    m_stroke.clear();
    m_floatingThresholded = false;
    // With the tracker now empty, OnUpdate hands a floating selection to DropFloating; Esc does
    // not discard it here.
    OnUpdate();
}

void CImageView::OnLineWidth()
{
    QMenu popup(this);
    for (std::size_t i = 0; i < CImageDoc::kLineWidths.size(); ++i) {
        const int width = CImageDoc::kLineWidths[i];
        // The item shows a bar as thick as the pen (up to 10 pixels) and the width.
        QPixmap bar(64, 16);
        bar.fill(Qt::transparent);
        QPainter painter(&bar);
        const int thickness = std::min(width, 10);
        // The bar starts at x 7, is 36 wide and is centred in the 16-pixel height: width 4 starts
        // at y 6, and 10 or more at y 3.
        painter.fillRect(QRect(7, (16 - thickness) / 2, 64 - 7 - 21, thickness), Qt::black);
        painter.end();
        QAction* action = popup.addAction(QIcon(bar), QString::number(width));
        action->setData(static_cast<int>(i) + 1);
        // The command id is 950 plus the position in kLineWidths, not the width itself; the third
        // entry gets 952.
        action->setProperty("commandId", kFirstLineWidth + static_cast<unsigned>(i));
    }
    // The view's top left corner is the fallback; if the toolbar shows the line-width button, the
    // menu opens directly below it.
    QPoint at = mapToGlobal(QPoint(0, 0));
    QAction* button = nullptr;
    if (CMainFrame* frame = GetMainFrame()) {
        if (QToolBar* bar = frame->GetBar(kImageBar)) {
            for (QAction* action : bar->actions())
                if (CommandIdOf(action) == kLineWidthButton)
                    button = action;
            if (QWidget* widget = button ? bar->widgetForAction(button) : nullptr)
                at = widget->mapToGlobal(QPoint(0, widget->height()));
        }
    }
    if (button) {
        // The button looks pressed while the menu is open and is released below, whatever was
        // chosen.
        button->setCheckable(true);
        button->setChecked(true);
    }
    QAction* chosen = g_popupTracker ? g_popupTracker(popup, at) : popup.exec(at);
    if (button)
        button->setChecked(false);
    // The menu runs its own event loop, in which the document may go away, so the pointer is
    // tested again. A dismissed menu gives null and still resets the transient tool.
    if (chosen && m_document)
        m_document->OnCommand(CommandIdOf(chosen));
    if (m_document)
        m_document->ResetTransientTool();
}

void CImageView::OnRecognize()
{
    CParlivento4App* app = GetApp();
    if (app == nullptr)
        return;
    // The question about unsaved changes comes first; whatever the answer, the file on disk is recognised.
    m_document->SaveModified();
    // The path is handed over through the application, so it must be set before NewDocument and is
    // emptied afterwards, lest a later new document pick it up.
    app->SetRecognitionImagePath(m_document->GetPathName());
    app->NewDocument(kRecognize);
    app->SetRecognitionImagePath(std::string());
}

bool CImageView::PrintToPdf()
{
    if (m_document->GetPageCount() < 1)
        return false;
    platform::FileRequest request;
    const std::string name = m_document->GetPathName().empty() ? m_document->GetTitle() : m_document->GetPathName();
    // Suggests the document's own name with the extension exchanged: "scan.tif" becomes
    // "scan.pdf". A document without a path uses its title.
    request.initialPath = WithoutExtension(name) + ".pdf";
    request.filter = "PDF (*.pdf)";
    const platform::FileChoice choice = platform::CurrentUi().ChooseFileToSave(request);
    if (choice.Cancelled())
        return false;
    QString path = QString::fromStdString(choice.paths.front());
    // Only a name without any extension gets ".pdf": "out" becomes "out.pdf", while "out.v2" stays
    // as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    return WritePdf(path);
}

void CImageView::OnFilePrint()
{
    RunPrintDialog(this, m_document->GetPageCount(), [this](QPrinter& printer, int, int) { PrintPages(printer); });
}
