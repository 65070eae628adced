#pragma once

#include <cstdint>
#include <vector>

#include "score/Chunk.h"

class CEnfWriter;
class CSystem;

// The time signature of a run of measure columns. It stands in no measure's chunk list: every column of the run
// points to it, and it keeps the list of those columns sorted by column index; it starts in the first of them and
// is written there. It gives the bar length that the measures' event timing uses, its drawing and palette
// answers. The system manager of the part owns it while a column holds it.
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
    // Stores the values; false, and nothing changed, for a numerator below 1 or a negative denominator (a bar of
    // no length, or a division by zero for the beat of a symbol).
    bool SetValues(std::int32_t numerator, std::int32_t denominator, bool courtesy);
    static bool AreValid(std::int32_t numerator, std::int32_t denominator) { return numerator >= 1 && denominator >= 0; }
    // The values of a fixed time-signature tool (common time to 6/8); false for another tool.
    static bool ValuesOfTool(std::int32_t tool, std::int32_t& numerator, std::int32_t& denominator);
    std::int32_t GetNumerator() const { return m_numerator; }
    std::int32_t GetDenominator() const { return m_denominator; }
    bool HasCourtesy() const { return m_courtesy; }
    bool IsHidden() const override { return m_hidden; }
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    // The bar length in time units: numerator × 172032 / denominator, a whole note for a symbol.
    std::int32_t GetMeasureTicks() const;
    // The beat: 172032 / denominator, or 172032 / numerator for a symbol (a quarter in common time, a half in cut
    // time).
    std::int32_t GetBeatTicks() const;

    // With undo: COpTimeSignatureChg; COpTimeSignatureIns answering the system's signature; the step "Change
    // chunk visibility" with COpHideTimeSignature.
    void ChangeWithUndo(COperationTransaction& transaction, std::int32_t numerator, std::int32_t denominator,
                        bool courtesy);
    static CTimeSignatureChunk* InsertWithUndo(COperationTransaction& transaction, CSystem* system, std::uint32_t id);
    void SetVisibleWithUndo(COperationTransaction& transaction, bool visible);
    // Makes a signature start at `system` unless one starts there, and gives it these values.
    std::uint32_t PasteCopy(CSystem* system, COperationTransaction& transaction, CPasteMap& map);

    // One rectangle two staff spaces wide at the context's x.
    void BuildLayout(const CLayoutContext& context);
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Step "Change time signature": the current values and shown (when recording), then COpTimeSignatureDel.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override;
    void Refresh() override { SortSystems(); }

    // The "tmsg" record: numerator, denominator, courtesy, hidden. A record with a numerator below 1 or a
    // negative denominator marks the data damaged.
    bool SaveRecord(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

private:
    std::vector<CSystem*> m_systems;  // not owned
    bool m_courtesy = true;
    std::int32_t m_numerator = 4;
    std::int32_t m_denominator = 0;
    bool m_hidden = false;
};
