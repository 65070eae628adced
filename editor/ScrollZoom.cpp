#include "editor/ScrollZoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "editor/SelectionRect.h"

namespace {

constexpr std::array<int, 14> kPercents = {8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400, 800, 1600};
constexpr double kInchBase = 20.952;
constexpr double kCentimetreBase = 20.952 / 2.54;

int ClampPixel(int64_t value, int limit) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, std::max(limit, 0)));
}

} // namespace

double DisplayPercentBase(int pageUnits, double calibration) {
  if (pageUnits == static_cast<int>(PageUnits::kInches)) {
    return calibration * kInchBase;
  }
  if (pageUnits == static_cast<int>(PageUnits::kCentimetres)) {
    return calibration * kCentimetreBase;
  }
  return 0.0;
}

void ScrollZoom::SetMargins(int left, int top) {
  leftMargin_ = left;
  topMargin_ = top;
}

QSize ScrollZoom::VisibleSize() const {
  return QSize(std::max(client_.width() - leftMargin_, 0), std::max(client_.height() - topMargin_, 0));
}

void ScrollZoom::SetScrollSizes(int extentX, int extentY, int lineX, int lineY) {
  const QSize visible = VisibleSize();
  const int extents[2] = {extentX, extentY};
  const int lines[2] = {lineX, lineY};
  const int visibles[2] = {visible.width(), visible.height()};
  for (int i = 0; i < 2; ++i) {
    AxisState& a = axes_[i];
    const int64_t oldPixel = static_cast<int64_t>(a.position) * a.unit;
    a.extent = extents[i];
    a.line = lines[i];
    a.visible = visibles[i];
    a.range = std::max(a.extent - a.visible, 0);
    a.unit = a.range > kUnitThreshold ? a.range / kUnitThreshold + 1 : 1;
    a.rangeUnits = a.range / a.unit;
    // The old position in the new unit, kept inside the new limit.
    a.position = 0;
    if (a.rangeUnits > 0) {
      a.position = ClampPixel(oldPixel, ScrollLimit(static_cast<Axis>(i))) / a.unit;
    }
  }
}

void ScrollZoom::Resize(QSize client) {
  client_ = client;
  SetScrollSizes(axes_[0].extent, axes_[1].extent, axes_[0].line, axes_[1].line);
}

QPoint ScrollZoom::ScrollOrigin() const {
  return QPoint(axes_[0].position * axes_[0].unit, axes_[1].position * axes_[1].unit);
}

int ScrollZoom::ScrollLimit(Axis axis) const {
  const AxisState& a = axes_[axis];
  if (a.rangeUnits <= 0) {
    return 0; // no bar: the axis does not scroll
  }
  // Bar range 0 .. extent / unit with a page of visible / unit, as the scroll bar counts it.
  return (a.extent / a.unit - a.visible / a.unit + 1) * a.unit;
}

bool ScrollZoom::OnScroll(int codes, int position) {
  int64_t delta[2] = {0, 0};
  const int axisCodes[2] = {codes & 0xFF, (codes >> 8) & 0xFF};
  for (int i = 0; i < 2; ++i) {
    const AxisState& a = axes_[i];
    const int64_t current = static_cast<int64_t>(a.position) * a.unit;
    int64_t target = current;
    switch (axisCodes[i]) {
      case ScrollCode::kLineUp: target = current - static_cast<int64_t>(a.unit) * a.line; break;
      case ScrollCode::kLineDown: target = current + static_cast<int64_t>(a.unit) * a.line; break;
      // A page is the visible size in pixels: unit x page would skip content when the unit is above 1.
      case ScrollCode::kPageUp: target = current - a.visible; break;
      case ScrollCode::kPageDown: target = current + a.visible; break;
      case ScrollCode::kThumbTrack: target = static_cast<int64_t>(position) * a.unit; break;
      case ScrollCode::kTop: target = 0; break;
      case ScrollCode::kBottom: target = std::numeric_limits<int>::max(); break;
      default: break; // thumb position and unknown codes leave the axis alone
    }
    delta[i] = std::clamp<int64_t>(target - current, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max());
  }
  return ScrollBy(static_cast<int>(delta[0]), static_cast<int>(delta[1]));
}

bool ScrollZoom::ScrollBy(int dx, int dy, QPoint* moved) {
  const int deltas[2] = {dx, dy};
  int differences[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    AxisState& a = axes_[i];
    if (!HasBar(static_cast<Axis>(i))) {
      continue;
    }
    const int64_t current = static_cast<int64_t>(a.position) * a.unit;
    const int newPosition = ClampPixel(current + deltas[i], ScrollLimit(static_cast<Axis>(i))) / a.unit;
    differences[i] = (newPosition - a.position) * a.unit;
    a.position = newPosition;
  }
  if (moved != nullptr) {
    *moved = QPoint(differences[0], differences[1]);
  }
  return differences[0] != 0 || differences[1] != 0;
}

