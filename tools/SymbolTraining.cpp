/*
 * Builds classifier tables from drawn samples, scores a table against samples, and turns two
 * finished tables into source text. FitTable starts from FixedTable, sets the remaining feature
 * ranges, gathers one set of normal equations for the three classes and solves it class by class
 * with SolveCholesky. Measure runs the samples' stored features through a CSymbolClassifier built
 * on the table. Ranges are rounded before the weights are fitted, so the weights belong to the
 * very scales and offsets that WriteTables prints.
 */
#include "tools/SymbolTraining.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace symboltraining {

namespace {

constexpr int kFeatures = TSymbolClassifierTable::kFeatures;
constexpr int kClasses = TSymbolClassifierTable::kClasses;

// The grace-note table's feature whose row is fixed: its weights are so large that any value but 0 decides.
constexpr int kDecidingFeature = 123;

// Six significant digits, as the tables store their scales and offsets.
double SixDigits(double value)
{
    // The round trip through text gives the value that reading the printed "%.6g" number back
    // gives, so fitting and the written table agree.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return std::strtod(text, nullptr);
}

// Maps [m, m + n] onto about 0 to 1, as (x - m) / n; n must not be 0. With n = 96 and m = 3, a
// feature of 3 gives 0 and one of 99 gives about 1.
void SetRange(TSymbolClassifierTable& table, int feature, int n, int m)
{
    table.scale[feature] = SixDigits(1.0 / n);
    table.offset[feature] = SixDigits(-static_cast<double>(m) / n);
}

// Solves the symmetric positive definite system a x = b (n x n, row-major) in place by Cholesky; false when it is
// not positive definite.
bool SolveCholesky(std::vector<double>& a, std::vector<double>& b, int n)
{
    // Column by column, the lower triangle of a is overwritten by its factor L, each column
    // needing the finished ones to its left. The upper triangle is not read.
    for (int j = 0; j < n; ++j) {
        double d = a[static_cast<std::size_t>(j * n + j)];
        for (int k = 0; k < j; ++k)
            d -= a[static_cast<std::size_t>(j * n + k)] * a[static_cast<std::size_t>(j * n + k)];
        // Without a positive pivot there is no usable root to divide by. At this point b is
        // untouched, but a may already be partly overwritten.
        if (d <= 0)
            return false;
        d = std::sqrt(d);
        a[static_cast<std::size_t>(j * n + j)] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[static_cast<std::size_t>(i * n + j)];
            for (int k = 0; k < j; ++k)
                s -= a[static_cast<std::size_t>(i * n + k)] * a[static_cast<std::size_t>(j * n + k)];
            a[static_cast<std::size_t>(i * n + j)] = s / d;
        }
    }
    // Forward pass: solves L y = b from the first unknown down, leaving y in b.
    for (int i = 0; i < n; ++i) {
        double s = b[static_cast<std::size_t>(i)];
        for (int k = 0; k < i; ++k)
            s -= a[static_cast<std::size_t>(i * n + k)] * b[static_cast<std::size_t>(k)];
        b[static_cast<std::size_t>(i)] = s / a[static_cast<std::size_t>(i * n + i)];
    }
    // Backward pass: solves with L transposed, hence the swapped indices k * n + i, from the last
    // unknown up, leaving x in b.
    for (int i = n - 1; i >= 0; --i) {
        double s = b[static_cast<std::size_t>(i)];
        for (int k = i + 1; k < n; ++k)
            s -= a[static_cast<std::size_t>(k * n + i)] * b[static_cast<std::size_t>(k)];
        b[static_cast<std::size_t>(i)] = s / a[static_cast<std::size_t>(i * n + i)];
    }
    return true;
}

void WriteArray(std::string& text, const double* values, int count, const char* format, int perLine)
{
    text += "    {";
    for (int i = 0; i < count; ++i) {
        char number[40];
        std::snprintf(number, sizeof number, format, values[i]);
        text += i % perLine == 0 ? "\n        " : " ";
        text += number;
        text += ",";
    }
    text += "\n    },\n";
}

