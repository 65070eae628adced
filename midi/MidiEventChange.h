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
// Makes the event play on the instrument of a channel 0-15, which is created when the list has none; an event
// twinned with the score changes its voice instead (channel mod 4).
bool ChangeChannel(COperationTransaction& transaction, CMidiTrackEvent* event, int channel);
// Sets the text of a text event (the same text too: deleting an event records its text this way). The text of
// an event twinned with the score changes on the score side: a lyric becomes the lyric of its vertical event, a
// text of a MIDI chunk the chunk's text, and the track name of a staff's track also names the staff.
bool ChangeText(COperationTransaction& transaction, CMidiMetaText* event, const std::string& text);
// Moves the score object of an event twinned with the score into another voice (0-3): a note's stem, a MIDI
// chunk, a controller source that is a MIDI chunk. False for an event without such a partner.
bool ChangeVoice(COperationTransaction& transaction, CMidiTrackEvent* event, int voice);
// Deletes a placed event so that undo brings it back with its instrument, values and (for a note) the length of
// its whole tie chain; the track then re-places its end of track. Runs in the step the caller has opened.
bool DeleteEventWithValues(COperationTransaction& transaction, CMidiTrackEvent* event);