void ScrollZoom::HScrollTo(int code, int pixel) {
  OnScroll((code & 0xFF) | (ScrollCode::kNone << 8), pixel / axes_[0].unit);
}

void ScrollZoom::VScrollTo(int code, int pixel) {
  OnScroll(ScrollCode::kNone | ((code & 0xFF) << 8), pixel / axes_[1].unit);
}

void ScrollZoom::ScrollToPosition(int x, int y) {
  HScrollTo(ScrollCode::kThumbTrack, x);
  VScrollTo(ScrollCode::kThumbTrack, y);
}

ScrollZoom::WheelAction ScrollZoom::Wheel(int delta, bool ctrl) {
  if (ctrl) {
    if (delta > 0) {
      ZoomIn();
      return WheelAction::kZoomIn;
    }
    ZoomOut();
    return WheelAction::kZoomOut;
  }
  const int code = delta > 0 ? ScrollCode::kLineUp : ScrollCode::kLineDown;
  OnScroll(ScrollCode::kNone | (code << 8), 0);
  return delta > 0 ? WheelAction::kLineUp : WheelAction::kLineDown;
}

void ScrollZoom::SetZoom(double factor) {
  // NaN and infinity end at the limits too.
  if (std::isnan(factor)) {
    factor = kMaxZoom;
  }
  zoom_ = std::clamp(factor, MinZoomFor(base_), MaxZoomFor(base_));
}

double ScrollZoom::MinZoomFor(double base) {
  return base > 0.0 ? std::min(kMinZoom, kPercents.front() / base) : kMinZoom;
}

double ScrollZoom::MaxZoomFor(double base) {
  return base > 0.0 ? std::max(kMaxZoom, kPercents.back() / base) : kMaxZoom;
}

void ScrollZoom::SetPage(QSizeF size, QPointF origin) {
  pageSize_ = size;
  pageOrigin_ = origin;
}

QPointF ScrollZoom::VisibleCentre(QSize extent) const {
  if (zoom_ <= 0.0) {
    return QPointF(0.0, 0.0);
  }
  const QPoint origin = ScrollOrigin();
  return QPointF((origin.x() + extent.width() / 2.0) * 100.0 / zoom_,
                 (origin.y() + extent.height() / 2.0) * 100.0 / zoom_);
}

void ScrollZoom::ClampedScrollTo(double x, double y) {
  const int tx = ClampPixel(static_cast<int64_t>(std::clamp(x, -1e15, 1e15)), ScrollLimit(kHorizontal));
  const int ty = ClampPixel(static_cast<int64_t>(std::clamp(y, -1e15, 1e15)), ScrollLimit(kVertical));
  ScrollToPosition(tx, ty);
}

void ScrollZoom::ZoomAt(double factor, double x, double y, int mode) {
  SetZoom(factor);
  if (relayout_) {
    relayout_();
  }
  const double height = mode == 1 ? pageSize_.height() * zoom_ / 100.0 : client_.height();
  ClampedScrollTo(x * zoom_ / 100.0 - client_.width() / 2.0, y * zoom_ / 100.0 - height / 2.0);
}

void ScrollZoom::ScrollToPoint(int x, int y, int mode) {
  double tx = x;
  double ty = y;
  if (mode != 2) {
    tx -= client_.width() / 2.0;
    ty -= client_.height() / 2.0;
  }
  ClampedScrollTo(tx, ty);
}

void ScrollZoom::ZoomToRect(const CSelectionRect& band, int fitMode) {
  const HitPoint a = band.GetAnchor();
  const HitPoint c = band.GetCurrent();
  const double midX = (a.pageX + c.pageX) / 2.0;
  const double midY = (a.pageY + c.pageY) / 2.0;
  if (!band.IsDrag()) {
    ZoomAround(midX, midY, kZoomClick);
    return;
  }
  FitBand(a, c, fitMode);
}

void ScrollZoom::FitBand(const HitPoint& a, const HitPoint& c, int fitMode) {
  const double midX = (a.pageX + c.pageX) / 2.0;
  const double midY = (a.pageY + c.pageY) / 2.0;
  const QSize visible = VisibleSize();
  const double w = std::abs(c.pageX - a.pageX);
  const double h = std::abs(c.pageY - a.pageY);
  double perUnit = 0.0;
  if (w == 0.0 && h == 0.0) {
    return; // nothing to fit
  } else if (h == 0.0) {
    perUnit = visible.width() / w;
  } else if (w == 0.0) {
    perUnit = visible.height() / h;
  } else {
    perUnit = std::min(visible.width() / w, visible.height() / h);
  }
  if (fitMode == 1) {
    ZoomAt(perUnit * 100.0, midX, a.pageY, 1);
  } else {
    ZoomAt(perUnit * 100.0, midX, midY, fitMode);
  }
}