// The initialiser is positional, so the arrays must be written in the order of the struct's
// members.
void WriteTable(std::string& text, const char* name, const TSymbolClassifierTable& table)
{
    text += "const TSymbolClassifierTable ";
    text += name;
    text += " = {\n";
    WriteArray(text, table.scale, kFeatures, "%.6g", 8);
    WriteArray(text, table.offset, kFeatures, "%.6g", 8);
    WriteArray(text, table.bias, kClasses, "%.10g", kClasses);
    // Seventeen significant digits are enough for a double to be read back unchanged.
    WriteArray(text, table.weights, kFeatures * kClasses, "%.17g", kClasses);
    text += "    {";
    for (int j = 0; j < kClasses; ++j)
        text += std::string(j ? ", '" : "'") + table.classes[j] + "'";
    text += "},\n    '";
    text += table.noClass;
    text += "',\n};\n";
}

}  // namespace

// The index has to follow the order of the classes in FixedTable, where '0' comes first for grace
// notes and last for jump signs.
int NothingClass(EClassifier which)
{
    return which == EClassifier::kGraceNote ? 0 : 2;
}

TSymbolClassifierTable FixedTable(EClassifier which)
{
    TSymbolClassifierTable table{};
    for (int i = 0; i < kFeatures; ++i)
        table.scale[i] = 1.0;
    if (which == EClassifier::kGraceNote) {
        const double bias[] = {-3.152806887, 0.507366622, 1.64544026};
        std::copy(bias, bias + kClasses, table.bias);
        table.classes[0] = '0', table.classes[1] = '1', table.classes[2] = '2';
        table.noClass = ' ';
        SetRange(table, 0, 23, 11);
        SetRange(table, 1, 33, 31);
        table.scale[kDecidingFeature] = 1.0;
        table.offset[kDecidingFeature] = 0.0;
        const double deciding[] = {-5.4e13, -6.6e13, 1.2e14};
        // Weights lie feature by feature, so this row starts at 123 * 3 = 369.
        std::copy(deciding, deciding + kClasses, table.weights + kDecidingFeature * kClasses);
    } else {
        const double bias[] = {0.55335, 0.76774, -2.321};
        std::copy(bias, bias + kClasses, table.bias);
        table.classes[0] = 'C', table.classes[1] = 'S', table.classes[2] = '0';
        table.noClass = '0';
        SetRange(table, 0, 96, 3);
        SetRange(table, 1, 46, 18);
    }
    return table;
}

