// The score view as a whole: construction and destruction, the pairing of the two splitter panes, the first
// update and the update hints, activation, the timers, the follow-up of recognition and the status-bar read-outs.

#include "editor/Parlivento4View.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QDynamicPropertyChangeEvent>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

#include "dialogs/document/EMFSystemDlg.h"
#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "render/QPainterDevice.h"
#include "score/PageImage.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/ChildFrame.h"
#include "shell/EMFSplitter.h"
#include "shell/MainFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/PVStatusBar.h"
#include "shell/ProgressDlg.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"
#include "core/SettingsOwners.h"

namespace {

constexpr unsigned kPageText = 24695;      // " Page %d / %d"
constexpr unsigned kRetrievedText = 50036; // the recovery question
// The page-view panes of the status bar: "Add New Page", three paging panes, "Long View".
constexpr int kAddPagePane = 0;
constexpr int kLongViewPane = 4;

// Holds every view from its constructor to its destructor, in order of construction. The vector is
// a function-local static, so it exists from the first call whatever the order of static
// initialisation. The views are not owned here.
std::vector<CParlivento4View*>& Registry()
{
    static std::vector<CParlivento4View*> views;
    return views;
}

// Returns a reference to the pointer, so callers assign through it. It is null until a view is
// activated, and again once the active view is destroyed.
CParlivento4View*& ActiveView()
{
    static CParlivento4View* active = nullptr;
    return active;
}

// One set of callbacks shared by all views. Any member may be empty, so each use tests it first;
// the scan view window is a plain pointer and is not owned.
struct Hooks {
    IScanViewWindow* scanView = nullptr;
    CParlivento4View::RecognitionSummary summary;
    CParlivento4View::CommandPoster poster;
    CParlivento4View::ImageOpener imageOpener;
    CParlivento4View::StatusWriter status;
};

Hooks& TheHooks()
{
    static Hooks hooks;
    return hooks;
}

} // namespace

// A poster that has been set takes the command instead of the main frame, never in addition to it.
// With neither a poster nor a main frame the command is dropped.
void CParlivento4View::PostViewCommand(unsigned id)
{
    if (TheHooks().poster) {
        TheHooks().poster(id);
        return;
    }
    if (CMainFrame* frame = GetMainFrame())
        frame->PostCommand(id);
}

namespace {

// Formats a string of the table that holds printf conversions.
QString FormatText(unsigned id, int first, int second)
{
    // The compiler cannot check a format that comes from the string table: the text of the id must
    // take exactly two int conversions, in the order of the arguments.
    return QString::asprintf(platform::LoadString(id).c_str(), first, second);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction and destruction

CParlivento4View::CParlivento4View(CParlivento4Doc* document, QWidget* parent)
    : CScrollZoomView(parent), m_document(document)
{
    SetMargins(kRulerMargin, kRulerMargin);
    SetPreferences(&AppProperties());
    m_hRuler.SetView(&Model());
    m_vRuler.SetView(&Model());
    m_hRuler.SetInvalidate([this] { InvalidateAll(); });
    m_vRuler.SetInvalidate([this] { InvalidateAll(); });
    // Both rulers report a dropped marker to the same handler, which tells the markers apart by
    // the id.
    m_hRuler.SetCommit([this](std::int32_t id, std::int32_t position) { OnRulerCommit(id, position); });
    m_vRuler.SetCommit([this](std::int32_t id, std::int32_t position) { OnRulerCommit(id, position); });
    // Every pixel comes from the paint: no erase before it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    Registry().push_back(this);
    // The timer repeats: OnTimer polls the document on each tick and stops the timer once the
    // document is ready or gone.
    SetTimer(kStartupTimer, kStartupMs);
}

void CParlivento4View::EndTextEditing()
{
    if (m_editor && m_editor->IsTextEditOpen())
        m_editor->CommitTextEdit();
}

CParlivento4View::~CParlivento4View()
{
    // The editor was given this view as its owner, so it goes first, while the view's other
    // members still exist.
    m_editor.reset();
    // Without this, GetActiveScoreView would hand out a pointer to a destroyed view.
    if (ActiveView() == this)
        ActiveView() = nullptr;
    m_preview.reset();
    auto& views = Registry();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    if (IScanViewWindow* scan = TheHooks().scanView) {
        // Pairs with AddClient in OnInitialUpdate. The window is emptied only when the call
        // answers 0; otherwise its image stays as it is.
        if (scan->RemoveClient(this) == 0) {
            scan->ClearImage();
            scan->Refresh(true);
        }
    }
}

const std::vector<CParlivento4View*>& CParlivento4View::AllViews()
{
    return Registry();
}

CParlivento4View* CParlivento4View::GetActiveScoreView()
{
    return ActiveView();
}

// Looks up the parents to the nearest child frame. If that frame has no document any more, the
// editor and the document pointer are dropped here, so this call and later ones answer null. As
// the call can destroy m_editor, a caller must test m_editor after it, not before.
CParlivento4Doc* CParlivento4View::LiveDocument()
{
    // A frame that has let its document go closes; until it is gone its view must not touch the score.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* frame = dynamic_cast<CChildFrame*>(up)) {
            if (frame->GetDocument() == nullptr && m_document) {
                m_editor.reset();
                m_document = nullptr;
            }
            break;
        }
    }
    return m_document;
}

