/*
 * Keeps a table from data tags to makers and uses it to create spanning objects on a staff. Makers
 * come from a built-in set and from RegisterLongChunkDataKind, which other kinds call for
 * themselves. CreateLongChunkData completes the registration, looks up the tag, checks the new
 * object and hands it to the staff; CreateLongChunkDataWithUndo reaches the same result through a
 * transaction. The remaining functions attach, detach, delete and find such objects.
 */
#include "notation/LongChunkDataFactory.h"

#include <map>

#include "notation/AccelerandoChunk.h"
#include "notation/CrescendoChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunkData.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"
#include "undo/LongChunkOperations.h"
#include "core/TypeTags.h"
#include "score/EnfRecordFactory.h"

namespace {

// The maker of a kind whose constructor takes the id and the kind value.
template <class T>
LongChunkDataMaker MakerOf()
{
    // The tag is dropped because these constructors take none; CreateLongChunkData compares the
    // finished object's tag with the requested one.
    return [](std::uint32_t, std::uint32_t id, std::int32_t kind) { return std::make_unique<T>(id, kind); };
}

// The kinds of the program, known before anything registers.
std::map<std::uint32_t, LongChunkDataMaker> BuiltInMakers()
{
    std::map<std::uint32_t, LongChunkDataMaker> makers;
    makers[MakeTag("acc-")] = MakerOf<CAccelerandoChunkData>();
    makers[MakeTag("cre-")] = MakerOf<CCrescendoChunkData>();
    makers[MakeTag("dyn-")] = MakerOf<CHairpinChunkData>();
    return makers;
}

// A function-local static is built on first use, so a kind that registers from a namespace-scope
// initialiser, as "ped-" does, finds the table ready whatever order the files are initialised in.
std::map<std::uint32_t, LongChunkDataMaker>& Makers()
{
    static std::map<std::uint32_t, LongChunkDataMaker> makers = BuiltInMakers();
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
    // Built-in kinds can be replaced or removed the same way, and removing a tag that has no maker
    // still answers true.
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
    // Must come before the lookup, or a self-registering kind could be missing from the table.
    EnsureKindsRegistered();
    const auto found = Makers().find(tag);
    if (found == Makers().end())
        return false;
    std::unique_ptr<CLongChunkData> data = found->second(tag, id, kind);
    // An object with another tag or id could not be found again under the requested one; it is
    // still held by the unique_ptr here, so refusing frees it.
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
    // A chunk that is in no measure is left untouched.
    if (chunk && chunk->GetMeasure())
        chunk->DetachFromMeasure(chunk->GetMeasure(), true, nullptr);
    return true;
}

CLongChunkData* CreateLongChunkDataWithUndo(COperationTransaction& transaction, CStaff* staff, std::uint32_t tag,
                                            std::int32_t kind)
{
    if (!staff)
        return nullptr;
    // The id is drawn first because the new object is fetched by it below; a creation that failed
    // then shows as null.
    const std::uint32_t id = transaction.NewObjectId();
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpLongChunkCreate>(staff, tag, id, kind));
    else
        CreateLongChunkData(staff, tag, id, kind);
    return staff->FindLongChunkById(id);
}

CLongChunkData* FindLongChunkInPart(CStaff* staff, std::uint32_t id)
{
    if (!staff)
        return nullptr;
    // The given staff answers first, so the other staves are searched only for an object it does
    // not list, and a staff without a part can still answer.
    if (CLongChunkData* data = staff->FindLongChunkById(id))
        return data;
    CPart* part = staff->GetPart();
    const CSystemManager* grid = part ? part->GetSystemManager() : nullptr;
    if (!grid)
        return nullptr;
    for (int s = 0; s < grid->GetStaffCount(); ++s) {
        if (CLongChunkData* data = grid->GetStaff(s)->FindLongChunkById(id))
            return data;
    }
    return nullptr;
}
