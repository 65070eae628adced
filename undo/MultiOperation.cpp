#include "undo/MultiOperation.h"

CMultiOperation::CMultiOperation(std::int32_t nameId)
{
    SetNameId(nameId);
}

CMultiOperation::CMultiOperation(std::string name)
{
    SetName(std::move(name));
}

void CMultiOperation::Add(std::unique_ptr<COperation> operation)
{
    operation->ForgetResolved();
    if (operation->GetMergeType() != kNoMerge) {
        const auto* atom = dynamic_cast<const CAtomOperation*>(operation.get());
        for (auto child = m_children.rbegin(); child != m_children.rend(); ++child) {
            if ((*child)->CanMerge(*operation)) {
                (*child)->Merge(std::move(operation));
                (*child)->ForgetResolved();
                return;
            }
            const auto* childAtom = dynamic_cast<const CAtomOperation*>(child->get());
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
