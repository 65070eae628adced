#pragma once

// Pages of notes drawn by the page maker for the stem tests: one stave, the recogniser's run tables built, the
// stave record and the stave's measurements as the stem stage sets them, and stems taken from the drawing's truth.

#include <memory>

#include "recognition/StaveMeasures.h"
#include "recognition/StaveTable.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

namespace stemtest {

struct TStemPage {
    testsupport::TDrawnPage drawn;
    recogtest::TPreparedPage prepared;
    TStaveRecord stave;
    TTransformBuffers buffers;
    CStaveMeasures measures;

    CLocContext& Set() { return prepared.page->GetLocalizers(); }
    const CRunImage& Image() const { return prepared.page->GetRunImage(); }
    int Spacing() const { return stave.lineDistance; }
    // A stem record bound to the set with the stroke of drawn chord k.
    CLocStem StemOf(int k);
    // The stroke of drawn chord k as a rectangle of pixels.
    TLocRect StrokeOf(int k) const;
};

// A maker of a page 6 inches wide and 2.5 high with one stave (interline 0.07 inch) at a third of its height.
testsupport::CPageMaker OneStave(int dpi);
// Draws the maker's page and sets everything up for stave 0.
std::unique_ptr<TStemPage> Build(const testsupport::CPageMaker& maker, const TRecogOptions& options = {});
// Sets up a page the maker drew (and the test changed) for stave 0.
std::unique_ptr<TStemPage> Build(testsupport::TDrawnPage drawn, const TRecogOptions& options = {});

}  // namespace stemtest
