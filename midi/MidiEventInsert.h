#pragma once

// Undoable insertion of new channel events into a measure of a MIDI-only track: each function is one step
// "Insert midi event" that creates the event and then gives it its instrument and values through the event
// operations, so that undo and redo restore all of them. A measure twinned with a score measure gets its events
// from the score, so these functions refuse it (null).

#include <cstdint>

class CMidiChannelPressure;
class CMidiControlEvent;
class CMidiKeyPressure;
class CMidiPitchBend;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNote;
class CMidiProgramChange;
class CMidiTrackEvent;
class COperationTransaction;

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
