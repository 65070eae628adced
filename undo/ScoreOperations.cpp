#include "undo/ScoreOperations.h"

#include "score/Score.h"

COpScoreDefaultTempo::COpScoreDefaultTempo(CScore* score, int beat, int dots, int rate)
    : m_new{beat, dots, rate}
{
    SetScore(score);
    score->GetDefaultTempo(m_old[0], m_old[1], m_old[2]);
}

bool COpScoreDefaultTempo::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!EnsureResolved() || !score)
        return false;
    score->SetDefaultTempo(m_new[0], m_new[1], m_new[2]);
    return true;
}

std::unique_ptr<COperation> COpScoreDefaultTempo::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpScoreDefaultTempo>(new COpScoreDefaultTempo());
    CopyAddressTo(*inverse);
    for (int i = 0; i < 3; ++i) {
        inverse->m_new[i] = m_old[i];
        inverse->m_old[i] = m_new[i];
    }
    return inverse;
}

COpScoreParam::COpScoreParam(CScore* score, int index, bool value)
    : m_index(index), m_new(value), m_old(score->GetParam(index))
{
    SetScore(score);
}

bool COpScoreParam::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!EnsureResolved() || !score)
        return false;
    score->SetParam(m_index, m_new);
    return true;
}

std::unique_ptr<COperation> COpScoreParam::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpScoreParam>(new COpScoreParam());
    CopyAddressTo(*inverse);
    inverse->m_index = m_index;
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpScoreDrumSet::COpScoreDrumSet(CScore* score, const CDrumSet& drumSet)
    : m_new(drumSet), m_old(score->GetDrumSet())
{
    SetScore(score);
}

bool COpScoreDrumSet::Execute()
{
    auto* score = dynamic_cast<CScore*>(GetScore());
    if (!EnsureResolved() || !score)
        return false;
    score->SetDrumSet(m_new);
    return true;
}

std::unique_ptr<COperation> COpScoreDrumSet::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpScoreDrumSet>(new COpScoreDrumSet());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}
