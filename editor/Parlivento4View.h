#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>

#include "editor/ScoreEditorView.h"
#include "editor/ScrollZoomView.h"
#include "editor/ViewRuler.h"

class CLayoutRect;
class CParlivento4Doc;
class CScoreEditor;
class CScorePainter;
class CScore;
class QPainter;
class QPrinter;
class QTimer;
class IScoreEditorInput;
class CPaletteSet;
class QAction;
class QKeyEvent;
class QMenu;

// What the Scan View window asks of its first client view, in place of window messages: whether it paints the
// whole window (so the window's grey background is not laid first), the picture itself, and the close box.
class IScanViewClient {
public:
    virtual ~IScanViewClient() = default;
    virtual bool OnScanViewErase() = 0;
    // `value` 1: only the point to show moved; 0: the holder is to be prepared again. True when painted.
    virtual bool OnScanViewPaint(QPainter& painter, int value) = 0;
    // The close box was used: the client hides the window as its Show/Hide command does.
    virtual void OnScanViewClosed() = 0;
};

// What the score view needs of the floating Scan View window: its list of client views, whether it is shown, its
// image holder and magnification, and a refresh of its picture. The window registers itself with
// SetScanViewWindow; without one the view skips every step that concerns it.
class IScanViewWindow {
public:
    // Flags: the magnification bits (1 100 %, 2 50 %, 4 25 %), the image display, follow the mouse.
    static constexpr std::uint32_t kMagnificationMask = 0xFF;
    static constexpr std::uint32_t kImageDisplay = 0x100;
    static constexpr std::uint32_t kSkipRefreshOnce = 0x8000;
    static constexpr std::uint32_t kFollowMouse = 0x10000;

    virtual ~IScanViewWindow() = default;
    virtual void AddClient(QWidget* view) = 0;
    // Removes the view; answers how many clients remain.
    virtual int RemoveClient(QWidget* view) = 0;
    virtual void BringClientToFront(QWidget* view) = 0;
    virtual bool IsShown() const = 0;
    virtual void SetShown(bool shown) = 0;
    virtual void ClearImage() = 0;
    virtual void Refresh(bool erase) = 0;
    // Refresh with a new point of the image to show at the centre (null: keep the point) and the paint value.
    virtual void Refresh(const QPoint* point, int value, bool erase) = 0;
    virtual std::uint32_t GetFlags() const = 0;
    // The row of a magnification command (285 to 287), -1 for another command.
    virtual int FindMenuCommand(unsigned command) const = 0;
    virtual int SetMagnification(int row) = 0;
    virtual int HasMagnification(int row) const = 0;
    virtual int GetMagnificationPercent() const = 0;
    // Page `page` (from 1) of a file into the holder; false when nothing new was loaded.
    virtual bool SetImageFile(const std::string& file, int page) = 0;
    virtual bool HasImage() const = 0;
    virtual QPoint GetSourcePoint() const = 0;
    virtual QSize GetClientSize() const = 0;
    // Sets the holder up for painting: zoom, display rectangle at the origin, the colours of a bilevel page.
    virtual void PrepareHolder() = 0;
    // Draws the held page with its point `from` at the painter's origin.
    virtual void DrawHolder(QPainter& painter, QPoint from) = 0;
};

// A note that a play highlight lights or unlights, as the view walks its tie chain: its layout rectangle (null
// while the note is not laid out) and the notes it is tied from and into (null at the chain's ends).
class IPlayedNote {
public:
    virtual ~IPlayedNote() = default;
    virtual CLayoutRect* GetLayoutRect() const = 0;
    virtual IPlayedNote* GetTiedFrom() const = 0;
    virtual IPlayedNote* GetTiedTo() const = 0;
};

// The object of the play highlight hint: the note that starts or stops sounding.
struct TPlayedNoteHint {
    const IPlayedNote* note = nullptr;
    bool on = false;
};

// What the recognition summary dialog answers after recognition: 3 opens the page images, 4 asks for the System
// Manager; `turnOff` when its box that turns the summary off was ticked.
struct TRecognitionSummaryResult {
    int result = 0;
    bool turnOff = false;
};

