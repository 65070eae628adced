/*
 * Ties a crescendo or decrescendo to the stems it acts on and carries its voice, kind, velocities
 * and base pitch through saving, copying and deleting. BuildSegments lets the base class do its
 * build and then gathers the stems. A stem joins and leaves through its own AddDynamicsLink and
 * RemoveDynamicsLink, which call back AddStem and RemoveStem, so both sides know the link.
 * Undoable edits add operations to a transaction, while the plain setters write the fields at
 * once.
 */
#include "notation/DynamicsChunkData.h"

#include <algorithm>
#include <memory>

#include "notation/MarkerBoundedWalk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/LoadTeardown.h"
#include "core/EnfStream.h"
#include "core/ShortList.h"
#include "core/SettingsOwners.h"
#include "undo/ChangeLineOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kDynamicsPropertiesStep = 44104;  // "Dynamics properties"
constexpr std::int32_t kDeleteCrescendoStep = 44063;     // "Delete crescendo"
constexpr std::int32_t kDeleteDecrescendoStep = 44065;   // "Delete decrescendo"
constexpr std::uint16_t kFirstVersionWithVoice = 524;
}  // namespace

CDynamicsChunkData::CDynamicsChunkData(std::uint32_t tag, std::uint32_t id, std::int32_t kind, std::int32_t basePitch)
    : CLongChunkData(tag, id), m_basePitch(basePitch)
{
    // Another kind returns before the settings are read and keeps the field defaults, which Read
    // overwrites for a loaded line.
    if (kind != kCrescendo && kind != kDecrescendo)
        return;
    const std::int32_t soft = AppProperties().GetSettingInt(kSoftSetting);
    const std::int32_t loud = AppProperties().GetSettingInt(kLoudSetting);
    m_kind = kind;
    // The setters clamp, so a setting of 300 is stored as 255.
    SetBeginVelocity(kind == kCrescendo ? soft : loud);
    SetEndVelocity(kind == kCrescendo ? loud : soft);
}

CDynamicsChunkData::~CDynamicsChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    ClearStems();
}

void CDynamicsChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    CLongChunkData::BuildSegments(counter);
    RecollectMembers();
}

void CDynamicsChunkData::RecollectMembers()
{
    ClearStems();
    // The stems gathered first, so that the list takes its room once (a load collects every line of the score).
    TShortList<CStemChunk*, 16> stems;
    ForEachChunkBetweenMarkers(*this, [&](CMeasureChunk* chunk) {
        const CVerticalEventChunk* event = chunk->AsVerticalEvent();
        if (!event)
            return;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            // With m_voice 2 the slots 0, 1 and 3 are passed over.
            if (m_voice != -1 && slot != m_voice)
                continue;
            CDurationChunk* voice = event->GetVoiceChunk(slot);
            if (CStemChunk* stem = voice ? voice->AsStem() : nullptr)
                stems.Append(stem);
        }
    });
    // The links are made after the walk, and through the stem: calling AddStem alone would leave
    // the stem unaware of the line.
    m_stems.Reserve(stems.Size());
    for (CStemChunk* stem : stems.Get())
        stem->AddDynamicsLink(this);
}

void CDynamicsChunkData::SetMembersMarked(bool marked)
{
    m_stems.SetMarked(marked);
}

void CDynamicsChunkData::ClearStems()
{
    // RemoveDynamicsLink calls RemoveStem, so the callback comes back into m_stems while it is
    // being cleared.
    m_stems.Clear([this](CStemChunk* stem) { stem->RemoveDynamicsLink(this); });
}

bool CDynamicsChunkData::IsFirstStemEvent(const CScoreObject* object) const
{
    return object && m_stems.First() && m_stems.First()->GetOwnerEvent() == object;
}

bool CDynamicsChunkData::IsLastStemEvent(const CScoreObject* object) const
{
    return object && m_stems.Last() && m_stems.Last()->GetOwnerEvent() == object;
}

void CDynamicsChunkData::SetBeginVelocity(std::int32_t velocity)
{
    m_beginVelocity = std::clamp(velocity, 0, 255);
}

void CDynamicsChunkData::SetEndVelocity(std::int32_t velocity)
{
    m_endVelocity = std::clamp(velocity, 0, 255);
}

void CDynamicsChunkData::SetBeginEndVelocity(COperationTransaction& transaction, std::int32_t begin, std::int32_t end)
{
    transaction.Begin(kDynamicsPropertiesStep);
    transaction.Add(std::make_unique<COpDynamicsBeginEndVelocity>(this, begin, end));
    transaction.End();
}

std::int32_t CDynamicsChunkData::GetDeleteStepId() const
{
    return m_kind == kCrescendo ? kDeleteCrescendoStep : kDeleteDecrescendoStep;
}

void CDynamicsChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    SetVoiceWithUndo(transaction, -1);
    Hide(transaction, false);
}

void CDynamicsChunkData::RecordStateAfterMarkers(COperationTransaction& transaction)
{
    // Passes the values the line already holds: they stay the same, but the transaction gets a
    // record of them.
    transaction.Add(std::make_unique<COpDynamicsBeginEndVelocity>(this, m_beginVelocity, m_endVelocity));
    SetBasePitchWithUndo(transaction, m_basePitch);
}

void CDynamicsChunkData::CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source)
{
    // A source of another type is ignored. The kind is not copied, so a decrescendo given a
    // crescendo's properties stays a decrescendo and takes over its velocities as they are.
    const auto* other = dynamic_cast<const CDynamicsChunkData*>(&source);
    if (!other)
        return;
    SetBasePitchWithUndo(transaction, other->GetBasePitch());
    SetVoiceWithUndo(transaction, other->GetVoice());
    transaction.Add(
        std::make_unique<COpDynamicsBeginEndVelocity>(this, other->GetBeginVelocity(), other->GetEndVelocity()));
}

void CDynamicsChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CLongChunkData::WriteBody(writer, mode);
    // Voice -1 is stored as byte 255, and the signed cast in Read turns it back into -1.
    writer.WriteU8(static_cast<std::uint8_t>(static_cast<std::int8_t>(m_voice)));
    writer.WriteU32(static_cast<std::uint32_t>(m_kind));
    writer.WriteU32(static_cast<std::uint32_t>(m_basePitch));
    writer.WriteU8(static_cast<std::uint8_t>(m_beginVelocity));
    writer.WriteU8(static_cast<std::uint8_t>(m_endVelocity));
}

void CDynamicsChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    // Older files go straight on to the kind; reading a voice byte there would shift the fields
    // after it by one byte.
    m_voice = reader.GetVersion() >= kFirstVersionWithVoice ? static_cast<std::int8_t>(reader.ReadU8()) : -1;
    m_kind = static_cast<std::int32_t>(reader.ReadU32());
    m_basePitch = static_cast<std::int32_t>(reader.ReadU32());
    // A byte cannot leave 0 to 255, so the clamping setters are not needed.
    m_beginVelocity = reader.ReadU8();
    m_endVelocity = reader.ReadU8();
}
