#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "undo/ScoreAtomOperation.h"

class CPart;
class CStaff;

// What a staff deletion keeps besides index and kind, so that undoing it brings back the staff's names, template
// and connection flags.
struct CStaffSettings {
    std::string name;
    std::string abbreviation;
    std::int32_t templateIndex = 0;
    std::uint32_t connections = 0;
};

// Inserts an empty staff with the given id and ossia kind at an index of a part (CPart::InsertStaff); its measures
// come from the measure-create operations that follow it.
class COpStaffIns : public CScoreAtomOperation {
public:
    COpStaffIns(CPart* part, int index, std::uint32_t staffId, std::int32_t ossiaKind);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStaffIns() = default;
    friend class COpStaffDel;

    std::uint32_t m_staffId = 0;
    int m_index = 0;
    std::int32_t m_ossiaKind = 0;
    std::optional<CStaffSettings> m_settings;  // set when this re-creates a deleted staff
};

// Removes a staff from its part, keeping its index and ossia kind for the undo (CSystemManager::RemoveStaff). Its
// measures must have been deleted before, by their own operations.
class COpStaffDel : public CScoreAtomOperation {
public:
    explicit COpStaffDel(CStaff* staff);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStaffDel() = default;
    friend class COpStaffIns;

    int m_index = 0;
    std::int32_t m_ossiaKind = 0;
    CStaffSettings m_settings;
};
