#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "score/PageTemplates.h"
#include "score/Score.h"
#include "undo/ScoreAtomOperation.h"

class CPart;

// Inserts a part with one staff and one column made from the given ids (CScore::InsertNewPart).
class COpPartIns : public CScoreAtomOperation {
public:
    COpPartIns(CScore* score, int index, std::uint32_t partId, const CPartSkeletonIds& ids);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpPartIns() = default;
    friend class COpPartDel;

    int m_index = 0;
    std::uint32_t m_partId = 0;
    CPartSkeletonIds m_ids;
};

// Removes a part that has been emptied down to one staff and one column, keeping the ids of that skeleton so
// that undo makes it again (CScore::RemovePartAt).
class COpPartDel : public CScoreAtomOperation {
public:
    explicit COpPartDel(CPart* part);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpPartDel() = default;
    friend class COpPartIns;

    int m_index = 0;
    std::uint32_t m_partId = 0;
    CPartSkeletonIds m_ids;
};

// Sets one part parameter (CPart::SetParam).
class COpPartParam : public CScoreAtomOperation {
public:
    COpPartParam(CPart* part, int kind, std::int32_t value);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpPartParam() = default;
    int m_kind = 0;
    std::int32_t m_new = 0;
    std::int32_t m_old = 0;
};

// Sets the part name.
class COpPartName : public CScoreAtomOperation {
public:
    COpPartName(CPart* part, std::string name);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpPartName() = default;
    std::string m_new;
    std::string m_old;
};

// Replaces the page formats of a part.
class COpPartPageTemplates : public CScoreAtomOperation {
public:
    COpPartPageTemplates(CPart* part, const CPageTemplates& templates);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpPartPageTemplates(const CPageTemplates& newTemplates, const CPageTemplates& oldTemplates)
        : m_new(newTemplates), m_old(oldTemplates)
    {
    }
    CPageTemplates m_new;
    CPageTemplates m_old;
};
