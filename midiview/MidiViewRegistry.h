#pragma once

#include <cstdint>
#include <vector>

class CHint;
class CMidiViewBase;
class CParlivento4Doc;

// The open MIDI views of each document. The first view of a document installs the document's MIDI-view listener
// (the model's hints reach every view) and its edit hook (an edit, undo or redo anywhere, the score views
// included, marks the views' cells stale, and they rebuild); the last view to go removes both.
namespace MidiViewRegistry {

void Add(CMidiViewBase* view);
void Remove(CMidiViewBase* view);
std::vector<CMidiViewBase*> ViewsOf(const CParlivento4Doc* document);
// The document is closing or going away: its views let go of it (and of its model), and its listener and edit
// hook are removed.
void DetachDocument(CParlivento4Doc* document);
// Hands a hint to every MIDI view of the document except `sender`.
void Broadcast(CParlivento4Doc* document, void* sender, std::uint32_t code, CHint* hint);

}  // namespace MidiViewRegistry
