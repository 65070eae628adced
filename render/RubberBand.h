#pragma once

#include "render/LayoutRect.h"

// The two corners of the editor's rubber band as the staff rows read it: each corner's page point (canvas page
// units) and its device point (canvas pixels), in the order the user dragged them.
struct TRubberBand {
    CHitPoint anchor;
    CHitPoint current;
};
