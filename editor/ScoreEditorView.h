#pragma once

#include <array>
#include <optional>

#include <QPoint>
#include <QRect>

class CScoreEditor;
class CScorePainter;
class CSelectionRect;

// What the Go To dialog is shown with: for each kind (0 score part, 1 page, 2 measure) its lower bound, current
// value and upper bound, and the kind chosen last.
struct TGoToRequest {
    int kind = 0;
    std::array<int, 3> lower{};
    std::array<int, 3> current{};
    std::array<int, 3> upper{};
};

// The Go To dialog's answer on OK: the kind, the value inside its bounds and "Open &target in new view".
struct TGoToChoice {
    int kind = 0;
    int value = 0;
    bool newView = false;
};

// What the score editor needs of the score view that owns it: its panes and preview state, its scrolling, its
// repaints, its cursor and timers, the document's other views, the playback state and the Go To dialog. The score
// view implements it; tests use a fake one. Coordinates are canvas pixels unless said otherwise.
class IScoreEditorView {
public:
    virtual ~IScoreEditorView() = default;

    // The full-page preview is shown (no editing then).
    virtual bool IsFullPagePreview() const = 0;
    // The view's row in the score frame's splitter and the number of rows.
    virtual int GetPaneIndex() const = 0;
    virtual int GetPaneCount() const = 0;
    // The view is the second pane of a split that shows no score page (pointer tracking stops there).
    virtual bool ShowsNoScorePage() const = 0;

    // The client rectangle in client pixels (0, 0 at its top-left) and the scroll origin in canvas pixels.
    virtual QRect GetClientRect() const = 0;
    virtual QPoint GetScrollOrigin() const = 0;
    // The largest scroll origin on each axis.
    virtual QPoint GetScrollLimit() const = 0;
    // Scrolls the canvas point to the centre, or to the top-left corner in mode 2, with the splitter peer.
    virtual void ScrollToPoint(int x, int y, int mode) = 0;
    // Sets the scroll origin (within the limits), with the splitter peer.
    virtual void ScrollToOrigin(QPoint origin) = 0;
    // Computes the scroll sizes again from the editor's canvas.
    virtual void UpdateScrollSizes() = 0;
    // The view scrolled during a drag (its next release knows the picture moved).
    virtual void SetScrolledDuringDrag() = 0;

    // Repaints: the whole window later, what is pending at once, the overlay (marker, ghost, band, caret).
    virtual void InvalidateAll() = 0;
    virtual void UpdateNow() = 0;
    virtual void UpdateOverlay() = 0;
    virtual void RefreshCursor() = 0;
    virtual void KillTimer(int id) = 0;
    // Starts (or restarts) timer `id` with the interval; its ticks reach the editor's OnTimer.
    virtual void SetTimer(int id, int milliseconds) = 0;
    // Zooms to fit the band (fit mode 0), or in by the square root of 2 around its middle when it is a click.
    virtual void ZoomToRect(const CSelectionRect& band, int fitMode) = 0;
    // Zooms by `factor` keeping the page point (page units) where it is.
    virtual void ZoomAround(double x, double y, double factor) = 0;
    // Every view of the view's document updates (without a hint).
    virtual void UpdateDocumentViews() = 0;
    // The document's MIDI twin is playing.
    virtual bool IsPlaying() const = 0;

    // Says in the status bar why a click did nothing (the message stays until the next one).
    virtual void ShowStatusMessage(const char* text) = 0;

    // Runs the Go To dialog; nothing when it is cancelled.
    virtual std::optional<TGoToChoice> AskGoTo(const TGoToRequest& request) = 0;
    // Opens a new frame and view on the document and answers its editor after its first update; null on failure.
    virtual CScoreEditor* OpenViewForTarget() = 0;
};

// The open in-place text editor as the score editor holds it: it draws itself (with or without its caret) and
// blinks its caret. The text editor itself is built elsewhere; this is what the drawing entry and the timer need.
class IInPlaceText {
public:
    virtual ~IInPlaceText() = default;
    virtual void Draw(CScorePainter& painter, bool withCaret) = 0;
    virtual void ToggleCaret() = 0;
};
