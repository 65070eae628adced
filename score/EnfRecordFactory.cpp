/*
 * Reads a run of tagged records into score objects, then indexes, renumbers or sorts the resulting
 * list. The registry maps a tag to a creator; the reading loop checks each header, makes the
 * object, lets it read its own body and moves on by the stated length. An optional id array grows
 * in step with the list, so that BuildEnfIdMap can pair the two by index. Failures travel back as
 * a status that Describe puts into words.
 */
#include "score/EnfRecordFactory.h"

#include <array>
#include <cassert>

#include "score/ScoreRecordKinds.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"

void CEnfRecordRegistry::Register(std::uint32_t tag, CEnfObjectCreator creator)
{
    // Registering a tag a second time replaces its earlier creator.
    m_creators.insert_or_assign(tag, std::move(creator));
}

const CEnfObjectCreator* CEnfRecordRegistry::Find(std::uint32_t tag) const
{
    // The answer points into the map. Registering other tags does not move it, since unordered_map
    // keeps its elements in place when it rehashes.
    const auto found = m_creators.find(tag);
    return found == m_creators.end() ? nullptr : &found->second;
}

const CEnfRecordRegistry& CEnfRecordRegistry::Default()
{
    // Built on the first call and constant afterwards; the language makes that first call run once
    // even when several threads arrive together.
    static const CEnfRecordRegistry registry = [] {
        CEnfRecordRegistry kinds;
        RegisterScoreRecordKinds(kinds);
        return kinds;
    }();
    return registry;
}

std::string CEnfRecordStatus::Describe() const
{
    const std::string where = " at byte " + std::to_string(position);
    const std::string record = "the record \"" + TagToString(tag) + "\"" + where;
    switch (error) {
    case EnfRecordError::None:
        return {};
    case EnfRecordError::TruncatedHeader:
        return "the data ends inside a record header" + where;
    case EnfRecordError::LengthBelowHeader:
        return record + " states a length shorter than its header";
    case EnfRecordError::LengthPastEnd:
        return record + " runs past the end of the data";
    case EnfRecordError::BodyPastRecord:
        return record + " is shorter than its contents";
    case EnfRecordError::DuplicateId:
        // The text leaves out the byte position, because a duplicate is found from the finished
        // list, where offsets are no longer known.
        return "two records carry the object id " + std::to_string(id);
    }
    return {};
}

