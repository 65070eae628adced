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

namespace {
// How many of the latest children a new child may be merged into.
constexpr std::size_t kMergeReach = 256;
}  // namespace

void CMultiOperation::Add(std::unique_ptr<COperation> operation)
{
    operation->ForgetResolved();
    if (operation->GetMergeType() != kNoMerge) {
        const CAtomOperation* atom = operation->AsAtom();
        // Merging only keeps the record small, so the search for a partner stops after kMergeReach children: a
        // long step (a conversion resizing thousands of columns) must not compare each new child with all before.
        std::size_t reach = 0;
        for (auto child = m_children.rbegin(); child != m_children.rend() && reach < kMergeReach; ++child, ++reach) {
            if ((*child)->CanMerge(*operation)) {
                (*child)->Merge(std::move(operation));
                (*child)->ForgetResolved();
                return;
            }
            const CAtomOperation* childAtom = (*child)->AsAtom();
            if (atom && childAtom && childAtom->IsSameTarget(*atom))
                break;
        }
    }
    m_children.push_back(std::move(operation));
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
