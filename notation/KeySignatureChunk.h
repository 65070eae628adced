#pragma once

#include <cstdint>
#include <vector>

#include "score/Chunk.h"

class CMeasure;

// A key signature and the measures it applies to, the first being where it starts. This is the part of the
// signature that the measures use; drawing, its record body and its edits come with the other notation objects.
// It is not in any chunk list: its measures keep it, and the last measure that leaves it deletes it.
class CKeySignatureChunk : public CMeasureChunk {
public:
    static constexpr std::uint8_t kSharps = 0x80;
    static constexpr std::uint8_t kFlats = 0x20;

    explicit CKeySignatureChunk(std::uint32_t id);
    ~CKeySignatureChunk() override;

    // Sets the measure's key signature to this one and appends the measure.
    void AddMeasure(CMeasure* measure);
    // Clears the measure's key signature and unregisters it. With `deleteWhenEmpty`, a signature left without
    // measures goes away: it is appended to `removed` when one is given (its holder then deletes it), otherwise
    // deleted at once. Answers true when the signature went away.
    bool RemoveMeasure(CMeasure* measure, bool deleteWhenEmpty, CScoreObjectList* removed);
    // Unregisters the measure without touching the measure (a measure being destroyed).
    void ForgetMeasure(const CMeasure* measure);
    bool StartsIn(const CMeasure* measure) const { return !m_measures.empty() && m_measures.front() == measure; }
    CMeasure* GetStartMeasure() const { return m_measures.empty() ? nullptr : m_measures.front(); }
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }

    void SetValues(std::uint8_t count, std::uint8_t mode, std::uint8_t flag);
    std::uint8_t GetCount() const { return m_count; }
    std::uint8_t GetMode() const { return m_mode; }

private:
    std::vector<CMeasure*> m_measures;  // not owned
    std::uint8_t m_mode = kSharps;
    std::uint8_t m_count = 0;
    std::uint8_t m_flag = 0;
};
