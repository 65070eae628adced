/*
 * Registers the console as a hidden MIDI view of the document it holds, leaves the old document's
 * views before joining the new one's, and passes on only the code of each refresh.
 */
#include "console/MidiConsoleViewProxy.h"

#include "console/MidiConsole.h"
#include "midiview/MidiViewRegistry.h"
#include "shell/Parlivento4Doc.h"

CMidiConsoleViewProxy::~CMidiConsoleViewProxy()
{
    // Leaves the registry first, so that it keeps no pointer to a destroyed view.
    SetDocument(nullptr);
}

void CMidiConsoleViewProxy::SetDocument(CParlivento4Doc* document)
{
    if (m_document)
        MidiViewRegistry::RemoveHidden(this);
    m_document = document;
    if (m_document)
        MidiViewRegistry::AddHidden(m_document, this);
}

CMidi* CMidiConsoleViewProxy::GetMidi() const
{
    return m_document ? m_document->GetMidi() : nullptr;
}

void CMidiConsoleViewProxy::Refresh(void*, std::uint32_t code, CHint*)
{
    MidiConsoleNotify(m_document, static_cast<int>(code));
}
