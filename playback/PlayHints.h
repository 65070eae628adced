#pragma once

#include <cstdint>
#include <vector>

#include "midi/Hint.h"

class CMidi;
class CMidiPart;
class CMidiTrackEvent;

// A note that starts (on) or stops sounding during playback, for the views to light or unlight it. `event` is the
// note-on (also for a note-off); `index` the message index the position had.
class CPlayHighlight : public CHint {
public:
    CPlayHighlight(CMidiTrackEvent* event, int index, bool on);
    CMidiTrackEvent* GetEvent() const { return m_event; }
    int GetIndex() const { return m_index; }
    bool IsOn() const { return m_on; }

private:
    CMidiTrackEvent* m_event;  // not owned
    int m_index;
    bool m_on;
};

// Where playback stands: the model, a copy of the part positions (part time; -1 none, -2 ended), the linear time,
// whether it still runs (0 in the last hint after a stop), the shuttle mode and the walking direction.
class CPlayTimeHint : public CHint {
public:
    CPlayTimeHint(CMidi* midi, std::vector<std::int32_t> positions, std::int32_t linearTime, bool running,
                  bool shuttle, bool forward);
    CMidi* GetMidi() const { return m_midi; }
    // The copied position of that part; -1 for no part or a part of another model.
    std::int32_t GetTrackPosition(const CMidiPart* part) const;
    const std::vector<std::int32_t>& GetPositions() const { return m_positions; }
    std::int32_t GetLinearTime() const { return m_linearTime; }
    bool IsRunning() const { return m_running; }
    bool IsShuttle() const { return m_shuttle; }
    bool IsForward() const { return m_forward; }

private:
    CMidi* m_midi;  // not owned
    std::vector<std::int32_t> m_positions;
    std::int32_t m_linearTime;
    bool m_running;
    bool m_shuttle;
    bool m_forward;
};
