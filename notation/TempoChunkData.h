#pragma once

#include <cstdint>

#include "notation/LongChunkData.h"

class COperationTransaction;

// The data object of a tempo change line: where its word and dashed line stand (a vertical position word) and
// the tempo at its start and end in percent of the tempo in force. The line's kinds (Accelerando) add the word
// and the pieces. Held by its staff's list of spanning objects.
class CTempoChunkData : public CLongChunkData {
public:
    // Four spaces above the top line of the own staff.
    static constexpr std::int32_t kDefaultBasePitch = 0x8801000;

    CTempoChunkData(std::uint32_t tag, std::uint32_t id);

    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return m_basePitch; }
    void SetBasePitch(std::int32_t word) override { m_basePitch = word; }

    std::int32_t GetBeginValue() const { return m_beginValue; }
    std::int32_t GetEndValue() const { return m_endValue; }
    // Store the value (the played tempo follows when the staff's MIDI is next rendered).
    void SetBeginValue(std::int32_t value) { m_beginValue = value; }
    void SetEndValue(std::int32_t value) { m_endValue = value; }
    // Step "Accelerando/descelerando properties" with one COpAccelBeginEndValues.
    void SetBeginEndValues(COperationTransaction& transaction, std::int32_t begin, std::int32_t end);

private:
    std::int32_t m_basePitch = kDefaultBasePitch;
    std::int32_t m_beginValue = 0;
    std::int32_t m_endValue = 0;
};
