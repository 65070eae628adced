#pragma once

#include <deque>
#include <unordered_map>
#include <vector>

#include "undo/Operation.h"

// One named undo step: the atom operations of one command, oldest first. Owns its children.
class CMultiOperation : public COperation {
public:
    // A step named by a string-table id (the transaction's steps).
    explicit CMultiOperation(std::int32_t nameId);
    // A step named by text (inverses).
    explicit CMultiOperation(std::string name);

    // Appends an executed operation, or folds it into the newest earlier child on the same target when that child
    // accepts it. Only that child is asked: a change is never folded past another change of the same target
    // recorded in between. Partners are sought among the latest kMergeReach children, through an index of them by
    // target, so that an Add costs the same at the end of a long step as at its start.
    void Add(std::unique_ptr<COperation> operation);

    // Runs every child in order, whatever each answers, so that as much of the step as possible is applied;
    // answers true. GetFailedCount tells how many children failed in this run.
    bool Execute() override;
    // A step that undoes every child, newest first.
    std::unique_ptr<COperation> CreateInverse() const override;

    std::size_t GetCount() const { return m_children.size(); }
    const COperation& GetChild(std::size_t index) const { return *m_children[index]; }
    std::size_t GetFailedCount() const { return m_failed; }

    // How many of the latest children a new child may be merged into.
    static constexpr std::size_t kMergeReach = 256;

private:
    // A child of non-zero merge type within reach, by the key of its target.
    struct TReachable {
        TTargetKey key;
        std::size_t position;
    };
    // The newest child within reach on the target `key`; null when there is none.
    COperation* FindPartner(const TTargetKey& key) const;
    // Drops the children that a child added at `position` can no longer reach from the index.
    void LeaveReach(std::size_t position);

    std::vector<std::unique_ptr<COperation>> m_children;
    std::size_t m_failed = 0;
    // The mergeable children within reach, oldest first, and the position of the newest child on each target.
    std::deque<TReachable> m_reachable;
    std::unordered_map<TTargetKey, std::size_t, TTargetKeyHash> m_newest;
};
