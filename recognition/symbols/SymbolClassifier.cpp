/*
 * Turns one picture into one answer character. Classify works in a fixed order: attach the picture
 * and switch to the grid, measure, collect the raw vector, then let Evaluate normalise and score
 * it. The vectors and scores are members, so each call overwrites the last results.
 */
#include "recognition/symbols/SymbolClassifier.h"

CSymbolClassifier::CSymbolClassifier(const TSymbolClassifierTable& table)
    : m_table(table), m_extractor(this), m_features(TSymbolClassifierTable::kFeatures),
      m_normalized(TSymbolClassifierTable::kFeatures)
{
}

char CSymbolClassifier::Classify(const CImage* picture)
{
    Attach(picture);
    SetNormalized(true);
    m_extractor.Compute();
    int width = 0, height = 0;
    m_extractor.FillVector(TSymbolClassifierTable::kFeatures, &m_features, &width, &height);
    const int best = Evaluate(m_features);
    // The image belongs to the caller: no pointer to it outlives the call.
    Detach();
    return best < 0 ? m_table.noClass : m_table.classes[best];
}

int CSymbolClassifier::Evaluate(const CVector& features)
{
    constexpr int n = TSymbolClassifierTable::kFeatures, classes = TSymbolClassifierTable::kClasses;
    const int count = features.GetCount() < n ? features.GetCount() : n;
    for (int i = 0; i < n; ++i)
        m_normalized.SetAt(i, i < count ? features.GetAt(i) * m_table.scale[i] + m_table.offset[i] : 0.0);
    int best = -1;
    // Starting at 0.0 with a strict comparison, scores of -0.2, 0.0 and 0.0 give -1, while 0.3,
    // 0.7 and 0.7 give index 1.
    double bestScore = 0.0;
    for (int j = 0; j < classes; ++j) {
        double s = -m_table.bias[j];
        for (int i = 0; i < n; ++i)
            s += m_normalized.GetAt(i) * m_table.weights[i * classes + j];
        m_scores[j] = s;
        if (s > bestScore) {
            bestScore = s;
            best = j;
        }
    }
    return best;
}
