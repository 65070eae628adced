#pragma once

#include <cstdint>
#include <vector>

class CHint;
class CMidiView;
class CMidiViewBase;
class CParlivento4Doc;

// The open MIDI views of each document, and the hidden views (the playback console's proxy) that follow a
// document without drawing. The first view of a document installs the document's MIDI-view listener (the
// model's hints reach every view) and its edit hook (an edit, undo or redo anywhere, the score views included,
// marks the views' cells stale, and they rebuild; a hidden view is handed hint 0 once the edit is done); the last
// view to go removes both.
namespace MidiViewRegistry {

void Add(CMidiViewBase* view);
void Remove(CMidiViewBase* view);
// A hidden view of the document (it is told every hint, as the drawn views are).
void AddHidden(CParlivento4Doc* document, CMidiView* view);
void RemoveHidden(CMidiView* view);
std::vector<CMidiViewBase*> ViewsOf(const CParlivento4Doc* document);
std::vector<CMidiView*> HiddenViewsOf(const CParlivento4Doc* document);
// The document is closing or going away: its views let go of it (and of its model), and its listener and edit
// hook are removed. Hidden views are dropped from the list (their owner lets go of the document itself).
void DetachDocument(CParlivento4Doc* document);
// Hands a hint to every MIDI view of the document except `sender`, the hidden ones included.
void Broadcast(CParlivento4Doc* document, void* sender, std::uint32_t code, CHint* hint);

}  // namespace MidiViewRegistry
