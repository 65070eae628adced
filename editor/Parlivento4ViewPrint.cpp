// Printing of the score view (one score page per sheet, through QPrinter), Save as PDF, and the full-page preview
// with the return to the main view.

#include <cstdio>
#include <memory>

#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "editor/PaletteSet.h"
#include "editor/Parlivento4View.h"
#include "editor/PrintFiles.h"
#include "editor/ScoreEditor.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "render/QPainterDevice.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/Score.h"
#include "shell/EMFSplitter.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"


// ---------------------------------------------------------------------------------------------------------------
// Printing

int CParlivento4View::GetPrintPageCount() const
{
    // No score and a score without pages both give 0, which the callers take as nothing to print.
    const CScore* score = GetScore();
    return score ? static_cast<int>(score->GetAllPages().size()) : 0;
}

// Pages count from 1 and both ends are included. PrintScorePages clamps the range, so 0 to 99 on a
// five-page score prints 1 to 5; a range that ends up empty gives false.
bool CParlivento4View::PrintPages(QPrinter& printer, int from, int to)
{
    CScore* score = LiveDocument() ? GetScore() : nullptr;
    if (!score)
        return false;
    // The result is kept rather than returned at once, because printing registers the pages with a
    // painter local to PrintScorePages. The editor's layout must be invalidated after a failed
    // print too.
    const bool printed = PrintScorePages(*score, printer, from, to);
    // The pages go back to the editor's painter at its next use.
    if (m_editor)
        m_editor->InvalidateLayout();
    InvalidateAll();
    return printed;
}

void CParlivento4View::OnFilePrint()
{
    // With no pages the font is not checked and no message appears; RunPrintDialog then returns at
    // once for a count of 0.
    if (GetPrintPageCount() > 0 && !MusicFontReadyForPrinting())
        return;
    RunPrintDialog(this, GetPrintPageCount(), [this](QPrinter& printer, int from, int to) { PrintPages(printer, from, to); });
}

bool CParlivento4View::PrintToPdf()
{
    if (GetPrintPageCount() <= 0 || !MusicFontReadyForPrinting())
        return false;
    platform::FileRequest request;
    std::string proposed = m_document ? m_document->GetSaveAsName() : std::string("Unnamed");
    const std::size_t dot = proposed.find_last_of('.');
    const std::size_t slash = proposed.find_last_of("/\\");
    // Only a dot after the last separator starts an extension: "a/Sonata.x" becomes "a/Sonata",
    // while "scores.v2/Sonata" keeps its dot, which belongs to the folder.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        proposed.erase(dot);
    request.initialPath = proposed + ".pdf";
    request.filter = "PDF (*.pdf)";
    const platform::FileChoice choice = platform::CurrentUi().ChooseFileToSave(request);
    if (choice.Cancelled())
        return false;
    QString path = QString::fromStdString(choice.paths.front());
    // Only a name without any suffix gets one: "Trio" becomes "Trio.pdf", but "Trio.v2" stays as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    return WritePdf(path);
}

bool CParlivento4View::WritePdf(const QString& path)
{
    if (!MusicFontReadyForPrinting())
        return false;
    m_printingToPdf = 1;
    // Printing goes to the temporary name. WritePdfFile renames it to the real path only after a
    // true result and a non-empty file, so a failed print leaves an earlier PDF in place.
    const bool written = WritePdfFile(path, [&](const QString& temporary) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary);
        printer.setCreator(QStringLiteral("Parlivento"));
        // Taken from the final path, so that the temporary name does not become the document's
        // title.
        printer.setDocName(QFileInfo(path).completeBaseName());
        return PrintPages(printer, 1, GetPrintPageCount());
    });
    m_printingToPdf = 0;
    return written;
}

// ---------------------------------------------------------------------------------------------------------------
// Full-page preview

void CParlivento4View::OnFullPagePreview()
{
    CScore* score = LiveDocument() ? GetScore() : nullptr;
    if (!score || !m_editor)
        return;
    // The image pane passes the command to the score pane beside it and changes nothing itself.
    if (IsImagePane()) {
        if (CParlivento4View* peer = GetSplitterPeer())
            peer->OnFullPagePreview();
        return;
    }
    if (!m_preview)
        m_preview = std::make_unique<TPreviewState>();
    m_preview->imagePaneHeight = 0;
    if (m_paneCount == 2) {
        if (auto* splitter = qobject_cast<CEMFSplitter*>(parentWidget())) {
            // The height must be read before DeleteView removes the pane. If it stays 0, the
            // return to the main view opens no image pane.
            m_preview->imagePaneHeight = splitter->sizes().value(0);
            splitter->DeleteView(0);
        }
    }
    CPaletteSet& palettes = m_editor->GetPalettes();
    // Zoom, layout mode, palette mode and scroll position are all saved before the steps below
    // overwrite them.
    m_preview->zoom = GetZoom();
    m_preview->layoutMode = score->GetLayoutMode();
    m_preview->modeWord = palettes.GetMode();
    const QPoint origin = GetScrollOrigin();
    m_preview->horizontal = origin.x();
    m_preview->vertical = origin.y();
    m_preview->showScanViewOnReturn = false;
    if (CParlivento4App* app = GetApp())
        app->ShowFrameBars(4, true);
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(up)) {
            frame->showMaximized();
            break;
        }
    CScrollZoomView::OnCommand(kZoom50Command);
    score->SetLayoutMode(0);
    palettes.ModifyModeFlags(0xFFFFFFFFu, kHandMode);
    RefreshToolCursor(false);
    UpdateAllViews(m_document, nullptr, kHintGeneral);
    OnActivateView(true);
}

void CParlivento4View::OnReturnToMainView()
{
    if (CParlivento4App* app = GetApp())
        app->ShowFrameBars(1, true);
    CScore* score = LiveDocument() ? GetScore() : nullptr;
    if (m_preview && score) {
        // A copy, because m_preview is reset below before the zoom, mode and scroll position are
        // restored from it.
        const TPreviewState state = *m_preview;
        // The split is queued to run after this handler, so the height is captured by value; the
        // local state is gone by then.
        if (state.imagePaneHeight > 0)
            if (auto* splitter = qobject_cast<CEMFSplitter*>(parentWidget()))
                QMetaObject::invokeMethod(
                    splitter, [splitter, height = state.imagePaneHeight] { splitter->SplitRow(height); },
                    Qt::QueuedConnection);
        score->SetLayoutMode(state.layoutMode);
        // The preview is over before the views update, so that they draw for editing again.
        m_preview.reset();
        SetZoom(state.zoom);
        UpdateAllViews(m_document, nullptr, kHintGeneral);
        if (m_editor)
            m_editor->GetPalettes().ModifyModeFlags(0xFFFFFFFFu, state.modeWord);
        RefreshToolCursor(false);
        // Scrolling comes after the zoom and layout mode are back, since the saved offsets were
        // taken under those.
        HScrollTo(ScrollCode::kThumbTrack, state.horizontal);
        VScrollTo(ScrollCode::kThumbTrack, state.vertical);
        if (state.showScanViewOnReturn) {
            IScanViewWindow* scan = GetScanViewWindow();
            if (!scan || !scan->IsShown())
                PostViewCommand(kScanViewCommand);
        }
    }
    // Also ends the preview when there is no score left to restore; after the branch above it has
    // no effect.
    m_preview.reset();
    OnActivateView(true);
}