void ScrollZoom::ZoomAround(double x, double y, double factor) {
  if (zoom_ <= 0.0 || !(factor > 0.0)) {
    return;
  }
  // The factor that the limits leave: the point keeps its place only when the centre moves by the real step.
  const double target = std::clamp(zoom_ * factor, MinZoomFor(base_), MaxZoomFor(base_));
  factor = target / zoom_;
  const QPointF centre = VisibleCentre(client_);
  const double keep = 1.0 - 1.0 / factor;
  ZoomAt(target, keep * x + centre.x() / factor, keep * y + centre.y() / factor, 0);
}

void ScrollZoom::ZoomIn() {
  const QPointF centre = VisibleCentre(client_);
  ZoomAt(zoom_ * kZoomStepIn, centre.x(), centre.y(), 0);
}

void ScrollZoom::ZoomOut() {
  const QPointF centre = VisibleCentre(client_);
  ZoomAt(zoom_ * kZoomStepOut, centre.x(), centre.y(), 0);
}

double ScrollZoom::CommandPercent(int id) {
  if (id < ZoomCommand::kFirstPercent || id > ZoomCommand::kLastPercent) {
    return 0.0;
  }
  return kPercents[static_cast<size_t>(id - ZoomCommand::kFirstPercent)];
}

bool ScrollZoom::IsCommandEnabled(int id, double base) const {
  if (id > ZoomCommand::kLastPercent) {
    return true;
  }
  // A small tolerance: 8 % at the lowest limit of its own base must not fall out by a rounding error.
  constexpr double kTolerance = 1e-9;
  int lowest = ZoomCommand::kFirstPercent;
  for (int i = 0; i < 9; ++i) {
    if (kPercents[static_cast<size_t>(i)] < base * MinZoomFor(base) - kTolerance) {
      ++lowest;
    }
  }
  int highest = ZoomCommand::kLastPercent;
  for (int i = 10; i < 14; ++i) {
    if (kPercents[static_cast<size_t>(i)] > base * MaxZoomFor(base) + kTolerance) {
      --highest;
    }
  }
  return id >= lowest && id <= highest;
}

bool ScrollZoom::IsCommandChecked(int id, double base) const {
  const double percent = CommandPercent(id);
  if (percent == 0.0) {
    return false;
  }
  // Rounded up to the next integer; a rounding error of the division must not push 100 to 101.
  return std::ceil(base * zoom_ - 1e-9) == percent;
}

void ScrollZoom::RunCommand(int id, double base) {
  SetPercentBase(base);
  // The centre as ZoomIn and ZoomOut take it, which is where ZoomAt puts it back: the point in the middle of the
  // view stays there. (The centre of the client size less the margins would move it by half a margin a time.)
  const QPointF centre = VisibleCentre(client_);
  if (id >= ZoomCommand::kFirstPercent && id <= ZoomCommand::kLastPercent) {
    // Without a base (page units other than inches and cm) the largest zoom, never a division by zero.
    const double factor = base > 0.0 ? CommandPercent(id) / base : kMaxZoom;
    ZoomAt(factor, centre.x(), centre.y(), 0);
    return;
  }
  const double ox = pageOrigin_.x();
  const double oy = pageOrigin_.y();
  const double w = pageSize_.width();
  const double h = pageSize_.height();
  auto device = [this](double page) { return static_cast<int>(std::lround(page * zoom_ / 100.0)); };
  CSelectionRect band;
  if (id == ZoomCommand::kFitWidth) {
    const double y = oy + h / 2.0;
    band.Init(device(ox), device(y), static_cast<int>(ox), static_cast<int>(y));
    band.MoveTo(device(ox + w), device(y), static_cast<int>(ox + w), static_cast<int>(y));
    // Fitted even when the page is small on screen: a band of a click would only zoom by a step.
    FitBand(band.GetAnchor(), band.GetCurrent(), 1);
  } else if (id == ZoomCommand::kFitHeight) {
    const double x = ox + w / 2.0;
    band.Init(device(x), device(oy), static_cast<int>(x), static_cast<int>(oy));
    band.MoveTo(device(x), device(oy + h), static_cast<int>(x), static_cast<int>(oy + h));
    FitBand(band.GetAnchor(), band.GetCurrent(), 0);
  } else if (id == ZoomCommand::kLargest) {
    ZoomAt(100.0, centre.x(), centre.y(), 0);
  }
}
