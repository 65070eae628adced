/*
 * Keeps a mark's list of members in step with the score. Building the pieces ends with a fresh
 * collection: the old members are let go, the measures between the two markers are walked, and the
 * chunks found are enlisted. Membership has two sides, so collecting and dropping go through the
 * kind's Enlist and Delist, and the chunk then calls AddMember or RemoveMember back here. Laying
 * out the pieces refreshes the total length, and the function at the end makes a new mark and its
 * markers through undo operations.
 */
#include "notation/MarkChunkData.h"

#include <algorithm>

#include "notation/DurationChunk.h"
#include "notation/LongChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "core/TypeTags.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"
#include "core/StableSort.h"

CMarkChunkData::CMarkChunkData(std::uint32_t tag, std::uint32_t id) : CLongChunkData(tag, id) {}

CMarkChunkData::~CMarkChunkData()
{
    // The kinds' destructors have dropped their members already (Delist needs the kind); this catches only what
    // a kind left behind, without calling back into it.
    m_members.clear();
}

void CMarkChunkData::AddMember(CDurationChunk* chunk)
{
    // Null is ignored, but a chunk added twice is listed twice; RemoveMember erases every entry of
    // it at once.
    if (chunk)
        m_members.push_back(chunk);
}

void CMarkChunkData::RemoveMember(CDurationChunk* chunk)
{
    std::erase(m_members, chunk);
}

void CMarkChunkData::DropMembers()
{
    // Walks a copy, because Delist leads back to RemoveMember, which erases from m_members and
    // would invalidate a loop over it.
    const std::vector<CDurationChunk*> members = m_members;
    for (CDurationChunk* member : members)
        Delist(*member);
    m_members.clear();
}

bool CMarkChunkData::TakesAsMember(const CDurationChunk& chunk) const
{
    // The test goes by class, so a class derived from CStemChunk passes as well.
    return dynamic_cast<const CStemChunk*>(&chunk) != nullptr;
}

void CMarkChunkData::RecollectMembers()
{
    // Dropping comes before the marker checks, so a mark that has lost a marker ends with no
    // members instead of stale ones.
    DropMembers();
    const CLongChunkEnd* begin = GetBeginMarker();
    const CLongChunkEnd* end = GetEndMarker();
    CMeasure* first = begin ? begin->GetMeasure() : nullptr;
    const CMeasure* last = end ? end->GetMeasure() : nullptr;
    if (!first || !last)
        return;
    // The measures from the begin marker's to the end marker's; an end that never comes collects nothing, like
    // the pieces of such an object.
    std::vector<CMeasure*> range;
    for (CMeasure* measure = first; measure; measure = measure->GetNextMeasure()) {
        range.push_back(measure);
        if (measure == last)
            break;
    }
    // The range holds at least `first`, so back() is valid; if the walk ran off the staff, back()
    // is the staff's final measure and not `last`.
    if (range.back() != last)
        return;
    // Chunks are gathered first and enlisted only after the walk, so the early return below leaves
    // the mark empty, not half filled.
    std::vector<CDurationChunk*> found;
    bool started = false;
    for (CMeasure* measure : range) {
        // Staff order is position order; a marker made by undo may still stand at the end of its measure's list.
        std::vector<CMeasureChunk*> chunks = measure->GetChunks();
        // Chunks at equal positions keep their list order, so a vertical event at the begin
        // marker's own position counts only if it is listed after the marker.
        StableSortShort(chunks.begin(), chunks.end(), [](const CMeasureChunk* a, const CMeasureChunk* b) {
            return a->GetPosition() < b->GetPosition();
        });
        for (CMeasureChunk* chunk : chunks) {
            if (chunk == begin) {
                started = true;
                continue;
            }
            if (chunk == end) {
                if (!started)
                    return;  // the end marker stands before the begin marker in one measure
                started = false;
                break;
            }
            if (!started || chunk->GetTag() != MakeTag("vert"))
                continue;
            const auto* event = static_cast<const CVerticalEventChunk*>(chunk);
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                // With voice 2 only slot 2 is looked at; with -1 every slot is.
                if (m_voice != -1 && slot != m_voice)
                    continue;
                CDurationChunk* voice = event->GetVoiceChunk(slot);
                if (voice && TakesAsMember(*voice))
                    found.push_back(voice);
            }
        }
    }
    for (CDurationChunk* chunk : found)
        Enlist(*chunk);
}

void CMarkChunkData::SetMembersMarked(bool marked)
{
    // Loops over the live list, so SetMarked must not make a member join or leave the mark.
    for (CDurationChunk* member : m_members)
        member->SetMarked(marked);
}

void CMarkChunkData::SetVoice(int voice)
{
    // A voice of 4 or -3 becomes -1, so the value stored fits the signed byte.
    m_voice = static_cast<std::int8_t>(voice >= 0 && voice <= 3 ? voice : -1);
}

void CMarkChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    CLongChunkData::BuildSegments(counter);
    RecollectMembers();
}

void CMarkChunkData::RelayoutSegments()
{
    CLongChunkData::RelayoutSegments();
    std::int64_t total = 0;
    // Widening before the subtraction keeps extreme coordinates from overflowing. Pieces 300 and
    // 200 wide give 500; no pieces give 0, which the clamp raises to 1.
    for (const CLongChunk* segment : GetSegments())
        total += static_cast<std::int64_t>(segment->GetEndX()) - segment->GetBeginX();
    m_totalLength = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 1, INT32_MAX));
}

CMarkChunkData* CreateMarkWithUndo(COperationTransaction& transaction, std::uint32_t tag, std::int32_t kind,
                                   CMeasure* beginMeasure, std::int32_t beginPosition, CMeasure* endMeasure,
                                   std::int32_t endPosition)
{
    // The staff is taken from the begin measure; members are found only if the end measure is
    // reached by walking on from there.
    CStaff* staff = beginMeasure ? beginMeasure->GetStaff() : nullptr;
    if (!staff || !endMeasure)
        return nullptr;
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpLongChunkCreate>(staff, tag, id, kind)))
        return nullptr;
    // The new object is fetched from the staff by its id, which relies on Add having carried out
    // the creation already.
    auto* data = dynamic_cast<CMarkChunkData*>(staff->FindLongChunkById(id));
    if (!data)
        return nullptr;
    // The markers come after the data object because they refer to it and take their tags from it.
    transaction.Add(std::make_unique<COpLongChunkEndCreate>(data, beginMeasure, data->GetBeginTag(),
                                                            transaction.NewObjectId(), beginPosition));
    transaction.Add(std::make_unique<COpLongChunkEndCreate>(data, endMeasure, data->GetEndTag(),
                                                            transaction.NewObjectId(), endPosition));
    return data;
}
