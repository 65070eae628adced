// The document commands that lead to the MIDI views (the new-view commands) and from them to notation (the
// conversion of the MIDI model into a new score).

#include <QApplication>

#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/convert/MidiToScoreSession.h"
#include "midiview/Midi2ScoreDialog.h"
#include "midiview/MidiNewView.h"
#include "midiview/MidiViewFrames.h"
#include "platform/CommandTarget.h"
#include "shell/MainFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"

namespace {

enum : unsigned {
    kConvertMidiToEnf = 32890,
    kOpenPianoRoll = 33131,
    kOpenEventList = 33132,
    kOpenOverview = 33133,
    kOpenKaraoke = 33134,
    kNewView = 22411,
};

QWidget* DialogParent()
{
    CParlivento4App* app = GetApp();
    return app ? static_cast<QWidget*>(app->GetMainFrame()) : nullptr;
}

// The chooser with `kind` preset; on OK the chosen view opens.
void ChooseAndOpen(CParlivento4Doc& document, int kind)
{
    CMidiNewView chooser(document, kind, DialogParent());
    if (chooser.exec() != QDialog::Accepted)
        return;
    document.OpenMidiView(chooser.GetViewKind(), nullptr, chooser.GetChosenItem());
}

void ConvertMidiToEnf(CParlivento4Doc& document)
{
    CMidi* midi = document.GetMidi();
    CParlivento4App* app = GetApp();
    if (midi == nullptr || app == nullptr)
        return;
    if (midi->IsRecording())
        midi->StopPlayback();
    CMidi2ScoreDialog dialog(*midi, DialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The session converts a prepared copy: the user's MIDI model stays as it is.
    CMidiToScoreSession session(*midi, dialog.GetOptions());
    if (!session.IsReady())
        return;
    CMultiExtDocTemplate* scores = app->GetTemplateByMask(1);
    if (scores == nullptr)
        return;
    app->SetFlags(CParlivento4App::kFlagConvertMidi);
    scores->OpenDocumentFile("", true);
    app->ClearFlags(CParlivento4App::kFlagConvertMidi);
}

}  // namespace

namespace MidiViewFrames {

bool OnDocumentCommand(CParlivento4Doc& document, unsigned id)
{
    switch (id) {
    case kConvertMidiToEnf:
        ConvertMidiToEnf(document);
        return true;
    case kOpenOverview: {
        // The overview needs the model: a deferred twin is built here, not for the other commands that pass.
        CMidi* midi = document.GetMidi();
        if (midi == nullptr || midi->GetPartCount() == 0)
            return true;
        if (midi->GetPartCount() == 1)
            document.OpenMidiView(CMidiNewView::kOverview, midi->GetPart(0), nullptr);
        else
            ChooseAndOpen(document, CMidiNewView::kOverview);
        return true;
    }
    case kNewView:
        ChooseAndOpen(document, CMidiNewView::kOverview);
        return true;
    default:
        return false;
    }
}

bool OnUpdateDocumentCommand(CParlivento4Doc& document, unsigned id, platform::CmdUI& ui)
{
    // A deferred twin counts as the model it will be; the commands' state does not build it.
    const bool model = document.GetBuiltMidi() != nullptr || document.IsTwinDeferred();
    switch (id) {
    case kConvertMidiToEnf:
        // Only a model of its own: the twin of the document's score is that score already.
        ui.enabled = model && document.GetTwinScore() == nullptr;
        return true;
    case kOpenOverview:
    case kNewView:
        ui.enabled = model;
        return true;
    case kOpenPianoRoll:
    case kOpenEventList:
    case kOpenKaraoke:
        // This program has no view of these kinds.
        ui.enabled = false;
        return true;
    default:
        return false;
    }
}

}  // namespace MidiViewFrames
