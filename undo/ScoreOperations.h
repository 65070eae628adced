#pragma once

#include <memory>

#include "score/DrumSet.h"
#include "undo/ScoreAtomOperation.h"

class CScore;

// Sets the default tempo of the score (beat note, dots, beats per minute).
class COpScoreDefaultTempo : public CScoreAtomOperation {
public:
    COpScoreDefaultTempo(CScore* score, int beat, int dots, int rate);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreDefaultTempo() = default;
    int m_new[3] = {};
    int m_old[3] = {};
};

// Sets one parameter of the score (CScore::SetParam).
class COpScoreParam : public CScoreAtomOperation {
public:
    COpScoreParam(CScore* score, int index, bool value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreParam() = default;
    int m_index = 0;
    bool m_new = false;
    bool m_old = false;
};

// Replaces the score's drum set.
class COpScoreDrumSet : public CScoreAtomOperation {
public:
    COpScoreDrumSet(CScore* score, const CDrumSet& drumSet);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpScoreDrumSet() = default;
    CDrumSet m_new;
    CDrumSet m_old;
};
