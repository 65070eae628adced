#pragma once

// "Insert Event" of the MIDI views: a new event of one of the kinds a user inserts by hand, at a time of a track,
// with the values a new one starts with, in one undoable step "Insert midi event". Its values are then set in the
// event dialog, each a step of its own.

#include <cstdint>

class CMidiTrack;
class CMidiTrackEvent;
class COperationTransaction;

enum class TNewMidiEvent {
    kProgramChange, kController, kPitchBend, kChannelPressure, kKeyPressure, kText, kMarker, kSystemExclusive
};
constexpr int kNewMidiEventKinds = 8;

// The name the kind has in the insert dialog.
const char* NewMidiEventName(TNewMidiEvent kind);

// Inserts the new event at the absolute time `ticks` of `track`. A track twinned with a staff keeps the event in
// the score, where the twin plays it from: a MIDI chunk of the staff's measure at that time, in the staff's first
// voice; the event answered is then the twin's, made from the chunk. Null, with nothing recorded, for a negative
// time or one past the track's last measure, and for a track of a score that belongs to no staff (the master
// track, whose events the score makes from its signatures and tempos).
CMidiTrackEvent* InsertNewMidiEvent(COperationTransaction& transaction, CMidiTrack& track, std::int32_t ticks,
                                    TNewMidiEvent kind);
