#pragma once

#include "core/ShortList.h"

class CMeasure;

// The measures a spanning object's pieces stand in, in staff order: nearly always one to a few.
using CMeasureRange = TShortList<CMeasure*, 4>;

// The measures from `first` along its staff up to and including `last`; empty when either is missing or `last`
// never comes.
CMeasureRange MeasuresFromTo(CMeasure* first, CMeasure* last);
