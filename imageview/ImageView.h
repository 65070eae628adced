#pragma once

#include <array>
#include <functional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QString>

#include "editor/ScrView.h"
#include "imageview/TrackRect.h"
#include "platform/CommandTarget.h"

class CImageDoc;
class QAction;
class QMenu;
class QPrinter;
struct ImgBitmap;

// The view of a page-image document: the current page drawn at one of twelve zoom steps and scrolled, the editing
// tools (selection, line, brush, deskew, zoom) with their rubber band and the floating selection, the clipboard
// commands, printing and "Save as PDF", and the read-outs of the main status bar. View coordinates are the zoomed
// page's pixels (the scroll position included). Registers with its document (not owned) and owns its zoomed
// pictures of the page and of the floating selection.
class CImageView final : public CScrView, public platform::CommandTarget {
public:
    static constexpr std::array<int, 12> kZoomPercents{8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400};
    static constexpr int kStartZoomIndex = 7;
    static constexpr int kLineStep = 16;     // pixels of one line scroll
    static constexpr int kAutoScrollEdge = 10;  // a drag this near an edge scrolls by as many pixels

    explicit CImageView(CImageDoc* document, QWidget* parent = nullptr);
    ~CImageView() override;

    CImageDoc* GetDocument() const { return m_document; }
    void ForgetDocument();

    // After every change of the document or the zoom: scroll sizes, the zoomed page, the tracker, the floating
    // selection's picture, the status read-outs, the pending centre.
    void OnUpdate();
    // Forgets the view's selection state (a page change without a floating selection).
    void DropSelectionState();

    // Zoom.
    int GetZoomIndex() const { return m_zoomIndex; }
    int GetZoomPercent() const { return kZoomPercents[static_cast<std::size_t>(m_zoomIndex)]; }
    void SetZoomIndex(int index);
    int ToView(int imagePixels) const;
    int ToImage(int viewPixels) const;
    // Scrolls so that the image point lies in the middle of the window.
    void CenterOn(int x, int y);

    // The mouse, in view coordinates (tests call these directly; the Qt events come here).
    void OnLButtonDown(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnRButtonDown(QPoint point);
    void OnRButtonUp(QPoint point);
    void OnMouseMoveAt(QPoint point, bool left, bool right);
    // Scrolls toward an edge that the client point is near (a drag in progress).
    void AutoScroll(QPoint client);

    const CTrackRect& GetTracker() const { return m_tracker; }
    CTrackRect& Tracker() { return m_tracker; }
    const QImage& GetPageBitmap() const { return m_pageBitmap; }
    const QImage& GetFloatingBitmap() const { return m_floatingBitmap; }
    bool IsFloatingThresholded() const { return m_floatingThresholded; }
    bool IsHoldingMouse() const { return m_holding; }
    // What the view last wrote into a pane of the status bar (22 page, 40000 position, 18 size, 16 zoom).
    QString GetPaneText(unsigned pane) const;

    // The whole picture the view paints for its visible area, as on the screen.
    QImage Grab();

    // Printing: the page fitted into a printable rectangle with its proportions kept, centred.
    static QRect FitPageRect(QSize page, const QRect& printable);
    bool PrintPages(QPrinter& printer);
    // Writes every page into a PDF file through the PDF printer; a failure is said.
    bool WritePdf(const QString& path);

    // The line-width pop-up: what chooses an item of it (tests replace it; null restores the menu's own run).
    using PopupTracker = std::function<QAction*(QMenu& popup, QPoint globalPos)>;
    static void SetPopupTracker(PopupTracker tracker);

    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

protected:
    void OnDraw(QPainter& painter, const QRect& clip) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QPoint ViewPoint(QPoint client) const;
    QRect TrackerImageRect(bool shrink) const;
    QRect ToViewRect(const QRect& image) const;
    void ShowPane(unsigned pane, const QString& text);
    void ShowStatus();
    void RenderFloating();
    bool LiftFloating(bool clear);
    bool ApplyToolToPage();
    void DrawComposed(QPainter& painter);
    void InvalidateAll();
    void UpdateCursor(QPoint view);

    // Edit commands.
    void OnCrop();
    void OnCopy();
    void OnCutOrDelete(bool toClipboard);
    void OnPaste();
    void OnSelectAll();
    void OnLineWidth();
    void OnEscape();
    void OnRecognize();
    bool PrintToPdf();
    void OnFilePrint();
    bool HasSelection() const;

    CImageDoc* m_document;  // not owned; null once the document is gone
    bool m_centrePending = false;
    QPoint m_centre;
    int m_zoomIndex = kStartZoomIndex;
    QImage m_pageBitmap;      // the current page at the zoom
    QImage m_floatingBitmap;  // the floating selection at the zoom; null when none
    CTrackRect m_tracker;
    std::vector<QPoint> m_stroke;  // brush points in image pixels
    QPoint m_floatingOrigin;
    bool m_printToPdf = false;
    bool m_floatingThresholded = false;
    bool m_holding = false;  // a drag holds the mouse
    bool m_rightDrag = false;
    std::array<QString, 4> m_panes;  // page, position, size, zoom
};
