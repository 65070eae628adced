// The commands the score view answers itself: zoom, pages and the navigator, the palette tools, printing, Save as
// PDF, the full-page preview and the return from it. The image pane hands what edits or moves to its peer.

#include <QScrollBar>

#include "dialogs/pagesetup/PageSetupCommand.h"
#include "dialogs/document/EMFSystemDlg.h"
#include "dialogs/document/ENFSpacingDlg.h"
#include "editor/PaletteSet.h"
#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "editor/ScrollZoom.h"
#include "platform/Ui.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/MainFrame.h"
#include "shell/PVStatusBar.h"
#include "shell/Parlivento4Doc.h"

namespace {

constexpr unsigned kPreviousPageCommand = 32807;
constexpr unsigned kNextPageCommand = 32808;
constexpr unsigned kFirstNavigator = 1029;
// "Failed to create empty document."
constexpr unsigned kNoNewDocument = 61700;
constexpr unsigned kLastNavigator = 1034;
// Lyric tool and the document option that hides lyrics ("Don't show or print").
constexpr int kLyricTool = 16530;
constexpr int kLyricAppearanceOption = 8247;
constexpr int kMetronomeMarkTool = 16528;
constexpr int kAltEndingTool = 16468;
// The page views: Long View (902), Facing (903), Horizontal (904), Vertical (905).
constexpr unsigned kLongViewCommand = 902;
constexpr unsigned kFirstPageView = 902;
constexpr unsigned kLastPageView = 905;

// The score's layout mode of a page-view command.
std::int32_t LayoutModeOf(unsigned id)
{
    switch (id) {
    case 902:
        return CScore::kLongView;
    case 903:
        return CScore::kFacingPages;
    case 904:
        return CScore::kHorizontal;
    default:
        return CScore::kVertical;
    }
}

bool IsZoom(unsigned id)
{
    return id >= static_cast<unsigned>(ZoomCommand::kFirstPercent) && id <= static_cast<unsigned>(ZoomCommand::kLargest);
}

bool IsTool(unsigned id)
{
    // Exactly the tools of the palette set's table: one past the last would read beyond it.
    return CPaletteSet::IsTool(static_cast<int>(id));
}

// The commands over the current part's lines and staves (Parlivento4ViewPartCommands.cpp).
bool IsPartCommand(unsigned id)
{
    return id == 906 || id == 32814 || id == 32828 || id == 32829 || id == 32851 || id == 32853 || id == 32876 || id == 32888 || id == 32939 || id == 32947 ||
           (id >= 32951 && id <= 32953);
}

// Commands the image pane passes to the pane that edits.
bool PassedToEditPane(unsigned id)
{
    return id == kPreviousPageCommand || id == kNextPageCommand || (id >= kFirstNavigator && id <= kLastNavigator) ||
           IsTool(id) || id == CParlivento4View::kPrintCommand || id == CParlivento4View::kSaveAsPdfCommand ||
           id == CParlivento4View::kPreviewCommand || id == CParlivento4View::kMainViewCommand ||
           id == CParlivento4View::kPageSetupCommand || id == CParlivento4View::kSystemManagerCommand ||
           id == CParlivento4View::kStaffSpacingCommand || IsPartCommand(id) ||
           (id >= CParlivento4View::kScanViewZoomNormal && id <= CParlivento4View::kScanViewCommand) ||
           id == CParlivento4View::kImageInfoCommand;
}

bool IsScanViewCommand(unsigned id)
{
    return id >= CParlivento4View::kScanViewZoomNormal && id <= CParlivento4View::kScanViewCommand;
}

} // namespace