// Does not look at the frame as LiveDocument does; code that may run while the frame is closing
// calls LiveDocument first.
CScore* CParlivento4View::GetScore() const
{
    return m_document ? m_document->GetScore() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Panes

void CParlivento4View::SetPanes(int index, int count)
{
    // The row and the row count arrive as two separate property changes, so this runs once for
    // each. A repeated pair returns here and spares rebuilding the page cache.
    if (index == m_paneIndex && count == m_paneCount)
        return;
    m_paneIndex = index;
    m_paneCount = count;
    // The image pane draws the page images: the editor's pictures follow the pane's role.
    if (m_editor) {
        m_editor->RebuildPageCache();
        m_editor->InvalidateLayout();
    }
    InvalidateAll();
}

bool CParlivento4View::event(QEvent* event)
{
    if (OnInputEvent(event))
        return true;
    // The view learns its place in the splitter from two dynamic properties. Whichever of them
    // changed, both are read again; one that is not set yet reads as 0. The event still goes on to
    // the base class.
    if (event->type() == QEvent::DynamicPropertyChange) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
        if (name == "splitterRow" || name == "splitterRows")
            SetPanes(property("splitterRow").toInt(), property("splitterRows").toInt());
    }
    return CScrollZoomView::event(event);
}

// For the view in row 0 the peer is row 1; for any other view it is row 0. The answer is null
// outside a splitter, when row 0 is this view and there is no second row, or when the peer is not
// a score view.
CParlivento4View* CParlivento4View::GetSplitterPeer() const
{
    auto* splitter = qobject_cast<CEMFSplitter*>(parentWidget());
    if (!splitter || splitter->GetRowCount() == 0)
        return nullptr;
    QWidget* row0 = splitter->GetView(0);
    QWidget* peer = row0;
    if (row0 == this)
        peer = splitter->GetRowCount() >= 2 ? splitter->GetView(1) : nullptr;
    return dynamic_cast<CParlivento4View*>(peer);
}

// An image pane without a peer answers itself, so the result is never null but can still be an
// image pane.
CParlivento4View* CParlivento4View::GetEditPane()
{
    if (IsImagePane())
        if (CParlivento4View* peer = GetSplitterPeer())
            return peer;
    return this;
}

// The split is at half the client height: 600 pixels give 300. Outside a splitter nothing happens.
void CParlivento4View::SplitForImagePane()
{
    if (auto* splitter = qobject_cast<CEMFSplitter*>(parentWidget()))
        splitter->SplitRow(GetClientRect().height() / 2);
}

