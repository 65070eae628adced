#include "undo/MeasureOperations.h"

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

COpMeasureCreate::COpMeasureCreate(CStaff* staff, CSystem* system, std::uint32_t measureId) : m_measureId(measureId)
{
    SetPathFromStaff(staff);
    SetPathFromSystem(system, false);
}

bool COpMeasureCreate::Execute()
{
    if (!EnsureResolved())
        return false;
    auto measure = std::make_unique<CMeasure>(m_measureId);
    if (m_settings) {
        for (int kind = 0; kind < 4; ++kind)
            measure->SetParam(kind, m_settings->params[static_cast<std::size_t>(kind)]);
        measure->SetVisible(m_settings->visible);
        measure->SetRepeatLast(m_settings->repeatLast);
    }
    return CMeasure::Attach(std::move(measure), Target<CSystem>(CScorePath::kSystem),
                            Target<CStaff>(CScorePath::kStaff)) != nullptr;
}

std::unique_ptr<COperation> COpMeasureCreate::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureDel>(new COpMeasureDel());
    CopyAddressTo(*inverse);
    inverse->SetPathId(CScorePath::kMeasure, m_measureId);
    if (m_settings)
        inverse->m_settings = *m_settings;
    return inverse;
}

COpMeasureDel::COpMeasureDel(CMeasure* measure)
{
    SetPathFromMeasure(measure);
    for (int kind = 0; kind < 4; ++kind)
        m_settings.params[static_cast<std::size_t>(kind)] = measure->GetParam(kind);
    m_settings.visible = measure->IsVisible();
    m_settings.repeatLast = measure->IsRepeatLast();
}

bool COpMeasureDel::Execute()
{
    if (!EnsureResolved())
        return false;
    CMeasure::RemoveFromScore(Target<CMeasure>(CScorePath::kMeasure));
    return true;
}

std::unique_ptr<COperation> COpMeasureDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureCreate>(new COpMeasureCreate());
    CopyAddressTo(*inverse);
    inverse->SetPathId(CScorePath::kMeasure, 0);
    inverse->m_measureId = GetPath().ids[CScorePath::kMeasure];
    inverse->m_settings = m_settings;
    return inverse;
}

COpSwapMeasures::COpSwapMeasures(CStaff* staffA, CSystem* systemA, CStaff* staffB, CSystem* systemB)
{
    SetPathFromStaff(staffA);
    SetPathFromSystem(systemA, false);
    SetPathFromStaff(staffB, &m_second);
    SetPathFromSystem(systemB, false, &m_second);
    m_secondResolved = true;
}

void COpSwapMeasures::ForgetResolved()
{
    CScoreAtomOperation::ForgetResolved();
    m_secondResolved = false;
}

bool COpSwapMeasures::Execute()
{
    if (!EnsureResolved())
        return false;
    if (!m_secondResolved && !(m_secondResolved = ResolveTargets(GetScore(), m_second, kToMeasure)))
        return false;
    auto* part = Target<CPart>(CScorePath::kPart);
    CSystemManager* manager = part->GetSystemManager();
    if (!manager)
        return false;
    const int indexA = manager->IndexOfSystem(Target<CSystem>(CScorePath::kSystem));
    const int indexB = manager->IndexOfSystem(static_cast<CSystem*>(m_second.targets[CScorePath::kSystem]));
    return manager->SwapMeasures(Target<CStaff>(CScorePath::kStaff), indexA,
                                 static_cast<CStaff*>(m_second.targets[CScorePath::kStaff]), indexB);
}

std::unique_ptr<COperation> COpSwapMeasures::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSwapMeasures>(new COpSwapMeasures());
    CopyAddressTo(*inverse);
    inverse->m_second.ids = m_second.ids;
    return inverse;
}
