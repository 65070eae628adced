/*
 * Undoable edits of a score's parts. A constructor records the new state beside the one it
 * replaces, Execute applies the new one, and CreateInverse builds an operation with the two
 * exchanged. Insertion and removal are each other's inverse and carry the same index, part id and
 * skeleton ids, so a part comes back under its old ids. These two leave the base class's path
 * empty and look the part up by m_partId; the other operations address their part through the
 * path.
 */
#include "undo/PartOperations.h"

#include "notation/BarlineChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {
CScore* ScoreOf(IScorePathRoot* root)
{
    return dynamic_cast<CScore*>(root);
}
}  // namespace

COpPartIns::COpPartIns(CScore* score, int index, std::uint32_t partId, const CPartSkeletonIds& ids)
    : m_index(index), m_partId(partId), m_ids(ids)
{
    SetScore(score);
}

bool COpPartIns::Execute()
{
    CScore* score = ScoreOf(GetScore());
    // With an empty path EnsureResolved only checks that there is a score. A part that already has
    // this id makes the insertion fail, which keeps part ids unique.
    if (!EnsureResolved() || !score || score->FindPartById(m_partId))
        return false;
    return score->InsertNewPart(m_index, m_partId, m_ids) != nullptr;
}

std::unique_ptr<COperation> COpPartIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpPartDel>(new COpPartDel());
    CopyAddressTo(*inverse);
    inverse->m_index = m_index;
    inverse->m_partId = m_partId;
    inverse->m_ids = m_ids;
    return inverse;
}

// The part must still be intact, because its first staff, first column, first measure and outer
// barlines are read here. An object that is missing leaves its id at the default.
COpPartDel::COpPartDel(CPart* part) : m_partId(part->GetId())
{
    SetScore(part->GetScore());
    // The position in the score's own list is preferred; the part's stored index serves only a
    // part without a score.
    m_index = part->GetScore() ? part->GetScore()->IndexOfPart(part) : part->GetIndex();
    if (const CSystemManager* manager = part->GetSystemManager()) {
        if (const CStaff* staff = manager->GetStaff(0))
            m_ids.staffId = staff->GetId();
        if (const CSystem* system = manager->GetFirstSystem()) {
            m_ids.systemId = system->GetId();
            if (const CMeasure* measure = system->GetMeasure(0))
                m_ids.measureId = measure->GetId();
            if (const CBarlineChunk* begin = system->GetBeginBarline())
                m_ids.beginBarlineId = begin->GetId();
            if (const CBarlineChunk* end = system->GetEndBarline())
                m_ids.endBarlineId = end->GetId();
        }
    }
}

bool COpPartDel::Execute()
{
    CScore* score = ScoreOf(GetScore());
    if (!EnsureResolved() || !score)
        return false;
    // The index is worked out again from the id, so parts inserted or removed in between do not
    // matter. m_index is kept only for the inverse.
    return score->RemovePartAt(score->IndexOfPart(score->FindPartById(m_partId)));
}

std::unique_ptr<COperation> COpPartDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpPartIns>(new COpPartIns());
    CopyAddressTo(*inverse);
    inverse->m_index = m_index;
    inverse->m_partId = m_partId;
    inverse->m_ids = m_ids;
    return inverse;
}

COpPartParam::COpPartParam(CPart* part, int kind, std::int32_t value)
    : m_kind(kind), m_new(value), m_old(part->GetParam(kind))
{
    // This marks the path resolved but sets no score; a later look-up by id needs one from
    // SetDocument or SetScore.
    SetPathFromPart(part);
}

bool COpPartParam::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CPart>(CScorePath::kPart)->SetParam(m_kind, m_new);
    return true;
}

// For a change from 3 to 5 the inverse has m_new 3 and m_old 5. It gets ids without live objects,
// so it finds the part by id when it executes.
std::unique_ptr<COperation> COpPartParam::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpPartParam>(new COpPartParam());
    CopyAddressTo(*inverse);
    inverse->m_kind = m_kind;
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpPartName::COpPartName(CPart* part, std::string name) : m_new(std::move(name)), m_old(part->GetName())
{
    SetPathFromPart(part);
}

bool COpPartName::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CPart>(CScorePath::kPart)->SetName(m_new);
    return true;
}

std::unique_ptr<COperation> COpPartName::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpPartName>(new COpPartName());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpPartPageTemplates::COpPartPageTemplates(CPart* part, const CPageTemplates& templates)
    : m_new(templates), m_old(part->GetPageTemplates())
{
    SetPathFromPart(part);
}

bool COpPartPageTemplates::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CPart>(CScorePath::kPart)->SetPageTemplates(m_new);
    return true;
}

std::unique_ptr<COperation> COpPartPageTemplates::CreateInverse() const
{
    // The private constructor takes the new formats first, so passing m_old before m_new is what
    // makes the exchange.
    auto inverse = std::unique_ptr<COpPartPageTemplates>(new COpPartPageTemplates(m_old, m_new));
    CopyAddressTo(*inverse);
    return inverse;
}
