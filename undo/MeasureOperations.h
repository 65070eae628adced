#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "undo/ScoreAtomOperation.h"

class CMeasure;
class CStaff;
class CSystem;

// The settings of a measure that a deletion keeps so that its undo brings the measure back as it was.
struct CMeasureSettings {
    std::array<std::int32_t, 4> params{};
    bool visible = true;
    bool repeatLast = false;
};

// Creates an empty measure with the given id in the cell of a staff in a column.
class COpMeasureCreate : public CScoreAtomOperation {
public:
    COpMeasureCreate(CStaff* staff, CSystem* system, std::uint32_t measureId);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpMeasureCreate() = default;
    friend class COpMeasureDel;

    std::uint32_t m_measureId = 0;
    std::optional<CMeasureSettings> m_settings;  // set when this re-creates a deleted measure
};

// Takes a measure out of its staff and column and destroys it.
class COpMeasureDel : public CScoreAtomOperation {
public:
    explicit COpMeasureDel(CMeasure* measure);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpMeasureDel() = default;
    friend class COpMeasureCreate;

    CMeasureSettings m_settings;
};

// Exchanges the measures of two places (staff and column) of one part (CSystemManager::SwapMeasures); its own
// inverse. The second place has a path of its own, looked up like the first.
class COpSwapMeasures : public CScoreAtomOperation {
public:
    COpSwapMeasures(CStaff* staffA, CSystem* systemA, CStaff* staffB, CSystem* systemB);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    void ForgetResolved() override;

private:
    COpSwapMeasures() = default;
    CScorePath m_second;
    bool m_secondResolved = false;
};
