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

// Sets the connection flags of a staff (barline, bracket and brace groups).
class COpStaffBracketing : public CScoreAtomOperation {
public:
    COpStaffBracketing(CStaff* staff, std::uint32_t flags);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStaffBracketing() = default;
    std::uint32_t m_old = 0;
    std::uint32_t m_new = 0;
};

// Sets the own name and abbreviation of a staff (empty: the template's).
class COpStaffNameAbbr : public CScoreAtomOperation {
public:
    COpStaffNameAbbr(CStaff* staff, std::string name, std::string abbreviation);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStaffNameAbbr() = default;
    std::string m_oldName, m_oldAbbreviation, m_newName, m_newAbbreviation;
};

// Sets the instrument-template index of a staff.
class COpStaffTemplate : public CScoreAtomOperation {
public:
    COpStaffTemplate(CStaff* staff, std::int32_t templateIndex);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStaffTemplate() = default;
    std::int32_t m_old = 0;
    std::int32_t m_new = 0;
};

// Sets the program override of the instrument that plays one voice of a staff (255: none, the template's
// program plays).
class COpStaffVoiceInstr : public CScoreAtomOperation {
public:
    COpStaffVoiceInstr(CStaff* staff, int voice, std::uint8_t program);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStaffVoiceInstr() = default;
    int m_voice = 0;
    std::uint8_t m_new = 255;
    std::uint8_t m_old = 255;
};

// Sets the own transposition of the instrument that plays one voice of a staff (100: none, the template's
// transposition plays).
class COpStaffVoiceTransposition : public CScoreAtomOperation {
public:
    COpStaffVoiceTransposition(CStaff* staff, int voice, std::int32_t transposition);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStaffVoiceTransposition() = default;
    int m_voice = 0;
    std::int32_t m_new = 100;
    std::int32_t m_old = 100;
};

// Links every measure of a staff again to the key signature in force at its place. The links are derived from
// the signatures themselves, so the operation is its own inverse; it stands in a step after edits that moved or
// removed measures around the signatures, so that undo and redo relink at the right moment.
class COpStaffRelinkKeys : public CScoreAtomOperation {
public:
    explicit COpStaffRelinkKeys(CStaff* staff);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpStaffRelinkKeys() = default;
};
