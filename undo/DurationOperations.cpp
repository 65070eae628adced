/*
 * Edits the stems and rests of vertical events in undoable steps: parameters, voice slots, moves
 * between events, creation, deletion and visibility. Constructors that take an existing object
 * address it by a path of ids and record its current state, so they have to run before the edit.
 * Execute resolves the path to objects, returns false if one is not found and otherwise applies
 * the new value. CreateInverse copies the address and exchanges old and new, or turns an insert
 * into a delete and back.
 */
#include "undo/DurationOperations.h"

#include "notation/DurationChunk.h"
#include "notation/DurationChunkFactory.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "undo/DurationPath.h"

namespace {
// A null target and an object of another type both give null, so callers need a single check.
CDurationChunk* ChunkOf(CScoreObject* target)
{
    return dynamic_cast<CDurationChunk*>(target);
}

// Called after a stem or rest has entered an event, left it or changed its slot. A null event or
// one outside a measure is accepted and does nothing.
void UpdateTimes(CVerticalEventChunk* event)
{
    if (CMeasure* measure = event ? event->GetMeasure() : nullptr)
        measure->UpdateVerticalEvents();
}
}  // namespace


COpStemParamChg::COpStemParamChg(CDurationChunk* chunk, int kind, std::int32_t value)
    : m_kind(kind), m_new(value), m_old(chunk->GetParam(kind))
{
    // The macro goes through the chunk's owner event to the measure, so the chunk must sit in an
    // event when the operation is made.
    DURATION_PATH(chunk, nullptr);
    SetDepth(kToChild);
}

bool COpStemParamChg::Execute()
{
    if (!EnsureResolved())
        return false;
    CDurationChunk* chunk = ChunkOf(Target<CScoreObject>(CScorePath::kChild));
    if (!chunk)
        return false;
    chunk->SetParam(m_kind, m_new);
    return true;
}

std::unique_ptr<COperation> COpStemParamChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStemParamChg>(new COpStemParamChg());
    CopyAddressTo(*inverse);
    inverse->m_kind = m_kind;
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpDurationChunkVoice::COpDurationChunkVoice(CDurationChunk* chunk, int voice) : m_new(voice), m_old(chunk->GetVoice())
{
    DURATION_PATH(chunk, nullptr);
    SetDepth(kToChild);
}

bool COpDurationChunkVoice::Execute()
{
    if (!EnsureResolved())
        return false;
    CDurationChunk* chunk = ChunkOf(Target<CScoreObject>(CScorePath::kChild));
    CVerticalEventChunk* event = chunk ? chunk->GetOwnerEvent() : nullptr;
    // The event and the chunk must agree about the chunk's slot before the move, since
    // MoveVoiceSlot is given a slot number and not the chunk.
    if (!event || event->GetVoiceChunk(chunk->GetVoice()) != chunk)
        return false;
    if (!event->MoveVoiceSlot(chunk->GetVoice(), m_new))
        return false;
    UpdateTimes(event);
    return true;
}

std::unique_ptr<COperation> COpDurationChunkVoice::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpDurationChunkVoice>(new COpDurationChunkVoice());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpDurationChunkPermanentVoice::COpDurationChunkPermanentVoice(CDurationChunk* chunk, int voice)
    : m_new(voice), m_old(chunk->GetPermanentVoice())
{
    DURATION_PATH(chunk, nullptr);
    SetDepth(kToChild);
}

bool COpDurationChunkPermanentVoice::Execute()
{
    if (!EnsureResolved())
        return false;
    CDurationChunk* chunk = ChunkOf(Target<CScoreObject>(CScorePath::kChild));
    if (!chunk)
        return false;
    chunk->SetPermanentVoice(m_new);
    return true;
}

std::unique_ptr<COperation> COpDurationChunkPermanentVoice::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpDurationChunkPermanentVoice>(new COpDurationChunkPermanentVoice());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpDurationChunkChangeVe::COpDurationChunkChangeVe(CDurationChunk* chunk, CVerticalEventChunk* target, int slot)
    : m_slot(slot), m_oldSlot(chunk->GetVoice())
{
    DURATION_PATH(chunk, nullptr);
    SetDepth(kToChild);
    SetPathFromMeasure(target->GetMeasure(), &m_to);
    SetPathEntry(CScorePath::kChunk, target, &m_to);
}

