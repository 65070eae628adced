// The image view's display: zoom, scrolling, keys, painting, the status read-outs and printing.
#include "imageview/ImageView.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>

#include "editor/PrintFiles.h"
#include "image/ImgBitmap.h"
#include "image/ImgOps.h"
#include "image/PdfToTiff.h"
#include "imageview/ImageDoc.h"
#include "imageview/PageRaster.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/MainFrame.h"
#include "shell/PVStatusBar.h"

namespace {

constexpr unsigned kPagePane = 22;
constexpr unsigned kPositionPane = 40000;
constexpr unsigned kSizePane = 18;
constexpr unsigned kZoomPane = 16;
constexpr unsigned kPageFormat = 24695;      // " Page %d / %d"

// Maps a status bar pane to its slot in m_panes, in the order page, position, size, zoom. Any
// other pane gives -1, which callers must check before indexing.
int PaneIndex(unsigned pane)
{
    switch (pane) {
    case kPagePane: return 0;
    case kPositionPane: return 1;
    case kSizePane: return 2;
    case kZoomPane: return 3;
    default: return -1;
    }
}

}  // namespace

CImageView::CImageView(CImageDoc* document, QWidget* parent) : CScrView(parent), m_document(document)
{
    setFocusPolicy(Qt::StrongFocus);
    // With this attribute Qt does not erase the background before a paint, so OnDraw has to cover
    // every pixel of its clip itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_document)
        m_document->AddView(this);
}

CImageView::~CImageView()
{
    if (m_document)
        m_document->RemoveView(this);
}

// Deregisters at once and clears the pointer, so the destructor does not call RemoveView a second
// time. Methods that can run afterwards test m_document for null.
void CImageView::ForgetDocument()
{
    if (m_document)
        m_document->RemoveView(this);
    m_document = nullptr;
}

// Zoom and coordinates ------------------------------------------------------------------------------------------

int CImageView::ToView(int imagePixels) const
{
    // The cast cuts the fraction off, so a round trip can lose a pixel: at 33 % image pixel 10
    // becomes view pixel 3, and ToImage(3) gives 9.
    return static_cast<int>(imagePixels * GetZoomPercent() * 0.01);
}

int CImageView::ToImage(int viewPixels) const
{
    return static_cast<int>(viewPixels / (GetZoomPercent() * 0.01));
}

QRect CImageView::ToViewRect(const QRect& image) const
{
    // Both edges are scaled and the size follows from them, so neighbouring rectangles meet
    // without gap or overlap. At 33 %, left 10 and width 10 give the edges 3 and 6, a width of 3.
    // One is taken off because QRect's bottom-right corner is inclusive.
    return QRect(QPoint(ToView(image.left()), ToView(image.top())),
                 QPoint(ToView(image.left() + image.width()), ToView(image.top() + image.height())) - QPoint(1, 1));
}

void CImageView::SetZoomIndex(int index)
{
    // An index outside the table is ignored, which keeps the lookup in GetZoomPercent within
    // bounds.
    if (index < 0 || index >= static_cast<int>(kZoomPercents.size()))
        return;
    m_zoomIndex = index;
    if (m_document)
        m_document->UpdateAllViews();
}

void CImageView::CenterOn(int x, int y)
{
    if (!m_document || !m_document->GetCurrentImage())
        return;
    const QSize client = viewport()->size();
    // The point is scaled first and half the window taken off: image x 1000 at 50 % is 500, and in
    // a window 300 wide the scroll position becomes 350. Points near the left or top edge stop at
    // 0.
    ScrollToPosition(std::max(0, ToView(x) - client.width() / 2), std::max(0, ToView(y) - client.height() / 2));
}

// Update ---------------------------------------------------------------------------------------------------------

