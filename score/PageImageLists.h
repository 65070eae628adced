#pragma once

// The page images of a whole score at once: what the recognition job hands on after merging its page scores
// (the pages each part was recognised from), and what a caller compares before and after a change.

#include <vector>

#include "score/PageImage.h"

class CScore;

// A copy of every part's page-image list, one entry per part in part order.
std::vector<CPageImageList> GetPageImageLists(const CScore& score);