// The window in which a score document is shown and edited: one row of the score frame's splitter. It owns the
// score's editor object (made on the first update that finds a score), the two ruler strips and, while the
// full-page preview is shown, the state to return to; while printing, the printer's painter. A view with two rows
// in its splitter and row 0 is the image pane: it draws the scanned page images instead of the notation. The
// document is not owned; the splitter (a Qt parent) owns the view.
class CParlivento4View : public CScrollZoomView, public IScoreEditorView, public IScanViewClient {
public:
    // The width of both ruler strips.
    static constexpr int kRulerMargin = 20;
    // Background of the view: RGB (204, 204, 204).
    static constexpr unsigned kBackground = 0xCCCCCC;
    // Timers: the minute (autosave count), the start-up check, the repaint after the document was busy.
    static constexpr int kMinuteTimer = 1;
    static constexpr int kStartupTimer = 5;
    static constexpr int kBusyTimer = 6;
    static constexpr int kMinuteMs = 60000;
    static constexpr int kStartupMs = 1000;
    static constexpr int kBusyMs = 500;
    // Update hints.
    static constexpr int kHintGeneral = 0;
    static constexpr int kHintPlayHighlight = 1;
    static constexpr int kHintPagesRebuilt = 3;
    // Commands of the view.
    static constexpr unsigned kZoom100Command = 40279;
    static constexpr unsigned kZoom50Command = 40278;
    static constexpr unsigned kPrintCommand = 57607;
    static constexpr unsigned kSaveAsPdfCommand = 34106;
    static constexpr unsigned kPreviewCommand = 34109;
    static constexpr unsigned kPageSetupCommand = 32818;
    static constexpr unsigned kMainViewCommand = 33199;
    static constexpr unsigned kSaveAsCommand = 57604;
    static constexpr unsigned kSystemManagerCommand = 32819;
    static constexpr unsigned kStaffSpacingCommand = 35025;
    static constexpr unsigned kScanViewCommand = 288;
    static constexpr unsigned kScanViewZoomNormal = 285;
    static constexpr unsigned kScanViewZoom25 = 287;
    static constexpr unsigned kImageInfoCommand = 32815;
    // Status bar panes the view writes: page, pointer position, page layout, zoom; the five page-view panes.
    static constexpr unsigned kPagePane = 22;
    static constexpr unsigned kPositionPane = 40000;
    static constexpr unsigned kLayoutPane = 18;
    static constexpr unsigned kZoomPane = 16;
    // Preferences and options the view reads.
    static constexpr int kPageUnitsOption = 48;
    static constexpr int kUnifyAfterRecognition = 530;
    static constexpr int kSummaryAfterRecognition = 8249;
    static constexpr int kSaveAsAfterRecognition = 8250;
    static constexpr std::uint32_t kHandMode = 0x200000;

    // The state of the full-page preview to return to (owned by the view while the preview is shown).
    struct TPreviewState {
        int imagePaneHeight = 0;
        double zoom = 0.0;
        int layoutMode = 0;
        std::uint32_t modeWord = 0;
        int horizontal = 0;
        int vertical = 0;
        bool showScanViewOnReturn = false;
    };

    explicit CParlivento4View(CParlivento4Doc* document, QWidget* parent = nullptr);
    ~CParlivento4View() override;
    CParlivento4View(const CParlivento4View&) = delete;
    CParlivento4View& operator=(const CParlivento4View&) = delete;

    CParlivento4Doc* GetDocument() const { return m_document; }
    CScoreEditor* GetEditor() const { return m_editor.get(); }
    CScore* GetScore() const;
    // Writes back the text or lyric being typed, as a click elsewhere would; the frame calls it before the view
    // goes, while the score still exists.
    void EndTextEditing();

    // ---- framework steps ----
    // The first update, run once when the view is first shown (or by a caller that shows no window).
    void OnInitialUpdate();
    bool IsInitialised() const { return m_initialised; }
    // A change of the document: hint 0 general, 1 play highlight (object a TPlayedNoteHint), 3 pages rebuilt.
    void OnUpdate(CParlivento4View* sender, int hint, const void* object);
    void OnActivateView(bool activate);
    void OnTimer(int id);
    // Every score view of the document (sender included), as the framework's update of all views.
    static void UpdateAllViews(const CParlivento4Doc* document, CParlivento4View* sender, int hint,
                               const void* object = nullptr);
    // The score views that exist, in order of creation.
    static const std::vector<CParlivento4View*>& AllViews();
    // The score view that had the focus last (the main frame's active score view), or null.
    static CParlivento4View* GetActiveScoreView();
    // Preferences were committed: the score renumbers its measures and recomputes its systems and column grids,
    // the editor follows the score, the document re-reads its display options and every view of it repaints.
    void OnPreferencesApplied();

    // ---- panes ----
    bool IsImagePane() const { return m_paneCount == 2 && m_paneIndex == 0; }
    CParlivento4View* GetSplitterPeer() const;
    // The view that edits: the peer for the image pane, else this view.
    CParlivento4View* GetEditPane();
    void SetPanes(int index, int count);

