/*
 * Keeps a trill's value word, accidental and position word, and links the trill to the stems it
 * covers. Setters with undo wrap one operation in a named step, and the operation later stores the
 * value through the plain setter. Deleting first records a return to default values, so that undo
 * can bring back the real ones on a newly created trill. Reading and writing share one field
 * order, with version checks for older files.
 */
#include "notation/TrillChunkData.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "notation/LongChunkDataFactory.h"
#include "notation/LongChunkEnd.h"
#include "notation/StemChunk.h"
#include "notation/TrillChunk.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"
#include "undo/MarkOperations.h"
#include "undo/OperationTransaction.h"

namespace {
// Files before these versions lack the fields: the accidental came with 520, voice and position word with 529.
constexpr std::uint16_t kAccidentalVersion = 520;
constexpr std::uint16_t kVoiceVersion = 529;

// Runs during static initialisation, so the factory can make a trill from its tag before any score
// is read.
const bool kRegistered = RegisterLongChunkDataKind(
    MakeTag("tri-"), [](std::uint32_t, std::uint32_t id, std::int32_t) -> std::unique_ptr<CLongChunkData> {
        return std::make_unique<CTrillChunkData>(id);
    });
}  // namespace

CTrillChunkData::CTrillChunkData(std::uint32_t id)
    : CMarkChunkData(MakeTag("tri-"), id),
      m_value(static_cast<std::uint16_t>(AppProperties().GetSettingInt(kSpeedSetting)))
{
    (void)kRegistered;
}

CTrillChunkData::~CTrillChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    // Once a base destructor runs, virtual calls no longer reach this class's Delist, so the
    // members are dropped here.
    DropMembers();
}

CLongChunk* CTrillChunkData::NewSegment(std::uint32_t id)
{
    return new CTrillChunk(id, this);
}

// Stems alone keep a list of their trills; other duration chunks are passed over.
void CTrillChunkData::Enlist(CDurationChunk& chunk)
{
    if (auto* stem = dynamic_cast<CStemChunk*>(&chunk))
        stem->AddTrill(this);
}

void CTrillChunkData::Delist(CDurationChunk& chunk)
{
    if (auto* stem = dynamic_cast<CStemChunk*>(&chunk))
        stem->RemoveTrill(this);
}

void CTrillChunkData::SetValue(std::int32_t value)
{
    m_value = static_cast<std::uint16_t>(value);
}

void CTrillChunkData::SetValueWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    transaction.Begin(kPropertiesStep);
    transaction.Add(std::make_unique<COpTrillChangeValue>(this, value));
    transaction.End();
}

void CTrillChunkData::SetAccidentalWithUndo(COperationTransaction& transaction, std::uint8_t accidental)
{
    transaction.Begin(kAccidentalStep);
    transaction.Add(std::make_unique<COpTrillChangeAccdt>(this, accidental));
    transaction.End();
}

// Each reset matches what the constructor gives a new trill. Undo re-creates the trill with those
// defaults and then reverses the resets, which restores the former values.
void CTrillChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    SetAccidentalWithUndo(transaction, 0);
    SetVoiceWithUndo(transaction, -1);
    Hide(transaction, false);
    SetBasePitchWithUndo(transaction, kDefaultWord);
}

void CTrillChunkData::RecordStateAfterMarkers(COperationTransaction& transaction)
{
    // The new value equals the current one, so doing this changes nothing. It matters on undo: a
    // re-created trill starts with the application's speed setting, and this puts the whole value
    // word back.
    transaction.Add(std::make_unique<COpTrillChangeValue>(this, m_value));
}

void CTrillChunkData::CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source)
{
    SetVoiceWithUndo(transaction, source.GetVoice());
    // GetValue masks the word, so 0x145 arrives as 5 and the target's own upper bits are replaced
    // by zeros. A source of another kind gives its voice only.
    if (const auto* trill = dynamic_cast<const CTrillChunkData*>(&source))
        transaction.Add(std::make_unique<COpTrillChangeValue>(this, trill->GetValue()));
}

void CTrillChunkData::SnapToEvent()
{
    CLongChunkEnd* begin = GetBeginMarker();
    CMeasure* measure = begin ? begin->GetMeasure() : nullptr;
    if (!measure)
        return;
    const CMeasureChunk* event = measure->FindNearestVerticalEvent(begin->GetPosition(), 0);
    if (!event)
        return;
    // The difference is taken in 64 bits so that it cannot overflow.
    const std::int64_t distance =
        std::llabs(static_cast<std::int64_t>(event->GetPosition()) - begin->GetPosition());
    if (distance > measure->GetWidthAsPosition())
        return;
    // Kept inside the measure for an event at its very edge.
    const std::int32_t at = event->GetPosition();
    // An event at 500 puts the begin marker at 499 and an end marker in this measure at 501, even
    // if it stood further on, so the trill then spans that one event. An event at 0 gives 0 and 1.
    begin->SetPosition(std::max(at - 1, 0));
    if (CLongChunkEnd* end = GetEndMarker(); end && end->GetMeasure() == measure)
        end->SetPosition(std::min(at + 1, CMeasureChunk::kMeasureWidth));
    // The markers changed position, so the measure's order has to be restored.
    measure->SortChunks();
}

// The order of these fields must stay the same as in Read.
void CTrillChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CLongChunkData::WriteBody(writer, mode);
    writer.WriteU8(static_cast<std::uint8_t>(GetVoice()));
    writer.WriteU16(m_value);
    writer.WriteU8(m_accidental);
    writer.WriteU32(static_cast<std::uint32_t>(m_word));
}

void CTrillChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    const std::uint16_t version = reader.GetVersion();
    // Voice -1 is stored as 255, and the signed cast turns it back into -1. Fields that an older
    // file lacks keep their constructor values; a version 525 file has the value and accidental
    // but no voice or position word.
    if (version >= kVoiceVersion)
        SetVoice(static_cast<std::int8_t>(reader.ReadU8()));
    m_value = reader.ReadU16();
    if (version >= kAccidentalVersion)
        m_accidental = reader.ReadU8();
    if (version >= kVoiceVersion)
        m_word = static_cast<std::int32_t>(reader.ReadU32());
}

CTrillChunkData* CreateTrillWithUndo(COperationTransaction& transaction, CMeasure* beginMeasure,
                                     std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition)
{
    return static_cast<CTrillChunkData*>(CreateMarkWithUndo(transaction, MakeTag("tri-"), 0, beginMeasure,
                                                            beginPosition, endMeasure, endPosition));
}