bool CParlivento4View::OnCommand(unsigned id)
{
    // Refused while a job changes the score (see OnUpdateCommand): a command that reaches the view by another way
    // than the main window's routing (its context menu, a key, a queued post) must not edit a half-changed score.
    if (m_document && m_document->IsBusy())
        return true;
    if (OnInputCommand(id) || OnEditModeCommand(id) || OnEditCommand(id))
        return true;
    if (IsImagePane() && PassedToEditPane(id)) {
        if (CParlivento4View* peer = GetSplitterPeer(); peer && peer != this)
            return peer->OnCommand(id);
    }
    if (IsZoom(id)) {
        CScrollZoomView::OnCommand(id);
        // Both panes of a split frame show one zoom.
        if (m_paneCount == 2)
            if (CParlivento4View* peer = GetSplitterPeer(); peer && peer->GetZoom() != GetZoom())
                peer->SetZoom(GetZoom());
        return true;
    }
    if (IsTool(id)) {
        if (!m_editor)
            return false;
        m_editor->GetPalettes().ChooseTool(static_cast<int>(id), m_editor->IsControllerEditing());
        // The keys go back to the score, also when the tool was chosen in a window of its own.
        if (!window()->isActiveWindow())
            window()->activateWindow();
        setFocus(Qt::OtherFocusReason);
        RefreshToolCursor(false);
        return true;
    }
    if (IsScanViewCommand(id))
        return OnScanViewCommand(id);
    if (OnPartCommand(id))
        return true;
    if (OnControllerCommand(id))
        return true;
    if (id >= kFirstPageView && id <= kLastPageView) {
        OnPageView(id);
        return true;
    }
    switch (id) {
    case kImageInfoCommand:
        OnImageInformation();
        return true;
    case kPreviousPageCommand:
    case kNextPageCommand: {
        if (!m_editor)
            return false;
        if (id == kNextPageCommand)
            m_editor->NextPage();
        else
            m_editor->PreviousPage();
        m_editor->ValidateIfStale();
        UpdateAllViews(m_document, nullptr, kHintGeneral);
        const QPoint page = m_editor->GetCurrentPageOrigin(true);
        HScrollTo(ScrollCode::kThumbTrack, page.x());
        VScrollTo(ScrollCode::kThumbTrack, page.y());
        if (m_paneCount == 2)
            if (CParlivento4View* peer = GetSplitterPeer()) {
                peer->HScrollTo(ScrollCode::kThumbTrack, page.x());
                peer->VScrollTo(ScrollCode::kThumbTrack, page.y());
            }
        return true;
    }
    case kPrintCommand:
        OnFilePrint();
        return true;
    case kSaveAsPdfCommand:
        PrintToPdf();
        return true;
    case kPreviewCommand:
        OnFullPagePreview();
        return true;
    case kPageSetupCommand:
        RunPageSetupFromView(*this);
        return true;
    case kMainViewCommand:
        OnReturnToMainView();
        return true;
    case kSystemManagerCommand:
        OnSystemManager();
        return true;
    case kStaffSpacingCommand:
        OnStaffSpacing();
        return true;
    default:
        break;
    }
    if (id >= kFirstNavigator && id <= kLastNavigator) {
        if (!m_editor)
            return false;
        switch (id) {
        case 1029: m_editor->GoPrevPart(); break;
        case 1030: m_editor->GoPrevPage(); break;
        case 1031: m_editor->GoPrevSystem(); break;
        case 1032: m_editor->GoNextSystem(); break;
        case 1033: m_editor->GoNextPage(); break;
        default: m_editor->GoNextPart(); break;
        }
        UpdateAllViews(m_document, nullptr, kHintGeneral);
        return true;
    }
    return false;
}

bool CParlivento4View::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    // While a job changes the score on its worker thread (under its progress window), nothing may read the score
    // or lay it out from here: every command of the view waits until the job is done.
    if (m_document && m_document->IsBusy()) {
        ui.enabled = false;
        return true;
    }
    if (OnUpdateInputCommand(id, ui) || OnUpdateEditModeCommand(id, ui) || OnUpdateEditCommand(id, ui))
        return true;
    if (IsImagePane() && PassedToEditPane(id)) {
        if (CParlivento4View* peer = GetSplitterPeer(); peer && peer != this)
            return peer->OnUpdateCommand(id, ui);
    }
    if (IsZoom(id))
        return CScrollZoomView::OnUpdateCommand(id, ui);
    if (IsTool(id)) {
        const CPaletteSet& palettes = m_editor ? m_editor->GetPalettes() : CPaletteSet::Global();
        const std::uint8_t state = palettes.ToolState(static_cast<int>(id));
        const bool enabled = (state & CPaletteSet::kEnabled) != 0;
        ui.checked = enabled && (state & CPaletteSet::kSelected) != 0;
        ui.enabled = enabled;
        // The metronome-mark and alternative-ending tools ask their values in dialogs; without them they stay off.
        if ((static_cast<int>(id) == kMetronomeMarkTool || static_cast<int>(id) == kAltEndingTool) &&
            !CScoreEditor::GetDialogs())
            ui.enabled = false;
        if (static_cast<int>(id) == kLyricTool && m_document &&
            m_document->GetOptionInt(kLyricAppearanceOption) == 1)
            ui.enabled = false;
        return true;
    }
    if (IsScanViewCommand(id))
        return OnUpdateScanViewCommand(id, ui);
    if (OnUpdatePartCommand(id, ui))
        return true;
    if (OnUpdateControllerCommand(id, ui))
        return true;
    const bool editing = m_editor != nullptr;
    if (id >= kFirstPageView && id <= kLastPageView) {
        // Long View has no place in the full-page preview.
        const CScore* score = GetScore();
        ui.enabled = editing && score && (id != kLongViewCommand || !m_preview);
        ui.checked = ui.enabled && score->GetLayoutMode() == LayoutModeOf(id);
        return true;
    }
    switch (id) {
    case kImageInfoCommand:
        ui.enabled = editing && m_editor->HasPageImageInfo();
        return true;
    case kPreviousPageCommand:
        ui.enabled = editing && m_editor->GetPageIndex() != 0;
        return true;
    case kNextPageCommand:
        ui.enabled = editing && m_editor->CanGoNextPage();
        return true;
    case 1029:
        ui.enabled = editing && m_editor->CanGoPrevPart();
        return true;
    case 1030:
        ui.enabled = editing && m_editor->CanGoPrevPage();
        return true;
    case 1031:
        ui.enabled = editing && m_editor->CanGoPrevSystem();
        return true;
    case 1032:
        ui.enabled = editing && m_editor->CanGoNextSystem();
        return true;
    case 1033:
        ui.enabled = editing && m_editor->CanGoNextPage();
        return true;
    case 1034:
        ui.enabled = editing && m_editor->HasNextPart();
        return true;
    case kPrintCommand:
    case kSaveAsPdfCommand:
        ui.enabled = GetPrintPageCount() > 0;
        return true;
    case kPreviewCommand:
        ui.enabled = editing && !m_preview;
        return true;
    case kPageSetupCommand:
        ui.enabled = editing;
        return true;
    case kMainViewCommand:
        ui.enabled = m_preview != nullptr;
        return true;
    case kSystemManagerCommand:
    case kStaffSpacingCommand:
        ui.enabled = editing && m_editor->GetCurrentPageSystem() != nullptr;
        return true;
    default:
        return false;
    }
}

