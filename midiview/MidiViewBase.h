#pragma once

#include <functional>
#include <list>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPoint>

#include "editor/ScrView.h"
#include "midiview/MidiMeasureRect.h"
#include "midiview/MidiView.h"
#include "platform/CommandTarget.h"

class CMidiMeasure;
class CMidiSystem;
class CMidiTrackEvent;
class CParlivento4Doc;
class QPainter;

// The drawing base of the MIDI views: one part of a document's MIDI model as a grid of rows (tracks) and cells
// (measures), with a ruler of measure numbers above and row headers on the left. Logical x is part time in ticks,
// logical y row units; pixels are logical values times the horizontal and vertical scales, plus the margins, minus
// the scroll position. A derived view decides the rows, their heights, the drawn items and the headers. The base
// paints, zooms, follows playback with its play cursor, answers the document's update hints and the user's mouse:
// hovering lights an item and tells its text, clicks set the document's current position, a rubber band marks
// events, the ruler's and the rows' edges are dragged to resize, and in zoom mode clicks and bands zoom.
//
// The view belongs to its frame; it points to its document and part (not owned) and owns its cells.
class CMidiViewBase : public CScrView, public CMidiView, public CMidiPerPartView, public platform::CommandTarget {
public:
    static constexpr double kMinXScale = 0.01;
    static constexpr double kMaxXScale = 400.0;
    static constexpr double kMinYScale = 0.1;
    static constexpr double kMaxYScale = 100.0;

    explicit CMidiViewBase(CParlivento4Doc* document, QWidget* parent = nullptr);
    ~CMidiViewBase() override;

    CParlivento4Doc* GetDocument() const { return m_document; }
    // Forgets the document, its part and the cells made of its model (the document is going away).
    void ForgetDocument();

    // CMidiView and CMidiPerPartView.
    CMidi* GetMidi() const override;
    void Refresh(void* sender, std::uint32_t code, CHint* hint) override;
    void SetDisplayMode(int mode) override;
    CMidiPart* GetMidiPart() const override { return m_part; }
    void SetMidiPart(CMidiPart* part) override;

    // Rows and their geometry (row units).
    virtual int FirstRow() const { return 0; }
    virtual int EndRow() const { return 0; }
    virtual int RowTextHeight() const { return 0; }
    virtual int RowHeight(int row) const
    {
        (void)row;
        return 0;
    }
    // Scales the rows so that the bottom of `row` lands at `height` while all rows keep one height; the caller
    // applies the new vertical scale (GetPendingYScale).
    virtual void SetRowHeight(int row, int height);
    virtual CMidiMeasure* GetRowMeasure(CMidiSystem* system, int row) const
    {
        (void)system;
        (void)row;
        return nullptr;
    }
    virtual std::string GetItemTipText(const CMidiRect* item) const
    {
        (void)item;
        return {};
    }
    virtual void BuildItems(CMidiMeasureRect& cell, CMidiMeasure* measure, int row)
    {
        (void)cell;
        (void)measure;
        (void)row;
    }
    // Builds the cells of every row anew from the shown part.
    virtual void RebuildCells();
    // Once an edit is complete: builds again only the pieces of the cells whose measures changed since they were
    // built (every cell of a row whose scale must change); answers false, changing nothing, when the part's
    // columns or rows no longer match the cells, so that the caller rebuilds them all.
    bool RefreshChangedCells();
    // Whether the pieces of `row` must all be built again (its scale follows the content); by default never.
    virtual bool IsRowRescaled(int row)
    {
        (void)row;
        return false;
    }
    // After an edit made in this view: this view draws again only what changed, every other view of the document
    // and the score views update as after UpdateAllViews(0).
    void UpdateAllViewsAfterEdit();

    // Painting, all in a painter whose origin is the client area's top-left, for a client area of `client`.
    virtual void Paint(QPainter& painter, QSize client);
    virtual void DrawRulerCell(QPainter& painter, CMidiSystem* system, int x1, int x2, int number);
    virtual void DrawRowHeader(QPainter& painter, int top, int bottom, int row)
    {
        (void)painter;
        (void)top;
        (void)bottom;
        (void)row;
    }
    virtual void UpdateTitle();

    // Scales, zoom, margins.
    double GetXScale() const { return m_xScale; }
    double GetYScale() const { return m_yScale; }
    virtual void SetXScale(double scale);
    virtual bool SetYScale(double scale);
    virtual void ZoomAt(double xScale, double yScale, int x, int y);
    virtual void SetScales(double xScale, double yScale);
    virtual void SetRulerHeight(int height);
    virtual void SetHeaderWidth(int width);
    virtual void RecalcScrollSizes();
    void ZoomIn() override;
    void ZoomOut() override;

    // Marks the events whose items meet the client rectangle and moves the current position to the earliest.
    virtual void SelectInRect(const QRect& client);
    virtual bool IsBusy() const { return m_boundaryDrag || m_rubberBand || m_shuttleDrag; }

    // The cells of a row (empty outside the rows).
    const std::list<CMidiMeasureRect>& GetRowCells(int row) const;
    int GetTotalLength() const { return m_totalLength; }
    int GetPlayCursor() const { return m_playCursor; }
    CMidiRect* GetHoverItem() const { return m_hover; }
    const QString& GetTipText() const { return m_tipText; }
    const QColor& GetBackground() const { return m_background; }
    // The client size the view paints (the widget's, margins included).
    QSize ClientSize() const;

