#pragma once

#include <cstdint>

class CMidiTrack;

// What the player and the playback window need of the recorder that takes MIDI input into the model: starting and
// ending a recording, the count-in that comes before the recorded material, the input it reads, and where the
// drum keyboard's notes sound.
class IMidiRecorder {
public:
    virtual ~IMidiRecorder() = default;

    // A recording of that type (0 MIDI input, 1 drum keyboard, 2 step time) begins; the player has rewound.
    virtual void Begin(int recordType) = 0;
    // The recording ended: what was recorded goes into the model.
    virtual void End() = 0;
    virtual int GetRecordType() const = 0;
    // Ticks recorded before the range start (the count-in of a recording of that type), as a negative offset of
    // the library's times.
    virtual std::int32_t GetCountInOffset(int recordType) const = 0;
    // The library's input buffer (0 until allocated); cleared or allocated on rewind.
    virtual std::uint32_t GetInputBuffer() const = 0;
    virtual void ClearInput() = 0;
    // Reads the input records waiting in the buffer.
    virtual void ReadInput() = 0;
    // Port and channel that the drum keyboard's notes sound on.
    virtual int GetRecordPort() const = 0;
    virtual int GetRecordChannel() const = 0;
    virtual void OnTrackRemoved(CMidiTrack* track) = 0;
};
