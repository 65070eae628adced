#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "score/ChunkRef.h"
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

// Sets one of the four parameters of a measure (CMeasure::SetParam).
class COpMeasureParam : public CScoreAtomOperation {
public:
    COpMeasureParam(CMeasure* measure, int kind, std::int32_t value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpMeasureParam() = default;
    int m_kind = 0;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
};

// Hides or shows a measure (the visible flag is the negation of `hide`).
class COpHideMeasure : public CScoreAtomOperation {
public:
    COpHideMeasure(CMeasure* measure, bool hide);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpHideMeasure() = default;
    bool m_oldHide = false;
    bool m_newHide = false;
};

// Sets the repeat-last-measure flag (CMeasure::SetRepeatLast, which also tells the MIDI twin).
class COpMeasureMakeRepeatLast : public CScoreAtomOperation {
public:
    COpMeasureMakeRepeatLast(CMeasure* measure, bool flag);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpMeasureMakeRepeatLast() = default;
    bool m_old = false;
    bool m_new = false;
};

// Replaces the recognition rectangle of a measure (its page-image reference) as a whole.
class COpMeasureRecogRect : public CScoreAtomOperation {
public:
    COpMeasureRecogRect(CMeasure* measure, const CChunkRef& ref);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpMeasureRecogRect() = default;
    CChunkRef m_old;
    CChunkRef m_new;
};
