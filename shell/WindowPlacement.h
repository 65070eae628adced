#pragma once

#include <QRect>
#include <QSize>

// Where the child windows of the main frame go inside the workspace (the MDI area), for new windows and for
// Window > Cascade. Every window is at least two thirds of the workspace in each direction and lies wholly inside
// it; windows that follow one another step right and down by `step` pixels (about a title bar), and start again at
// the corner when the next step would leave the workspace.
struct WindowPlacement {
    // The place of the window numbered `index` (from 0) when `count` windows are cascaded in `workspace`.
    // Windows are as large as the cascade allows, down to two thirds of the workspace.
    static QRect Cascaded(int index, int count, QSize workspace, int step);
    // The place of a new window when `open` windows are open already: two thirds of the workspace, one step
    // further than the last.
    static QRect ForNewWindow(int open, QSize workspace, int step);
};
