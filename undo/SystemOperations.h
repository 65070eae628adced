#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CPart;
class CSystem;

// Operations on the measure columns of a part. Each finds its part and column by id when it runs again, so undo
// and redo survive the re-creation of the column.

// Inserts an empty column with the given id and a new barline with the given id (CSystemManager::InsertSystem);
// the column's measures come from the measure-create operations that follow it.
class COpSystemIns : public CScoreAtomOperation {
public:
    COpSystemIns(CPart* part, std::uint32_t systemId, std::uint32_t barlineId, int index, bool beforeBarline);
    bool Execute() override;
    // Removes the column again with its new barline.
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpSystemIns() = default;
    friend class COpSystemDel;

    std::uint32_t m_systemId = 0;
    std::uint32_t m_barlineId = 0;
    int m_index = 0;
    bool m_before = false;
};

// Takes a column out of its part together with one of its barlines: the begin barline with the flag set, else
// the end barline (CSystem::Detach). The column's measures must have been deleted before, by their own operations.
class COpSystemDel : public CScoreAtomOperation {
public:
    COpSystemDel(CSystem* system, bool keepBegin);
    bool Execute() override;
    // Inserts an empty column with the same id and a barline with the same id on the same side.
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpSystemDel() = default;
    friend class COpSystemIns;

    std::uint32_t m_barlineId = 0;
    int m_index = 0;
    bool m_keepBegin = true;
};

// Sets the nominal width of a column; consecutive resizes of one column in one step fold into one.
class COpSystemResize : public CScoreAtomOperation {
public:
    COpSystemResize(CSystem* system, std::int32_t width);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;
    bool CanMerge(const COperation& newer) const override;
    bool Merge(std::unique_ptr<COperation> newer) override;

    std::int32_t GetOldWidth() const { return m_old; }
    std::int32_t GetNewWidth() const { return m_new; }

private:
    COpSystemResize() = default;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
};

// Sets one parameter of a column (CSystem::SetParam).
class COpSystemFavSysParam : public CScoreAtomOperation {
public:
    COpSystemFavSysParam(CSystem* system, int kind, std::int32_t value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpSystemFavSysParam() = default;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
    int m_kind = 0;
};

// Sets the number of measures a column stands for (CSystem::SetMeasureCount); the part renumbers its measures.
class COpSystemSetMultiRest : public CScoreAtomOperation {
public:
    COpSystemSetMultiRest(CSystem* system, std::int32_t count);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpSystemSetMultiRest() = default;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
};
