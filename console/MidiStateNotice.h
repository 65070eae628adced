#pragma once

#include <functional>

class CParlivento4Doc;

// MIDI state hint 13: a document's playing or recording state changed. The mini console and the playback console
// listen, so that their play and record buttons follow; the document's transport commands and the player (through
// the port manager's console notice) send it.
namespace MidiStateNotice {

// The document whose state changed; null when the sender does not know it (the listener then looks at the
// document of the active view).
using Listener = std::function<void(CParlivento4Doc* document)>;

// Adds a listener and answers its key for RemoveListener.
int AddListener(Listener listener);
void RemoveListener(int key);
// Sends hint 13 to every listener.
void Send(CParlivento4Doc* document);
// Passes the player's play-state notices (code 13 of the port manager) on as hint 13 without a document.
void InstallEngineNotice();

}  // namespace MidiStateNotice
