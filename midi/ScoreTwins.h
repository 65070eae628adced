#pragma once

#include <cstdint>

// What the MIDI model asks of the score objects it is twinned with. The score tree implements these on its
// classes; the MIDI side finds them through the twin link (dynamic_cast of the partner), so a MIDI-only model
// needs no score at all.

// A measure column of the score (the twin of a MIDI system).
class IScoreColumnTwin {
public:
    virtual ~IScoreColumnTwin() = default;
    // The longest written length among the column's measures, in score time units (a quarter is 43008).
    virtual std::int64_t GetWrittenLength() const = 0;
};

// A part of the score (the twin of a MIDI part).
class IScorePartTwin {
public:
    virtual ~IScorePartTwin() = default;
    virtual bool HasSystemManager() const = 0;
    // The staves that have MIDI tracks (ossia staves have none).
    virtual int GetNonOssiaStaffCount() const = 0;
};
