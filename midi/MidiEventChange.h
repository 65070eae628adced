#pragma once

// Undoable changes of the instrument, channel and text of single events of a MIDI-only track. Each function adds
// its operation to the step that the caller has opened. An event twinned with a score object takes these values
// from the score, so these functions refuse it (false).

#include <string>

class CMidiInstrument;
class CMidiMetaText;
class CMidiTrackEvent;
class COperationTransaction;

// Gives the event another instrument (null: none). True without change when it already plays on it; false for an
// event that plays on no instrument (a meta or system event).
bool ChangeInstrument(COperationTransaction& transaction, CMidiTrackEvent* event, CMidiInstrument* instrument);
// Makes the event play on the instrument of a channel 0-15, which is created when the list has none.
bool ChangeChannel(COperationTransaction& transaction, CMidiTrackEvent* event, int channel);
// Sets the text of a text event (the same text too: deleting an event records its text this way).
bool ChangeText(COperationTransaction& transaction, CMidiMetaText* event, const std::string& text);
// Deletes a placed event so that undo brings it back with its instrument, values and (for a note) the length of
// its whole tie chain; the track then re-places its end of track. Runs in the step the caller has opened.
bool DeleteEventWithValues(COperationTransaction& transaction, CMidiTrackEvent* event);
