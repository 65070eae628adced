/*
 * Settles the order in which the document's score, MIDI model and undo data are replaced and
 * destroyed. One flag marks a deferred twin: GetMidi tests it and builds through
 * BuildDeferredTwin, while setting a score or MIDI model clears it. Edits and MIDI hints reach the
 * outside through callbacks, if installed.
 */
#include "score/ModelDocument.h"

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "score/Score.h"

CModelDocument::CModelDocument() : m_undoStack(this) {}

CModelDocument::~CModelDocument()
{
    // Left to themselves the members would go in reverse order of declaration, the channel records
    // before the MIDI model that uses them.
    ReleaseModel();
}

void CModelDocument::ReleaseModel()
{
    // Nothing released from here on may build the twin it is taking down.
    m_twinDeferred = false;
    m_score.reset();
    m_midi.reset();
    m_transaction.reset();
    m_undoStack.Clear();
    m_instruments.reset();
}

CMidiInstrumentList& CModelDocument::GetInstrumentList()
{
    if (!m_instruments) {
        m_instruments = std::make_unique<CMidiInstrumentList>();
        m_instruments->SetDocument(this);
    }
    return *m_instruments;
}

COperationTransaction& CModelDocument::CreateTransaction()
{
    m_transaction = std::make_unique<COperationTransaction>(this, &m_undoStack, &m_objectIdCounter);
    return *m_transaction;
}

void CModelDocument::OnEdit()
{
    if (m_editHook)
        m_editHook();
}

void CModelDocument::SetModifiedFlag(bool) {}

void CModelDocument::SetScore(std::unique_ptr<CScore> score)
{
    m_twinDeferred = false;
    m_score = std::move(score);
    // Without a score the root link goes too, or HasScore could still answer true.
    if (m_score)
        m_score->SetDocument(this);
    else
        m_scoreRoot = nullptr;
}

void CModelDocument::SetMidi(std::unique_ptr<CMidi> midi)
{
    m_twinDeferred = false;
    m_midi = std::move(midi);
}

void CModelDocument::BuildDeferredTwin() const
{
    // Cleared before the build, so that a GetMidi call inside BuildTwin returns at once instead of
    // starting it again.
    m_twinDeferred = false;
    // The document is const only to its readers: the model it owns is built in place.
    const_cast<CModelDocument*>(this)->BuildTwin();
}

void CModelDocument::UpdateMidiViews(void* sender, std::uint32_t code, CHint* hint)
{
    if (m_midiViewsListener)
        m_midiViewsListener(sender, code, hint);
}
