/*
 * Creates, deletes, hides and moves spanning objects, which belong to a staff, and creates and
 * deletes the markers at their ends, which sit in measures. A spanning object is addressed by its
 * staff, with its id in the path's chunk entry for a look-up in the staff. Marker operations use a
 * measure path instead, with the marker in the chunk entry and the spanning object's id in the
 * child entry. Create and delete are each other's inverse and hand over what is needed to make the
 * object again.
 */
#include "undo/LongChunkOperations.h"

#include "notation/LongChunkData.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LongChunkEnd.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"


COpLongChunkCreate::COpLongChunkCreate(CStaff* staff, std::uint32_t tag, std::uint32_t id, std::int32_t kind)
    : m_tag(tag), m_kind(kind)
{
    SetPathFromStaff(staff);
    SetPathId(CScorePath::kChunk, id);
}

bool COpLongChunkCreate::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* staff = Target<CStaff>(CScorePath::kStaff);
    if (!CreateLongChunkData(staff, m_tag, GetPath().ids[CScorePath::kChunk], m_kind))
        return false;
    // A negative index leaves the object where creation put it. When this undoes a deletion from
    // place 2, the index is 2 and the object moves back there.
    if (m_index >= 0)
        staff->MoveSpanningTo(staff->FindLongChunkById(GetPath().ids[CScorePath::kChunk]), m_index);
    return true;
}

std::unique_ptr<COperation> COpLongChunkCreate::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkDel>(new COpLongChunkDel());
    CopyAddressTo(*inverse);
    inverse->m_tag = m_tag;
    inverse->m_kind = m_kind;
    inverse->m_index = m_index;
    return inverse;
}

COpLongChunkDel::COpLongChunkDel(CLongChunkData* data) : m_tag(data->GetTag()), m_kind(data->GetKind())
{
    SetPathFromStaff(data->GetStaff());
    SetPathId(CScorePath::kChunk, data->GetId());
}

bool COpLongChunkDel::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* staff = Target<CStaff>(CScorePath::kStaff);
    CLongChunkData* data = staff->FindLongChunkById(GetPath().ids[CScorePath::kChunk]);
    if (!data)
        return false;
    // Its place, for the undo to give back.
    m_index = staff->IndexOfSpanning(data);
    data->Delete(nullptr);
    return true;
}

std::unique_ptr<COperation> COpLongChunkDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkCreate>(new COpLongChunkCreate());
    CopyAddressTo(*inverse);
    inverse->m_tag = m_tag;
    inverse->m_kind = m_kind;
    // Execute fills the index, so only an inverse made after it carries the place of the deleted
    // object.
    inverse->m_index = m_index;
    return inverse;
}

COpLongChunkEndCreate::COpLongChunkEndCreate(CLongChunkData* data, CMeasure* measure, std::uint32_t tag,
                                             std::uint32_t markerId, std::int32_t position)
    : m_tag(tag), m_position(position)
{
    SetPathFromMeasure(measure);
    SetPathId(CScorePath::kChunk, markerId);
    // The child entry carries the spanning object's id as plain data; that object is not a child
    // of the marker.
    SetPathId(CScorePath::kChild, data->GetId());
}

bool COpLongChunkEndCreate::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* measure = Target<CMeasure>(CScorePath::kMeasure);
    // The spanning object may lie in another staff of the part than the marker's measure, hence
    // the search through the part.
    CLongChunkData* data = FindLongChunkInPart(measure->GetStaff(), GetPath().ids[CScorePath::kChild]);
    // A marker tag that is neither the object's begin tag nor its end tag is refused before
    // anything is made.
    if (!data || (m_tag != data->GetBeginTag() && m_tag != data->GetEndTag()))
        return false;
    auto* marker = new CLongChunkEnd(m_tag, GetPath().ids[CScorePath::kChunk]);
    marker->SetPosition(m_position);
    // Until the measure accepts the marker it belongs to this method, which deletes it on refusal.
    if (!marker->AttachToMeasure(measure)) {
        delete marker;
        return false;
    }
    if (!data->AttachEnd(marker)) {
        // By now the marker is in the measure, so a plain delete is not enough: it is detached
        // first, and true has it deleted as well.
        marker->DetachFromMeasure(measure, true, nullptr);
        return false;
    }
    // The measure's list stays in position order, as it is after a load.
    measure->SortChunks();
    return true;
}

