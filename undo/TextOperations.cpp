/*
 * Exchanges the whole line block of a text chunk, holding full copies of the old and new blocks,
 * so the inverse only swaps them.
 */
#include "undo/TextOperations.h"

#include "notation/TextChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"

COpTextChangeData::COpTextChangeData(CTextChunk* chunk, const CTextLines& lines) : m_new(lines), m_old(chunk->GetLines())
{
    SetPathFromMeasure(chunk->GetMeasure());
    SetPathEntry(CScorePath::kChunk, chunk);
    SetDepth(kToChunk);
}

bool COpTextChangeData::Execute()
{
    if (!EnsureResolved())
        return false;
    // The path entry is fetched as a general score object; if it is not a text, the operation
    // fails and changes nothing.
    auto* chunk = dynamic_cast<CTextChunk*>(Target<CScoreObject>(CScorePath::kChunk));
    if (!chunk)
        return false;
    chunk->SetLines(m_new);
    return true;
}

std::unique_ptr<COperation> COpTextChangeData::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpTextChangeData>(new COpTextChangeData());
    inverse->SetDepth(kToChunk);
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}
