#pragma once

// Fitting the tables of the symbol classifiers (SymbolClassifier.h) to drawn samples, and writing them as the
// source file the recognition compiles. What the design fixes is kept: sizes and order, the class characters, the
// biases, the scale and offset of features 0 and 1, and the grace-note table's row of feature 123. The rest is
// fitted: each other feature's range [m, m + n] (whole numbers) from the samples, and the weights by one-vs-rest
// ridge least squares with targets +1 and -1, the fixed bias folded into the targets.

#include <string>
#include <vector>

#include "recognition/symbols/SymbolClassifier.h"
#include "tools/SymbolSamples.h"

namespace symboltraining {

// Ridge penalty per sample: keeps the weights small where features go together.
inline constexpr double kRidgePerSample = 1e-5;

// A table with the fixed parts of a classifier and nothing fitted (scales 1, offsets and weights 0).
TSymbolClassifierTable FixedTable(EClassifier which);
// Fits the table of a classifier to its samples.
TSymbolClassifierTable FitTable(EClassifier which, const std::vector<TSample>& samples);

// How a table answers the samples: per class, the samples and the right answers. An answer counts as right when it
// is the sample's class character, or, for the class that means "nothing", the table's no-class answer too.
struct TAccuracy {
    int samples[3] = {};
    int right[3] = {};
    int answers[3][4] = {};  // per class, how often each class index (0..2) or no class (3) was answered
    double Rate(int k) const { return samples[k] > 0 ? static_cast<double>(right[k]) / samples[k] : 0.0; }
};
// By the features alone (the vectors of the samples).
TAccuracy Measure(const TSymbolClassifierTable& table, EClassifier which, const std::vector<TSample>& samples);
// The class index of the table meaning "nothing of the kind" ("0").
int NothingClass(EClassifier which);

// The source file of both tables: a header of comment lines (`headerLines`, each written after "// "), then the
// definitions.
std::string WriteTables(const TSymbolClassifierTable& grace, const TSymbolClassifierTable& jump,
                        const std::vector<std::string>& headerLines);

}  // namespace symboltraining
