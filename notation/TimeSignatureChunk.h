#pragma once

#include <cstdint>
#include <vector>

#include "score/Chunk.h"

class CEnfWriter;
class CSystem;

// The time signature of a run of measure columns. It stands in no measure's chunk list: every column of the run
// points to it, and it keeps the list of those columns sorted by column index; it starts in the first of them and
// is written there. The system manager of the part owns it while a column holds it.
//
// This is the part of the time signature that the column grid uses: its values, its columns, its file record.
// Drawing, palette answers and the edits with undo join it with the other notation objects.
class CTimeSignatureChunk : public CChunk {
public:
    static constexpr std::int32_t kWholeNote = 172032;

    // Common time: numerator 4, denominator 0, courtesy shown.
    explicit CTimeSignatureChunk(std::uint32_t id);
    ~CTimeSignatureChunk() override;

    // The column takes this signature and joins the list; with `sort` the list is sorted by column index.
    void AddSystem(CSystem* system, bool sort = true);
    // The column drops the signature and leaves the list.
    void RemoveSystem(CSystem* system);
    // Leaves the list without telling the column (used by a column that is being destroyed).
    void ForgetSystem(const CSystem* system);
    bool StartsIn(const CSystem* system) const { return !m_systems.empty() && m_systems.front() == system; }
    bool HasSystems() const { return !m_systems.empty(); }
    const std::vector<CSystem*>& GetSystems() const { return m_systems; }
    void SortSystems();

    // Numerator and denominator; a denominator of 0 (a symbol) reads as the numerator again.
    void GetValues(std::int32_t& numerator, std::int32_t& denominator) const;
    void SetValues(std::int32_t numerator, std::int32_t denominator, bool courtesy);
    std::int32_t GetNumerator() const { return m_numerator; }
    std::int32_t GetDenominator() const { return m_denominator; }
    bool HasCourtesy() const { return m_courtesy; }
    bool IsHidden() const override { return m_hidden; }
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    // The bar length in time units: numerator × 172032 / denominator, a whole note for a symbol.
    std::int32_t GetMeasureTicks() const;

    // The "tmsg" record: numerator, denominator, courtesy, hidden.
    bool SaveRecord(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

private:
    std::vector<CSystem*> m_systems;  // not owned
    bool m_courtesy = true;
    std::int32_t m_numerator = 4;
    std::int32_t m_denominator = 0;
    bool m_hidden = false;
};
