/*
 * Edits measures in undoable steps: creating, deleting and swapping them, and setting single
 * values on one. Constructors store the place as a path, and Execute resolves that path first and
 * returns false, with the score unchanged, when this fails. Creation and deletion are each other's
 * inverse and hand the measure's id and settings back and forth, while the other operations invert
 * into their own class.
 */
#include "undo/MeasureOperations.h"

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

COpMeasureCreate::COpMeasureCreate(CStaff* staff, CSystem* system, std::uint32_t measureId) : m_measureId(measureId)
{
    // The path names only staff and column, because the measure does not exist yet; its id is kept
    // apart in m_measureId.
    SetPathFromStaff(staff);
    SetPathFromSystem(system, false);
}

bool COpMeasureCreate::Execute()
{
    if (!EnsureResolved())
        return false;
    // Attach takes ownership of the new measure and returns the pointer to work with; on null the
    // operation fails before any setting is applied.
    CMeasure* measure = CMeasure::Attach(std::make_unique<CMeasure>(m_measureId), Target<CSystem>(CScorePath::kSystem),
                                         Target<CStaff>(CScorePath::kStaff));
    if (!measure)
        return false;
    // A re-created measure takes its settings back after the attach, which leaves a new measure hidden.
    if (m_settings) {
        for (int kind = 0; kind < 4; ++kind)
            measure->SetParam(kind, m_settings->params[static_cast<std::size_t>(kind)]);
        measure->SetVisible(m_settings->visible);
        measure->SetRepeatLast(m_settings->repeatLast);
    }
    return true;
}

std::unique_ptr<COperation> COpMeasureCreate::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureDel>(new COpMeasureDel());
    CopyAddressTo(*inverse);
    // The deletion finds its target through the path, so the id has to move from m_measureId into
    // the measure entry.
    inverse->SetPathId(CScorePath::kMeasure, m_measureId);
    if (m_settings)
        inverse->m_settings = *m_settings;
    return inverse;
}

COpMeasureDel::COpMeasureDel(CMeasure* measure)
{
    SetPathFromMeasure(measure);
    // The settings are read on construction and not in Execute, so a change made in between would
    // not come back on undo. The bound must match the size of the params array.
    for (int kind = 0; kind < 4; ++kind)
        m_settings.params[static_cast<std::size_t>(kind)] = measure->GetParam(kind);
    m_settings.visible = measure->IsVisible();
    m_settings.repeatLast = measure->IsRepeatLast();
}

bool COpMeasureDel::Execute()
{
    if (!EnsureResolved())
        return false;
    // The measure is destroyed here, so pointers to it must not be used afterwards.
    CMeasure::RemoveFromScore(Target<CMeasure>(CScorePath::kMeasure));
    return true;
}

std::unique_ptr<COperation> COpMeasureDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureCreate>(new COpMeasureCreate());
    CopyAddressTo(*inverse);
    // The path has to resolve while the measure is absent, so its entry is cleared and the id
    // travels separately: deleting measure 12 gives an entry of 0 and an m_measureId of 12.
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
    // With this flag set, Execute uses the targets in m_second without looking them up.
    m_secondResolved = true;
}

void COpSwapMeasures::ForgetResolved()
{
    // The base class knows nothing of the second path, so its flag is cleared here; otherwise
    // Execute would go on using old pointers for that place.
    CScoreAtomOperation::ForgetResolved();
    m_secondResolved = false;
}

bool COpSwapMeasures::Execute()
{
    if (!EnsureResolved())
        return false;
    // The assignment inside the condition is intended: a failed look-up leaves the flag false, so
    // the next Execute tries again.
    if (!m_secondResolved && !(m_secondResolved = ResolveTargets(GetScore(), m_second, kToMeasure)))
        return false;
    auto* part = Target<CPart>(CScorePath::kPart);
    CSystemManager* manager = part->GetSystemManager();
    if (!manager)
        return false;
    // Column indices are worked out at execution and not stored, so columns inserted or removed
    // earlier in the list do no harm. Both are looked up in the manager of the first place's part.
    const int indexA = manager->IndexOfSystem(Target<CSystem>(CScorePath::kSystem));
    const int indexB = manager->IndexOfSystem(static_cast<CSystem*>(m_second.targets[CScorePath::kSystem]));
    return manager->SwapMeasures(Target<CStaff>(CScorePath::kStaff), indexA,
                                 static_cast<CStaff*>(m_second.targets[CScorePath::kStaff]), indexB);
}

std::unique_ptr<COperation> COpSwapMeasures::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSwapMeasures>(new COpSwapMeasures());
    CopyAddressTo(*inverse);
    // Only the ids are copied; the flag stays false in the inverse, which therefore resolves its
    // second place on its first run. Nothing is exchanged, as the same swap repeated restores the
    // order.
    inverse->m_second.ids = m_second.ids;
    return inverse;
}

COpMeasureParam::COpMeasureParam(CMeasure* measure, int kind, std::int32_t value)
    : m_kind(kind), m_old(measure->GetParam(kind)), m_new(value)
{
    SetPathFromMeasure(measure);
}

bool COpMeasureParam::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CMeasure>(CScorePath::kMeasure)->SetParam(m_kind, m_new);
    return true;
}

std::unique_ptr<COperation> COpMeasureParam::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureParam>(new COpMeasureParam());
    CopyAddressTo(*inverse);
    // The kind stays the same, so that undo writes to the parameter that was changed.
    inverse->m_kind = m_kind;
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

COpHideMeasure::COpHideMeasure(CMeasure* measure, bool hide) : m_oldHide(!measure->IsVisible()), m_newHide(hide)
{
    SetPathFromMeasure(measure);
}

bool COpHideMeasure::Execute()
{
    if (!EnsureResolved())
        return false;
    // Hide flags are stored negated against visibility: hiding a visible measure records old false
    // and new true and calls SetVisible(false), and the inverse calls SetVisible(true).
    Target<CMeasure>(CScorePath::kMeasure)->SetVisible(!m_newHide);
    return true;
}

std::unique_ptr<COperation> COpHideMeasure::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpHideMeasure>(new COpHideMeasure());
    CopyAddressTo(*inverse);
    inverse->m_oldHide = m_newHide;
    inverse->m_newHide = m_oldHide;
    return inverse;
}

COpMeasureMakeRepeatLast::COpMeasureMakeRepeatLast(CMeasure* measure, bool flag)
    : m_old(measure->IsRepeatLast()), m_new(flag)
{
    SetPathFromMeasure(measure);
}

bool COpMeasureMakeRepeatLast::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CMeasure>(CScorePath::kMeasure)->SetRepeatLast(m_new);
    return true;
}

std::unique_ptr<COperation> COpMeasureMakeRepeatLast::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureMakeRepeatLast>(new COpMeasureMakeRepeatLast());
    CopyAddressTo(*inverse);
    // Undo writes the recorded flag and does not toggle it: setting true on a measure that already
    // had true leaves it true after undo.
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

COpMeasureRecogRect::COpMeasureRecogRect(CMeasure* measure, const CChunkRef& ref)
    : m_old(measure->GetChunkRef()), m_new(ref)
{
    SetPathFromMeasure(measure);
}

bool COpMeasureRecogRect::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CMeasure>(CScorePath::kMeasure)->SetChunkRef(m_new);
    return true;
}

std::unique_ptr<COperation> COpMeasureRecogRect::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureRecogRect>(new COpMeasureRecogRect());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}
