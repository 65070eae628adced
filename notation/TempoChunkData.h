#pragma once

#include <cstdint>
#include <vector>

#include "midi/PerformanceTwins.h"
#include "notation/LongChunkData.h"
#include "notation/MemberList.h"

class COperationTransaction;
class CVerticalEventChunk;

// The data object of a tempo change line: where its word and dashed line stand (a vertical position word), the
// tempo at its start and end in percent of the tempo in force, and the vertical events between its markers that
// it acts on (not owned; each event knows the line and leaves it when it goes). The line's kinds (Accelerando)
// add the word and the pieces. Held by its staff's list of spanning objects.
class CTempoChunkData : public CLongChunkData, public ITempoSpanTwin {
public:
    // Four spaces above the top line of the own staff.
    static constexpr std::int32_t kDefaultBasePitch = 0x8801000;

    CTempoChunkData(std::uint32_t tag, std::uint32_t id);
    // Lets go of its events.
    ~CTempoChunkData() override;

    // The pieces, then the events between the markers.
    void BuildSegments(std::atomic<std::uint32_t>* counter) override;
    // Every vertical event between the markers joins the line (the previous ones leave it first).
    void RecollectMembers() override;
    void SetMembersMarked(bool marked) override;
    // The event side of the member list: CVerticalEventChunk::AddTempoLine and RemoveTempoLine call these.
    void AddObject(CVerticalEventChunk* event) { m_events.Add(event); }
    void RemoveObject(CVerticalEventChunk* event) { m_events.Remove(event); }
    const TArenaVector<CVerticalEventChunk*>& GetEvents() const { return m_events.Get(); }
    CVerticalEventChunk* GetFirstEvent() const { return m_events.First(); }
    CVerticalEventChunk* GetLastEvent() const { return m_events.Last(); }

    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return m_basePitch; }
    void SetBasePitch(std::int32_t word) override { m_basePitch = word; }

    std::int32_t GetBeginValue() const { return m_beginValue; }
    std::int32_t GetEndValue() const { return m_endValue; }
    // Store the value (the played tempo follows when the staff's MIDI is next rendered).
    void SetBeginValue(std::int32_t value) { m_beginValue = value; }
    void SetEndValue(std::int32_t value) { m_endValue = value; }
    // What the line's MIDI group reads: the percentages, and the absolute MIDI ticks of the first event and of
    // the end of the last one (0 without a MIDI twin).
    int GetBeginPercent() const override { return m_beginValue; }
    int GetEndPercent() const override { return m_endValue; }
    std::int32_t GetBeginTick() const override;
    std::int32_t GetEndTick() const override;
    // Step "Accelerando/descelerando properties" with one COpAccelBeginEndValues.
    void SetBeginEndValues(COperationTransaction& transaction, std::int32_t begin, std::int32_t end);

private:
    void ClearEvents();

    TMemberList<CVerticalEventChunk> m_events;
    std::int32_t m_basePitch = kDefaultBasePitch;
    std::int32_t m_beginValue = 0;
    std::int32_t m_endValue = 0;
};