TSymbolClassifierTable FitTable(EClassifier which, const std::vector<TSample>& samples)
{
    TSymbolClassifierTable table = FixedTable(which);
    const bool grace = which == EClassifier::kGraceNote;
    // The features whose weights are fitted, and the samples they are fitted on: a grace-note picture with the
    // deciding feature set is answered by that feature alone.
    std::vector<int> free;
    // Positions in the equations are not feature numbers: for grace notes free[123] is 124, so
    // results must go back through this list.
    for (int i = 0; i < kFeatures; ++i)
        if (!(grace && i == kDecidingFeature))
            free.push_back(i);
    std::vector<const TSample*> used;
    for (const TSample& sample : samples)
        if (!(grace && sample.features[kDecidingFeature] != 0))
            used.push_back(&sample);
    // The range search below reads the first used sample, so without one the fixed table is
    // returned as it is.
    if (used.empty())
        return table;

    // Ranges of the features that are not fixed.
    for (int i = 2; i < kFeatures; ++i) {
        if (grace && i == kDecidingFeature)
            continue;
        double low = used.front()->features[static_cast<std::size_t>(i)], high = low;
        for (const TSample* sample : used) {
            low = std::min(low, sample->features[static_cast<std::size_t>(i)]);
            high = std::max(high, sample->features[static_cast<std::size_t>(i)]);
        }
        // Rounded outwards to whole numbers: values from 2.3 to 7.1 give m = 2 and n = 6, the
        // range 2 to 8. A feature that is 4 in every sample would give n = 0, which the lower
        // limit of 1 keeps from being divided by.
        const int m = static_cast<int>(std::floor(low));
        const int n = std::max(1, static_cast<int>(std::ceil(high)) - m);
        SetRange(table, i, n, m);
    }

    // Normal equations over the free features, one right-hand side per class.
    const int n = static_cast<int>(free.size());
    std::vector<double> gram(static_cast<std::size_t>(n * n), 0.0);
    std::vector<double> rhs[kClasses];
    for (std::vector<double>& r : rhs)
        r.assign(static_cast<std::size_t>(n), 0.0);
    std::vector<double> g(static_cast<std::size_t>(n));
    for (const TSample* sample : used) {
        for (int a = 0; a < n; ++a) {
            const int i = free[static_cast<std::size_t>(a)];
            g[static_cast<std::size_t>(a)] = sample->features[static_cast<std::size_t>(i)] * table.scale[i] + table.offset[i];
        }
        for (int a = 0; a < n; ++a) {
            const double ga = g[static_cast<std::size_t>(a)];
            // Only the lower half is summed, the matrix being symmetric; the upper half is copied
            // from it afterwards.
            for (int b = 0; b <= a; ++b)
                gram[static_cast<std::size_t>(a * n + b)] += ga * g[static_cast<std::size_t>(b)];
            for (int j = 0; j < kClasses; ++j) {
                // The weighted sum less the bias thus aims at +1 or -1. For grace class 1, with
                // bias 0.507366622, the targets are 1.507366622 for its own samples and
                // -0.492633378 for the others.
                const double target = (sample->label == j ? 1.0 : -1.0) + table.bias[j];
                rhs[j][static_cast<std::size_t>(a)] += ga * target;
            }
        }
    }
    // Growing with the sample count, as the summed squares do, the penalty keeps the same relative
    // strength: 2000 samples give 0.02. Added to the diagonal, it also keeps the matrix positive
    // definite when a scaled feature is 0 throughout or features depend on each other.
    const double ridge = kRidgePerSample * static_cast<double>(used.size());
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < a; ++b)
            gram[static_cast<std::size_t>(b * n + a)] = gram[static_cast<std::size_t>(a * n + b)];
        gram[static_cast<std::size_t>(a * n + a)] += ridge;
    }
    for (int j = 0; j < kClasses; ++j) {
        // The solver overwrites its matrix, so each class works on a fresh copy. If solving fails,
        // that class keeps weights of 0 for the fitted features.
        std::vector<double> a = gram;
        if (!SolveCholesky(a, rhs[j], n))
            continue;
        for (int k = 0; k < n; ++k)
            table.weights[free[static_cast<std::size_t>(k)] * kClasses + j] = rhs[j][static_cast<std::size_t>(k)];
    }
    return table;
}

// Counts every sample, including the grace notes with the deciding feature set that FitTable
// leaves out. Labels must be 0 to 2, as they index the counters.
TAccuracy Measure(const TSymbolClassifierTable& table, EClassifier which, const std::vector<TSample>& samples)
{
    TAccuracy accuracy;
    CSymbolClassifier classifier(table);
    CVector vector(kFeatures);
    const int nothing = NothingClass(which);
    for (const TSample& sample : samples) {
        for (int i = 0; i < kFeatures; ++i)
            vector.SetAt(i, sample.features[static_cast<std::size_t>(i)]);
        const int best = classifier.Evaluate(vector);
        const int k = sample.label;
        ++accuracy.samples[k];
        ++accuracy.answers[k][best < 0 ? 3 : best];
        if (best == k || (k == nothing && best < 0))
            ++accuracy.right[k];
    }
    return accuracy;
}

std::string WriteTables(const TSymbolClassifierTable& grace, const TSymbolClassifierTable& jump,
                        const std::vector<std::string>& headerLines)
{
    std::string text;
    // A header line must hold no line break, or its remainder would land outside the comment.
    for (const std::string& line : headerLines)
        text += line.empty() ? "//\n" : "// " + line + "\n";
    text += "// clang-format off\n";
    text += "#include \"recognition/symbols/SymbolClassifier.h\"\n\n";
    text += "// Scales, offsets, biases, weights (feature by feature, three classes each), class characters and the\n";
    text += "// no-class answer.\n";
    WriteTable(text, "kGraceNoteClassifierTable", grace);
    text += "\n";
    WriteTable(text, "kJumpSignClassifierTable", jump);
    return text;
}

}  // namespace symboltraining
