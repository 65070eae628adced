#pragma once

#include <cstdint>

// The playback and recording options, kept in the application's settings set (saved in the profile like every
// setting). Without a settings store each getter gives the item's default.

bool GetEchoOption();                 // 1429: echo recorded input to the output devices
void SetEchoOption(bool on);
bool GetExternalTimerOption();        // 1430: recording timed by external MIDI clock messages
void SetExternalTimerOption(bool on);
bool GetRecordMetronomeOption();      // 1431: metronome ticks during recording
void SetRecordMetronomeOption(bool on);
bool GetMetronomeVoice1On();          // 1432
void SetMetronomeVoice1On(bool on);
bool GetMetronomeVoice2On();          // 1433
void SetMetronomeVoice2On(bool on);
// Notes and velocities read as 0-127 whatever the store holds; the channel as 0-15; the port as not negative.
int GetMetronomeVoice1Note();         // 1434
void SetMetronomeVoice1Note(int note);
int GetMetronomeVoice2Note();         // 1435
void SetMetronomeVoice2Note(int note);
int GetMetronomeVoice1Velocity();     // 1436
void SetMetronomeVoice1Velocity(int velocity);
int GetMetronomeVoice2Velocity();     // 1437
void SetMetronomeVoice2Velocity(int velocity);
int GetMetronomePort();               // 1438
void SetMetronomePort(int port);
int GetMetronomeChannel();            // 1439
void SetMetronomeChannel(int channel);
bool GetSynchroStartOption();         // 1440: recording starts with the first external message
void SetSynchroStartOption(bool on);
void SetCountInMeasures(int measures);  // 1441

// Bit 0 the external timer; bits 1 and 2 the metronome voices, only while the recording metronome is on.
std::uint32_t GetTimerOptionFlags();
// Count-in measures before a recording of the given type: 0 for step time (type 2) and with synchro start,
// else setting 1441 (not below 0).
int GetCountInMeasures(int recordType);
// The display colour of a MIDI channel (user preferences 1284 + channel modulo 16), as 0x00BBGGRR.
std::uint32_t GetMidiChannelColor(int channel);
