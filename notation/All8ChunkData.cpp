/*
 * Keeps an octave line's kind, voice and height, and enters the line on the stems it covers.
 * Creation goes through a factory registered here under "al8-", so a new line and one re-created
 * by undo are built the same way. Stored lines get their values from Read, which mirrors WriteBody
 * field by field.
 */
#include "notation/All8ChunkData.h"

#include <memory>

#include "notation/All8Chunk.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/StemChunk.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"

namespace {
// Undo operations re-create octave lines through the spanning-object factory, with their kind.
const bool kRegistered = RegisterLongChunkDataKind(
    MakeTag("al8-"), [](std::uint32_t, std::uint32_t id, std::int32_t kind) -> std::unique_ptr<CLongChunkData> {
        return std::make_unique<CAll8ChunkData>(id, kind);
    });
}  // namespace

CAll8ChunkData::CAll8ChunkData(std::uint32_t id, std::int32_t kind)
    : CMarkChunkData(MakeTag("al8-"), id), m_kind(static_cast<std::uint16_t>(kind)),
      m_word(kind == kBassa ? kBottomWord : kAboveWord)
{
    (void)kRegistered;
}

CAll8ChunkData::~CAll8ChunkData()
{
    // Done here, while virtual calls still reach this class's Delist; in the base destructor they
    // no longer would.
    DropMembers();
}

CLongChunk* CAll8ChunkData::NewSegment(std::uint32_t id)
{
    return new CAll8Chunk(id, this);
}

void CAll8ChunkData::Enlist(CDurationChunk& chunk)
{
    // Only stems list octave lines, so other duration chunks, such as rests, pass through
    // unchanged.
    if (auto* stem = dynamic_cast<CStemChunk*>(&chunk))
        stem->AddOctaveLine(this);
}

void CAll8ChunkData::Delist(CDurationChunk& chunk)
{
    if (auto* stem = dynamic_cast<CStemChunk*>(&chunk))
        stem->RemoveOctaveLine(this);
}

void CAll8ChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    SetVoiceWithUndo(transaction, -1);
    Hide(transaction, false);
    SetBasePitchWithUndo(transaction, kAboveWord);
}

void CAll8ChunkData::CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source)
{
    SetVoiceWithUndo(transaction, source.GetVoice());
}

void CAll8ChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CLongChunkData::WriteBody(writer, mode);
    writer.WriteU16(m_kind);
    // Voice -1 is stored as the byte 255; Read casts it to a signed byte first, so it comes back
    // as -1 and not as 255.
    writer.WriteU8(static_cast<std::uint8_t>(GetVoice()));
    writer.WriteU32(static_cast<std::uint32_t>(m_word));
}

void CAll8ChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    m_kind = reader.ReadU16();
    SetVoice(static_cast<std::int8_t>(reader.ReadU8()));
    m_word = static_cast<std::int32_t>(reader.ReadU32());
}

CAll8ChunkData* CreateOctaveLineWithUndo(COperationTransaction& transaction, CMeasure* beginMeasure,
                                         std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition,
                                         std::int32_t kind)
{
    // The cast relies on the tag "al8-", under which the factory above builds this class; a null
    // answer stays null.
    return static_cast<CAll8ChunkData*>(CreateMarkWithUndo(transaction, MakeTag("al8-"), kind, beginMeasure,
                                                           beginPosition, endMeasure, endPosition));
}
