#include "undo/MultiOperation.h"

#include <cstddef>

CMultiOperation::CMultiOperation(std::int32_t nameId)
{
    SetNameId(nameId);
}

CMultiOperation::CMultiOperation(std::string name)
{
    SetName(std::move(name));
}

COperation* CMultiOperation::FindPartner(const TTargetKey& key) const
{
    std::size_t newest = 0;
    bool found = false;
    const auto consider = [&](const TTargetKey& wanted) {
        if (auto at = m_newest.find(wanted); at != m_newest.end() && (!found || at->second > newest)) {
            newest = at->second;
            found = true;
        }
    };
    consider(key);
    // An operation of the base family is the same target for every newer one of its merge type.
    if (key.family != TTargetKey::kAnyTarget) {
        TTargetKey any;
        any.mergeType = key.mergeType;
        consider(any);
    }
    return found ? m_children[newest].get() : nullptr;
}

void CMultiOperation::LeaveReach(std::size_t position)
{
    while (!m_reachable.empty() && m_reachable.front().position + kMergeReach < position) {
        const TReachable& left = m_reachable.front();
        if (auto at = m_newest.find(left.key); at != m_newest.end() && at->second == left.position)
            m_newest.erase(at);
        m_reachable.pop_front();
    }
}

void CMultiOperation::Add(std::unique_ptr<COperation> operation)
{
    operation->ForgetResolved();
    const std::size_t position = m_children.size();
    LeaveReach(position);
    // Every class that merges asks for the same target first, so the newest child on the new operation's target
    // is the only one that can take it. An operation that changes no one target merges with none.
    const CAtomOperation* atom = operation->GetMergeType() != kNoMerge ? operation->AsAtom() : nullptr;
    if (!atom) {
        m_children.push_back(std::move(operation));
        return;
    }
    const TTargetKey key = atom->GetTargetKey();
    if (COperation* partner = FindPartner(key); partner && partner->CanMerge(*operation)) {
        partner->Merge(std::move(operation));
        partner->ForgetResolved();
        return;
    }
    m_children.push_back(std::move(operation));
    m_reachable.push_back({key, position});
    m_newest[key] = position;
}

bool CMultiOperation::Execute()
{
    m_failed = 0;
    for (auto& child : m_children) {
        if (!child->Execute())
            ++m_failed;
        child->ForgetResolved();
    }
    return true;
}

std::unique_ptr<COperation> CMultiOperation::CreateInverse() const
{
    auto inverse = std::make_unique<CMultiOperation>(GetName() + " - inverted");
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child) {
        if (auto undo = (*child)->CreateInverse())
            inverse->Add(std::move(undo));
    }
    return inverse;
}
