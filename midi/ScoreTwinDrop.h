#pragma once

class CMidiSyncObject;

// A MIDI object whose score twin is going away goes with it: a part leaves its model, a system and a track their
// part, a measure its track, an event that stands in a measure its measure. Objects owned elsewhere (groups, which
// their score objects own, and events in no measure) are left alone.
void DropOrphanedMidiTwin(CMidiSyncObject* twin);
