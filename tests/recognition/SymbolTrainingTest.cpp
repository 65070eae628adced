/*
 * Checks the path from a seed to classifier tables: samples are drawn from a seed, a table is
 * fitted to them, and the tables are written out as source text. One test compares that text
 * between runs; the other looks inside the fitted tables, comparing them with the fixed table and
 * measuring them on the samples they were fitted to.
 */
#include "tools/SymbolTraining.h"

#include <gtest/gtest.h>

#include "render/GlyphTable.h"

namespace {

using symboltraining::EClassifier;

// Runs the whole chain for both classifiers with the same options, so a change in either fit shows
// up in the returned text.
std::string Train(std::uint32_t seed)
{
    symboltraining::TSampleOptions options;
    options.seed = seed;
    options.pages = 1;
    options.scenesPerPage = 5;
    const auto grace = symboltraining::DrawSamples(EClassifier::kGraceNote, options);
    const auto jump = symboltraining::DrawSamples(EClassifier::kJumpSign, options);
    return symboltraining::WriteTables(symboltraining::FitTable(EClassifier::kGraceNote, grace),
                                       symboltraining::FitTable(EClassifier::kJumpSign, jump), {"a tiny set"});
}

TEST(SymbolTraining, TheOutputFollowsFromTheSeed)
{
    ASSERT_TRUE(CMusicFont::Instance().IsLoaded()) << CMusicFont::Instance().GetError().toStdString();
    const std::string first = Train(77);
    // Equal text needs a second run in the same process to be unaffected by the first.
    EXPECT_EQ(first, Train(77));
    EXPECT_NE(first, Train(78));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(first.rfind("// a tiny set\n", 0), 0u);
    EXPECT_NE(first.find("const TSymbolClassifierTable kGraceNoteClassifierTable = {"), std::string::npos);
    EXPECT_NE(first.find("const TSymbolClassifierTable kJumpSignClassifierTable = {"), std::string::npos);
}

TEST(SymbolTraining, FittingKeepsTheFixedParts)
{
    symboltraining::TSampleOptions options;
    options.seed = 3;
    options.pages = 1;
    options.scenesPerPage = 6;
    for (const EClassifier which : {EClassifier::kGraceNote, EClassifier::kJumpSign}) {
        const auto samples = symboltraining::DrawSamples(which, options);
        // With no samples the range loop would check nothing and the accuracy test would pass as 0
        // >= 0.
        ASSERT_FALSE(samples.empty());
        const TSymbolClassifierTable fixed = symboltraining::FixedTable(which);
        const TSymbolClassifierTable fitted = symboltraining::FitTable(which, samples);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(fitted.bias[j], fixed.bias[j]);
            EXPECT_EQ(fitted.classes[j], fixed.classes[j]);
        }
        EXPECT_EQ(fitted.noClass, fixed.noClass);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(fitted.scale[i], fixed.scale[i]);
            EXPECT_EQ(fitted.offset[i], fixed.offset[i]);
        }
        // Weights lie three to a feature, so feature 123 holds entries 369 to 371.
        if (which == EClassifier::kGraceNote) {
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(fitted.weights[123 * 3 + j], fixed.weights[123 * 3 + j]);
        }
        // The fitted ranges hold every training value: x scale + offset lies in [0, 1] for features 2 on.
        for (const auto& sample : samples)
            for (int i = 2; i < TSymbolClassifierTable::kFeatures; ++i) {
                // For grace notes, feature 123 and every sample where it is nonzero are left out
                // of the range check.
                if (which == EClassifier::kGraceNote && (i == 123 || sample.features[123] != 0))
                    continue;
                const double g = sample.features[static_cast<std::size_t>(i)] * fitted.scale[i] + fitted.offset[i];
                // The small margin allows for rounding at the ends of the range.
                EXPECT_GE(g, -1e-5) << i;
                EXPECT_LE(g, 1 + 1e-5) << i;
            }
        // The fit is right on most of its own pictures.
        const symboltraining::TAccuracy accuracy = symboltraining::Measure(fitted, which, samples);
        int right = 0, all = 0;
        for (int k = 0; k < 3; ++k)
            right += accuracy.right[k], all += accuracy.samples[k];
        // The three classes are pooled: 50 samples need 40 right, however the misses are spread.
        EXPECT_GE(right, 0.8 * all);
    }
}

}  // namespace