std::unique_ptr<COperation> COpLongChunkEndCreate::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkEndDel>(new COpLongChunkEndDel());
    CopyAddressTo(*inverse);
    // Resolving stops at the marker. One level deeper it would look for a child of the marker with
    // the spanning object's id.
    inverse->SetDepth(kToChunk);
    inverse->m_tag = m_tag;
    inverse->m_position = m_position;
    return inverse;
}

COpLongChunkEndDel::COpLongChunkEndDel(CLongChunkEnd* marker)
    : m_tag(marker->GetTag()), m_position(marker->GetPosition())
{
    SetPathFromMeasure(marker->GetMeasure());
    SetPathEntry(CScorePath::kChunk, marker);
    // A marker without a spanning object records 0 here.
    SetPathId(CScorePath::kChild, marker->GetData() ? marker->GetData()->GetId() : 0);
    SetDepth(kToChunk);
}

bool COpLongChunkEndDel::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* marker = dynamic_cast<CLongChunkEnd*>(Target<CMeasureChunk>(CScorePath::kChunk));
    if (!marker)
        return false;
    return marker->DetachFromMeasure(Target<CMeasure>(CScorePath::kMeasure), true, nullptr);
}

std::unique_ptr<COperation> COpLongChunkEndDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkEndCreate>(new COpLongChunkEndCreate());
    CopyAddressTo(*inverse);
    // The marker no longer exists when the inverse runs, so only the measure is resolved and the
    // chunk entry supplies the id for the new marker.
    inverse->SetDepth(kToMeasure);
    inverse->m_tag = m_tag;
    inverse->m_position = m_position;
    return inverse;
}

COpHideLongChunk::COpHideLongChunk(CLongChunkData* data, bool hidden) : m_old(data->IsHidden()), m_new(hidden)
{
    SetPathFromStaff(data->GetStaff());
    SetPathId(CScorePath::kChunk, data->GetId());
}

bool COpHideLongChunk::Execute()
{
    if (!EnsureResolved())
        return false;
    CLongChunkData* data = Target<CStaff>(CScorePath::kStaff)->FindLongChunkById(GetPath().ids[CScorePath::kChunk]);
    if (!data)
        return false;
    data->SetHidden(m_new);
    return true;
}

std::unique_ptr<COperation> COpHideLongChunk::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpHideLongChunk>(new COpHideLongChunk());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

COpLongChunkChangeStaff::COpLongChunkChangeStaff(CLongChunkData* data, CStaff* destination)
{
    SetPathFromStaff(data->GetStaff());
    SetPathId(CScorePath::kChunk, data->GetId());
    SetPathFromStaff(destination, &m_to);
}

bool COpLongChunkChangeStaff::Execute()
{
    // Both staffs are resolved and compared before the object leaves its list, so a failed look-up
    // changes nothing.
    if (!EnsureResolved() || !ResolveTargets(GetScore(), m_to, kToMeasure))
        return false;
    auto* from = Target<CStaff>(CScorePath::kStaff);
    auto* to = static_cast<CStaff*>(m_to.targets[CScorePath::kStaff]);
    CLongChunkData* data = from->FindLongChunkById(GetPath().ids[CScorePath::kChunk]);
    if (!data || !to || to == from)
        return false;
    return from->RemoveSpanning(data).release()->SetStaff(to);  // the destination's list owns it from here
}

std::unique_ptr<COperation> COpLongChunkChangeStaff::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkChangeStaff>(new COpLongChunkChangeStaff());
    CopyAddressTo(*inverse);
    // An address made from a staff needs only the part and staff ids, so these two change places
    // and the object's id stays. A move from staff 3 to staff 5 gives an inverse that looks in 5
    // and aims at 3.
    for (int level : {CScorePath::kPart, CScorePath::kStaff}) {
        inverse->SetPathId(level, m_to.ids[static_cast<std::size_t>(level)]);
        inverse->m_to.ids[static_cast<std::size_t>(level)] = GetPath().ids[static_cast<std::size_t>(level)];
    }
    return inverse;
}
