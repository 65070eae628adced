/*
 * Joins the scroll and zoom arithmetic of ScrollZoom to the scrolled widget. The zoom methods pass
 * their change to Zooming, which hands the model the current percentage base, runs the change
 * inside Scrolling and repaints; ScrollToPoint needs only Scrolling. During a change the model
 * calls OnZoomChanged, so that a derived view can set its scroll sizes before the view moves.
 */
#include "editor/ScrollZoomView.h"

#include "editor/SelectionRect.h"
#include "core/PropertiesOwner.h"

namespace {

// Defaults of the two preferences: inches, and the calibration line measured as 4.3 of them.
constexpr int kDefaultPageUnits = 0;
constexpr double kDefaultCalibration = 4.3;

bool IsZoomCommand(unsigned id)
{
    return id >= static_cast<unsigned>(ZoomCommand::kFirstPercent)
        && id <= static_cast<unsigned>(ZoomCommand::kLargest);
}

} // namespace

CScrollZoomView::CScrollZoomView(QWidget* parent)
    : CScrView(parent)
{
    // The lambda makes a virtual call when the zoom changes, so a fully built derived view gets
    // its own override.
    MutableModel().SetRelayout([this] { OnZoomChanged(); });
}

void CScrollZoomView::SetZoom(double factor)
{
    // The limits follow the base, so the base must be in place before the factor is clamped.
    MutableModel().SetPercentBase(DisplayPercentBase());
    MutableModel().SetZoom(factor);
}

void CScrollZoomView::SetPage(QSizeF size, QPointF origin)
{
    MutableModel().SetPage(size, origin);
}

void CScrollZoomView::ZoomAt(double factor, double x, double y, int mode)
{
    Zooming([&] { MutableModel().ZoomAt(factor, x, y, mode); });
}

void CScrollZoomView::ScrollToPoint(int x, int y, int mode)
{
    Scrolling([&] { MutableModel().ScrollToPoint(x, y, mode); });
}

void CScrollZoomView::ZoomToRect(const CSelectionRect& band, int fitMode)
{
    Zooming([&] { MutableModel().ZoomToRect(band, fitMode); });
}

void CScrollZoomView::ZoomAround(double x, double y, double factor)
{
    Zooming([&] { MutableModel().ZoomAround(x, y, factor); });
}

void CScrollZoomView::ZoomIn()
{
    Zooming([&] { MutableModel().ZoomIn(); });
}

void CScrollZoomView::ZoomOut()
{
    Zooming([&] { MutableModel().ZoomOut(); });
}

void CScrollZoomView::WheelZoom(bool in, QPoint client)
{
    const double zoom = GetZoom();
    // The zoom is 0 until the owner sets one, and the conversion below divides by it.
    if (zoom <= 0.0) {
        CScrView::WheelZoom(in, client);
        return;
    }
    // With a left margin of 20 and a scroll of 300, client x 120 is canvas x 400, which at zoom 2
    // is page x 20000.
    const QPoint canvas = client - QPoint(LeftMargin(), TopMargin()) + GetScrollOrigin();
    ZoomAround(canvas.x() * 100.0 / zoom, canvas.y() * 100.0 / zoom,
               in ? ScrollZoom::kZoomStepIn : ScrollZoom::kZoomStepOut);
}

double CScrollZoomView::DisplayPercentBase() const
{
    if (!m_preferences || !m_preferences->GetOptionSet())
        return ::DisplayPercentBase(kDefaultPageUnits, kDefaultCalibration);
    return ::DisplayPercentBase(
        m_preferences->GetOptionInt(kPageUnitsOption), m_preferences->GetOptionDouble(kCalibrationOption));
}

double CScrollZoomView::DefaultHundredPercentZoom()
{
    // The base is the percentage at factor 1, so a base of 80 would give 1.25.
    return 100.0 / ::DisplayPercentBase(kDefaultPageUnits, kDefaultCalibration);
}

bool CScrollZoomView::OnCommand(unsigned id)
{
    if (!IsZoomCommand(id))
        return false;
    const double base = DisplayPercentBase();
    Zooming([&] { MutableModel().RunCommand(static_cast<int>(id), base); });
    return true;
}

bool CScrollZoomView::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    if (!IsZoomCommand(id))
        return false;
    const double base = DisplayPercentBase();
    ui.enabled = Model().IsCommandEnabled(static_cast<int>(id), base);
    ui.checked = Model().IsCommandChecked(static_cast<int>(id), base);
    return true;
}
