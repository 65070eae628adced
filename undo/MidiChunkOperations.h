#pragma once

#include <memory>

#include "notation/MidiChunkEvent.h"
#include "undo/ScoreAtomOperation.h"

class CMidiChunk;

// Replaces the whole event record of a MIDI chunk (CMidiChunk::SetEvent, which updates the MIDI twin too),
// addressed as a measure chunk; the inverse puts the old record back.
class COpMidiChunkChg : public CScoreAtomOperation {
public:
    COpMidiChunkChg(CMidiChunk* chunk, const CMidiChunkEvent& event);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpMidiChunkChg() = default;
    CMidiChunkEvent m_old;
    CMidiChunkEvent m_new;
};
