#pragma once

// Undoable insertion of new events into a measure of a MIDI-only track: each function is one step
// "Insert midi event" that creates the event and then gives it its instrument and values through the event
// operations, so that undo and redo restore all of them. A measure twinned with a score measure gets its events
// from the score, so these functions refuse it (null), except in a transaction that records nothing.

#include <cstdint>
#include <string>
#include <vector>

class CMidiChannelPressure;
class CMidiControlEvent;
class CMidiKeyPressure;
class CMidiPitchBend;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNote;
class CMidiProgramChange;
class CMidiTrackEvent;
class CMidiInstrumentNameText;
class CMidiMetaData;
class CMidiMetaNumber;
class CMidiMetaSMPTE;
class CMidiMetaText;
class CMidiSysExEvent;
class COperationTransaction;

// Whether an insertion into the measure is refused because the measure is the twin of a score measure: it is,
// unless the transaction records nothing (the MIDI side of an edit that then rebuilds the score from MIDI).
bool RefusesTwin(const COperationTransaction& transaction, const CMidiMeasure& measure);

// Creates an event of a status at an offset of the measure with a new object id (recorded when the transaction
// records undo, else made at once) and lets the track re-place its end of track; the event, or null.
CMidiTrackEvent* CreateEventWithUndo(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                                     int status, int kind);

CMidiNote* InsertNote(COperationTransaction& transaction, CMidiMeasure* measure, CMidiInstrument* instrument,
                      std::int32_t ticks, std::int32_t length, int pitch, int velocity);
CMidiControlEvent* InsertControl(COperationTransaction& transaction, CMidiMeasure* measure,
                                 CMidiInstrument* instrument, std::int32_t ticks, int controller, int value);
CMidiChannelPressure* InsertPressure(COperationTransaction& transaction, CMidiMeasure* measure,
                                     CMidiInstrument* instrument, std::int32_t ticks, int pressure);
CMidiKeyPressure* InsertKeyPressure(COperationTransaction& transaction, CMidiMeasure* measure,
                                    CMidiInstrument* instrument, std::int32_t ticks, int key, int pressure);
CMidiPitchBend* InsertBend(COperationTransaction& transaction, CMidiMeasure* measure, CMidiInstrument* instrument,
                           std::int32_t ticks, int bend);
// A program change that follows its instrument, with the instrument's program.
CMidiProgramChange* InsertProgramChange(COperationTransaction& transaction, CMidiMeasure* measure,
                                        CMidiInstrument* instrument, std::int32_t ticks);

// Meta and system-exclusive events, made the same way: the event, then its value.

// A text event of a text kind (0x01-0x09); null for another kind. An instrument name is left unbound.
CMidiMetaText* InsertMetaText(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                              int kind, const std::string& text);
// An instrument name (0x04) bound to an instrument (null: unbound, with the text as its own).
CMidiInstrumentNameText* InsertInstrumentName(COperationTransaction& transaction, CMidiMeasure* measure,
                                              std::int32_t ticks, CMidiInstrument* instrument,
                                              const std::string& text);
// A sequence number (0x00), channel prefix (0x20) or port prefix (0x21); null for another kind.
CMidiMetaNumber* InsertMetaNumber(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                                  int kind, int number);
// An SMPTE offset: hours, minutes, seconds, frames in `time` from the high byte down, and fractional frames.
CMidiMetaSMPTE* InsertSMPTE(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                            std::uint32_t time, int fraction);
// A meta event that keeps raw data (sequencer-specific 0x7F and any kind no other class serves); null for a kind
// that another class serves.
CMidiMetaData* InsertMetaData(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                              int kind, const std::vector<std::uint8_t>& bytes);
// A system-exclusive message (status 0xF0) with its data bytes.
CMidiSysExEvent* InsertSysEx(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                             const std::vector<std::uint8_t>& bytes);
// A system common or real-time message carried in an 0xF7 packet: its message type and the data after it.
CMidiSysExEvent* InsertSystemMessage(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                                     int messageType, const std::vector<std::uint8_t>& bytes);

// Copies, used by paste and by copying events: a new event like `source` (the same instrument and values) at an
// offset of another measure, in one step. Null for an event that is not copied (the end of track and the time
// signature, which belongs to the system) and for a measure that is refused as above.
CMidiTrackEvent* InsertEventCopy(COperationTransaction& transaction, const CMidiTrackEvent& source,
                                 CMidiMeasure* measure, std::int32_t ticks);
// The same on another instrument (a channel event's, or the one an instrument name names): a copy into another
// document plays on that document's instrument.
CMidiTrackEvent* InsertEventCopyOn(COperationTransaction& transaction, const CMidiTrackEvent& source,
                                   CMidiMeasure* measure, std::int32_t ticks, CMidiInstrument* instrument);
// A copy of a note with another length (played ticks of the whole tie chain).
CMidiNote* InsertCopyAt(COperationTransaction& transaction, const CMidiNote& note, CMidiMeasure* measure,
                        std::int32_t ticks, std::int32_t length);
