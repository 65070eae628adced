// The score document's closing and what it asks of the windows around it: the main frame's palettes, the playback
// console and the MIDI views.
#include "shell/Parlivento4Doc.h"

#include "midi/Hint.h"
#include "midi/Midi.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"

CParlivento4Doc::MidiWindowHooks& CParlivento4Doc::GetMidiWindowHooks()
{
    // Built at the first call and shared by every document, so a hook installed once serves them
    // all.
    static MidiWindowHooks hooks;
    return hooks;
}

void CParlivento4Doc::OnCloseDocument()
{
    const MidiWindowHooks& hooks = GetMidiWindowHooks();
    if (m_midi) {
        if (m_midi->IsRecording() && hooks.stopRecording)
            hooks.stopRecording(*this);
        else
            m_midi->StopPlayback();
        // Follows the stop, so the player is no longer running when the position is set, and
        // precedes the update, so views that read the position find the new one.
        m_midi->SetCurrentPosition(-1);
        UpdateMidiViews(nullptr, CHint::kRewound, nullptr);
    }
    // Outside the model check: the hook also runs for a document whose m_midi is null and must
    // allow for that.
    if (hooks.detachConsoleView)
        hooks.detachConsoleView(*this);
}

QWidget* CParlivento4Doc::OpenMidiView(int kind, CMidiPart* part, CMidiTrack* track)
{
    const MidiWindowHooks& hooks = GetMidiWindowHooks();
    return hooks.openMidiView ? hooks.openMidiView(*this, kind, part, track) : nullptr;
}

void CParlivento4Doc::PlacePalettes(bool resetTools)
{
    CParlivento4App* app = GetApp();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    // Without an application or main frame, documents still open; there are just no palettes to
    // place.
    if (frame == nullptr)
        return;
    frame->ApplyPalettePlacement();
    if (resetTools)
        frame->OnResetToolsAndPalettes();
}
