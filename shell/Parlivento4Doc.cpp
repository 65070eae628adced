#include "shell/Parlivento4Doc.h"

#include "midi/Midi.h"
#include "score/Score.h"

CParlivento4Doc::CParlivento4Doc() : m_undoStack(this) {}

CParlivento4Doc::~CParlivento4Doc()
{
    // The score goes first, then its MIDI twin, while everything they may tell the document about is still there.
    m_score.reset();
    m_midi.reset();
    m_transaction.reset();
    m_undoStack.Clear();
}

COperationTransaction& CParlivento4Doc::CreateTransaction()
{
    m_transaction = std::make_unique<COperationTransaction>(this, &m_undoStack, &m_objectIdCounter);
    return *m_transaction;
}

void CParlivento4Doc::OnEdit()
{
    if (m_editHook)
        m_editHook();
}

void CParlivento4Doc::SetScore(std::unique_ptr<CScore> score)
{
    m_score = std::move(score);
    if (m_score)
        m_score->SetDocument(this);
}

void CParlivento4Doc::SetMidi(std::unique_ptr<CMidi> midi)
{
    m_midi = std::move(midi);
}

void CParlivento4Doc::UpdateMidiViews(void* sender, std::uint32_t code, CHint* hint)
{
    if (m_midiViewsListener)
        m_midiViewsListener(sender, code, hint);
}