void CImageView::OnUpdate()
{
    const ImgBitmap* page = m_document ? m_document->GetCurrentImage() : nullptr;
    if (page == nullptr) {
        m_pageBitmap = QImage();
        InvalidateAll();
        return;
    }
    const int width = ToView(ImgGetWidth(page));
    const int height = ToView(ImgGetHeight(page));
    // The scroll range is set before anything below scrolls, since CenterOn needs the range of the
    // new zoom.
    SetScrollSizes(width, height, kLineStep, kLineStep);
    m_pageBitmap = PageRaster::Zoomed(page, width, height);
    // Each failure lowers the index by one and leaves the rest to the update that SetZoomIndex
    // sets off, so the descent ends at the latest at index 0. There a null picture is accepted,
    // and OnDraw paints just the workspace.
    if (m_pageBitmap.isNull() && m_zoomIndex > 0) {
        // The picture could not be had at this size: one step smaller.
        SetZoomIndex(m_zoomIndex - 1);
        return;
    }
    // Outside the selection tool a rectangle matters only during a drag. Emptying it here also
    // makes the next test true for a floating selection, so changing to another tool drops that
    // selection.
    if (m_document->GetTool() != CImageDoc::kToolSelect && !m_tracker.IsTracking())
        m_tracker.Assign(0, 0, 0, 0);
    // The tracker holds the place of the floating selection; without a rectangle it can't stay
    // afloat.
    if (m_document->GetFloating() && m_tracker.IsEmpty()) {
        m_document->DropFloating();  // updates the views again, without the floating selection
        return;
    }
    RenderFloating();
    ShowStatus();
    InvalidateAll();
    if (m_centrePending) {
        // Cleared before scrolling, so a requested centre is applied once and later updates leave
        // the user's scroll position alone.
        m_centrePending = false;
        CenterOn(m_centre.x(), m_centre.y());
    }
}

void CImageView::RenderFloating()
{
    const ImgBitmap* floating = m_document ? m_document->GetFloating() : nullptr;
    if (floating == nullptr) {
        m_floatingBitmap = QImage();
        m_floatingThresholded = false;
        return;
    }
    // A grey selection over a bilevel page is shown, and dropped, as black and white.
    ImgBitmapPtr thresholded;
    if (m_document->IsCurrentPageBilevel() && ImgGetKind(floating) != IMG_KIND_BILEVEL) {
        thresholded.reset(ImgNewEmpty());
        if (thresholded && ImgGreyToBilevel(thresholded.get(), floating, ImgAutoThreshold(floating)) == IMG_OK) {
            floating = thresholded.get();
            m_floatingThresholded = true;
        }
    } else {
        m_floatingThresholded = false;
    }
    // At least one pixel each way: a selection 10 pixels wide at 8 % would otherwise be cut to
    // width 0.
    m_floatingBitmap = PageRaster::Zoomed(floating, std::max(ToView(ImgGetWidth(floating)), 1),
                                          std::max(ToView(ImgGetHeight(floating)), 1));
}

void CImageView::DropSelectionState()
{
    m_floatingBitmap = QImage();
    m_floatingThresholded = false;
    m_tracker.Assign(0, 0, 0, 0);
    m_stroke.clear();
    InvalidateAll();
}

void CImageView::InvalidateAll()
{
    viewport()->update();
}

// Status ----------------------------------------------------------------------------------------------------------

void CImageView::ShowPane(unsigned pane, const QString& text)
{
    // The text is kept even when there is no main frame or status bar, so GetPaneText can still
    // report it. An unknown pane is passed on to the bar but not kept.
    if (const int index = PaneIndex(pane); index >= 0)
        m_panes[static_cast<std::size_t>(index)] = text;
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetStatusBar())
        frame->GetStatusBar()->SetPaneText(pane, text);
}

QString CImageView::GetPaneText(unsigned pane) const
{
    const int index = PaneIndex(pane);
    return index >= 0 ? m_panes[static_cast<std::size_t>(index)] : QString();
}

