#include "notation/LongChunkDataFactory.h"

#include <map>

#include "notation/LongChunkData.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/TypeTags.h"
#include "shell/EnfRecordFactory.h"

namespace {

std::map<std::uint32_t, LongChunkDataMaker>& Makers()
{
    static std::map<std::uint32_t, LongChunkDataMaker> makers;
    return makers;
}

// Whether objects of a data tag are attached to stems, notes, vertical events or pedal steps.
bool IsAttachedKind(std::uint32_t tag)
{
    return tag == MakeTag("bea-") || tag == MakeTag("gli-") || tag == MakeTag("ped-") || tag == MakeTag("tie-") ||
           tag == MakeTag("tre-");
}

// The kinds register their makers together with their records; building the default record registry once makes
// sure they have, also in a session that has read no file yet.
void EnsureKindsRegistered()
{
    static const bool done = (CEnfRecordRegistry::Default(), true);
    (void)done;
}

}  // namespace

bool RegisterLongChunkDataKind(std::uint32_t tag, LongChunkDataMaker maker)
{
    if (!CLongChunkData::IsSpanningDataTag(tag))
        return false;
    if (maker)
        Makers()[tag] = std::move(maker);
    else
        Makers().erase(tag);
    return true;
}

LongChunkDataMaker FindLongChunkDataMaker(std::uint32_t tag)
{
    const auto found = Makers().find(tag);
    return found == Makers().end() ? LongChunkDataMaker() : found->second;
}

bool CreateLongChunkData(CStaff* staff, std::uint32_t tag, std::uint32_t id, std::int32_t kind)
{
    if (!staff || id == 0 || staff->FindLongChunkById(id))
        return false;
    EnsureKindsRegistered();
    const auto found = Makers().find(tag);
    if (found == Makers().end())
        return false;
    std::unique_ptr<CLongChunkData> data = found->second(tag, id, kind);
    if (!data || data->GetTag() != tag || data->GetId() != id)
        return false;
    return data.release()->SetStaff(staff);  // the staff's list owns it from here
}

bool AssociateLongChunkData(CLongChunkData* data, CScoreObject* object)
{
    return data && object && IsAttachedKind(data->GetTag()) && data->Associate(object);
}

bool DeassociateLongChunkData(CLongChunkData* data, CScoreObject* object)
{
    return data && object && IsAttachedKind(data->GetTag()) && data->Deassociate(object);
}

bool DeleteLongChunkDataCallback(CLongChunkData* data)
{
    if (data)
        data->Delete(nullptr);
    return true;
}

bool MeasureChunkRemoveCallback(CMeasureChunk* chunk)
{
    if (chunk && chunk->GetMeasure())
        chunk->DetachFromMeasure(chunk->GetMeasure(), true, nullptr);
    return true;
}