namespace {
// CreateEnfObjects, appending the record ids to `ids` when it is given.
CEnfRecordStatus CreateObjectsOfRecords(CLoadedList& list, std::vector<std::uint32_t>* ids, CEnfReader& reader,
                                        const CEnfRecordRegistry& registry)
{
    const std::size_t before = list.size();
    const std::size_t end = reader.GetSize();
    reader.ClearLimit();
    reader.ClearFailure();
    CEnfRecordStatus status;
    // Every record has at least its header: room for as many objects as could follow, so that the list never
    // moves (room it does not fill is never touched).
    list.reserve(list.size() + reader.Remaining() / kEnfRecordHeaderSize);
    if (ids)
        ids->reserve(list.capacity());
    // The creators found so far, by a hash of their tag: a record's kind is then found without the registry's
    // look-up (a load's hundreds of thousands of records are of a few dozen kinds).
    struct TKnown {
        std::uint32_t tag = 0;
        const CEnfObjectCreator* create = nullptr;
    };
    std::array<TKnown, 64> known{};
    while (!reader.AtEnd()) {
        const std::size_t start = reader.GetCursor();
        status.position = start;
        if (end - start < kEnfRecordHeaderSize) {
            status.error = EnfRecordError::TruncatedHeader;
            break;
        }
        status.tag = reader.ReadU32();
        const std::size_t length = reader.ReadU16();
        status.id = reader.ReadU32();
        // The length counts the header too. A length of 0 on an unknown tag would otherwise put
        // the cursor back on the same record and loop forever.
        if (length < kEnfRecordHeaderSize) {
            status.error = EnfRecordError::LengthBelowHeader;
            break;
        }
        if (length > end - start) {
            status.error = EnfRecordError::LengthPastEnd;
            break;
        }
        // The product wraps at 32 bits and its top 6 bits pick one of the 64 slots: tag 1 lands in
        // slot 39. Two tags that share a slot merely evict each other, at the cost of another
        // registry look-up. The null test keeps an unused slot from passing as known for tag 0.
        TKnown& slot = known[(status.tag * 0x9E3779B1u) >> 26];
        if (slot.tag != status.tag || !slot.create)
            slot = {status.tag, registry.Find(status.tag)};
        if (const CEnfObjectCreator* create = slot.create) {
            std::unique_ptr<CScoreObject> object = (*create)(status.id, status.tag);
            // The limit turns a body read beyond this record into a failure instead of letting it
            // eat the next header. It must be lifted again before that header is read.
            reader.SetLimit(start + length);
            object->Read(reader);
            reader.ClearLimit();
            if (reader.HasFailed()) {
                status.error = EnfRecordError::BodyPastRecord;
                break;
            }
            list.push_back(std::move(object));
            if (ids)
                ids->push_back(status.id);
        }
        reader.SetCursor(start + length);
    }
    if (!status.Ok()) {
        // Cutting back to the old size frees what this call made and leaves earlier objects alone.
        // The same count fits the id array only because both had one size on entry.
        list.resize(before);
        if (ids)
            ids->resize(before);
    } else {
        // During the loop the status carries the last record's position, tag and id; a success
        // must not hand those out.
        status = {};
    }
    return status;
}

// The status of a map that found `repeated` twice: it names the second object that carries the id, as the record
// at fault. `idAt(i)` is the id of the list's object i.
template <class IdAt>
CEnfRecordStatus DuplicateIdStatus(const CLoadedList& list, std::uint32_t repeated, IdAt idAt)
{
    std::uint32_t tag = 0;
    bool seen = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (idAt(i) != repeated)
            continue;
        if (seen) {
            tag = list[i]->GetTag();
            break;
        }
        seen = true;
    }
    // With ids 5, 7, 5 the tag comes from the third object, not the first.
    return {EnfRecordError::DuplicateId, 0, tag, repeated};
}
}  // namespace

CEnfRecordStatus CreateEnfObjects(CLoadedList& list, CEnfReader& reader, const CEnfRecordRegistry& registry)
{
    return CreateObjectsOfRecords(list, nullptr, reader, registry);
}

CEnfRecordStatus CreateEnfObjects(CLoadedList& list, std::vector<std::uint32_t>& ids, CEnfReader& reader,
                                  const CEnfRecordRegistry& registry)
{
    assert(ids.size() == list.size());
    return CreateObjectsOfRecords(list, &ids, reader, registry);
}

CEnfRecordStatus BuildEnfIdMap(const CLoadedList& list, CEnfIdMap& idMap)
{
    if (const std::uint32_t repeated = idMap.Assign(list); repeated != 0)
        return DuplicateIdStatus(list, repeated, [&list](std::size_t i) { return list[i]->GetId(); });
    return {};
}

CEnfRecordStatus BuildEnfIdMap(const CLoadedList& list, const std::vector<std::uint32_t>& ids, CEnfIdMap& idMap)
{
    // The look-up for the message reads the same array the map was built from, since the objects
    // may have been renumbered meanwhile.
    if (const std::uint32_t repeated = idMap.Assign(ids, list); repeated != 0)
        return DuplicateIdStatus(list, repeated, [&ids](std::size_t i) { return ids[i]; });
    return {};
}

std::uint32_t CEnfIdCounter::RenumberList(CLoadedList& list)
{
    // fetch_add answers the value before the addition: with the counter at 40 and three objects,
    // the ids are 41, 42 and 43 and the counter ends at 43. An empty list leaves the counter alone
    // and gets back an id that no object holds.
    const std::uint32_t first = m_counter->fetch_add(static_cast<std::uint32_t>(list.size())) + 1;
    std::uint32_t id = first;
    for (auto& object : list)
        object->SetId(id++);
    return first;
}

void SortLoadedObjects(CLoadedList& list)
{
    // Only the list is reordered. An id array kept beside it no longer matches by index
    // afterwards, so a map that needs the array has to be built first.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return GetTypeIndexForTag(a->GetTag()) < GetTypeIndexForTag(b->GetTag());
    });
}