void CParlivento4View::RemoveImagePane()
{
    // Row 0 goes, whichever of the two panes the call came from.
    if (auto* splitter = qobject_cast<CEMFSplitter*>(parentWidget()))
        splitter->DeleteView(0);
}

// ---------------------------------------------------------------------------------------------------------------
// Initial update and the update hints

void CParlivento4View::showEvent(QShowEvent* event)
{
    CScrollZoomView::showEvent(event);
    if (m_initialised)
        return;
    // After the event: the splitter numbers its rows once the new view is in place.
    QTimer::singleShot(0, this, [this] {
        // Tested again because another call may have initialised the view before the queued one
        // runs. With the view as the timer's context object, the call is discarded if the view is
        // destroyed first.
        if (!m_initialised)
            OnInitialUpdate();
    });
}

void CParlivento4View::OnInitialUpdate()
{
    if (m_initialised)
        return;
    // Set before the work, so that a show event or a call arriving during the updates below does
    // not start a second initialisation.
    m_initialised = true;
    const double remembered = GetZoom();
    OnUpdate(nullptr, kHintGeneral, nullptr);
    // In a split frame the other pane's zoom wins over the remembered one, so that both panes
    // start at the same scale. If the chosen value is 0, the 100% command sets the zoom instead.
    CParlivento4View* peer = m_paneCount == 2 ? GetSplitterPeer() : nullptr;
    const double zoom = peer ? peer->GetZoom() : remembered;
    if (zoom > 0.0)
        SetZoom(zoom);
    else
        CScrollZoomView::OnCommand(kZoom100Command);
    CScore* score = LiveDocument() ? GetScore() : nullptr;
    // Only a frame that is not split yet is split, so the pane made here does not split again when
    // its own initial update runs. The hint then makes all views of the document rebuild their
    // page caches for the new roles.
    if (m_paneCount != 2 && score && score->HasPageImages()) {
        SplitForImagePane();
        UpdateAllViews(m_document, nullptr, kHintPagesRebuilt);
    }
    // A second general update, because the zoom and the split above change the client area and the
    // scroll sizes that the first one worked out.
    OnUpdate(nullptr, kHintGeneral, nullptr);
    if (IScanViewWindow* scan = TheHooks().scanView)
        scan->AddClient(this);
    SetTimer(kMinuteTimer, kMinuteMs);
}

// Makes the editor on first need and brings it up to date with the score. False means there is
// nothing to draw or update: no document, no score, or a position that could not be validated.
// OnUpdate then stops.
bool CParlivento4View::PrepareEditor()
{
    if (!LiveDocument())
        return false;
    if (!m_editor) {
        CScore* score = GetScore();
        if (!score)
            return false;
        // A score read from a file has its systems but no pages yet.
        if (score->GetAllPages().empty() && score->GetPartCount() > 0)
            score->Repaginate();
        // The zoom may have been set before the editor existed, so it is handed over here. A zoom
        // of 0 means none was chosen yet, and the editor keeps its own.
        m_editor = std::make_unique<CScoreEditor>(score, m_document->GetTransaction(), this);
        if (GetZoom() > 0.0)
            m_editor->SetZoom(GetZoom());
    }
    // The score's change counter differs from the editor's layout stamp when the score changed
    // after the last layout; only then is the position validated.
    if (m_editor->GetScore()->GetChangeCounter() != m_editor->GetLayoutStamp())
        return m_editor->ValidatePosition();
    return true;
}

// The sender is not left out: it gets the update like the other views. The type behind the object
// pointer depends on the hint, and only the play highlight reads it.
void CParlivento4View::OnUpdate(CParlivento4View* sender, int hint, const void* object)
{
    (void)sender;
    if (!PrepareEditor())
        return;
    switch (hint) {
    case kHintGeneral:
        OnGeneralUpdate();
        break;
    case kHintPlayHighlight:
        OnPlayHighlight(object);
        break;
    case kHintPagesRebuilt:
        m_editor->RebuildPageCache();
        m_editor->InvalidateLayout();
        InvalidateAll();
        break;
    default:
        break;
    }
}

