#pragma once

class CMidi;
class CMidiInstrument;

// The channel flags word of an instrument (the timer's 0x81: muted, pan and volume set by the user) alone, without
// the rest of its channel set-up.
void SendChannelFlags(const CMidiInstrument& instrument);
// The flags of every muted voice of the model's score staves: their instruments belong to the staves, not to the
// model's list, and so get no channel set-up of their own when playing starts.
void SendStaffVoiceMutes(const CMidi& midi);
