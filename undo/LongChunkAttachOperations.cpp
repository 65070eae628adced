/*
 * Links a spanning object to the stem, note, event or pedal step it acts on, and unlinks it. The
 * constructor climbs from the given object to its measure and records the ids on the way, with the
 * spanning object's id held apart. FindTargets turns both back into objects, the tag deciding
 * which path level is the target; Execute then attaches or detaches. The two operations are each
 * other's inverse with an unchanged address.
 */
#include "undo/LongChunkAttachOperations.h"

#include <algorithm>

#include "notation/DurationChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"

namespace {

// The level of the path that holds the object a data tag attaches to; -1 for a tag that attaches to nothing.
int TargetLevel(std::uint32_t dataTag)
{
    if (dataTag == MakeTag("bea-") || dataTag == MakeTag("tre-"))
        return CScorePath::kChild;
    if (dataTag == MakeTag("gli-") || dataTag == MakeTag("tie-"))
        return CScorePath::kGrandchild;
    if (dataTag == MakeTag("ped-"))
        return CScorePath::kChunk;
    return -1;
}

}  // namespace

CLongChunkAttachOperation::CLongChunkAttachOperation(CLongChunkData* data, CScoreObject* object)
    : m_dataId(data->GetId())
{
    int depth = kToMeasure;
    // A note leads on to its stem and a stem to its event, so one pass fills the entries from the
    // bottom up.
    if (object && object->GetTag() == MakeTag("note")) {
        auto* note = static_cast<CNoteChunk*>(object);
        SetPathEntry(CScorePath::kGrandchild, note);
        depth = kToGrandchild;
        object = note->GetStem();
    }
    // A rest is a CDurationChunk too; the tag test leaves it out, and it ends in the branch that
    // empties the path.
    if (auto* stem = dynamic_cast<CDurationChunk*>(object); stem && object->GetTag() == MakeTag("stem")) {
        SetPathEntry(CScorePath::kChild, stem);
        // Starting from a note, depth is already kToGrandchild and must not drop back to the
        // stem's level.
        depth = std::max<int>(depth, kToChild);
        object = stem->GetOwnerEvent();
    }
    auto* chunk = dynamic_cast<CMeasureChunk*>(object);
    if (chunk && (object->GetTag() == MakeTag("vert") || object->GetTag() == MakeTag("ped^")) && chunk->GetMeasure()) {
        SetPathEntry(CScorePath::kChunk, chunk);
        depth = std::max<int>(depth, kToChunk);
        SetPathFromMeasure(chunk->GetMeasure());
    } else {
        depth = kToMeasure;  // no measure to address: the path stays empty and Execute fails
        SetPathId(CScorePath::kChunk, 0);
        SetPathId(CScorePath::kChild, 0);
        SetPathId(CScorePath::kGrandchild, 0);
    }
    SetDepth(depth);
}

bool CLongChunkAttachOperation::FindTargets(CLongChunkData*& data, CScoreObject*& object)
{
    // Measure id 0 marks the empty path the constructor leaves for an object it cannot address.
    if (GetPath().ids[CScorePath::kMeasure] == 0 || !EnsureResolved())
        return false;
    // A beam or tremolo may reach a stem in another staff of the part than its own.
    data = FindLongChunkInPart(Target<CStaff>(CScorePath::kStaff), m_dataId);
    const int level = data ? TargetLevel(data->GetTag()) : -1;
    // The right side is the deepest level the path resolves. With the chunk at level 4, depth 2
    // gives 4 + 2 - 1 = 5, which reaches the stem a beam needs, while a tie needs the note at
    // level 6 and fails.
    if (level < 0 || level > CScorePath::kChunk + GetDepth() - 1)
        return false;
    object = GetPath().targets[static_cast<std::size_t>(level)];
    return object != nullptr;
}

void CLongChunkAttachOperation::CopyTo(CLongChunkAttachOperation& inverse) const
{
    CopyAddressTo(inverse);
    inverse.m_dataId = m_dataId;
}

COpLongChunkAssociate::COpLongChunkAssociate(CLongChunkData* data, CScoreObject* object)
    : CLongChunkAttachOperation(data, object)
{
}

bool COpLongChunkAssociate::Execute()
{
    CLongChunkData* data = nullptr;
    CScoreObject* object = nullptr;
    return FindTargets(data, object) && AssociateLongChunkData(data, object);
}

std::unique_ptr<COperation> COpLongChunkAssociate::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkDeassociate>(new COpLongChunkDeassociate());
    CopyTo(*inverse);
    return inverse;
}

COpLongChunkDeassociate::COpLongChunkDeassociate(CLongChunkData* data, CScoreObject* object)
    : CLongChunkAttachOperation(data, object)
{
}

bool COpLongChunkDeassociate::Execute()
{
    CLongChunkData* data = nullptr;
    CScoreObject* object = nullptr;
    return FindTargets(data, object) && DeassociateLongChunkData(data, object);
}

std::unique_ptr<COperation> COpLongChunkDeassociate::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkAssociate>(new COpLongChunkAssociate());
    CopyTo(*inverse);
    return inverse;
}
