#pragma once

#include <memory>

#include "notation/TextLines.h"
#include "undo/ScoreAtomOperation.h"

class CTextChunk;

// Replaces the lines and the style of a text block, addressed as a measure chunk; the inverse puts the old
// block back.
class COpTextChangeData : public CScoreAtomOperation {
public:
    COpTextChangeData(CTextChunk* chunk, const CTextLines& lines);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpTextChangeData() = default;
    CTextLines m_new;
    CTextLines m_old;
};
