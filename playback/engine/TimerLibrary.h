#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "playback/engine/TimerTypes.h"

class CMidiTimer;
class IMidiDeviceSystem;
class ITimerClock;
class QObject;

// The MIDI timer library: the calls through which the playback engine times, sends and records MIDI. Until a
// library is loaded (and after it is unloaded) every call does nothing and returns 0, except IsBufFull, which
// reports a full buffer so that nothing is put.

// Loads the library over the machine's devices: port 0 the built-in synthesizer with the SoundFont found on the
// machine, then the ALSA sequencer's ports, with a clock thread. Without the SoundFont it shows message 44178
// naming the file and the program runs without MIDI (false). Devices that are missing (no sequencer, no audio
// output) do not stop it: GetTimerLibraryStatus says so. `window` receives the messages.
bool LoadTimerLibrary(QObject* window);
// The same with a SoundFont path of the caller's (empty: look for it).
bool LoadTimerLibrary(QObject* window, const std::string& soundFontPath);
// Loads the library over given devices and clock. Without the clock thread nothing moves until
// ProcessTimerLibrary runs (tests and renderers step a manual clock).
bool LoadTimerLibrary(QObject* window, std::unique_ptr<IMidiDeviceSystem> devices,
                      std::unique_ptr<ITimerClock> clock, bool clockThread);
// BeforeFreeDll, then the library is freed.
void UnloadTimerLibrary();
bool IsTimerLibraryLoaded();
// What is missing among the devices, said once at start-up; empty when all is there or nothing is loaded.
std::string GetTimerLibraryStatus();
// The devices of the loaded library; null when none is loaded.
IMidiDeviceSystem* GetTimerLibraryDevices();
// Plays what is due by the clock now (for a library loaded without its clock thread).
void ProcessTimerLibrary();
// The timer of the loaded library (tests look at its position and state); null when none is loaded.
CMidiTimer* GetLoadedTimer();

// The library's calls. Handles of windows are the QObjects that receive the messages.
int InitializeDll(QObject* window);
void BeforeFreeDll();
int SetTimerData(int kind, int measureMs, int beatMs, int reserved, std::int32_t startTick, QObject* window,
                 TimerBufferHandle output, std::uint32_t optionFlags, std::uint32_t outputPortMask);
int StartTimer(int kind, int measureMs, int beatMs, int reserved, std::int32_t startTick, QObject* window,
               TimerBufferHandle output, std::uint32_t optionFlags, std::uint32_t outputPortMask);
int StopTimer();
int DisableSound();
int StopRecord();
int EnableSound(std::uint32_t outputPortMask);
int MidiMessage(std::uint32_t word, std::uint32_t outputPortMask);
int GoToTime(std::int32_t tick, QObject* window, TimerBufferHandle output, int reserved);
int StartRecord(int kind, QObject* window, TimerBufferHandle output, TimerBufferHandle input, std::int32_t startTick,
                std::int32_t endTick, int synchroStart, std::uint32_t inputDeviceMask);
int StartEcho(std::uint32_t inputPortMask, std::uint32_t outputPortMask);
int StopEcho();
TimerBufferHandle AllocCircularBuffer(int size);
int ClearCircularBuffer(TimerBufferHandle buffer);
int FreeCircularBuffer(TimerBufferHandle buffer);
int IsBufFull(TimerBufferHandle buffer);
std::int32_t GetLastPutTime(TimerBufferHandle buffer);
int PutEvent(TimerBufferHandle buffer, const TTimerEvent& record);
// Fills time and word (and the rest) of the oldest record; non-zero while a record was read.
int GetEvent(TimerBufferHandle buffer, TTimerEvent& record);
int CBufSetDir(TimerBufferHandle buffer, int direction);
int SetPending_WM_PERIOD(TimerBufferHandle buffer, int reserved);
int SetPending_WM_TAKENEVENT(TimerBufferHandle buffer, int reserved);
int SetPending_WM_INPUTEVENT(TimerBufferHandle buffer, int reserved);
