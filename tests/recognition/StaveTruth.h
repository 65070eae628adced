#pragma once

// Comparison of the stave table of a recogniser with the truth of a drawn page: each found stave matched with the
// drawn stave in order, and the largest errors measured, so a test can both check its tolerances and print what it
// measured.

#include <string>

#include "recognition/RecogPage.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

namespace recogtest {

struct TStaveErrors {
    double line = 0;      // largest |control-point row - drawn centre row|, pixels
    double distance = 0;  // largest |lineDistance - drawn interline|
    double start = 0;     // largest |xStart - drawn first column|
    double end = 0;       // largest |xEnd - drawn last column|

    std::string Describe() const;
};

// The errors of staves [0, count) of the table against the drawn staves (same count expected by the caller).
TStaveErrors MeasureStaves(const TStaveTable& table, const testsupport::TPageTruth& truth);

// A page drawn by the maker, prepared for recognition, with the truth of what was drawn.
struct TDrawn {
    TPreparedPage page;
    testsupport::TPageTruth truth;
};
TDrawn Draw(const testsupport::CPageMaker& maker);

// A stave record written straight from the drawn geometry: five control points spread over the lines.
TStaveRecord RecordFromTruth(const testsupport::TPageTruth& truth, int stave);

}  // namespace recogtest