void CParlivento4View::OnPageView(unsigned id)
{
    CScore* score = GetScore();
    if (!score)
        return;
    if (id == kLongViewCommand) {
        // One long row of pages leaves no room for the image pane: the scan goes to the Scan View window, and the
        // pane comes back with the next paged view.
        IScanViewWindow* scan = GetScanViewWindow();
        if (m_paneCount == 2 && scan && !scan->IsShown()) {
            SetRestoreImagePanePending();
            if (CParlivento4View* peer = GetSplitterPeer(); peer && peer != this)
                peer->SetRestoreImagePanePending();
            PostViewCommand(kScanViewCommand);
        }
    } else {
        RestoreImagePane();
    }
    score->SetLayoutMode(LayoutModeOf(id));
    score->Repaginate();
    if (m_editor)
        m_editor->SyncWithScore();
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetStatusBar()) {
        frame->GetStatusBar()->SetPageViewMode(score->GetLayoutMode());
        frame->GetStatusBar()->UpdatePaneStates();
    }
    InvalidateAll();
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}

void CParlivento4View::OnSystemManager()
{
    if (!m_editor || !m_document || !m_editor->GetCurrentPageSystem())
        return;
    CEMFSystemDlg dialog(this);
    dialog.SetEditor(m_editor.get());
    m_editor->SetLineDialogOpen(true);
    const int result = dialog.DoModal();
    m_editor->SetLineDialogOpen(false);
    if (result == CEMFSystemDlg::kApplyToNewAnswer) {
        // The changes that may lose notes go to a copy of the current part; this score stays as it was.
        const CPart* part = m_editor->GetCurrentPart();
        CParlivento4Doc* extract = part ? CParlivento4Doc::NewFromPart(*m_document, *part) : nullptr;
        if (!extract || !extract->GetScore() || extract->GetScore()->GetPartCount() == 0 ||
            !extract->GetTransaction()) {
            platform::MessageBox(kNoNewDocument, platform::Buttons::Ok, platform::Icon::Error);
        } else {
            dialog.ApplyToNewDocument(*extract->GetTransaction(), extract->GetScore()->GetPart(0));
            UpdateAllViews(extract, nullptr, kHintGeneral);
        }
    }
    if (CScore* score = m_document->GetScore())
        score->Repaginate();
    m_editor->SyncWithScore();
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}

void CParlivento4View::OnStaffSpacing()
{
    if (!m_editor || !m_editor->GetCurrentPageSystem())
        return;
    CENFSpacingDlg dialog(this);
    dialog.SetEditor(m_editor.get());
    m_editor->SetSpacingDialogOpen(true);
    dialog.DoModal();
    m_editor->SetSpacingDialogOpen(false);
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}