// The order matters: the editor is validated before its page numbers go to the status bar and
// before its canvas size sets the scroll range.
void CParlivento4View::OnGeneralUpdate()
{
    if (!IsImagePane()) {
        m_editor->ValidateIfStale();
        WriteStatusPages();
    }
    RefreshRulerMarkers();
    SetScrollSizesFromEditor();
    InvalidateAll();
    if (IScanViewWindow* scan = TheHooks().scanView; scan && scan->IsShown())
        scan->Refresh(true);
}

void CParlivento4View::SetScrollSizesFromEditor()
{
    if (!m_editor)
        return;
    int width = 0;
    int height = 0;
    m_editor->GetCanvasSize(width, height);
    const QRect client = GetClientRect();
    const int line = static_cast<int>(GetZoom() * 36.0);
    SetPage(GetPageSize(), GetPageOrigin(false));
    // A quarter of the client area is added beyond the canvas, so the score's edge can be scrolled
    // clear of the window's edge: a canvas 2000 wide in a client 800 wide gives 2200. The line
    // step follows the zoom: at 0.5 it is 18.
    SetScrollSizes(width + client.width() / 4, height + client.height() / 4, line, line);
}

// Marks or unmarks a played note together with all notes tied to it. The object must be a
// TPlayedNoteHint; an image pane ignores the hint.
void CParlivento4View::OnPlayHighlight(const void* object)
{
    const auto* hint = static_cast<const TPlayedNoteHint*>(object);
    if (IsImagePane() || !hint || !hint->note)
        return;
    const IPlayedNote* note = hint->note;
    if (!note->GetLayoutRect()) {
        // The note is not laid out: the pages are made again.
        if (CScore* score = GetScore()) {
            score->Repaginate();
            m_editor->InvalidateLayout();
        }
    }
    // Tested again, as the note may still have no rectangle after the pages were made. The view
    // scrolls only when a note goes on, not when it goes off.
    if (hint->on && note->GetLayoutRect())
        m_editor->ShowElementInView(note->GetLayoutRect(), false, false);
    // Back to the first note of the tie chain, then every note of the chain forward. A chain that loops (a
    // damaged score) is walked once.
    const IPlayedNote* first = note;
    // With A, B and C tied and a hint for B, the first loop goes back to A and the second marks A,
    // B and C. If A and B are tied in a ring, the first loop stops on meeting B again, and the
    // second marks each of them once.
    std::vector<const IPlayedNote*> seen{first};
    while (const IPlayedNote* from = first->GetTiedFrom()) {
        if (std::find(seen.begin(), seen.end(), from) != seen.end())
            break;
        seen.push_back(from);
        first = from;
    }
    // The forward walk passes the same notes again; without clearing the list it would stop at its
    // first note.
    seen.clear();
    for (const IPlayedNote* at = first; at; at = at->GetTiedTo()) {
        if (std::find(seen.begin(), seen.end(), at) != seen.end())
            break;
        seen.push_back(at);
        // A note without a rectangle is skipped, but the walk goes on to the notes tied after it.
        if (CLayoutRect* rect = at->GetLayoutRect())
            m_editor->DrawElementMarker(rect, hint->on, true);
    }
    UpdateOverlay();
}

void CParlivento4View::UpdateAllViews(const CParlivento4Doc* document, CParlivento4View* sender, int hint,
                                      const void* object)
{
    // A null document would otherwise match every view that has let its own document go.
    if (!document)
        return;
    // A copy: an update may split a frame and so make a view.
    const std::vector<CParlivento4View*> views = Registry();
    for (CParlivento4View* view : views)
        if (view->m_document == document && std::find(Registry().begin(), Registry().end(), view) != Registry().end())
            view->OnUpdate(sender, hint, object);
}

void CParlivento4View::UpdateDocumentViews()
{
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}

// ---------------------------------------------------------------------------------------------------------------
// Activation

