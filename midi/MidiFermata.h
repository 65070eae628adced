#pragma once

#include <cstdint>
#include <vector>

#include "midi/MidiNoteGroup.h"

class CMidiTempo;
class IFermataSource;

// The twin of a fermata on a stem or rest: holds the music back for the length of the chunk with two tempo
// events of its own on the master track of the chunk's system, one at the chunk's start with the slowed tempo and
// one at its end that restores the tempo in force (or the tempo of a slower fermata that is still holding). It
// lists the MIDI notes of the chunk's note heads. Owned by the chunk's score side; the chunk (not owned) answers
// IFermataSource.
class CMidiFermata : public CMidiNoteGroup {
public:
    static constexpr int kKind = 1;

    explicit CMidiFermata(std::int32_t id);
    ~CMidiFermata() override;

    // Links the chunk (null detaches) and registers with its measures.
    void SetChunk(IFermataSource* chunk);
    IFermataSource* GetChunk() const { return m_chunk; }
    CMidiTempo* GetStartEvent() const { return m_startEvent; }
    CMidiTempo* GetEndEvent() const { return m_endEvent; }

    // The chunk's MIDI measure and, when different, the master-track measure of its system.
    void GetMeasures(std::vector<CMidiMeasure*>& measures) const override;
    // Registers with its measures, then lists the MIDI notes of the chunk's note heads.
    void RegisterWithMeasures() override;
    void OnEventDeleted(CMidiTrackEvent* event) override;
    // The measure passed in is not used: the fermata places both its events.
    void Render(CMidiMeasure& measure) override;
    // Marks the chunk's MIDI measure for rebuilding.
    void MarkMeasures() override;
    void OnMeasureChanged(CMidiMeasure* measure) override;
    // The chunk's absolute start tick.
    std::int32_t GetStartTime() const override;
    // The absolute ticks the fermata holds, [start, end), and its tempo in beats per minute (at least 1); false
    // when it does not slow anything down.
    bool GetSpan(std::int32_t& start, std::int32_t& end) const;
    std::int32_t GetFermataBpm() const;

private:
    // The tempo in force at the tick from events not made by fermatas; the default tempo when none.
    std::int64_t TempoAt(std::int32_t tick) const;
    // Places the group's event `own` at the tick (a tick equal to a measure's end belongs to that measure with
    // `atEnd`); answers the event that stands there for it: its own, or the event of another group at the tick.
    CMidiTempo* PlaceTempo(std::int32_t tick, bool atEnd, CMidiTempo*& own);
    void DeleteEvent(CMidiTempo*& event);
    void DeleteEvents();

    IFermataSource* m_chunk = nullptr;  // not owned
    CMidiTempo* m_startEvent = nullptr;  // not owned: its measure owns it
    CMidiTempo* m_endEvent = nullptr;    // not owned: its measure owns it
    bool m_deleting = false;
};