    // ---- scrolling and zoom ----
    QSizeF GetPageSize();
    QPointF GetPageOrigin(bool pixels);
    // The zoom set, its scroll sizes, the editor's painter, the other views of the document updated.
    void SetZoom(double factor);
    void ZoomAt(double factor, double x, double y, int mode, bool sync);
    void ScrollToPoint(int x, int y, int mode, bool sync);
    // A client point in document-canvas pixels.
    QPoint ToCanvas(QPoint client) const;
    // The screen rectangle of the part's title and first line, as far as the view shows them; empty when it
    // shows neither.
    QRect FirstLineScreenRect();

    // ---- read-outs and helpers of the other parts ----
    void RefreshRulerMarkers();
    // A marker dropped on a ruler: its change made in one step, the two edges beside a progress dialog while the
    // document is busy.
    void OnRulerCommit(std::int32_t id, std::int32_t position);
    void RefreshToolCursor(bool buttonDown);
    void RemeasureScore();
    void WriteStatusPages();
    // Pane 2: the pointer at a canvas point, relative to the current page.
    void WritePointerPosition(QPoint canvas);
    static QString FormatPointerPosition(int pageUnits, double x, double y);
    CViewRuler& GetHorizontalRuler() { return m_hRuler; }
    CViewRuler& GetVerticalRuler() { return m_vRuler; }
    QPoint GetLastClick() const { return m_lastClick; }
    void SetLastClick(QPoint client) { m_lastClick = client; }
    void SetSkipOverlaysOnce() { m_skipOverlaysOnce = 1; }
    // The recognised-layout flag as it was when a button went down or a layout dialog started; the check after.
    void SnapshotRecognisedLayout();
    void CheckRecognisedLayoutChange();
    void RestoreImagePane();
    void SetRestoreImagePanePending() { m_restoreImagePanePending = 1; }

    // ---- printing and preview ----
    // The page range to print: 1 to the score's page count.
    int GetPrintPageCount() const;
    // Prints pages `from` to `to` (1-based) on a printer already set up; false when nothing could be printed.
    bool PrintPages(QPrinter& printer, int from, int to);
    // Save as PDF: asks for the file and prints every page into it; false when cancelled or failed.
    bool PrintToPdf();
    // Writes every page to a PDF file, beside the target first and renamed over it; false (with a message that
    // names the file) when it could not be written.
    bool WritePdf(const QString& path);
    void OnFilePrint();
    void OnFullPagePreview();
    void OnReturnToMainView();
    // The System Manager over the editor (answer 6: the changes go to a new document made from the current
    // part), and the Spacing dialog; both repaint every view of the document afterwards.
    void OnSystemManager();
    void OnStaffSpacing();
    // Part Linking: which staves the current line shows, in the Re-link parts dialog.
    void OnPartLinking();
    void OnAssociateImageFiles();
    const TPreviewState* GetPreviewState() const { return m_preview.get(); }
    bool IsPrintingToPdf() const { return m_printingToPdf != 0; }

    // ---- commands ----
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

    // ---- what the editor needs of its view ----
    bool IsFullPagePreview() const override { return m_preview != nullptr; }
    int GetPaneIndex() const override { return m_paneIndex; }
    int GetPaneCount() const override { return m_paneCount; }
    bool ShowsNoScorePage() const override { return IsImagePane(); }
    QRect GetClientRect() const override;
    QPoint GetScrollOrigin() const override { return CScrView::GetScrollOrigin(); }
    QPoint GetScrollLimit() const override;
    void ScrollToPoint(int x, int y, int mode) override { ScrollToPoint(x, y, mode, true); }
    void ScrollToOrigin(QPoint origin) override;
    void UpdateScrollSizes() override;
    void SetScrolledDuringDrag() override { m_scrolledDuringDrag = true; }
    void InvalidateAll() override;
    void UpdateNow() override;
    void UpdateOverlay() override;
    void RefreshCursor() override { RefreshToolCursor(false); }
    void KillTimer(int id) override;
    void ZoomToRect(const CSelectionRect& band, int fitMode) override { CScrollZoomView::ZoomToRect(band, fitMode); }
    void ZoomAround(double x, double y, double factor) override { CScrollZoomView::ZoomAround(x, y, factor); }
    void UpdateDocumentViews() override;
    bool IsPlaying() const override;
    // Whether the document's MIDI model records now.
    bool IsRecording() const;
    std::optional<TGoToChoice> AskGoTo(const TGoToRequest& request) override;
    void ShowStatusMessage(const char* text) override;
    CScoreEditor* OpenViewForTarget() override;

