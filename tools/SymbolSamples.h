#pragma once

// Pictures for training and testing the symbol classifiers, drawn with the program's music font through the page
// maker and cut out as the finders cut them: a grace-note region narrowed to its tallest column, a block of ink
// above a stave. Every picture is inverted (1 is ink), measured into its 183 features, and labelled with its class
// index in the classifier's table. All randomness comes from one seed.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/ImgBitmap.h"
#include "recognition/symbols/SymbolFeatures.h"

namespace symboltraining {

using TFeatures = std::array<double, CSymbolFeatures::kFeatureCount>;

enum class EClassifier { kGraceNote, kJumpSign };

// One drawn picture: its class index (0, 1, 2 of the classifier's table), the crop (1 is ink) and its features.
struct TSample {
    int label = 0;
    ImgBitmapPtr picture;
    TFeatures features{};
};

// What to draw: `pages` pages for each of the six settings (150, 300 and 600 dpi, clean and degraded), each page
// a stave of `scenesPerPage` scenes whose staff space is drawn between 1.25 and 2.25 mm.
struct TSampleOptions {
    std::uint32_t seed = 1;
    int pages = 1;
    int scenesPerPage = 12;
};

// The samples of one classifier, in drawing order. Grace notes whose region the finder would not narrow to a
// grace stem are left out (there is nothing to classify); what stands left of ordinary stems is kept however the
// narrowing went. `dropped` counts the grace notes left out.
std::vector<TSample> DrawSamples(EClassifier which, const TSampleOptions& options, int* dropped = nullptr);

// The 183 features of a picture (1 is ink), measured as a classifier measures them.
TFeatures MeasureFeatures(const ImgBitmap& picture);

}  // namespace symboltraining
