/*
 * Tests the two symbol classifiers, grace notes and jump signs, from their stored numbers up to
 * their answers on drawn pictures. A table holds a scale and an offset per feature, a bias per
 * class and one weight per feature and class. Evaluate turns each feature into value * scale +
 * offset, sums the weighted results, subtracts the bias and picks the best score above zero;
 * Classify measures the features from a picture first. Most cases copy a trained table and flatten
 * it, so that a handful of numbers decides the outcome, while the last two run the trained tables
 * unchanged on generated samples.
 */
#include "recognition/symbols/SymbolClassifier.h"

#include <gtest/gtest.h>

#include "render/GlyphTable.h"
#include "tools/SymbolSamples.h"

namespace {

// Weights are stored feature by feature, three classes each: feature i and class j meet at
// weights[i * 3 + j].
constexpr int kN = TSymbolClassifierTable::kFeatures;

// A copy of a table with every weight 0 and the given biases: the scores are the negated biases.
TSymbolClassifierTable Flat(const TSymbolClassifierTable& from, double b0, double b1, double b2)
{
    TSymbolClassifierTable table = from;
    for (double& w : table.weights)
        w = 0.0;
    table.bias[0] = b0, table.bias[1] = b1, table.bias[2] = b2;
    return table;
}

// The side is that of the image, not of the ink: the ink is a one-pixel stroke in column 2 (mask
// 0x20, leftmost pixel in the high bit), from row 2 to row side - 3. A side below 5 leaves the
// image without ink.
ImgBitmapPtr Square(int side)
{
    ImgBitmapPtr image(ImgNewBilevel(side, side));
    for (int y = 2; y < side - 2; ++y)
        ImgGetRow(image.get(), y)[0] |= 0x20;
    return image;
}

TEST(SymbolClassifier, TheFixedPartsOfTheTables)
{
    const TSymbolClassifierTable& grace = kGraceNoteClassifierTable;
    EXPECT_EQ(std::string(grace.classes, 3), "012");
    EXPECT_EQ(grace.noClass, ' ');
    EXPECT_DOUBLE_EQ(grace.bias[0], -3.152806887);
    EXPECT_DOUBLE_EQ(grace.bias[1], 0.507366622);
    EXPECT_DOUBLE_EQ(grace.bias[2], 1.64544026);
    // Scale and offset together map a feature's range onto 0 to 1: with 1/23 and -11/23, a value
    // of 11 gives 0 and 34 gives 1.
    EXPECT_NEAR(grace.scale[0], 1.0 / 23, 1e-6);
    EXPECT_NEAR(grace.offset[0], -11.0 / 23, 1e-6);
    EXPECT_NEAR(grace.scale[1], 1.0 / 33, 1e-6);
    EXPECT_NEAR(grace.offset[1], -31.0 / 33, 1e-6);
    EXPECT_EQ(grace.scale[123], 1.0);
    EXPECT_EQ(grace.offset[123], 0.0);
    EXPECT_LT(grace.weights[123 * 3 + 0], -1e13);
    EXPECT_LT(grace.weights[123 * 3 + 1], -1e13);
    EXPECT_GT(grace.weights[123 * 3 + 2], 1e14);
    const TSymbolClassifierTable& jump = kJumpSignClassifierTable;
    EXPECT_EQ(std::string(jump.classes, 3), "CS0");
    EXPECT_EQ(jump.noClass, '0');
    EXPECT_DOUBLE_EQ(jump.bias[0], 0.55335);
    EXPECT_DOUBLE_EQ(jump.bias[1], 0.76774);
    EXPECT_DOUBLE_EQ(jump.bias[2], -2.321);
    EXPECT_NEAR(jump.scale[0], 1.0 / 96, 1e-6);
    EXPECT_NEAR(jump.offset[0], -3.0 / 96, 1e-6);
    EXPECT_NEAR(jump.scale[1], 1.0 / 46, 1e-6);
    EXPECT_NEAR(jump.offset[1], -18.0 / 46, 1e-6);
    // Every other scale is the reciprocal of a whole number.
    for (const TSymbolClassifierTable* table : {&grace, &jump})
        for (int i = 0; i < kN; ++i) {
            // n is the width of the feature's range, and -offset * n its lower end. Both must come
            // out whole; the tolerance on n grows with n because the error is relative.
            const double n = 1.0 / table->scale[i];
            EXPECT_NEAR(n, std::round(n), 1e-4 * n) << i;
            EXPECT_NEAR(-table->offset[i] * std::round(n), std::round(-table->offset[i] * std::round(n)), 1e-3) << i;
        }
}

TEST(SymbolClassifier, NoClassAboveZeroGivesTheNoClassAnswer)
{
    // A 12-pixel side gives an 11 x 11 window, hence the aspect 10 * 11 / 11 = 10 expected below.
    ImgBitmapPtr bits = Square(12);
    const CImage image(bits.get());
    // Scores 0, -1, -2: none above 0.
    const TSymbolClassifierTable grace = Flat(kGraceNoteClassifierTable, 0, 1, 2);
    CSymbolClassifier graceClassifier(grace);
    EXPECT_EQ(graceClassifier.Classify(&image), ' ');
    EXPECT_EQ(graceClassifier.GetScore(0), 0.0);
    const TSymbolClassifierTable jump = Flat(kJumpSignClassifierTable, 0, 1, 2);
    CSymbolClassifier jumpClassifier(jump);
    EXPECT_EQ(jumpClassifier.Classify(&image), '0');
    // The picture was measured: element 0 is its window's aspect.
    EXPECT_EQ(jumpClassifier.GetFeatures().GetAt(0), 10);
}

TEST(SymbolClassifier, EqualPositiveScoresTakeTheLowerIndex)
{
    CVector features(kN);
    // With zero weights the scores are 1, 1 and 0.5, so classes 0 and 1 tie. The next table ties
    // classes 1 and 2 at 1, and the last has a single winner, class 2 at 1.5.
    const TSymbolClassifierTable firstTwo = Flat(kJumpSignClassifierTable, -1, -1, -0.5);
    EXPECT_EQ(CSymbolClassifier(firstTwo).Evaluate(features), 0);
    const TSymbolClassifierTable lastTwo = Flat(kJumpSignClassifierTable, -0.5, -1, -1);
    EXPECT_EQ(CSymbolClassifier(lastTwo).Evaluate(features), 1);
    const TSymbolClassifierTable best = Flat(kJumpSignClassifierTable, -0.5, -0.7, -1.5);
    EXPECT_EQ(CSymbolClassifier(best).Evaluate(features), 2);
}

TEST(SymbolClassifier, FeaturesAreNotClipped)
{
    // Class 2 starts at 1 and the others at -1, so class 1 wins only if feature 5 adds more than
    // 2. Clipped to 1 it would reach 0 and lose; unclipped it reaches 3.5 - 1 = 2.5.
    TSymbolClassifierTable table = Flat(kJumpSignClassifierTable, 1, 1, -1);
    table.scale[5] = 0.1;
    table.offset[5] = -0.5;
    table.weights[5 * 3 + 1] = 1.0;
    CVector features(kN);
    features.SetAt(5, 40.0);  // (40 - 5) / 10 = 3.5, far beyond 1
    CSymbolClassifier classifier(table);
    EXPECT_EQ(classifier.Evaluate(features), 1);
    EXPECT_DOUBLE_EQ(classifier.GetNormalized().GetAt(5), 3.5);
    EXPECT_DOUBLE_EQ(classifier.GetScore(1), 2.5);
    features.SetAt(5, 0.0);  // -0.5: below 0
    EXPECT_EQ(classifier.Evaluate(features), 2);
    EXPECT_DOUBLE_EQ(classifier.GetNormalized().GetAt(5), -0.5);
}

TEST(SymbolClassifier, FeatureOneTwentyThreeDecidesTheGraceAnswer)
{
    CVector features(kN);
    // The other features get values from 10 to 16, so that they contribute something, yet far too
    // little to outweigh feature 123.
    for (int i = 0; i < kN; ++i)
        features.SetAt(i, 10.0 + i % 7);
    // Feature 123 has scale 1 and offset 0, so a value of 1 adds its huge weights to the scores in
    // full.
    features.SetAt(123, 1.0);
    CGraceNoteClassifier classifier;
    EXPECT_EQ(classifier.Evaluate(features), 2);
    EXPECT_GT(classifier.GetScore(2), 1e13);
    EXPECT_LT(classifier.GetScore(1), -1e13);
    // At 0 the feature adds nothing: the scores are those of the other features.
    features.SetAt(123, 0.0);
    classifier.Evaluate(features);
    for (int j = 0; j < 3; ++j)
        EXPECT_LT(std::abs(classifier.GetScore(j)), 1e6) << j;
}

// The trained tables on pictures drawn with other seeds than the training's: each table right at least 95 % of the
// time, and no class below 90 %. "Nothing" answered by the no-class answer counts as right (the finders treat both
// alike).
void ExpectHeldOutAccuracy(symboltraining::EClassifier which, std::uint32_t seed)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so a caller should do
    // nothing afterwards that relies on its success.
    ASSERT_TRUE(CMusicFont::Instance().IsLoaded()) << CMusicFont::Instance().GetError().toStdString();
    symboltraining::TSampleOptions options;
    options.seed = seed;
    options.pages = 4;
    options.scenesPerPage = 12;
    const auto samples = symboltraining::DrawSamples(which, options);
    const bool grace = which == symboltraining::EClassifier::kGraceNote;
    const TSymbolClassifierTable& table = grace ? kGraceNoteClassifierTable : kJumpSignClassifierTable;
    // The index of class '0' in each table's class string: first in "012", last in "CS0".
    const int nothing = grace ? 0 : 2;
    int count[3] = {}, right[3] = {};
    for (const auto& sample : samples) {
        const CImage image(sample.picture.get());
        char answer = 0;
        if (grace)
            answer = CGraceNoteClassifier().Classify(&image);
        else
            answer = CJumpSignClassifier().Classify(&image);
        ++count[sample.label];
        // The second condition matters for grace notes, whose no-class answer ' ' differs from
        // '0'. For jump signs both are '0', so the first condition already covers it.
        if (answer == table.classes[sample.label] || (sample.label == nothing && answer == table.noClass))
            ++right[sample.label];
    }
    for (int k = 0; k < 3; ++k) {
        // Guards the shares below against too few samples: at the minimum of 20, 18 must be right.
        ASSERT_GE(count[k], 20) << "class " << table.classes[k];
        EXPECT_GE(right[k], 0.9 * count[k]) << "class " << table.classes[k] << ": " << right[k] << " of " << count[k];
    }
    // The overall limit is stricter than the one per class: three classes at exactly 90 % would
    // each pass and still fail here.
    const int all = count[0] + count[1] + count[2], allRight = right[0] + right[1] + right[2];
    EXPECT_GE(allRight, 0.95 * all) << allRight << " of " << all;
}

TEST(SymbolClassifier, GraceNotesOnHeldOutPictures)
{
    ExpectHeldOutAccuracy(symboltraining::EClassifier::kGraceNote, 9001);
}

TEST(SymbolClassifier, JumpSignsOnHeldOutPictures)
{
    ExpectHeldOutAccuracy(symboltraining::EClassifier::kJumpSign, 9002);
}

}  // namespace