    // Starts (or restarts) a timer of the view by its number.
    void SetTimer(int id, int milliseconds) override;
    bool IsTimerActive(int id) const;

    // ---- the Scan View window ----
    bool OnScanViewErase() override;
    bool OnScanViewPaint(QPainter& painter, int value) override;
    void OnScanViewClosed() override;
    // Follows the pointer at a document-canvas point with the Scan View window.
    void TrackScanView(QPoint canvas);
    int GetScanImageIndex() const { return m_scanImageIndex; }
    // A mouse button went down in the view and has not come up yet (a drag may be under way).
    bool HoldsMouseCapture() const { return m_captureButtons != Qt::NoButton; }
    // The path of an image file that the score names: a relative name is taken from the score's folder; empty
    // unless it is a regular file.
    std::string ResolveScoreImagePath(const std::string& name) const;

    // ---- what later parts of the program give the view ----
    static void SetScanViewWindow(IScanViewWindow* window);
    static IScanViewWindow* GetScanViewWindow();
    // The summary after recognition; without it no summary is shown.
    using RecognitionSummary = std::function<TRecognitionSummaryResult(CParlivento4Doc&)>;
    static void SetRecognitionSummary(RecognitionSummary summary);
    // The recovery question's Save As and the other commands the view posts (Save As, System Manager): by default
    // through the main frame.
    using CommandPoster = std::function<void(unsigned)>;
    static void SetCommandPoster(CommandPoster poster);
    // Opens a page image file in the page-image document kind (the application installs it; none opens nothing).
    using ImageOpener = std::function<void(const std::string& path)>;
    static void SetImageOpener(ImageOpener opener);
    // Where the status read-outs go: the main frame installs its status bar; none writes nothing.
    using StatusWriter = std::function<void(unsigned pane, const QString& text)>;
    static void SetStatusWriter(StatusWriter writer);

protected:
    void OnDraw(QPainter& painter, const QRect& clip) override;
    void PaintMargins(QPainter& painter) override;
    void OnZoomChanged() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Editor creation and re-validation at the start of every update; false when the update stops there.
    bool PrepareEditor();
    // The document while it is open: null, and the editor dropped, once the frame has let the document go.
    CParlivento4Doc* LiveDocument();
    void OnGeneralUpdate();
    void OnPlayHighlight(const void* object);
    void RunRecognitionFollowUp();
    void OpenPageImagesOfScore();
    void WriteStatus(unsigned pane, const QString& text) const;
    void SetPageViewPanes(bool active);
    void SplitForImagePane();
    void RemoveImagePane();
    bool OnScanViewCommand(unsigned id);
    bool OnUpdateScanViewCommand(unsigned id, platform::CmdUI& ui);
    // The commands over the current part's lines and staves: Go To, Add Empty Pages, Unify Signatures, Part
    // Linking, Bracketing, Format Score and Score Header (Parlivento4ViewPartCommands.cpp).
    // Horizontal, Vertical, Facing or Long View: the score's layout mode and the status bar's page-view pane.
    void OnPageView(unsigned id);
    bool OnPartCommand(unsigned id);
    // Unify Score: its dialog, then on OK the chosen passes over the current part under a progress dialog (one
    // undo step); the dialog's "Do not launch ... after Recognition" box is stored whatever the answer. Run by
    // the command and, when the preference asks for it, after recognition. False without an editor.
    bool RunUnifyScore();
    bool OnUpdatePartCommand(unsigned id, platform::CmdUI& ui);
    // The graphical controllers of the Playback menu: style, Velocity and Tempo, reset and normalise
    // (Parlivento4ViewControllers.cpp).
    bool OnControllerCommand(unsigned id);
    bool OnUpdateControllerCommand(unsigned id, platform::CmdUI& ui);
    void OnImageInformation();
    void SetScrollSizesFromEditor();
    // Posts a command to the main frame (or to the poster a test installed).
    static void PostViewCommand(unsigned id);
    QPoint ScrollPositionPixels() const;

    CParlivento4Doc* m_document; // not owned
    bool m_initialised = false;
    bool m_scrolledDuringDrag = false;
    std::map<int, QTimer*> m_timers; // owned as Qt children