void CImageView::ShowStatus()
{
    const ImgBitmap* page = m_document ? m_document->GetCurrentImage() : nullptr;
    if (page == nullptr)
        return;
    ShowPane(kZoomPane, QStringLiteral("%1%").arg(GetZoomPercent()));
    QString pageText = QString::fromStdString(platform::LoadString(kPageFormat));
    // The first replacement uses up the first "%d", so the second search finds the next one. The
    // resource must therefore contain two. Page index 2 of 5 pages reads " Page 3 / 5", as the
    // document counts from 0.
    pageText.replace(pageText.indexOf(QStringLiteral("%d")), 2, QString::number(m_document->GetCurrentPage() + 1));
    pageText.replace(pageText.indexOf(QStringLiteral("%d")), 2, QString::number(m_document->GetPageCount()));
    ShowPane(kPagePane, pageText);
    ShowPane(kSizePane, QStringLiteral("%1x%2").arg(ImgGetWidth(page)).arg(ImgGetHeight(page)));
}

void CImageView::focusInEvent(QFocusEvent* event)
{
    // The main frame's status bar is shared, so a view that gains the focus writes its own values
    // over those of another.
    ShowStatus();
    CScrView::focusInEvent(event);
}

// Keys ------------------------------------------------------------------------------------------------------------

void CImageView::keyPressEvent(QKeyEvent* event)
{
    const bool page = m_document && m_document->GetCurrentImage();
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // OnScroll takes two codes in one number, the horizontal one in the low byte and the vertical
    // one in the next. Each arrow key moves one axis and passes kNone for the other; Shift turns a
    // line step into a page step.
    const int none = ScrollCode::kNone;
    const int back = shift ? ScrollCode::kPageUp : ScrollCode::kLineUp;
    const int forward = shift ? ScrollCode::kPageDown : ScrollCode::kLineDown;
    switch (event->key()) {
    case Qt::Key_Left:
        if (page)
            OnScroll(back | (none << 8), 0);
        return;
    case Qt::Key_Right:
        if (page)
            OnScroll(forward | (none << 8), 0);
        return;
    case Qt::Key_Up:
        if (page)
            OnScroll(none | (back << 8), 0);
        return;
    case Qt::Key_Down:
        if (page)
            OnScroll(none | (forward << 8), 0);
        return;
    case Qt::Key_Plus:
        // Up to index 10 there is one more step, since the table ends at 11. Only the keypad's
        // plus and minus zoom, and unlike the arrows they are still passed to the base class.
        if ((event->modifiers() & Qt::KeypadModifier) && m_zoomIndex <= 10)
            SetZoomIndex(m_zoomIndex + 1);
        break;
    case Qt::Key_Minus:
        if ((event->modifiers() & Qt::KeypadModifier) && m_zoomIndex >= 1)
            SetZoomIndex(m_zoomIndex - 1);
        break;
    default: break;
    }
    CScrView::keyPressEvent(event);
}

// Painting --------------------------------------------------------------------------------------------------------

void CImageView::OnDraw(QPainter& painter, const QRect& clip)
{
    const QColor workspace = palette().color(QPalette::Dark);
    if (m_pageBitmap.isNull()) {
        painter.fillRect(clip, workspace);
        return;
    }
    PageRaster::Prepare(painter);
    painter.drawImage(0, 0, m_pageBitmap);
    const QRect pageRect(QPoint(0, 0), m_pageBitmap.size());
    // A floating picture takes precedence over the plain selection frame, because DrawComposed
    // draws an outline of its own.
    if (!m_floatingBitmap.isNull())
        DrawComposed(painter);
    else if (m_document && m_document->GetTool() == CImageDoc::kToolSelect)
        m_tracker.DrawFrame(painter);
    if (m_holding && m_document) {
        const int tool = m_document->GetTool();
        if (tool == CImageDoc::kToolLine)
            m_tracker.DrawLine(painter, static_cast<int>(std::ceil(m_document->GetLineWidth() * GetZoomPercent() * 0.01)),
                               Qt::black);
        else if (tool == CImageDoc::kToolDeskew)
            m_tracker.DrawLine(painter, 1, Qt::red);
    }
    // The workspace right of and below the page.
    const QRegion outside = QRegion(clip) - QRegion(pageRect);
    for (const QRect& rect : outside)
        painter.fillRect(rect, workspace);
}

