#pragma once

#include <cstdint>
#include <memory>

#include "notation/StemChunk.h"
#include "undo/ScoreAtomOperation.h"

class CRestChunk;

// The operations on the own fields of rests and stems: a rest's vertical position, a stem's marks and its length.
// Each is addressed through the event's measure, the event and the rest or stem.

// Sets the vertical position word of a rest; consecutive changes of one rest in a drag fold together.
class COpRestBasePitch : public CScoreAtomOperation {
public:
    COpRestBasePitch(CRestChunk* rest, std::int32_t word);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

private:
    COpRestBasePitch() = default;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
};

// Replaces the whole marks record of a stem.
class COpStemArticulationChg : public CScoreAtomOperation {
public:
    COpStemArticulationChg(CStemChunk* stem, const CStemArticulations& record);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStemArticulationChg() = default;
    CStemArticulations m_new;
    CStemArticulations m_old;
};

// Sets a stem's stored length (the old length reads 0 for breves and whole notes); consecutive changes fold.
class COpStemHeight : public CScoreAtomOperation {
public:
    COpStemHeight(CStemChunk* stem, std::int32_t length);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;
    std::int32_t GetOldLength() const { return m_old; }

private:
    COpStemHeight() = default;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
};
