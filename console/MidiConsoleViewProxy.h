#pragma once

#include "midiview/MidiView.h"

class CParlivento4Doc;

// The playback console's hidden view of its document: it stands among the document's MIDI views, so that every
// hint the document sends them reaches the console too. It draws nothing. The console owns it.
class CMidiConsoleViewProxy : public CMidiView {
public:
    CMidiConsoleViewProxy() = default;
    ~CMidiConsoleViewProxy() override;
    CMidiConsoleViewProxy(const CMidiConsoleViewProxy&) = delete;
    CMidiConsoleViewProxy& operator=(const CMidiConsoleViewProxy&) = delete;

    // Leaves the old document's views and joins those of `document` (none for null).
    void SetDocument(CParlivento4Doc* document);
    CParlivento4Doc* GetDocument() const { return m_document; }

    CMidi* GetMidi() const override;
    // Hands the hint to the console.
    void Refresh(void* sender, std::uint32_t code, CHint* hint) override;

private:
    CParlivento4Doc* m_document = nullptr;  // not owned
};
