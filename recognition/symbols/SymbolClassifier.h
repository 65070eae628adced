#pragma once

// The trained symbol classifiers: a linear machine over the 183 features of a candidate's picture (SymbolFeatures.h).
// Each feature is normalised by its table's scale and offset; each of three classes scores the weighted sum of the
// normalised features minus its bias; the answer is the character of the best class scoring above 0. The grace-note
// classifier tells what stands left of a stem ("0" nothing of the kind, "1" a grace note, "2" a slashed one; a
// blank when no class scores); the jump-sign classifier tells a coda "C" from a segno "S" and anything else "0".
// A finder builds one for one candidate and destroys it after the answer.
//
// The weights, and the scales and offsets that are not fixed by the design, are fitted by
// tools/train_symbol_classifiers on pictures drawn with the music font; its output,
// recognition/SymbolClassifierTables.cpp, is committed with the tool.

#include "recognition/symbols/SymbolFeatures.h"
#include "recognition/symbols/SymbolPictures.h"

// The constant data of one classifier.
struct TSymbolClassifierTable {
    static constexpr int kFeatures = CSymbolFeatures::kFeatureCount;
    static constexpr int kClasses = 3;

    double scale[kFeatures];
    double offset[kFeatures];
    double bias[kClasses];
    double weights[kFeatures * kClasses];  // feature by feature: the three class weights of feature 0, then 1, ...
    char classes[kClasses];                // the answer of each class
    char noClass;                          // the answer when no class scores above 0
};

extern const TSymbolClassifierTable kGraceNoteClassifierTable;
extern const TSymbolClassifierTable kJumpSignClassifierTable;

// The machine over one table (not owned: the tables are constants of the program). It is its own picture: a
// classification attaches the image to it and measures the grid.
class CSymbolClassifier : public CNormalizedPictureInterface {
public:
    explicit CSymbolClassifier(const TSymbolClassifierTable& table);

    // Attaches the image (it must live through the call), measures it and answers a class character, or the
    // table's no-class answer.
    char Classify(const CImage* picture);
    // The index 0..2 of the class whose score is strictly the best above 0 (of equal scores the earlier), or -1.
    // Keeps the normalised vector and the scores.
    int Evaluate(const CVector& features);

    const CVector& GetFeatures() const { return m_features; }
    const CVector& GetNormalized() const { return m_normalized; }
    double GetScore(int k) const { return m_scores[k]; }
    const TSymbolClassifierTable& GetTable() const { return m_table; }

private:
    const TSymbolClassifierTable& m_table;
    CSymbolFeatures m_extractor;
    CVector m_features;
    CVector m_normalized;
    double m_scores[TSymbolClassifierTable::kClasses] = {};
};

class CGraceNoteClassifier : public CSymbolClassifier {
public:
    CGraceNoteClassifier() : CSymbolClassifier(kGraceNoteClassifierTable) {}
};

class CJumpSignClassifier : public CSymbolClassifier {
public:
    CJumpSignClassifier() : CSymbolClassifier(kJumpSignClassifierTable) {}
};