bool COpDurationChunkChangeVe::Execute()
{
    if (!EnsureResolved() || !ResolveTargets(GetScore(), m_to, kToChunk))
        return false;
    CDurationChunk* chunk = ChunkOf(Target<CScoreObject>(CScorePath::kChild));
    auto* source = dynamic_cast<CVerticalEventChunk*>(Target<CScoreObject>(CScorePath::kChunk));
    auto* target = dynamic_cast<CVerticalEventChunk*>(m_to.targets[CScorePath::kChunk]);
    if (!chunk || !source || !target || target == source || chunk->GetOwnerEvent() != source)
        return false;
    // A negative slot asks for the first free one. A taken slot makes the move fail, unlike
    // COpDurationChunkVoice, which exchanges the two chunks.
    const int slot = m_slot >= 0 ? m_slot : target->GetFreeVoiceSlot();
    if (slot < 0 || target->GetVoiceChunk(slot))
        return false;
    const int from = chunk->GetVoice();
    // False keeps the object alive for the target event. Its slot is read first, because putting
    // it back after a refused insertion needs it.
    chunk->DetachFromEvent(false);
    if (!target->AddVoiceChunk(chunk, slot)) {
        source->AddVoiceChunk(chunk, from);
        return false;
    }
    // From here on the operation holds the real slot, so running it again asks for the same one
    // and an inverse made now records it as its old slot.
    m_slot = slot;
    UpdateTimes(source);
    if (target->GetMeasure() != source->GetMeasure())
        UpdateTimes(target);
    return true;
}

std::unique_ptr<COperation> COpDurationChunkChangeVe::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpDurationChunkChangeVe>(new COpDurationChunkChangeVe());
    CopyAddressTo(*inverse);
    // The ids from part to chunk change places between the own path and m_to, while the object's
    // id in the child entry stays. For a move from event 10 to event 12 the inverse looks for the
    // object in 12 and aims at 10.
    for (int level = CScorePath::kPart; level <= CScorePath::kChunk; ++level) {
        const auto at = static_cast<std::size_t>(level);
        inverse->SetPathId(level, m_to.ids[at]);
        inverse->m_to.ids[at] = GetPath().ids[at];
    }
    inverse->m_slot = m_oldSlot;
    inverse->m_oldSlot = m_slot;
    return inverse;
}

COpStemIns::COpStemIns(CVerticalEventChunk* event, int slot, int kind, std::int32_t code, std::uint32_t id)
    : m_voice(slot), m_code(code), m_kind(kind)
{
    SetPathFromMeasure(event->GetMeasure());
    SetPathEntry(CScorePath::kChunk, event);
    // The id belongs to an object that does not exist yet, so the path is resolved only as far as
    // the event.
    SetPathId(CScorePath::kChild, id);
    SetDepth(kToChunk);
}

bool COpStemIns::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* event = dynamic_cast<CVerticalEventChunk*>(Target<CScoreObject>(CScorePath::kChunk));
    if (!event)
        return false;
    // A local copy is passed, so m_voice keeps the requested slot when creation fails.
    int voice = m_voice;
    if (!CreateDurationChunkForOp(event, voice, m_kind, m_code, GetPath().ids[CScorePath::kChild]))
        return false;
    m_voice = voice;  // the slot it actually took, so that the inverse deletes from there
    UpdateTimes(event);
    return true;
}

std::unique_ptr<COperation> COpStemIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStemDel>(new COpStemDel());
    CopyAddressTo(*inverse);
    inverse->SetDepth(kToChild);
    inverse->m_voice = m_voice;
    inverse->m_kind = m_kind;
    inverse->m_code = m_code;
    return inverse;
}

COpStemDel::COpStemDel(CDurationChunk* chunk)
    : m_voice(chunk->GetVoice()), m_kind(chunk->GetTag() == MakeTag("rest") ? 1 : 0), m_code(chunk->GetDurationCode())
{
    DURATION_PATH(chunk, nullptr);
    SetDepth(kToChild);
}

bool COpStemDel::Execute()
{
    if (!EnsureResolved())
        return false;
    CDurationChunk* chunk = ChunkOf(Target<CScoreObject>(CScorePath::kChild));
    if (!chunk)
        return false;
    // The event is fetched before the detach, because true deletes the chunk and it cannot be
    // asked afterwards.
    CVerticalEventChunk* event = chunk->GetOwnerEvent();
    chunk->DetachFromEvent(true);
    UpdateTimes(event);
    return true;
}

std::unique_ptr<COperation> COpStemDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStemIns>(new COpStemIns());
    CopyAddressTo(*inverse);
    // The object is gone when the inverse runs, so resolving must stop at the event; the id stays
    // in the child entry for the new object.
    inverse->SetDepth(kToChunk);
    inverse->m_voice = m_voice;
    inverse->m_kind = m_kind;
    inverse->m_code = m_code;
    return inverse;
}

COpHideDurationChunk::COpHideDurationChunk(CDurationChunk* chunk, bool hidden) : m_old(chunk->IsHidden()), m_new(hidden)
{
    DURATION_PATH(chunk, nullptr);
    SetDepth(kToChild);
}

bool COpHideDurationChunk::Execute()
{
    if (!EnsureResolved())
        return false;
    CDurationChunk* chunk = ChunkOf(Target<CScoreObject>(CScorePath::kChild));
    if (!chunk)
        return false;
    chunk->SetHidden(m_new);
    return true;
}

std::unique_ptr<COperation> COpHideDurationChunk::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpHideDurationChunk>(new COpHideDurationChunk());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}
