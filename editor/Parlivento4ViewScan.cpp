// The score view's side of the Scan View window: following the pointer over measures that carry their place in a
// scanned page, painting the page for the window, its show, hide and magnification commands, and the information
// dialog of the current page's image.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <QPainter>
#include <QTimer>

#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "image/ImageInfoDlg.h"
#include "platform/CommandTarget.h"
#include "score/PageImage.h"
#include "score/Part.h"
#include "shell/EMFSplitter.h"
#include "shell/Parlivento4Doc.h"

namespace {

namespace fs = std::filesystem;

// The frame's panes change after the command that asks for it: the command may have come from the pane that
// goes away.
void SplitLater(QWidget* parent, int upperHeight)
{
    if (auto* splitter = qobject_cast<CEMFSplitter*>(parent))
        QTimer::singleShot(0, splitter, [splitter, upperHeight] { splitter->SplitRow(upperHeight); });
}

void RemoveImagePaneLater(QWidget* parent)
{
    if (auto* splitter = qobject_cast<CEMFSplitter*>(parent))
        QTimer::singleShot(0, splitter, [splitter] { splitter->DeleteView(0); });
}

}  // namespace

std::string CParlivento4View::ResolveScoreImagePath(const std::string& name) const
{
    if (name.empty())
        return {};
    fs::path path(name);
    if (path.is_relative() && m_document != nullptr && !m_document->GetPathName().empty())
        path = fs::path(m_document->GetPathName()).parent_path() / path;
    // Only a regular file: a name that a score holds never opens a pipe or a device.
    std::error_code error;
    return fs::is_regular_file(path, error) ? path.string() : std::string();
}

void CParlivento4View::TrackScanView(QPoint canvas)
{
    IScanViewWindow* scan = GetScanViewWindow();
    if (!scan || !scan->IsShown() || !(scan->GetFlags() & IScanViewWindow::kFollowMouse) || !m_editor)
        return;
    scan->BringClientToFront(this);
    int index = -1;
    const QPoint point = m_editor->ScoreToImagePoint(canvas, index);
    // The index is the view's before the window repaints: the paint asks for the page of this index.
    const int previous = m_scanImageIndex;
    m_scanImageIndex = index;
    if (index == -1)
        scan->ClearImage();
    else
        scan->Refresh(&point, 1, false);
    if (index != previous)
        scan->Refresh(nullptr, 0, true);
}

bool CParlivento4View::OnScanViewErase()
{
    IScanViewWindow* scan = GetScanViewWindow();
    return scan && scan->IsShown() && (scan->GetFlags() & IScanViewWindow::kImageDisplay) && scan->HasImage();
}

bool CParlivento4View::OnScanViewPaint(QPainter& painter, int value)
{
    IScanViewWindow* scan = GetScanViewWindow();
    // A drag in the view is not disturbed by repainting the page.
    if (HoldsMouseCapture() || !scan || !scan->IsShown())
        return false;
    const int percent = scan->GetMagnificationPercent();
    const QPoint source = scan->GetSourcePoint();
    const QPoint scaled(source.x() * percent / 100, source.y() * percent / 100);
    if ((scan->GetFlags() & IScanViewWindow::kImageDisplay) && m_editor) {
        bool loaded = false;
        if (CPart* part = m_editor->GetCurrentPart())
            if (const CPageImage* image = part->GetPageImages().GetAt(m_scanImageIndex))
                loaded = scan->SetImageFile(ResolveScoreImagePath(image->GetFileName()), image->GetPageIndex() + 1);
        if (scan->HasImage()) {
            if (value != 1 || loaded)
                scan->PrepareHolder();
            const QSize client = scan->GetClientSize();
            const QPoint from(std::max(scaled.x() - client.width() / 2, 0),
                              std::max(scaled.y() - client.height() / 2, 0));
            scan->DrawHolder(painter, from);
        }
    }
    return m_editor != nullptr;
}

void CParlivento4View::OnScanViewClosed()
{
    QTimer::singleShot(0, this, [this] { OnCommand(kScanViewCommand); });
}

bool CParlivento4View::OnScanViewCommand(unsigned id)
{
    IScanViewWindow* scan = GetScanViewWindow();
    if (!scan)
        return true;
    if (id == kScanViewCommand) {
        if (scan->IsShown()) {
            scan->SetShown(false);
            // The scan comes back in the upper pane of the frame.
            if (m_paneCount != 2)
                SplitLater(parentWidget(), GetClientRect().height() / 2);
        } else {
            if (m_paneCount == 2)
                RemoveImagePaneLater(parentWidget());
            scan->SetShown(true);
        }
        return true;
    }
    const int row = scan->FindMenuCommand(id);
    scan->SetMagnification(row);
    if (row < 0 || scan->IsShown())
        return true;
    if (m_paneCount == 2)
        RemoveImagePaneLater(parentWidget());
    scan->SetShown(true);
    return true;
}

bool CParlivento4View::OnUpdateScanViewCommand(unsigned id, platform::CmdUI& ui)
{
    IScanViewWindow* scan = GetScanViewWindow();
    ui.enabled = scan != nullptr;
    if (!scan)
        return true;
    if (id == kScanViewCommand)
        ui.checked = scan->IsShown();
    else
        ui.checked = scan->HasMagnification(scan->FindMenuCommand(id)) != 0;
    return true;
}

void CParlivento4View::OnImageInformation()
{
    std::string name;
    int page = 0;
    if (!m_editor || !m_editor->GetPageImageInfo(name, page))
        return;
    ShowPageImageInfo(ResolveScoreImagePath(name), page, this);
}