    // Members in the order of the view's data model.
    int m_paneIndex = 0;
    int m_paneCount = 0;
    std::uint8_t m_busyGuard = 0;
    QPoint m_lastClick;
    CViewRuler m_hRuler{false};
    CViewRuler m_vRuler{true};
    int m_scanImageIndex = -1;
    std::uint8_t m_restoreImagePanePending = 0;
    std::uint8_t m_printingToPdf = 0;
    std::uint8_t m_recognisedLayoutSnapshot = 0;
    std::unique_ptr<CScoreEditor> m_editor;
    std::uint8_t m_skipOverlaysOnce = 0;
    std::unique_ptr<TPreviewState> m_preview;
    Qt::MouseButtons m_captureButtons = Qt::NoButton;
    // Set while the press that gave this pane the keyboard focus is on its way: that press (and its release)
    // only activates the pane, so a click meant to choose a window or pane inserts nothing.
    bool m_activatingPress = false;
    Qt::MouseButtons m_swallowedButtons = Qt::NoButton;

public:
    // Mouse and keyboard input
    // Palette commands the view's keys and mouse use.
    static constexpr unsigned kZoomModeCommand = 375;
    static constexpr unsigned kNudgeModeCommand = 32957;
    static constexpr unsigned kSelectModeCommand = 32855;
    static constexpr unsigned kContextMenu = 22502;
    // What receives the mouse and keys: the editor, or what a test put between the view and its editor (not owned;
    // null gives the editor back).
    IScoreEditorInput* GetEditorInput() const;
    void SetEditorInput(IScoreEditorInput* input) { m_editorInput = input; }
    // The edit-mode commands and Undo and Redo (Parlivento4ViewEditModes.cpp); true when the command is done.
    bool OnEditModeCommand(unsigned id);
    bool OnUpdateEditModeCommand(unsigned id, platform::CmdUI& ui);
    // One step of the document's undo stack undone or redone, the score laid out again and every view updated.
    void UndoOrRedo(bool undo);
    // The Edit menu's commands on the selection and the clipboard, the "Special" commands, the switches of the
    // View menu and the voice colours (Parlivento4ViewEditCommands.cpp); true when the command is done.
    bool OnEditCommand(unsigned id);
    bool OnUpdateEditCommand(unsigned id, platform::CmdUI& ui);
    // Ctrl+Up and Ctrl+Down: the selected stems and rests move a step.
    void ShiftSelectionStep(int delta);
    // The mode toggles (Zoom, Nudge, Select) and the step of a tool command that ends an open in-place text; true
    // when the command is done.
    bool OnInputCommand(unsigned id);
    // The toggles are enabled and checked while their mode is on.
    bool OnUpdateInputCommand(unsigned id, platform::CmdUI& ui);
    // Text or lyric typed in place: keys bypass the frame's accelerators except Copy, Cut, Paste, Paste Replace.
    bool IsTypingInPlace() const;
    // Events of the view itself that the input takes: the buttons and moves in the ruler strips (the scroll area
    // passes on only those of its viewport) and, while typing in place, the keys that the frame's accelerators
    // would take. True when the event was handled.
    bool OnInputEvent(QEvent* event);
    // What tracks the context menu at a screen point and answers the chosen item (null for none); tests replace it.
    using MenuTracker = std::function<QAction*(QMenu& menu, QPoint globalPos)>;
    static void SetMenuTracker(MenuTracker tracker);
    // The context menu at a client point, its command sent to the view.
    void ShowContextMenu(QPoint client);
    // The mouse move at a client point (margins included).
    void OnMouseMove(Qt::MouseButtons buttons, QPoint client) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    CPaletteSet& Palettes() const;
    // Mouse input reaches the editor: not the image pane, or hand or zoom mode.
    bool IsInputGateOpen() const;
    // The client point of a mouse event wherever it arrived (the view or its viewport).
    QPoint ClientPoint(const QMouseEvent* event) const;
    void OnLeftPress(QPoint client, unsigned flags);
    void OnLeftRelease();
    void OnRightPress(QPoint client, unsigned flags);
    void OnRightRelease(QPoint client);
    bool WantsContextMenu() const;
    void Pan(QPoint client);
    // A move posted after a release, so that hover feedback follows at once.
    void PostHoverMove();
    void OnKeyDown(QKeyEvent* event);
    void OnShortcutKey(int key, Qt::KeyboardModifiers modifiers);
    void OnChar(const QString& text, unsigned flags);
    void EnterShiftNudge();
    void LeaveShiftNudge();
    void ShowPaletteOfKey(int paletteId);
    // Runs a command in the view, then in its document; posted runs after the current event.
    bool SendCommandToSelf(unsigned id);
    void PostCommandToSelf(unsigned id);
    // Scroll codes (horizontal in the low byte, vertical in the high byte) in this view and its peer.
    void ScrollBothPanes(int codes, int position);
    void ApplyCursor(QPoint client);

    IScoreEditorInput* m_editorInput = nullptr; // not owned
};