void CImageView::DrawComposed(QPainter& painter)
{
    const QRect outline = m_tracker.Normalized();
    // The tracker is one pixel larger than the picture on each side, as OnPaste sets it up, so the
    // picture starts one pixel inside the outline.
    const QRect inside = outline.adjusted(1, 1, -1, -1);
    painter.save();
    if (m_document->GetSelectionMode() == CImageDoc::kTransparent) {
        // The selection's ink is added to the page's: white leaves the page as it is. Parts off the page are not
        // drawn.
        painter.setClipRect(QRect(QPoint(0, 0), m_pageBitmap.size()));
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(inside.topLeft(), m_floatingBitmap);
        painter.setClipping(false);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        painter.drawImage(inside.topLeft(), m_floatingBitmap);
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen makes drawRect cover one pixel more than the given width and height, hence
    // the reduction; the line then falls on the tracker's outermost pixels.
    painter.drawRect(outline.adjusted(0, 0, -1, -1));
    painter.restore();
}

QImage CImageView::Grab()
{
    QImage picture(viewport()->size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // OnDraw works in view coordinates, so the painter is moved by the scroll origin and the clip
    // starts at that origin.
    painter.translate(-GetScrollOrigin());
    OnDraw(painter, QRect(GetScrollOrigin(), viewport()->size()));
    return picture;
}

// Printing ----------------------------------------------------------------------------------------------------------

QRect CImageView::FitPageRect(QSize page, const QRect& printable)
{
    if (page.isEmpty() || printable.isEmpty())
        return {};
    const double ratio = static_cast<double>(page.width()) / page.height();
    int width = printable.width();
    int height = printable.height();
    // Compares the width the page would have at full printable height with the width available.
    // Into 100x100, a 200x100 page would need 200, so it gets the full width, height 50 and top
    // 25; a 100x200 page gets width 50 and left 25.
    if (ratio * printable.height() < printable.width())
        width = static_cast<int>(ratio * printable.height());
    else
        height = static_cast<int>(printable.width() / ratio);
    return QRect(printable.left() + (printable.width() - width) / 2, printable.top() + (printable.height() - height) / 2,
                 width, height);
}

bool CImageView::PrintPages(QPrinter& printer)
{
    if (!m_document || m_document->GetPageCount() < 1)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool printed = true;
    for (int i = 0; i < m_document->GetPageCount() && printed; ++i) {
        // begin has already opened the first sheet, so newPage is called only between pages;
        // calling it for page 0 would put out a blank sheet.
        if (i > 0 && !printer.newPage()) {
            printed = false;
            break;
        }
        const ImgBitmap* page = m_document->GetPage(i);
        const QRect target = FitPageRect(QSize(ImgGetWidth(page), ImgGetHeight(page)), painter.viewport());
        // Scaled from the stored page straight to the printer's pixels, independent of the zoom on
        // the screen.
        const QImage picture = PageRaster::Zoomed(page, target.width(), target.height());
        if (picture.isNull()) {
            printed = false;
            break;
        }
        painter.drawImage(target.topLeft(), picture);
    }
    // The painter is ended before the state is read, so that an error raised while the job is
    // finished counts as well.
    painter.end();
    return printed && printer.printerState() != QPrinter::Error;
}

bool CImageView::WritePdf(const QString& path)
{
    m_printToPdf = true;
    // The callback prints into the temporary name it is handed, and its result tells WritePdfFile
    // whether the pages were written.
    const bool written = WritePdfFile(path, [&](const QString& temporary) {
        std::unique_ptr<QPrinter> printer = CreatePdfPrinterDC();
        if (!printer)
            return false;
        printer->setOutputFileName(temporary);
        // The document name comes from the path the user chose, because the printer itself knows
        // only the temporary file.
        printer->setDocName(QFileInfo(path).completeBaseName());
        return PrintPages(*printer);
    });
    m_printToPdf = false;
    return written;
}