    // Coordinates: logical (ticks, row units) to client pixels and back, truncated toward zero.
    QPoint ToClientPoint(int tick, int unit) const;
    QRect ToClientRect(const TMidiRect& logical) const;
    QPoint ToLogicalPoint(QPoint client) const;
    TMidiRect ToLogicalRect(const QRect& client) const;
    // The row under a client y (-1 when none) and the measure column under a content x of the ruler.
    int RowAt(int clientY) const;
    CMidiSystem* SystemAtRulerX(int contentX) const;

    // Playback: moves the play cursor to `tick` (-1: none) and scrolls after it; kind 1 playback, 2 shuttle.
    void FollowPlayCursor(int tick, bool forward, int kind);

    // Mouse handling in client pixels (margins included); the widget's events arrive here.
    void OnSetCursor(QPoint client);
    virtual void OnLButtonDown(QPoint client);
    virtual void OnLButtonUp(QPoint client);
    virtual void OnRButtonUp(QPoint client);
    virtual void OnLButtonDblClk(QPoint client);
    void OnMouseMove(Qt::MouseButtons buttons, QPoint client) override;
    // Where the time under the mouse is written (pane id, text): the main window installs its status bar; none
    // writes nothing.
    using StatusWriter = std::function<void(unsigned, const QString&)>;
    static void SetStatusWriter(StatusWriter writer);
    // The rubber band or boundary line being dragged, in client pixels; empty when none.
    QRect GetDragOverlay() const;

    // The settings dialogs: metre, key and tempo of one measure column in one step "Change key signature"; the
    // same for the part's first column with the division in one step "Chagne file settings". Each answers
    // whether the dialog was accepted.
    bool EditColumnSettings(CMidiSystem& system);
    bool EditFileSettings();
    // The "Event" dialog of one event; the views are updated after it when something changed.
    bool EditEvent(CMidiTrackEvent& event);

    // The margins (ruler, row names) are the view's own area, not the viewport's: their mouse events go to the
    // view's mouse handlers like those of the content.
    bool event(QEvent* event) override;

    // Commands of every MIDI view.
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;
    // Whether the palette set is in zoom mode.
    static bool IsZoomMode();
    static bool IsShuttleOn();

    // Before the first paint: the model's snap command again, the first part, display mode 1 without a score.
    void OnInitialUpdate();
    // Marks the cells stale: the next paint rebuilds them (the model changed under the view).
    void MarkStale() { m_stale = true; }
    // Whether an edit marked the cells stale and they were not built again since.
    bool IsAwaitingRebuild() const { return m_stale; }

protected:
    // The update hints (see Refresh); nothing without a part.
    virtual void OnUpdate(void* sender, std::uint32_t code, CHint* hint);
    virtual void DrawRuler(QPainter& painter, QSize client);
    virtual void DrawRowHeaders(QPainter& painter, QSize client);
    virtual void DrawGrid(QPainter& painter, QSize client);
    virtual void DrawMarkedBackground(QPainter& painter, QSize client);
    virtual void DrawItems(QPainter& painter, QSize client);
    void DrawPlayCursor(QPainter& painter, QSize client) const;
    // Tells the document's other MIDI views (code 12 and friends) and all views of the document.
    void UpdateAllViews(std::uint32_t code, CHint* hint = nullptr);
    void UpdateOtherMidiViews(std::uint32_t code, CHint* hint = nullptr);

    void SetBackground(const QColor& colour) { m_background = colour; }
    void SetLargestTextSizes(int rowPoints, int rulerPoints)
    {
        m_maxRowText = rowPoints;
        m_maxRulerText = rulerPoints;
    }
    void SetInitialScales(double xScale, double yScale)
    {
        m_xScale = xScale;
        m_yScale = yScale;
    }
    bool IsInContent(QPoint client) const;
    int ContentWidth() const;
    int ContentHeight() const;

    // Qt events into the handlers above.
    void paintEvent(QPaintEvent* event) override;
    void PaintMargins(QPainter& painter) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateFonts();
    void ClearRows();
    void DispatchMouse(QEvent& event, QPoint client);
    QPoint AutoScrollStep(QPoint client) const;
    // Shows the part time under a client point in the status bar (never below 0).
    void WriteTimeUnder(QPoint client) const;
    // Zooms by `factor` about a client point; the ruler keeps the vertical scale, the header column the horizontal.
    void ZoomClick(QPoint client, double factor);
    void EndDrag();
    void SyncHorizontal();

    CParlivento4Doc* m_document;  // not owned
    double m_xScale = 0.175;
    double m_yScale = 0.25;
    double m_pendingYScale = 0.0;
    int m_totalLength = 0;
    CMidiPart* m_part = nullptr;  // not owned
    std::vector<std::list<CMidiMeasureRect>> m_rows;
    CMidiRect* m_hover = nullptr;          // not owned: an item of the cells
    CMidiRect* m_previousHover = nullptr;  // not owned
    QString m_tipText;
    int m_rowTarget = -1;
    int m_columnTarget = -1;
    bool m_boundaryDrag = false;
    bool m_firstDraw = false;
    bool m_rubberBand = false;
    bool m_shuttleDrag = false;
    QPoint m_dragStart;
    QPoint m_dragLast;
    int m_autoScrollTimer = 0;
    QColor m_background{224, 224, 208};
    bool m_headerWidthChanged = true;
    bool m_rulerHeightChanged = true;
    bool m_xScaleChanged = true;
    bool m_yScaleChanged = true;
    int m_maxRowText = 20;
    int m_maxRulerText = 20;
    QFont m_rowFont;
    QFont m_rulerFont;
    int m_playCursor = -1;
    bool m_stale = false;
    bool m_initialised = false;
};