void CParlivento4View::focusInEvent(QFocusEvent* event)
{
    CScrollZoomView::focusInEvent(event);
    // The image pane passes the activation to the pane that edits.
    if (IsImagePane()) {
        if (CParlivento4View* peer = GetSplitterPeer()) {
            peer->setFocus(event->reason());
            return;
        }
    }
    // A pane that takes the focus from a press was not the one the user worked in: that press only activates it.
    // The flag lives until the press arrives, which Qt delivers right after this focus change.
    if (event->reason() == Qt::MouseFocusReason) {
        m_activatingPress = true;
        QTimer::singleShot(0, this, [this] { m_activatingPress = false; });
    }
    // Focus that returns to the view already active, as after a dialog, does not activate the
    // document or update the views again.
    if (ActiveView() != this)
        OnActivateView(true);
}

// Deactivation only disables the page panes of the status bar. The active-view pointer stays, so
// commands still find this view until another one is activated or this one is destroyed.
void CParlivento4View::OnActivateView(bool activate)
{
    if (GetApp())
        GetApp()->SetFrameMode(1);
    if (!activate) {
        SetPageViewPanes(false);
        return;
    }
    // If the frame has let its document go, this call clears m_document, and UpdateAllViews below
    // then returns at once.
    if (CParlivento4Doc* document = LiveDocument())
        document->OnActivate();
    if (CMainFrame* frame = GetMainFrame())
        if (CScore* score = GetScore())
            frame->GetStatusBar()->SetPageViewMode(score->GetLayoutMode());
    UpdateAllViews(m_document, nullptr, kHintGeneral);
    ActiveView() = this;
    SetPageViewPanes(true);
}

void CParlivento4View::SetPageViewPanes(bool active)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->GetStatusBar())
        return;
    // All panes start disabled. An active view enables them all, except that a preview keeps Add
    // New Page and Long View off and leaves paging usable.
    std::array<bool, CPVStatusBar::kPageViewPanes> enabled{};
    if (active) {
        enabled.fill(true);
        enabled[kAddPagePane] = !m_preview;
        enabled[kLongViewPane] = !m_preview;
    }
    frame->GetStatusBar()->SetPaneEnabled(enabled);
}

