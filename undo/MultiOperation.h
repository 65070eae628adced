#pragma once

#include <vector>

#include "undo/Operation.h"

// One named undo step: the atom operations of one command, oldest first. Owns its children.
class CMultiOperation : public COperation {
public:
    // A step named by a string-table id (the transaction's steps).
    explicit CMultiOperation(std::int32_t nameId);
    // A step named by text (inverses).
    explicit CMultiOperation(std::string name);

    // Appends an executed operation, or folds it into the newest earlier child on the same target that accepts
    // it. The walk stops at the first child on the same target that cannot take it, so that a change is never
    // folded past another change of the same target recorded in between.
    void Add(std::unique_ptr<COperation> operation);

    // Runs every child in order, whatever each answers, so that as much of the step as possible is applied;
    // answers true. GetFailedCount tells how many children failed in this run.
    bool Execute() override;
    // A step that undoes every child, newest first.
    std::unique_ptr<COperation> CreateInverse() const override;

    std::size_t GetCount() const { return m_children.size(); }
    const COperation& GetChild(std::size_t index) const { return *m_children[index]; }
    std::size_t GetFailedCount() const { return m_failed; }

private:
    std::vector<std::unique_ptr<COperation>> m_children;
    std::size_t m_failed = 0;
};
