#pragma once

class CChildFrame;
class CMidiPart;
class CMidiTrack;
class CMultiExtDocTemplate;
class CParlivento4Doc;
class QWidget;
namespace platform {
class Document;
struct CmdUI;
}  // namespace platform

// The frames of the MIDI views and the document's ways to them.
namespace MidiViewFrames {

// A frame holding a new overview of the document's MIDI model (the MIDI template's frame, and the frame a score
// document opens for its twin). The overview points at the model's first part; when the application was asked
// to convert the next opened MIDI file, the conversion command is posted.
CChildFrame* MakeFrame(CMultiExtDocTemplate& docTemplate, platform::Document& document);
// True while a score document's template is to make a MIDI view frame instead of a score frame.
bool IsFramePending();
// Opens a view of `kind` for the document in a new frame, pointed at the part or the track; only the overview
// (kind 2) has a view: null for the others.
QWidget* OpenMidiView(CParlivento4Doc& document, int kind, CMidiPart* part, CMidiTrack* track);
// Installs the document's hook that opens MIDI views.
void InstallHooks();

// The document commands of the MIDI views: the new-view commands and the conversion of MIDI into notation.
bool OnDocumentCommand(CParlivento4Doc& document, unsigned id);
bool OnUpdateDocumentCommand(CParlivento4Doc& document, unsigned id, platform::CmdUI& ui);

}  // namespace MidiViewFrames
