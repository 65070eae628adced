#pragma once

// The MIDI timer of a test over devices without hardware: one output "Synth" and one input "In 0", on a manual
// clock that only the test moves, with a fresh port manager playing on port 0.

#include <memory>
#include <string>
#include <vector>

#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/NullMidiSystem.h"
#include "playback/engine/TimerClock.h"
#include "playback/engine/TimerLibrary.h"

namespace testsupport {

// False when the timer did not load; the clock and devices handed back belong to the timer library.
inline bool LoadNullMidiRig(CManualTimerClock*& clock, CNullMidiSystem*& devices)
{
    CMidiPlayer::Install();
    auto ownClock = std::make_unique<CManualTimerClock>();
    clock = ownClock.get();
    auto ownDevices = std::make_unique<CNullMidiSystem>(*ownClock, std::vector<std::string>{"Synth"},
                                                        std::vector<std::string>{"In 0"});
    devices = ownDevices.get();
    if (!LoadTimerLibrary(GetMidiPlayback(), std::move(ownDevices), std::move(ownClock), false))
        return false;
    DeleteMidiPortManager();
    GetMidiPortManager()->SetOutputPortMask(1);
    return true;
}

}  // namespace testsupport
