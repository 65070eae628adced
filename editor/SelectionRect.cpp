/*
 * Tracks a band from its anchor to the pointer and works out what to redraw. Init puts all corners
 * on one point, MoveTo keeps the current corner as the previous one, and GetDragRects turns both
 * into the old and new outline. Each MoveTo calls for one GetDragRects, since only one step back
 * is remembered.
 */
#include "editor/SelectionRect.h"

#include <cstdlib>

void CSelectionRect::Init(int deviceX, int deviceY, int pageX, int pageY) {
  anchor_ = HitPoint{deviceX, deviceY, pageX, pageY, 0};
  current_ = anchor_;
  previous_ = anchor_;
}

void CSelectionRect::MoveTo(int deviceX, int deviceY, int pageX, int pageY) {
  previous_ = HitPoint{current_.deviceX, current_.deviceY, current_.pageX, current_.pageY, previous_.extra};
  current_.deviceX = deviceX;
  current_.deviceY = deviceY;
  current_.pageX = pageX;
  current_.pageY = pageY;
}

bool CSelectionRect::IsDrag() const {
  // A distance of exactly 40 still counts as a click.
  return std::abs(current_.deviceX - anchor_.deviceX) > kClickTolerance ||
         std::abs(current_.deviceY - anchor_.deviceY) > kClickTolerance;
}

BandDrawStep CSelectionRect::GetDragRects(const QRect& clip, QPoint scrollOrigin) {
  previousScrollOrigin_ = scrollOrigin_;
  scrollOrigin_ = scrollOrigin;
  BandDrawStep step;
  const QPoint anchor(anchor_.deviceX, anchor_.deviceY);
  step.newOutline = BandOutline{anchor, QPoint(current_.deviceX, current_.deviceY)};
  if (firstDraw_) {
    firstDraw_ = false;
  } else {
    step.oldOutline = BandOutline{anchor, QPoint(previous_.deviceX, previous_.deviceY)};
  }
  // Scrolling y from 100 to 130 moves the clip up by 30.
  step.clip = clip.translated(previousScrollOrigin_ - scrollOrigin_);
  return step;
}
