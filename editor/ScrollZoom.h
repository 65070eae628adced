#pragma once

#include <functional>

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QSizeF>

class CSelectionRect;
struct HitPoint;

// Scroll codes of one axis, as the scroll bars send them.
namespace ScrollCode {
constexpr int kLineUp = 0;
constexpr int kLineDown = 1;
constexpr int kPageUp = 2;
constexpr int kPageDown = 3;
constexpr int kThumbPosition = 4;
constexpr int kThumbTrack = 5;
constexpr int kTop = 6;
constexpr int kBottom = 7;
constexpr int kNone = 0xFF;
} // namespace ScrollCode

// View > Zoom commands.
namespace ZoomCommand {
constexpr int kFirstPercent = 40270; // 8 %
constexpr int kLastPercent = 40283;  // 1600 %
constexpr int kFitWidth = 40284;
constexpr int kFitHeight = 40285;
constexpr int kLargest = 40286;
} // namespace ZoomCommand

// Page units of the preferences.
enum class PageUnits { kInches = 0, kCentimetres = 1 };

// Percentage shown for zoom factor 1, from the page units preference and the screen calibration; 0 for
// page units other than inches and centimetres.
double DisplayPercentBase(int pageUnits, double calibration);

// Scroll and zoom arithmetic of a scrolled view, without a window: scroll units that keep every bar
// position at or below 32760, margins kept out of the scrolled area, scroll codes, the zoom factor with
// its limits and the zoom commands. The view widget applies what it computes.
class ScrollZoom {
 public:
  static constexpr int kUnitThreshold = 32760;
  static constexpr double kMinZoom = 6223.0 / 28800.0;
  static constexpr double kMaxZoom = 127.0 / 9.0;
  static constexpr double kZoomStepIn = 1.189207115002721;
  static constexpr double kZoomStepOut = 0.8408964152537146;
  static constexpr double kZoomClick = 1.4142135623730951;

  enum Axis { kHorizontal = 0, kVertical = 1 };
  enum class WheelAction { kLineUp, kLineDown, kZoomIn, kZoomOut };

  // --- scrolling ---
  void SetMargins(int left, int top);
  int LeftMargin() const { return leftMargin_; }
  int TopMargin() const { return topMargin_; }
  // Client size of the window including the margins; call SetScrollSizes afterwards (as on a resize).
  void SetClientSize(QSize size) { client_ = size; }
  QSize ClientSize() const { return client_; }
  QSize VisibleSize() const;
  void SetScrollSizes(int extentX, int extentY, int lineX, int lineY);
  // Applies the stored extent and line sizes again after a change of the client size.
  void Resize(QSize client);

  int Unit(Axis axis) const { return axes_[axis].unit; }
  int RangeInUnits(Axis axis) const { return axes_[axis].rangeUnits; }
  // Bar position in scroll units.
  int BarPosition(Axis axis) const { return axes_[axis].position; }
  bool HasBar(Axis axis) const { return axes_[axis].rangeUnits > 0; }
  QPoint ScrollOrigin() const;
  int ScrollLimit(Axis axis) const;

  // Low byte the horizontal code, high byte the vertical code; position in scroll units for the thumb
  // codes. Returns whether anything moved.
  bool OnScroll(int codes, int position);
  // Returns whether anything moved; `moved` receives the pixel differences that the widget scrolls.
  bool ScrollBy(int dx, int dy, QPoint* moved = nullptr);
  void HScrollTo(int code, int pixel);
  void VScrollTo(int code, int pixel);
  void ScrollToPosition(int x, int y);
  WheelAction Wheel(int delta, bool ctrl);

  // --- zoom ---
  double Zoom() const { return zoom_; }
  // Stores the factor clamped to the zoom limits of the display percentage base (see MinZoomFor).
  void SetZoom(double factor);
  // The display percentage base that the zoom limits follow; 0 (the default) keeps the fixed limits.
  void SetPercentBase(double base) { base_ = base; }
  // The zoom limits for a display percentage base: the fixed limits, widened so that every percentage of the
  // View > Zoom menu (8 % to 1600 %) can be reached whatever the screen calibration; the fixed limits alone for
  // a base of 0 or less.
  static double MinZoomFor(double base);
  static double MaxZoomFor(double base);
  // Page size and origin of the current page in page units, supplied by the score view.
  void SetPage(QSizeF size, QPointF origin);
  QSizeF PageSize() const { return pageSize_; }
  QPointF PageOrigin() const { return pageOrigin_; }
  // Called after every zoom change before scrolling, so the owner sets the new scroll sizes.
  void SetRelayout(std::function<void()> relayout) { relayout_ = std::move(relayout); }

  // Centre of the given client extent in page units.
  QPointF VisibleCentre(QSize extent) const;
  void ZoomAt(double factor, double x, double y, int mode);
  void ScrollToPoint(int x, int y, int mode);
  void ZoomToRect(const CSelectionRect& band, int fitMode);
  // Zooms by `factor` (as far as the limits allow) keeping the page point (x, y) where it is on the screen.
  void ZoomAround(double x, double y, double factor);
  void ZoomIn();
  void ZoomOut();

  // Zoom commands with the display percentage base of the preferences; a command takes the zoom limits of its
  // base.
  static double CommandPercent(int id);
  bool IsCommandEnabled(int id, double base) const;
  bool IsCommandChecked(int id, double base) const;
  void RunCommand(int id, double base);

 private:
  struct AxisState {
    int extent = 0;
    int visible = 0;
    int line = 0;
    int range = 0;
    int unit = 1;
    int rangeUnits = 0;
    int position = 0; // in units
  };
  void ClampedScrollTo(double x, double y);
  void FitBand(const HitPoint& anchor, const HitPoint& current, int fitMode);

  AxisState axes_[2];
  QSize client_;
  int leftMargin_ = 0;
  int topMargin_ = 0;
  double zoom_ = 0.0;
  double base_ = 0.0;
  QSizeF pageSize_;
  QPointF pageOrigin_;
  std::function<void()> relayout_;
};
