#pragma once

// The zoom the benchmarks that draw through a score editor set: the one a new score view opens at (100 % by the
// default preferences). The painter's 100.0 is its largest zoom, about 90 times as large, at which every staff name
// is drawn as a huge picture and a page is far larger than any window.

#include "editor/ScoreEditor.h"
#include "editor/ScrollZoomView.h"

inline void ZoomAsNewView(CScoreEditor& editor)
{
    editor.SetZoom(CScrollZoomView::DefaultHundredPercentZoom());
}
