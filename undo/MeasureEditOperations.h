#pragma once

#include <memory>

#include "score/ChunkRef.h"
#include "undo/ScoreAtomOperation.h"

class CMeasure;

// Sets the rectangle of the page image that recognition read a measure from (CMeasure::SetChunkRef); keeps the
// old one for its inverse.
class COpMeasureRecogRect : public CScoreAtomOperation {
public:
    COpMeasureRecogRect(CMeasure* measure, const CChunkRef& ref);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpMeasureRecogRect() = default;
    CChunkRef m_old;
    CChunkRef m_new;
};
