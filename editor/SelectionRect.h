#pragma once

#include <optional>

#include <QPoint>
#include <QRect>

// A corner of the rubber band: canvas pixels and page units (device = page * zoom / 100); the fifth
// value is only carried along for the caller.
struct HitPoint {
  int deviceX = 0;
  int deviceY = 0;
  int pageX = 0;
  int pageY = 0;
  int extra = 0;
};

// Corners of an outline as drawn: from the anchor to the other corner, not ordered.
struct BandOutline {
  QPoint from;
  QPoint to;
};

// What one drawing step of the band needs: the outline to erase (none on the first step after a press
// or repaint), the outline to draw, and the clip moved by the scroll since the step before.
struct BandDrawStep {
  std::optional<BandOutline> oldOutline;
  BandOutline newOutline;
  QRect clip;
};

// The rubber band that a drag stretches from an anchor to the pointer.
class CSelectionRect {
 public:
  // A band whose corners differ by more than this many pixels on either axis is a drag, not a click.
  static constexpr int kClickTolerance = 40;

  virtual ~CSelectionRect() = default;

  void Init(int deviceX, int deviceY, int pageX, int pageY);
  void MoveTo(int deviceX, int deviceY, int pageX, int pageY);
  HitPoint GetAnchor() const { return anchor_; }
  HitPoint GetCurrent() const { return current_; }
  bool IsDrag() const;
  void UpdateUpward() { upward_ = current_.deviceY < anchor_.deviceY; }
  bool IsUpward() const { return upward_; }
  // The editor sets this after a repaint and on every press: the old outline is gone already.
  void SetFirstDraw() { firstDraw_ = true; }
  BandDrawStep GetDragRects(const QRect& clip, QPoint scrollOrigin);

 private:
  HitPoint anchor_;
  HitPoint current_;
  HitPoint previous_;
  QPoint scrollOrigin_;
  QPoint previousScrollOrigin_;
  bool firstDraw_ = true;
  bool upward_ = false;
};
