/*
 * Creates the frames that show a MIDI overview and installs the document's hook for opening them.
 * OpenMidiView can't pass the part and track through CreateNewFrame, so it leaves them in the
 * shared g_pending, which MakeFrame reads and where it puts the view it made. OpenMidiView returns
 * that view, so MakeFrame has to run within the CreateNewFrame call.
 */
#include "midiview/MidiViewFrames.h"

#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midiview/MidiOverView.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"

namespace {

constexpr unsigned kConvertMidiToEnf = 32890;
constexpr int kOverviewKind = 2;

// The part and track the next frame's view is pointed at, and whether a MIDI view frame is asked for.
struct TPendingView {
    bool pending = false;
    CMidiPart* part = nullptr;    // not owned
    CMidiTrack* track = nullptr;  // not owned
    CMidiOverView* made = nullptr;
};

TPendingView g_pending;

}  // namespace

namespace MidiViewFrames {

CChildFrame* MakeFrame(CMultiExtDocTemplate& docTemplate, platform::Document& document)
{
    auto* midiDocument = dynamic_cast<CParlivento4Doc*>(&document);
    auto* frame = new CChildFrame(docTemplate, document, kOverviewKind);
    auto* view = new CMidiOverView(midiDocument);
    frame->setWidget(view);
    view->OnInitialUpdate();
    // Both are null when the frame isn't made through OpenMidiView.
    AttachMidiView(*view, g_pending.part, g_pending.track);
    g_pending.made = view;
    CParlivento4App* app = GetApp();
    if (app && (app->GetFlags() & CParlivento4App::kFlagConvertOnView)) {
        // The file was opened for a conversion into notation: it runs once the view stands.
        app->ClearFlags(CParlivento4App::kFlagConvertOnView);
        if (CMainFrame* main = app->GetMainFrame())
            main->PostCommand(kConvertMidiToEnf);
    }
    return frame;
}

bool IsFramePending()
{
    return g_pending.pending;
}

QWidget* OpenMidiView(CParlivento4Doc& document, int kind, CMidiPart* part, CMidiTrack* track)
{
    CParlivento4App* app = GetApp();
    if (kind != kOverviewKind || app == nullptr || document.GetMidi() == nullptr)
        return nullptr;
    for (const auto& docTemplate : app->GetTemplates()) {
        for (const auto& each : docTemplate->GetDocuments()) {
            if (each.get() != &document)
                continue;
            // The null last field drops a view left by an earlier frame, which would otherwise be
            // returned if no new one were made.
            g_pending = {true, part, track, nullptr};
            docTemplate->CreateNewFrame(document);
            CMidiOverView* view = g_pending.made;
            // Ends the pending state and keeps the next frame from inheriting this part and track.
            g_pending = {};
            return view;
        }
    }
    return nullptr;
}

void InstallHooks()
{
    CParlivento4Doc::GetMidiWindowHooks().openMidiView = OpenMidiView;
}

}  // namespace MidiViewFrames