void CParlivento4View::closeEvent(QCloseEvent* event)
{
    CScrollZoomView::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------------
// Timers

void CParlivento4View::SetTimer(int id, int milliseconds)
{
    // The reference points into the map, where a new id gets a null entry that is filled here. An
    // id used before keeps its timer and connection, and start() begins its interval anew. The
    // view is the timer's parent and deletes it.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(milliseconds);
}

// The timer is stopped but stays in the map, so the next SetTimer with this id uses it again.
void CParlivento4View::KillTimer(int id)
{
    const auto found = m_timers.find(id);
    if (found != m_timers.end() && found->second)
        found->second->stop();
}

bool CParlivento4View::IsTimerActive(int id) const
{
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second && found->second->isActive();
}

void CParlivento4View::OnTimer(int id)
{
    CParlivento4Doc* document = LiveDocument();
    // Polls until the document is no longer busy; a document that is gone counts as finished. Both
    // panes are then repainted, since they draw nothing of the score during the work.
    if (id == kBusyTimer) {
        if (document && document->IsBusy())
            return;
        KillTimer(kBusyTimer);
        InvalidateAll();
        if (m_paneCount == 2)
            if (CParlivento4View* peer = GetSplitterPeer())
                peer->InvalidateAll();
        return;
    }
    if (id == kStartupTimer) {
        if (!document) {
            KillTimer(kStartupTimer);
            return;
        }
        if (!document->IsReady())
            return;
        // Stopped before anything is asked: the message box runs its own event loop, in which this
        // timer would fire again and repeat the question.
        KillTimer(kStartupTimer);
        // Each pane has its own startup timer, but only the editing pane goes on, so a split frame
        // asks and follows up once.
        if (IsImagePane())
            return;
        if (document->IsRetrieved()) {
            // Cleared before the question, so the document is not asked about again, whatever the
            // answer.
            document->SetRetrieved(false);
            // Named, as several retrieved documents ask in turn.
            const std::string question = document->GetTitle() + "\n\n" + platform::LoadString(kRetrievedText);
            if (platform::MessageBox(question, platform::Buttons::YesNo, platform::Icon::Question) ==
                platform::Answer::Yes)
                document->OnFileSaveAs();
        } else {
            RunRecognitionFollowUp();
        }
        return;
    }
    // The minute timer and the editor's own; the document's minute count runs on its frame's timer, so that a
    // split frame does not count twice.
    if (m_editor)
        m_editor->OnTimer(id);
}

// ---------------------------------------------------------------------------------------------------------------
// Follow-up of recognition

void CParlivento4View::RunRecognitionFollowUp()
{
    // Runs once for each recognised document: the optional summary, then the optional Unify Score,
    // then the optional Save As. The posted commands go through PostViewCommand, while Unify Score
    // is called directly.
    CParlivento4Doc* document = LiveDocument();
    if (!document || !document->IsRecognised() || document->IsPostRecognitionDone())
        return;
    // Marked first: a dialog of the follow-up must not start it again.
    document->SetPostRecognitionDone(true);
    IPropertiesOwner& preferences = AppProperties();
    // Stays 0 when the summary is turned off or has no hook, so neither branch below is taken and
    // Save As depends on its option alone.
    int result = 0;
    if (preferences.GetOptionBool(kSummaryAfterRecognition) && TheHooks().summary) {
        const TRecognitionSummaryResult answer = TheHooks().summary(*document);
        result = answer.result;
        if (result == 3)
            OpenPageImagesOfScore();
        else if (result == 4) {
            CEMFSystemDlg::RequestSuperStart();
            PostViewCommand(kSystemManagerCommand);
        }
        // Turning the summary off is independent of the result, so it also applies when images are
        // opened or the system manager is posted.
        if (answer.turnOff)
            preferences.SetOptionBool(kSummaryAfterRecognition, false);
    }
    // The Unify Score command, its dialog first (where the user can turn this step off).
    if (preferences.GetOptionBool(kUnifyAfterRecognition) && m_editor)
        RunUnifyScore();
    // Result 3 has opened the page images, and Save As is then not posted even if its option is
    // on.
    if (result != 3 && preferences.GetOptionBool(kSaveAsAfterRecognition))
        PostViewCommand(kSaveAsCommand);
}

void CParlivento4View::OpenPageImagesOfScore()
{
    CScore* score = GetScore();
    if (!score)
        return;
    // Only a name equal to the one just before it is skipped: pages from a, a, b, a open a, b and
    // a again.
    std::string previous;
    for (int p = 0; p < score->GetPartCount(); ++p) {
        const CPageImageList& images = score->GetPart(p)->GetPageImages();
        for (int i = 0; i < images.GetCount(); ++i) {
            const CPageImage* image = images.GetAt(i);
            if (!image || image->GetFileName().empty() || image->GetFileName() == previous)
                continue;
            // Remembered before the file is tested, so a run of pages that name the same missing
            // file tests it once.
            previous = image->GetFileName();
            // Only a regular file: a name in a score never opens a pipe or a device.
            std::error_code error;
            // The overload with an error code does not throw; a file that cannot be examined
            // counts as not regular and is skipped.
            if (!std::filesystem::is_regular_file(previous, error))
                continue;
            if (TheHooks().imageOpener)
                TheHooks().imageOpener(previous);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Status read-outs

void CParlivento4View::WriteStatus(unsigned pane, const QString& text) const
{
    if (TheHooks().status)
        TheHooks().status(pane, text);
}

void CParlivento4View::WriteStatusPages()
{
    if (!m_editor || IsImagePane())
        return;
    // The editor counts pages from 0 and the reader from 1, hence the added 1.
    WriteStatus(kPagePane, FormatText(kPageText, m_editor->GetCurrentPageNumber() + 1, m_editor->GetPartPageCount()));
    WriteStatus(kLayoutPane, QStringLiteral(" %1").arg(QString::fromStdString(m_editor->GetPageLayoutDescription())));
    // Rounded up to a whole percentage: 74.1 is shown as 75.
    const int percent = static_cast<int>(std::ceil(GetZoom() * DisplayPercentBase()));
    WriteStatus(kZoomPane, QString::asprintf("%3d%%", percent));
}

// Converts page units, 3600 to the centimetre and thus 9144 to the inch: 18000 gives 5.0 cm, 18288
// gives 2.00 inches. Signs are dropped, so a point left of or above the origin shows its distance.
// Any other unit setting gives an empty text.
QString CParlivento4View::FormatPointerPosition(int pageUnits, double x, double y)
{
    if (pageUnits == 1)
        return QString::asprintf(" %.1lf,%.1lf cm", std::fabs(x / 3600.0), std::fabs(y / 3600.0));
    if (pageUnits == 0)
        return QString::asprintf(" %.2lf,%.2lf inches", std::fabs(x / 9144.0), std::fabs(y / 9144.0));
    return QString();
}

void CParlivento4View::WritePointerPosition(QPoint canvas)
{
    // The zoom is a divisor below, so a view without a zoom writes nothing.
    if (!m_editor || IsImagePane() || GetZoom() <= 0.0)
        return;
    const QPointF origin = GetPageOrigin(false);
    // Canvas pixels become page units at 100 to the pixel for zoom 1, then count from the page's
    // origin. At zoom 0.5, pixel 100 is 20000 units; with the origin at 2000 the result is 18000.
    const double x = canvas.x() * 100.0 / GetZoom() - origin.x();
    const double y = canvas.y() * 100.0 / GetZoom() - origin.y();
    WriteStatus(kPositionPane, FormatPointerPosition(AppProperties().GetOptionInt(kPageUnitsOption), x, y));
}

// ---------------------------------------------------------------------------------------------------------------
// Helpers of the other parts

void CParlivento4View::RefreshRulerMarkers()
{
    if (m_paneCount == 0 || IsImagePane() || !m_editor)
        return;
    // The units are set even during a drag or while the document is busy; only the markers wait.
    m_hRuler.SetPageUnits(AppProperties().GetOptionInt(kPageUnitsOption));
    m_vRuler.SetPageUnits(AppProperties().GetOptionInt(kPageUnitsOption));
    // A marker being dragged keeps its place until it is dropped.
    if (m_hRuler.GetDragged() == 0 && m_vRuler.GetDragged() == 0 && !(m_document && m_document->IsBusy()))
        m_editor->FillRulerMarkers(m_vRuler, m_hRuler);
}

// Carries out a marker move once the marker is dropped. While the document is busy the move is
// discarded, and the markers return to the score's values at the next refresh.
void CParlivento4View::OnRulerCommit(std::int32_t id, std::int32_t position)
{
    if (!m_editor || !m_document || m_document->IsBusy())
        return;
    // Bits 8 to 15 of the id hold the kind of marker and the low byte is left out: 0x0203 gives
    // 0x0200.
    const std::int32_t kind = id & 0xFF00;
    if (kind == CScoreEditor::kLeftEdgeMarker || kind == CScoreEditor::kRightEdgeMarker) {
        // The columns of the whole part may be respaced: the work runs beside a progress dialog, and the views
        // draw nothing of the score while it is busy.
        CScoreEditor* editor = m_editor.get();
        // The flag holds off further ruler moves and the refilling of the markers while the
        // columns are respaced.
        m_document->SetBusy(true);
        CProgressDlg progress(
            [editor, id, position](CProgressDlg& dialog, void*) {
                editor->ApplyRulerMarker(id, position, &dialog);
                return 1;
            },
            nullptr);
        progress.Run();
        // Cleared before the update at the end, because RefreshRulerMarkers does not fill the
        // markers of a busy document.
        m_document->SetBusy(false);
    } else {
        m_editor->ApplyRulerMarker(id, position);
    }
    m_editor->SyncWithScore();
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}

void CParlivento4View::RefreshToolCursor(bool buttonDown)
{
    // Before the editor exists the program's global palette set is used, with controller editing
    // taken as off. The button state is passed on as the pressed hand.
    CPaletteSet& palettes = m_editor ? m_editor->GetPalettes() : CPaletteSet::Global();
    palettes.UpdateToolCursor(m_editor && m_editor->IsControllerEditing(), false, buttonDown);
}

void CParlivento4View::RemeasureScore()
{
    CScore* score = GetScore();
    if (!score)
        return;
    // The texts measure themselves on a device of the window's resolution (a widget is painted only by its paint).
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    constexpr double kInchesPerMetre = 1 / 0.0254;
    // Qt keeps an image's resolution in whole dots per metre: 96 dpi becomes 3779.5 and is cut to
    // 3779.
    probe.setDotsPerMeterX(static_cast<int>(logicalDpiX() * kInchesPerMetre));
    probe.setDotsPerMeterY(static_cast<int>(logicalDpiY() * kInchesPerMetre));
    // Declared after the image, so the painter is destroyed first; a paint device must outlive its
    // painter.
    QPainter painter(&probe);
    CQPainterDevice device(painter);
    for (int p = 0; p < score->GetPartCount(); ++p) {
        CSystemManager& grid = *score->GetPart(p)->GetSystemManager();
        for (int k = 0; k < grid.GetSystemCount(); ++k)
            grid.GetSystem(k)->MeasureTexts(device);
    }
}

// Remembers whether parameter 0 of the score is set, for CheckRecognisedLayoutChange to compare
// with later.
void CParlivento4View::SnapshotRecognisedLayout()
{
    CScore* score = GetScore();
    m_recognisedLayoutSnapshot = score && score->GetParam(0) ? 1 : 0;
}

// Acts only when parameter 0 was set at the snapshot and is clear now. The snapshot is then reset,
// so the change is answered once until the next snapshot.
void CParlivento4View::CheckRecognisedLayoutChange()
{
    CScore* score = GetScore();
    if (!m_recognisedLayoutSnapshot || !score || score->GetParam(0))
        return;
    m_recognisedLayoutSnapshot = 0;
    // During a preview the scan view is not opened; the wish is noted in the preview's saved state
    // for the return.
    if (m_preview) {
        m_preview->imagePaneHeight = 0;
        m_preview->showScanViewOnReturn = true;
        return;
    }
    IScanViewWindow* scan = TheHooks().scanView;
    // The command is posted only when the window is not already shown.
    if (!scan || !scan->IsShown())
        PostViewCommand(kScanViewCommand);
}

void CParlivento4View::RestoreImagePane()
{
    IScanViewWindow* scan = TheHooks().scanView;
    if (m_restoreImagePanePending && scan && scan->IsShown() && m_paneCount != 2)
        PostViewCommand(kScanViewCommand);
    // Cleared even if nothing was posted, so one request is tried once and does not split the
    // frame at some later time.
    m_restoreImagePanePending = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Hooks of later parts

void CParlivento4View::SetScanViewWindow(IScanViewWindow* window)
{
    // Only the pointer is stored. Views add themselves in OnInitialUpdate, so a window set later
    // does not get the views already initialised as clients. Null turns the scan view off for all
    // uses here.
    TheHooks().scanView = window;
}

IScanViewWindow* CParlivento4View::GetScanViewWindow()
{
    return TheHooks().scanView;
}

void CParlivento4View::SetRecognitionSummary(RecognitionSummary summary)
{
    TheHooks().summary = std::move(summary);
}

void CParlivento4View::SetCommandPoster(CommandPoster poster)
{
    // An empty poster gives the commands back to the main frame.
    TheHooks().poster = std::move(poster);
}

void CParlivento4View::SetImageOpener(ImageOpener opener)
{
    TheHooks().imageOpener = std::move(opener);
}

void CParlivento4View::SetStatusWriter(StatusWriter writer)
{
    TheHooks().status = std::move(writer);
}
