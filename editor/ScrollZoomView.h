#pragma once

#include "editor/ScrView.h"
#include "platform/CommandTarget.h"

class IPropertiesOwner;
class CSelectionRect;

// A scrolled view with a zoom factor (device pixels per 100 page units) inside fixed limits: zooming in and out by
// a quarter octave about the visible centre, to a rubber band, about a point, and the View > Zoom commands. The
// score view derives from it and supplies the current page (ScrollZoom::SetPage) and the scroll sizes for a zoom
// (OnZoomChanged). The zoom is 0 until the owner sets the first one.
class CScrollZoomView : public CScrView, public platform::CommandTarget {
public:
    // Preferences read for the display percentage: page units and screen calibration.
    static constexpr int kPageUnitsOption = 48;
    static constexpr int kCalibrationOption = 49;

    explicit CScrollZoomView(QWidget* parent = nullptr);

    double GetZoom() const { return Model().Zoom(); }
    // Stores the factor clamped to the zoom limits (those of the display percentage base); nothing else changes.
    void SetZoom(double factor);
    // The current page (page units), as the score view keeps it.
    void SetPage(QSizeF size, QPointF origin);

    // Sets the zoom, lets the view set its scroll sizes and centres the page point (x, y); mode 1 puts y at the
    // middle of the page height instead of the client height.
    void ZoomAt(double factor, double x, double y, int mode);
    // Scrolls the canvas point (x, y) to the centre, or to the top-left corner in mode 2.
    void ScrollToPoint(int x, int y, int mode);
    // Fits a dragged band into the view, or zooms in by the square root of 2 about a clicked one.
    void ZoomToRect(const CSelectionRect& band, int fitMode);
    // Zooms by `factor` keeping the page point (x, y) where it is on the screen.
    void ZoomAround(double x, double y, double factor);
    void ZoomIn() override;
    void ZoomOut() override;
    // The wheel with Ctrl zooms by a step keeping the page point under the pointer where it is.
    void WheelZoom(bool in, QPoint client) override;

    // The preferences that give the display percentage (not owned); without them their defaults count.
    void SetPreferences(const IPropertiesOwner* preferences) { m_preferences = preferences; }
    // The percentage shown for zoom factor 1; 0 for page units other than inches and centimetres.
    double DisplayPercentBase() const;
    // The zoom factor of 100 % by the default preferences: the zoom a score view opens at.
    static double DefaultHundredPercentZoom();

    // The View > Zoom commands.
    bool OnCommand(unsigned id) override;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override;

protected:
    // Called after every change of the zoom, before the view scrolls to its target: the derived view sets the
    // scroll sizes for the new zoom. Nothing here.
    virtual void OnZoomChanged() { }

private:
    // Runs a zoom change and repaints everything, the margins included.
    template <class Change> void Zooming(Change change)
    {
        MutableModel().SetPercentBase(DisplayPercentBase());
        Scrolling(change);
        viewport()->update();
        UpdateMargins();
    }

    const IPropertiesOwner* m_preferences = nullptr; // not owned
};
