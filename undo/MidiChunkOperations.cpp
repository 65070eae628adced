/*
 * Changes the event record of a chunk in the score by keeping the old and new records and writing
 * the new one on execution.
 */
#include "undo/MidiChunkOperations.h"

#include "notation/MidiChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"

// The old record is read here, so the operation must be built before the chunk is changed.
COpMidiChunkChg::COpMidiChunkChg(CMidiChunk* chunk, const CMidiChunkEvent& event)
    : m_old(chunk->GetEvent()), m_new(event)
{
    SetPathFromMeasure(chunk->GetMeasure());
    SetPathEntry(CScorePath::kChunk, chunk);
    SetDepth(kToChunk);
}

bool COpMidiChunkChg::Execute()
{
    if (!EnsureResolved())
        return false;
    // An object of another class under this id fails the operation.
    auto* chunk = dynamic_cast<CMidiChunk*>(Target<CScoreObject>(CScorePath::kChunk));
    if (!chunk)
        return false;
    chunk->SetEvent(m_new);
    return true;
}

std::unique_ptr<COperation> COpMidiChunkChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiChunkChg>(new COpMidiChunkChg());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}
