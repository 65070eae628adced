#pragma once

// A score's MIDI twin written as a MIDI file, for tests that compare twins byte for byte.
#include <cstddef>
#include <string>

#include "midi/Midi.h"
#include "midi/MidiFileWriter.h"

namespace testsupport {

// The twin's MIDI file as bytes; empty when there is no twin or it could not be written.
inline std::string TwinBytes(CMidi* midi)
{
    if (!midi)
        return {};
    CMidiFileWriter writer(midi);
    if (!writer.WriteToBuffer(false))
        return {};
    return std::string(reinterpret_cast<const char*>(writer.GetData()), static_cast<std::size_t>(writer.GetSize()));
}

}  // namespace testsupport
