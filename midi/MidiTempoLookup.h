#pragma once

#include <cstdint>
#include <functional>

class CMidiPart;
class CMidiTempo;
class CMidiTrack;

// Lookups of the tempo groups on a part's master track.

// The largest tempo a standard MIDI file holds: three bytes of microseconds per quarter note.
constexpr std::int64_t kMaxTempoMicroseconds = 0xFFFFFF;

// The last tempo event of the master track that starts at or before the absolute tick and is not skipped; null
// when none.
CMidiTempo* FindTempoAtOrBefore(const CMidiTrack& master, std::int32_t tick,
                                const std::function<bool(const CMidiTempo&)>& skip);
// The microseconds per quarter of the document's default tempo event (500000 when the part has none).
std::int32_t DefaultTempoMicroseconds(const CMidiPart& part);
// Sets the raw tempo held in 1..kMaxTempoMicroseconds, so that it survives a file.
void SetTempoMicroseconds(CMidiTempo& tempo, std::int64_t microseconds);
// Beats per minute of a raw tempo (60000000 / microseconds; 0 for 0 or below).
std::int32_t TempoBpm(std::int64_t microseconds);
