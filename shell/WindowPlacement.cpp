#include "shell/WindowPlacement.h"

#include <algorithm>

namespace {

// Two thirds, rounded up: never less than two thirds.
QSize TwoThirds(QSize workspace)
{
    return QSize((workspace.width() * 2 + 2) / 3, (workspace.height() * 2 + 2) / 3);
}

// The place of the window in position `index` of the stair for windows of `size`: the stair starts again at the
// corner when a step would take the window past the workspace's right or bottom edge.
QRect OnStair(int index, QSize size, QSize workspace, int step)
{
    int steps = 0;
    if (step > 0)
        steps = std::min((workspace.width() - size.width()) / step, (workspace.height() - size.height()) / step);
    const int at = steps > 0 ? std::max(index, 0) % (steps + 1) : 0;
    return QRect(QPoint(at * step, at * step), size);
}

}  // namespace

QRect WindowPlacement::Cascaded(int index, int count, QSize workspace, int step)
{
    const int stair = std::max(count - 1, 0) * std::max(step, 0);
    const QSize least = TwoThirds(workspace);
    const QSize size(std::max(least.width(), workspace.width() - stair),
                     std::max(least.height(), workspace.height() - stair));
    return OnStair(index, size, workspace, step);
}

QRect WindowPlacement::ForNewWindow(int open, QSize workspace, int step)
{
    return OnStair(open, TwoThirds(workspace), workspace, step);
}
