#include "notation/VisitingVe.h"

#include "score/Measure.h"
#include "score/TypeTags.h"

CVisitingVe::CVisitingVe(std::uint32_t id, CVeBaseChunk* host, std::int32_t staffPart)
    : CVeBaseChunk(MakeTag("~vis"), id), m_host(host), m_staffPart(staffPart)
{
}

CVisitingVe::~CVisitingVe()
{
    if (m_host)
        m_host->ForgetVisitingEvent(this);
}

bool CVisitingVe::DeleteWithUndo(COperationTransaction&)
{
    if (CMeasure* measure = GetMeasure())
        DetachFromMeasure(measure, true, nullptr);
    return true;
}

void CVisitingVe::MoveWithUndo(COperationTransaction&, std::int32_t position)
{
    SetPosition(position);
    if (CMeasure* measure = GetMeasure()) {
        measure->SortChunks();
        measure->UpdateClefChain();
    }
}
